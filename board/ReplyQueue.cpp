// The board's replies, paced as a UART paces them.
#include "ReplyQueue.h"

#include <algorithm>

namespace vorelin::board {

namespace {

// Gives each character of a reply its own due time and hands it out once the caller's time has
// reached it. Add keeps due times rising towards the back, which lets TakeDue stop at the first
// character still to come. No clock is read here, so callers must pass times from one clock.
std::chrono::nanoseconds Whole(Seconds time)
{
    return std::chrono::round<std::chrono::nanoseconds>(time);
}

} // namespace

ReplyQueue::ReplyQueue(Seconds replyDelay, ReplyEnd end, Seconds characterTime)
    : replyDelay_(Whole(replyDelay))
    , end_(end)
    , characterTime_(Whole(characterTime))
{
}

void ReplyQueue::Add(Seconds now, const std::string& reply)
{
    const std::string text = end_ == ReplyEnd::CrLf ? reply + "\r\n" : reply;
    Nanoseconds due = Whole(now) + replyDelay_;
    if (!characters_.empty()) {
        // With a 5 ms delay, "100" added at 0 is due at about 5, 6.04 and 7.08 ms; a reply added
        // at 1 ms then starts at 8.13, not 6.
        due = std::max(due, characters_.back().due + characterTime_);
    }
    for (const char byte : text) {
        characters_.push_back({due, byte});
        due += characterTime_;
    }
}

std::string ReplyQueue::TakeDue(Seconds now)
{
    std::string due;
    const Nanoseconds until = Whole(now);
    while (!characters_.empty() && characters_.front().due <= until) {
        due += characters_.front().byte;
        characters_.pop_front();
    }
    return due;
}

std::optional<Seconds> ReplyQueue::NextDue() const
{
    if (characters_.empty()) {
        return std::nullopt;
    }
    return Seconds{characters_.front().due};
}

void ReplyQueue::Clear()
{
    characters_.clear();
}

} // namespace vorelin::board
