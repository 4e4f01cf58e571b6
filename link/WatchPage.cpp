// The watcher's rules, shared by the forked watcher on Linux and vorelin-watch.exe on Windows.
#include "WatchPage.h"

#include <array>
#include <charconv>
#include <utility>

namespace vorelin {
namespace {

// In nanoseconds, the unit of the heartbeat, so ages compare without conversion: 250 ms is
// 250,000,000.
constexpr std::int64_t kFrozenAfterNs = std::chrono::nanoseconds(kFrozenAfter).count();

using HandleField = std::uintptr_t WatcherHandles::*;
// Writer and parser both walk this table: its order is the written order, and an entry added here
// becomes required when parsing.
constexpr std::array<std::pair<std::string_view, HandleField>, 4> kHandleFields{{
    {"port", &WatcherHandles::port},
    {"panel", &WatcherHandles::panel},
    {"page", &WatcherHandles::page},
    {"wake", &WatcherHandles::wake},
}};

} // namespace

WatchStep NextWatchStep(const WatchLook& look, std::int64_t now)
{
    if (!look.holding || look.stopped) {
        // No stop and no time limit. After a stop this holds until the panel clears `stopped`, so
        // the byte is not sent again at each look.
        return {};
    }
    const std::int64_t age = now - look.heartbeat;
    if (age >= kFrozenAfterNs) {
        return {true, std::nullopt};
    }
    // Above zero here, since an age of 250 ms or more has already returned: a mark 100 ms old
    // leaves 150 ms to sleep.
    return {false, std::chrono::nanoseconds(kFrozenAfterNs - age)};
}

bool StopsAtPanelEnd(const WatchLook& look)
{
    return look.holding && !look.stopped;
}

std::string WatcherArguments(const WatcherHandles& handles)
{
    std::string arguments;
    for (const auto& [name, field] : kHandleFields) {
        if (!arguments.empty()) {
            arguments += ' ';
        }
        arguments += name;
        arguments += '=';
        arguments += std::to_string(handles.*field);
    }
    return arguments;
}

std::optional<WatcherHandles> ParseWatcherArguments(std::string_view arguments)
{
    WatcherHandles handles;
    std::array<bool, kHandleFields.size()> seen{};
    while (!arguments.empty()) {
        const auto space = arguments.find(' ');
        const std::string_view word = arguments.substr(0, space);
        arguments = space == std::string_view::npos ? std::string_view{} : arguments.substr(space + 1);
        // Doubled, leading or trailing spaces give empty words, which are skipped.
        if (word.empty()) {
            continue;
        }
        const auto equals = word.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = word.substr(0, equals);
        const std::string_view number = word.substr(equals + 1);
        std::size_t i = 0;
        while (i < kHandleFields.size() && kHandleFields[i].first != name) {
            ++i;
        }
        std::uintptr_t value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // An unknown name leaves `i` at the table's size, so that test must come before `seen[i]`.
        // from_chars stops at the first non-digit, so "12x" is caught by `end`; an overflowing
        // number is caught by `error`, and zero is refused as no handle.
        if (i == kHandleFields.size() || seen[i] || number.empty() || error != std::errc{}
            || end != number.data() + number.size() || value == 0) {
            return std::nullopt;
        }
        seen[i] = true;
        handles.*kHandleFields[i].second = value;
    }
    for (const bool each : seen) {
        if (!each) {
            return std::nullopt;
        }
    }
    return handles;
}

} // namespace vorelin
