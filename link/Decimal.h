// Unsigned decimal numbers as programs, people and the system write them: the one parser of the code base.
#pragma once

#include <QStringView>

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vorelin {

namespace detail {
template <typename Number, typename Text>
[[nodiscard]] constexpr std::optional<Number> ParseDigits(const Text& text, std::size_t maxDigits) noexcept
{
    static_assert(std::is_integral_v<Number> && !std::is_same_v<Number, bool>);
    if (text.empty() || static_cast<std::size_t>(text.size()) > maxDigits) {
        return std::nullopt;
    }
    constexpr Number kMax = std::numeric_limits<Number>::max();
    Number value = 0;
    for (const auto c : text) {
        const auto code = static_cast<char32_t>(c);
        if (code < U'0' || code > U'9') {
            return std::nullopt;
        }
        const auto digit = static_cast<Number>(code - U'0');
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = static_cast<Number>(value * 10 + digit);
    }
    return value;
}
} // namespace detail

// The number `text` spells in decimal digits alone: no sign, no space, no locale, and nothing for an
// empty text, more than `maxDigits` digits, or a number beyond what `Number` holds (std::from_chars
// would take a minus sign, and strtol spaces and a plus). Touches no allocator, so that it may run
// between fork() and _exit().
template <typename Number = long long>
[[nodiscard]] constexpr std::optional<Number> ParseDecimal(
    std::string_view text, std::size_t maxDigits = std::numeric_limits<std::size_t>::max()) noexcept
{
    return detail::ParseDigits<Number>(text, maxDigits);
}

template <typename Number = long long>
[[nodiscard]] constexpr std::optional<Number> ParseDecimal(
    QStringView text, std::size_t maxDigits = std::numeric_limits<std::size_t>::max()) noexcept
{
    const auto* begin = text.utf16();
    return detail::ParseDigits<Number>(std::u16string_view(begin, static_cast<std::size_t>(text.size())), maxDigits);
}

} // namespace vorelin
