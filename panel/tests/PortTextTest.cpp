// The key rule and the conversion of the port number text, as tables.
#include "PortText.h"
#include "TestTables.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace vorelin {

// Failures name the reading, not its bytes.
void PrintTo(const PortReading& reading, std::ostream* out)
{
    // Indexed by the enum value, so the texts must stand in the order of Kind.
    static constexpr const char* kKinds[] = {"number", "out of range", "not a number", "empty"};
    *out << kKinds[static_cast<int>(reading.kind)];
    if (reading.kind == PortReading::Kind::Number) {
        *out << ' ' << reading.number;
    }
}

namespace {

using vorelin::testing::PrintTo;

struct KeyCase {
    const char* name;
    char16_t code;
    bool passes;
};

class KeyRule : public ::testing::TestWithParam<KeyCase> { };

// A blocked key is expected to come back as the null character, so the Nul row gives the same
// result whether it is let through or blocked. Full-width digits and those of other scripts are
// blocked: only ASCII 0 to 9 count.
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
    vorelin::testing::RowName());

using Kind = PortReading::Kind;

struct ConversionCase {
    const char* text;
    PortReading reading;
};

constexpr PortReading Number(PortNumber number)
{
    return {Kind::Number, number};
}
constexpr PortReading kOutOfRange{Kind::OutOfRange};
constexpr PortReading kNotANumber{Kind::NotANumber};
constexpr PortReading kEmpty{Kind::Empty};

class PortConversion : public ::testing::TestWithParam<ConversionCase> { };

// Down means towards minus infinity, not towards zero: 4.9 gives 4, but -0.5 gives -1. The limits
// hold for the rounded value, which is why -32768.5 is out of range: it goes down to -32769, while
// cutting the fraction off would leave -32768.
TEST_P(PortConversion, RoundsDownWithin16Bits)
{
    const auto& c = GetParam();
    EXPECT_EQ(ParsePortNumber(QString::fromUtf8(c.text)), c.reading) << '"' << c.text << '"';
}

// Blanks around the number are dropped, blanks inside it are not, and a sign or a point needs at
// least one digit with it, before or after the point. Zero and negative values are still numbers
// here, since only the 16-bit limits count; Connect refuses them later as port numbers. A value
// too large even for 64 bits still reads as out of range, not as no number.
INSTANTIATE_TEST_SUITE_P(Texts, PortConversion,
    ::testing::Values(ConversionCase{"4", Number(4)}, ConversionCase{"004", Number(4)},
        ConversionCase{" 12 ", Number(12)}, ConversionCase{"\t7\n", Number(7)}, ConversionCase{"+3", Number(3)},
        ConversionCase{"4.9", Number(4)}, ConversionCase{"4.", Number(4)}, ConversionCase{".5", Number(0)},
        ConversionCase{"-0.5", Number(-1)}, ConversionCase{"-2.0", Number(-2)}, ConversionCase{"-1", Number(-1)},
        ConversionCase{"0", Number(0)}, ConversionCase{"32767", Number(32767)},
        ConversionCase{"-32768", Number(-32768)}, ConversionCase{"32768", kOutOfRange},
        ConversionCase{"-32769", kOutOfRange}, ConversionCase{"-32768.5", kOutOfRange},
        ConversionCase{" 40000\t", kOutOfRange}, ConversionCase{"99999999999999999999", kOutOfRange},
        ConversionCase{"", kEmpty}, ConversionCase{"   ", kEmpty}, ConversionCase{"\t\n", kEmpty},
        ConversionCase{"abc", kNotANumber}, ConversionCase{"1e3", kNotANumber}, ConversionCase{"4a", kNotANumber},
        ConversionCase{"+-4", kNotANumber}, ConversionCase{"+", kNotANumber}, ConversionCase{".", kNotANumber},
        ConversionCase{"1 2", kNotANumber}, ConversionCase{"0x10", kNotANumber},
        ConversionCase{"\xEF\xBC\x94", kNotANumber}, // full-width 4
        ConversionCase{"\xE3\x80\x80"
                       "4",
            kNotANumber})); // an ideographic space before 4

} // namespace
} // namespace vorelin
