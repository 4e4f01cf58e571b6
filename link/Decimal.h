// The one reader of a decimal number in a text: digits only, so a sign, a space or trailing junk never passes.
#pragma once

#include <QStringView>

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorelin {

// The number the text's digits spell, or nothing for an empty text, any other character, or more than
// `maxDigits` digits (18 always fit a long long). Touches no allocator and no locale, so that it may run
// between fork() and _exit().
[[nodiscard]] constexpr std::optional<long long> ParseDecimal(std::string_view text, std::size_t maxDigits = 18) noexcept
{
    if (text.empty() || text.size() > maxDigits || text.size() > 18) {
        return std::nullopt;
    }
    long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

[[nodiscard]] constexpr std::optional<long long> ParseDecimal(QStringView text, std::size_t maxDigits = 18) noexcept
{
    if (text.empty() || static_cast<std::size_t>(text.size()) > maxDigits || text.size() > 18) {
        return std::nullopt;
    }
    long long number = 0;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9') {
            return std::nullopt;
        }
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

} // namespace vorelin
