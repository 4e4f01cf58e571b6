// The identify blink's timetable.
#include "IdentifyBlink.h"

namespace vorelin {

std::vector<BoardCommand> IdentifyBlink::Pattern(std::optional<BoardCommand> lit)
{
    std::vector<BoardCommand> pattern;
    for (int round = 0; round < 2; ++round) {
        // The second round starts from LED 2: LED 1 ended the first, and one byte of it is enough.
        for (int n = round == 0 ? 0 : 1; n < kLedCount; ++n) {
            pattern.push_back(LedCommand(n));
        }
        for (int n = kLedCount - 2; n >= 0; --n) {
            pattern.push_back(LedCommand(n));
        }
    }
    if (lit && *lit != pattern.back()) {
        pattern.push_back(*lit);
    }
    return pattern;
}

void IdentifyBlink::Start(std::optional<BoardCommand> lit, DriveClock::time_point now)
{
    pattern_ = Pattern(lit);
    next_ = 0;
    start_ = now;
}

std::vector<BoardCommand> IdentifyBlink::TakeDue(DriveClock::time_point now)
{
    std::vector<BoardCommand> due;
    // Scheduled from the start, so that a late timer makes no later blink later still.
    while (Running() && start_ + kStep * static_cast<long>(next_) <= now) {
        due.push_back(pattern_[next_++]);
    }
    if (!Running()) {
        pattern_.clear();
        next_ = 0;
    }
    return due;
}

std::optional<DriveClock::time_point> IdentifyBlink::NextAt() const
{
    if (!Running()) {
        return std::nullopt;
    }
    return start_ + kStep * static_cast<long>(next_);
}

} // namespace vorelin
