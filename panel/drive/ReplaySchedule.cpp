// The replay's timetable and its lateness.
#include "ReplaySchedule.h"

#include "NearestRank.h"

#include <algorithm>

namespace vorelin {

// Hands out a recorded drive's steps as the caller's clock reaches them: start fixes the time all
// offsets count from, nextDueAt says when to wake, and takeDue moves next_ on until the state
// becomes Finished. While Running, next_ is below the number of steps, so both can index with it.
ReplaySchedule::ReplaySchedule(std::vector<ReplayStep> steps, std::chrono::microseconds lineGap)
    : steps_(std::move(steps))
    , lineGap_(lineGap)
{
    lateness_.reserve(steps_.size());
}

void ReplaySchedule::start(Clock::time_point now)
{
    if (state_ != ReplayState::Ready) {
        return;
    }
    start_ = now;
    // An empty drive must not enter Running: nextDueAt would index past the end.
    state_ = steps_.empty() ? ReplayState::Finished : ReplayState::Running;
}

ReplaySchedule::Clock::time_point ReplaySchedule::readyAt(std::size_t index) const
{
    const Clock::time_point due = start_ + steps_[index].offset;
    if (!lastHandedOut_ || lineGap_ <= std::chrono::microseconds::zero()) {
        return due;
    }
    // Counted from the actual hand-out: with a gap of 1042 us and two steps at offset 0, the
    // second is ready 1042 us after the first went.
    return std::max(due, *lastHandedOut_ + lineGap_);
}

std::span<const ReplayStep> ReplaySchedule::takeDue(Clock::time_point now)
{
    if (state_ != ReplayState::Running) {
        return {};
    }
    const std::size_t first = next_;
    while (next_ < steps_.size() && readyAt(next_) <= now) {
        const Clock::time_point due = start_ + steps_[next_].offset;
        lateness_.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - due));
        // A positive gap now puts the next step after now, so one call yields at most one step;
        // without a gap it yields the whole backlog.
        lastHandedOut_ = now;
        ++next_;
    }
    if (next_ == steps_.size()) {
        state_ = ReplayState::Finished;
    }
    // A view into steps_, so it must not outlive the schedule.
    return std::span<const ReplayStep>(steps_).subspan(first, next_ - first);
}

std::optional<ReplaySchedule::Clock::time_point> ReplaySchedule::nextDueAt() const
{
    if (state_ != ReplayState::Running) {
        return std::nullopt;
    }
    return readyAt(next_);
}

void ReplaySchedule::stop()
{
    if (state_ == ReplayState::Ready || state_ == ReplayState::Running) {
        state_ = ReplayState::Stopped;
    }
}

LatenessReport ReplaySchedule::report() const
{
    LatenessReport report;
    report.count = lateness_.size();
    if (lateness_.empty()) {
        return report;
    }
    // Sorts a copy, because lateness() promises the steps' order.
    std::vector<std::chrono::microseconds> sorted = lateness_;
    std::sort(sorted.begin(), sorted.end());
    report.p50 = NearestRank(sorted, 0.50);
    report.p99 = NearestRank(sorted, 0.99);
    report.worst = sorted.back();
    return report;
}

} // namespace vorelin
