// libFuzzer target: properties of the port text conversion and of the box the keys build, on arbitrary input.
#include "PortText.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

using vorelin::PortNumber;
using Kind = vorelin::PortReading::Kind;

constexpr long kLowest = std::numeric_limits<PortNumber>::min();
constexpr long kHighest = std::numeric_limits<PortNumber>::max();

// Prints what broke before aborting, so that the crash report names the property and not only the input.
void Require(bool holds, const char* property, std::string_view text)
{
    if (!holds) {
        std::fprintf(
            stderr, "property broken: %s; text \"%.*s\"\n", property, static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

// The number a text converts to, or nullopt for any of the refusals; the text as UTF-8, as the
// operator may paste anything.
std::optional<PortNumber> ParsePortNumber(std::string_view text)
{
    const vorelin::PortReading reading =
        vorelin::ParsePortNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return reading.kind == Kind::Number ? std::optional<PortNumber>(reading.number) : std::nullopt;
}

Kind KindOf(std::string_view text)
{
    return vorelin::ParsePortNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).kind;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// The value of a digit string, or nullopt when it is beyond any 16-bit number; any length, any zeros.
std::optional<long> SmallValue(std::string_view digits)
{
    const auto first = digits.find_first_not_of('0');
    digits.remove_prefix(first == std::string_view::npos ? digits.size() : first);
    if (digits.size() > 5) {
        return std::nullopt;
    }
    return digits.empty() ? 0L : std::stol(std::string(digits));
}

// What a text of one sign and plain digits must convert to: exactly its value, when that fits.
std::optional<PortNumber> Expected(bool negative, std::string_view digits)
{
    const auto value = SmallValue(digits);
    if (!value) {
        return std::nullopt;
    }
    const long signed_value = negative ? -*value : *value;
    if (signed_value < kLowest || signed_value > kHighest) {
        return std::nullopt;
    }
    return static_cast<PortNumber>(signed_value);
}

void CheckConversion(std::string_view text)
{
    const auto number = ParsePortNumber(text);

    // A result reads back as itself when written plainly, so the status line names the port converted.
    if (number) {
        Require(ParsePortNumber(std::to_string(*number)) == number, "round trip", text);
    }

    // White space around a pasted text never changes what it means.
    const std::string padded = " \t" + std::string(text) + "\n ";
    Require(ParsePortNumber(padded) == number, "surrounding white space", text);

    // Plain digits convert exactly, with any leading zeros and at any length, up to the largest number.
    if (AllDigits(text)) {
        Require(number == Expected(false, text), "plain digits exact", text);
        Require(ParsePortNumber("-" + std::string(text)) == Expected(true, text), "negative digits exact", text);
        Require(ParsePortNumber("+" + std::string(text)) == number, "plus sign", text);
    }

    // Characters that cannot belong to a decimal number never make one.
    if (text.find_first_not_of(" \t\n\r\f\v+-.0123456789") != std::string_view::npos) {
        Require(!number, "foreign character", text);
    }

    // Empty means white space only; out of range means one sign and plain digits, too many of them.
    const bool blank = text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
    Require((KindOf(text) == Kind::Empty) == blank, "empty is white space only", text);
    if (KindOf(text) == Kind::OutOfRange) {
        Require(text.find_first_not_of(" \t\n\r\f\v+-.0123456789") == std::string_view::npos,
            "out of range is a number", text);
        const std::string_view digits = text.substr(std::min(text.find_first_of("0123456789"), text.size()));
        Require(!digits.empty(), "out of range has digits", text);
    }
    if (AllDigits(text) && !Expected(false, text)) {
        Require(KindOf(text) == Kind::OutOfRange, "too many digits are out of range", text);
    }

    // A fraction rounds down: towards zero for a positive number, one lower for a negative one.
    const std::string_view whole = text.substr(0, std::min(text.find_first_not_of("0123456789"), text.size()));
    if (!whole.empty()) {
        std::string fraction;
        std::copy_if(text.begin() + static_cast<std::ptrdiff_t>(whole.size()), text.end(), std::back_inserter(fraction),
            IsDigit);
        const bool exact = fraction.find_first_not_of('0') == std::string::npos;
        const std::string w(whole);
        Require(ParsePortNumber(w + "." + fraction) == Expected(false, whole), "positive fraction down", text);
        std::optional<PortNumber> below = Expected(true, whole);
        if (!exact) {
            below = below && *below > kLowest ? std::optional<PortNumber>(static_cast<PortNumber>(*below - 1))
                                              : std::nullopt;
        }
        Require(ParsePortNumber("-" + w + "." + fraction) == below, "negative fraction down", text);
    }
}

// Whatever keys arrive, the box holds only ASCII digits, and so either nothing or a number as typed.
void CheckTyping(const std::uint8_t* data, std::size_t size)
{
    std::string box;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto code = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        const char16_t kept = vorelin::FilterPortKey(code);
        Require(kept == code || kept == u'\0', "a key passes unchanged or not at all", box);
        if (kept == u'\b') {
            if (!box.empty()) {
                box.pop_back();
            }
        } else if (kept != u'\0') {
            Require(kept < 0x80 && IsDigit(static_cast<char>(kept)), "the box takes digits only", box);
            box += static_cast<char>(kept);
        }
    }
    Require(ParsePortNumber(box) == (box.empty() ? std::nullopt : Expected(false, box)), "typed text converts", box);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckConversion(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckTyping(data, size);
    return 0;
}
