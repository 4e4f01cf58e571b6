// One line of the byte log: when a byte came, what it is, and what the panel means by it.
#pragma once

#include "SimulatedBoard.h"

#include <QString>

#include <chrono>

class QTime;

namespace vorelin::board {

// The text for one received byte, without a line end; any byte value gives exactly one line.
[[nodiscard]] QString FormatLogLine(const QTime& time, unsigned char byte, const Reaction& reaction);
// The line for a stop the board made itself, nothing having come for `timeout`.
[[nodiscard]] QString FormatTimeoutLine(const QTime& time, std::chrono::milliseconds timeout);

} // namespace vorelin::board
