// One line of the byte log: when a byte came, what it is, and what the panel means by it.
#pragma once

#include "SimulatedBoard.h"

#include <chrono>
#include <string>

namespace vorelin::board {

// Milliseconds since local midnight, the clock shown in the log.
[[nodiscard]] std::chrono::milliseconds LocalTimeOfDay(std::chrono::system_clock::time_point when);

// The text for one received byte, without a line end; any byte value gives exactly one line.
[[nodiscard]] std::string FormatLogLine(
    std::chrono::milliseconds timeOfDay, unsigned char byte, const Reaction& reaction);

} // namespace vorelin::board
