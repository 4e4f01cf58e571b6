// The page a panel shares with its watcher, and the watcher's rules: one layout and one rule set for Linux and Windows.
#pragma once

#include "Platform.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorelin {

// How often the panel's event loop marks a held drive, and how old the mark may grow before the
// watcher takes the panel for frozen (stopped by a signal or a debugger, its main thread stuck) and
// stops the board. Five marks fit in the wait, so a busy but living loop is never taken for a dead one.
inline constexpr std::chrono::milliseconds kHeartbeatEvery{50};
inline constexpr std::chrono::milliseconds kFrozenAfter{250};

// Mapped by the panel and by its watcher, a process of its own: plain lock-free atomics, the same
// bytes in both, and nothing that points into either process. The panel writes `holding` and
// `heartbeat`; the watcher writes `stopped`, which the panel clears once it has heard.
struct WatchPage {
    std::atomic<std::uint32_t> holding{0};
    std::atomic<std::int64_t> heartbeat{0}; // the steady clock, in ns, at the panel's last mark
    std::atomic<std::uint32_t> stopped{0}; // the watcher stopped the board while the panel was frozen
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::is_standard_layout_v<WatchPage>);

// The steady clock both processes read: one system-wide clock (CLOCK_MONOTONIC, Windows' performance
// counter), so one process's mark means the same moment to the other.
[[nodiscard]] inline std::int64_t WatchClockNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The page as the watcher read it at one look.
struct WatchLook {
    bool holding = false;
    std::int64_t heartbeat = 0;
    bool stopped = false;
};

[[nodiscard]] inline WatchLook LookAt(const WatchPage& page)
{
    return {page.holding.load() != 0, page.heartbeat.load(), page.stopped.load() != 0};
}

// What the watcher does after a look: send the stop now, or sleep until woken by the panel (a hold
// started or ended, a stop heard), by the panel's end, or at the latest after `wait`.
struct WatchStep {
    bool stop = false;
    std::optional<std::chrono::nanoseconds> wait; // none: until woken
};

// While nothing is held, or the stop has been sent and the panel has not yet heard, the watcher sleeps
// without a time limit; during a hold it wakes when the panel's mark would be too old.
[[nodiscard]] WatchStep NextWatchStep(const WatchLook& look, std::int64_t now);
// Whether the watcher sends the stop once the panel is gone: during a hold, unless it already did.
[[nodiscard]] bool StopsAtPanelEnd(const WatchLook& look);

// The watcher as the system lists it: a forked copy of the panel renamed on Linux, a program installed
// beside vorelin.exe on Windows.
[[nodiscard]] constexpr std::string_view WatcherName(Platform platform)
{
    return platform == Platform::Windows ? "vorelin-watch.exe" : "vorelin-lock";
}

// What the Windows watcher is handed: the handles it inherits from the panel, as their numbers.
struct WatcherHandles {
    std::uintptr_t port = 0; // a duplicate of the panel's port
    std::uintptr_t panel = 0; // the panel's process, to wait on
    std::uintptr_t page = 0; // the file mapping of the WatchPage
    std::uintptr_t wake = 0; // an event the panel sets when the watcher should look at the page
    friend bool operator==(const WatcherHandles&, const WatcherHandles&) = default;
};

// The watcher's arguments after its own name ("port=… panel=… page=… wake=…"), and back; a
// command line that lacks one, repeats one, or carries anything else is refused.
[[nodiscard]] std::string WatcherArguments(const WatcherHandles& handles);
[[nodiscard]] std::optional<WatcherHandles> ParseWatcherArguments(std::string_view arguments);

} // namespace vorelin
