// When each byte of a replayed drive is due: every one against the one start time, so that a late
// timer makes one byte late and never the rest of the drive.
#pragma once

#include "ReplayStep.h"

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace vorelin {

enum class ReplayState {
    Ready, // not started
    Running,
    Finished, // every byte handed out
    Stopped, // stopped from outside before the end; never runs again
};

// How late the bytes were handed out, by nearest rank; zero for a replay that sent nothing.
struct LatenessReport {
    std::size_t count = 0;
    std::chrono::microseconds p50{};
    std::chrono::microseconds p99{};
    std::chrono::microseconds worst{};
};

// Fed the time by its owner, which also owns the timer and the sending. The owner sends Halt
// whenever the state leaves Running, finished or stopped alike: the schedule itself never sends.
class ReplaySchedule {
public:
    using Clock = std::chrono::steady_clock;

    // lineGap is the least time between two bytes handed out: on a real port, one character's time on
    // the line. A drive recorded faster than the line can carry (a burst of clicks, a file from outside)
    // would otherwise fill the port's buffer, and the Halt that ends the replay would wait behind it.
    explicit ReplaySchedule(std::vector<ReplayStep> steps, std::chrono::microseconds lineGap = {});

    // Ready to Running, with now as the start; anything else stays as it is, a stopped replay too.
    void start(Clock::time_point now);
    // The steps due by now, in order, handed out once each and their lateness (from the time recorded,
    // so that holding back for the line shows) taken at now: the owner sends them straight away. Empty
    // unless running.
    [[nodiscard]] std::span<const ReplayStep> takeDue(Clock::time_point now);
    // When the next step is due, for the owner's timer; none unless running.
    [[nodiscard]] std::optional<Clock::time_point> nextDueAt() const;
    // From Ready or Running to Stopped; a finished replay stays finished.
    void stop();

    [[nodiscard]] ReplayState state() const { return state_; }
    [[nodiscard]] bool ended() const { return state_ == ReplayState::Finished || state_ == ReplayState::Stopped; }
    [[nodiscard]] std::size_t sentCount() const { return next_; }
    [[nodiscard]] std::size_t size() const { return steps_.size(); }
    // The lateness of each step handed out so far, in the steps' order.
    [[nodiscard]] const std::vector<std::chrono::microseconds>& lateness() const { return lateness_; }
    [[nodiscard]] LatenessReport report() const;

private:
    [[nodiscard]] Clock::time_point readyAt(std::size_t index) const;

    std::vector<ReplayStep> steps_;
    std::chrono::microseconds lineGap_;
    std::optional<Clock::time_point> lastHandedOut_;
    std::vector<std::chrono::microseconds> lateness_;
    std::size_t next_ = 0;
    Clock::time_point start_{};
    ReplayState state_ = ReplayState::Ready;
};

} // namespace vorelin
