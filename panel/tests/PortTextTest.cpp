// The key rule and the conversion of the port number text, as tables.
#include "PortText.h"

#include <gtest/gtest.h>

namespace vorelin {
namespace {

struct KeyCase {
    const char* name;
    char16_t code;
    bool passes;
};

class KeyRule : public ::testing::TestWithParam<KeyCase> { };

TEST_P(KeyRule, PassesDigitsAndBackspaceOnly)
{
    const auto& c = GetParam();
    EXPECT_EQ(FilterPortKey(c.code), c.passes ? c.code : u'\0');
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyRule,
    ::testing::Values(KeyCase{"Backspace", u'\b', true}, KeyCase{"Zero", u'0', true}, KeyCase{"Five", u'5', true},
        KeyCase{"Nine", u'9', true}, KeyCase{"LetterA", u'a', false}, KeyCase{"CapitalA", u'A', false},
        KeyCase{"Space", u' ', false}, KeyCase{"Enter", u'\r', false}, KeyCase{"LineFeed", u'\n', false},
        KeyCase{"CtrlV", u'\x16', false}, KeyCase{"Nul", u'\0', false}, KeyCase{"Slash", u'/', false},
        KeyCase{"Colon", u':', false}, KeyCase{"Minus", u'-', false}, KeyCase{"Point", u'.', false},
        KeyCase{"FullWidthZero", u'\uFF10', false}, KeyCase{"FullWidthNine", u'\uFF19', false},
        KeyCase{"Hiragana", u'\u3042', false}, KeyCase{"Kanji", u'\u524D', false},
        KeyCase{"ArabicIndicOne", u'\u0661', false}),
    [](const auto& param) { return std::string(param.param.name); });

struct ConversionCase {
    const char* text;
    std::optional<PortNumber> number;
};

class PortConversion : public ::testing::TestWithParam<ConversionCase> { };

TEST_P(PortConversion, RoundsDownWithin16Bits)
{
    const auto& c = GetParam();
    EXPECT_EQ(ParsePortNumber(c.text), c.number) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, PortConversion,
    ::testing::Values(ConversionCase{"4", 4}, ConversionCase{"004", 4}, ConversionCase{" 12 ", 12},
        ConversionCase{"\t7\n", 7}, ConversionCase{"+3", 3}, ConversionCase{"4.9", 4}, ConversionCase{"4.", 4},
        ConversionCase{".5", 0}, ConversionCase{"-0.5", -1}, ConversionCase{"-2.0", -2}, ConversionCase{"-1", -1},
        ConversionCase{"0", 0}, ConversionCase{"32767", 32767}, ConversionCase{"-32768", -32768},
        ConversionCase{"32768", std::nullopt}, ConversionCase{"-32769", std::nullopt},
        ConversionCase{"-32768.5", std::nullopt}, ConversionCase{"99999999999999999999", std::nullopt},
        ConversionCase{"", std::nullopt}, ConversionCase{"   ", std::nullopt}, ConversionCase{"abc", std::nullopt},
        ConversionCase{"1e3", std::nullopt}, ConversionCase{"4a", std::nullopt}, ConversionCase{"+-4", std::nullopt},
        ConversionCase{"+", std::nullopt}, ConversionCase{".", std::nullopt}, ConversionCase{"1 2", std::nullopt},
        ConversionCase{"0x10", std::nullopt}, ConversionCase{"\xEF\xBC\x94", std::nullopt})); // full-width 4

} // namespace
} // namespace vorelin
