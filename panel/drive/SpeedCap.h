// A top speed that no input can pass: how many SpeedUp steps above the board's starting speed the
// panel lets out, counted from the speed bytes that went.
#pragma once

#include "BoardCommand.h"

#include <optional>

namespace vorelin {

class SpeedCap {
public:
    // Steps allowed above the start; none for no cap.
    void SetLimit(std::optional<int> steps) { limit_ = steps; }
    [[nodiscard]] std::optional<int> Limit() const { return limit_; }

    // Whether `command` may go now: only a SpeedUp at the cap is held back.
    [[nodiscard]] bool Allows(BoardCommand command) const
    {
        return command != BoardCommand::SpeedUp || !limit_ || steps_ < *limit_;
    }
    // A speed byte that went out.
    void Sent(BoardCommand command)
    {
        if (command == BoardCommand::SpeedUp) {
            ++steps_;
        } else if (command == BoardCommand::SpeedDown && steps_ > 0) {
            // Below the start nothing is counted: a board at its lowest takes SpeedDown without
            // moving, and steps counted there would be steps above the cap later.
            --steps_;
        }
    }
    // Steps above the start that the board has been sent, never below zero.
    [[nodiscard]] int Steps() const { return steps_; }
    [[nodiscard]] bool AtCap() const { return !Allows(BoardCommand::SpeedUp); }

private:
    std::optional<int> limit_;
    int steps_ = 0;
};

} // namespace vorelin
