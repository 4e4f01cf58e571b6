// Conversion of the port number text.
#include "PortText.h"

#include <limits>

namespace vorelin {
namespace {

constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<PortNumber> ParsePortNumber(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    // Anything past 16 bits is out of range however many more digits follow; capping here keeps
    // a long pasted text from overflowing.
    constexpr long kCap = 100000;
    long whole = 0;
    bool anyDigit = false;
    while (!text.empty() && IsDigit(text.front())) {
        whole = std::min(kCap, whole * 10 + (text.front() - '0'));
        anyDigit = true;
        text.remove_prefix(1);
    }
    bool fraction = false;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        while (!text.empty() && IsDigit(text.front())) {
            fraction = fraction || text.front() != '0';
            anyDigit = true;
            text.remove_prefix(1);
        }
    }
    if (!anyDigit || !text.empty()) {
        return std::nullopt;
    }

    const long value = negative ? -whole - (fraction ? 1 : 0) : whole;
    if (value < std::numeric_limits<PortNumber>::min() || value > std::numeric_limits<PortNumber>::max()) {
        return std::nullopt;
    }
    return static_cast<PortNumber>(value);
}

} // namespace vorelin
