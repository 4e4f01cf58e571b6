// The board's pending answers, ordered by due time.
#include "ReplyQueue.h"

#include <algorithm>

namespace vorelin::board {

void ReplyQueue::Push(Clock::time_point due, std::string text)
{
    // upper_bound keeps arrival order among equal due times; with one fixed delay this is the back.
    const auto at = std::upper_bound(
        pending_.begin(), pending_.end(), due, [](Clock::time_point t, const Pending& p) { return t < p.due; });
    pending_.insert(at, Pending{due, std::move(text)});
}

std::vector<std::string> ReplyQueue::TakeDue(Clock::time_point now)
{
    std::vector<std::string> due;
    while (!pending_.empty() && pending_.front().due <= now) {
        due.push_back(std::move(pending_.front().text));
        pending_.pop_front();
    }
    return due;
}

std::optional<std::chrono::milliseconds> ReplyQueue::TimeToNext(Clock::time_point now) const
{
    if (pending_.empty()) {
        return std::nullopt;
    }
    const auto wait = pending_.front().due - now;
    if (wait <= Clock::duration::zero()) {
        return std::chrono::milliseconds{0};
    }
    return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

} // namespace vorelin::board
