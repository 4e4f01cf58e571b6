// Answers the board owes, each due at its own moment, so that waiting never stops the reading.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vorelin::board {

class ReplyQueue {
public:
    using Clock = std::chrono::steady_clock;

    void Push(Clock::time_point due, std::string text);

    // Replies due at or before now, oldest first, removed from the queue.
    [[nodiscard]] std::vector<std::string> TakeDue(Clock::time_point now);

    // The poll timeout until the next reply is due, rounded up so a wake-up is never early;
    // nothing when no reply is pending.
    [[nodiscard]] std::optional<std::chrono::milliseconds> TimeToNext(Clock::time_point now) const;

    [[nodiscard]] bool Empty() const noexcept { return pending_.empty(); }

private:
    struct Pending {
        Clock::time_point due;
        std::string text;
    };
    // Kept in order of due time, ties in order of arrival, so replies leave in the commands' order.
    std::deque<Pending> pending_;
};

} // namespace vorelin::board
