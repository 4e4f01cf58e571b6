// Reading a decimal number: what a person or a file may put around or inside the digits is refused.
#include "Decimal.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

struct DecimalCase {
    std::string_view name;
    std::string_view text;
    std::size_t maxDigits;
    std::optional<long long> number;
};

class DecimalReading : public ::testing::TestWithParam<DecimalCase> { };

// The same answer from the byte text and from the same text as Qt holds it.
TEST_P(DecimalReading, TakesDigitsOnly)
{
    const DecimalCase& c = GetParam();
    EXPECT_EQ(ParseDecimal(c.text, c.maxDigits), c.number);
    const QString text = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
    EXPECT_EQ(ParseDecimal(QStringView(text), c.maxDigits), c.number);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecimalReading,
    ::testing::Values(DecimalCase{"Plain", "110", 18, 110}, DecimalCase{"Zero", "0", 18, 0},
        DecimalCase{"LeadingZeros", "007", 18, 7}, DecimalCase{"Empty", "", 18, std::nullopt},
        DecimalCase{"Plus", "+4", 18, std::nullopt}, DecimalCase{"Minus", "-4", 18, std::nullopt},
        DecimalCase{"Space", " 4", 18, std::nullopt}, DecimalCase{"TrailingNewline", "4\n", 18, std::nullopt},
        DecimalCase{"TrailingJunk", "4x", 18, std::nullopt}, DecimalCase{"Fraction", "1.5", 18, std::nullopt},
        DecimalCase{"FullWidthDigit", "４", 18, std::nullopt},
        DecimalCase{"MostDigitsAllowed", "123456789", 9, 123456789},
        DecimalCase{"OneDigitTooMany", "1234567890", 9, std::nullopt},
        DecimalCase{"LargestThatFits", "999999999999999999", 18, 999999999999999999LL},
        DecimalCase{"NeverOverflows", "9999999999999999999", 30, std::nullopt}),
    vorelin::testing::RowName());

static_assert(ParseDecimal(std::string_view("4711")) == 4711, "usable in constant expressions");

} // namespace
} // namespace vorelin
