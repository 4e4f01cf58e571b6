// Unsigned decimal numbers as programs and the system write them: the one parser of the code base.
#pragma once

#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vorelin {

// The number `text` spells in decimal digits alone: no sign, no space, no locale, and nothing for a
// number beyond what `Number` holds (std::from_chars would take a minus sign, and strtol spaces and
// a plus). Touches no allocator, so that it may run between fork() and _exit().
template <typename Number>
[[nodiscard]] constexpr std::optional<Number> ParseDecimal(std::string_view text) noexcept
{
    static_assert(std::is_integral_v<Number> && !std::is_same_v<Number, bool>);
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr Number kMax = std::numeric_limits<Number>::max();
    Number value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<Number>(c - '0');
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = static_cast<Number>(value * 10 + digit);
    }
    return value;
}

} // namespace vorelin
