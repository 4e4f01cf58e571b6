// What the board does with each byte it receives: the speed setting, the LEDs, the vehicle, and the answers it owes.
#pragma once

#include "BoardCommand.h"
#include "Vehicle.h"

#include <chrono>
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
    constexpr void Set(int value) noexcept { value_ = value < kMin ? kMin : value > kMax ? kMax : value; }

private:
    int value_ = kInitial;
};

// How long the board takes to answer a speed command, as a real board's loop would.
inline constexpr std::chrono::milliseconds kDefaultReplyDelay{5};

struct Reaction {
    const CommandEntry* command = nullptr; // nullptr: the byte is no command
    std::optional<int> speed; // the setting after a speed command
    std::optional<std::string> reply; // what goes back on the wire, after the reply delay
};

// The motion a drive command sets, or none for the speed and LED commands.
[[nodiscard]] std::optional<Motion> MotionOf(BoardCommand command);

class SimulatedBoard {
public:
    explicit SimulatedBoard(Seconds now = Seconds{0});

    // `now` on the same clock as every other call; a speed change applies at once to the motion.
    [[nodiscard]] Reaction Receive(char byte, Seconds now);

    [[nodiscard]] int Speed() const noexcept { return speed_.Value(); }
    // The setting as a drive began with it, the wheels' motion going on at it; kept within its range.
    void SetSpeed(int speed, Seconds now);
    // Zero-based; none lit at start, and one lit at a time after.
    [[nodiscard]] std::optional<int> LitLed() const noexcept { return litLed_; }
    [[nodiscard]] const Vehicle& vehicle() const noexcept { return vehicle_; }
    [[nodiscard]] Vehicle& vehicle() noexcept { return vehicle_; }

private:
    SpeedSetting speed_;
    std::optional<int> litLed_;
    Vehicle vehicle_;
};

} // namespace vorelin::board
