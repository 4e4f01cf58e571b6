// Reading the board's speed setting off its answers.
#include "BoardSpeed.h"

#include <algorithm>

namespace vorelin {

void BoardSpeed::Sent(BoardCommand command)
{
    if (command != BoardCommand::SpeedUp && command != BoardCommand::SpeedDown) {
        return;
    }
    EndAnswer(false);
    ++owed_;
}

void BoardSpeed::Received(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (byte < '0' || byte > '9') {
            EndAnswer(true);
            continue;
        }
        if (owed_ == 0) {
            continue; // nothing asked for it
        }
        digits_ = std::min(digits_.value_or(0) * 10 + (byte - '0'), BoardSpeed::kHighest);
    }
}

std::optional<int> BoardSpeed::Settled() const
{
    if (owed_ == 0) {
        return known_;
    }
    return owed_ == 1 ? digits_ : std::nullopt;
}

void BoardSpeed::Forget()
{
    known_.reset();
    owed_ = 0;
    digits_.reset();
}

void BoardSpeed::EndAnswer(bool byLineEnd)
{
    if (!digits_) {
        return;
    }
    // Ended by a line end it is one answer; ended by the next press it may be two run together.
    known_ = byLineEnd || owed_ == 1 ? digits_ : std::nullopt;
    owed_ = byLineEnd ? owed_ - 1 : 0;
    digits_.reset();
}

int SpeedBefore(int settled, int steps)
{
    // Speed downs past the highest answer would step above it: a file could not say where it began.
    return std::clamp(settled - steps * BoardSpeed::kStep, 0, BoardSpeed::kHighest);
}

} // namespace vorelin
