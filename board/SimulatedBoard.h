// What the board does with each byte it receives: the speed setting and the answers it owes.
#pragma once

#include "BoardCommand.h"

#include <optional>
#include <string>

namespace vorelin::board {

// The board's speed setting; the values are the board's, the panel only shows what comes back.
class SpeedSetting {
public:
    static constexpr int kInitial = 100;
    static constexpr int kStep = 10;
    static constexpr int kMin = 0;
    static constexpr int kMax = 250;

    [[nodiscard]] constexpr int Value() const noexcept { return value_; }
    constexpr void Raise() noexcept { value_ = value_ + kStep > kMax ? kMax : value_ + kStep; }
    constexpr void Lower() noexcept { value_ = value_ - kStep < kMin ? kMin : value_ - kStep; }

private:
    int value_ = kInitial;
};

struct Reaction {
    const CommandEntry* command = nullptr; // nullptr: the byte is no command
    std::optional<int> speed; // the setting after a speed command
    std::optional<std::string> reply; // what goes back on the wire, after the reply delay
};

class SimulatedBoard {
public:
    [[nodiscard]] Reaction Receive(char byte);
    [[nodiscard]] int Speed() const noexcept { return speed_.Value(); }

private:
    SpeedSetting speed_;
};

} // namespace vorelin::board
