// The board's state in one line, as the board window tells it to assistive technology and to tests.
#pragma once

#include "SimulatedBoard.h"

#include <QString>

namespace vorelin::board {

// "前進 速度 110 LED 4 x 0 cm y 32 cm 向き 0°": the motion, the speed setting, the lit LED one-based as
// on the panel ("LED なし" when none), the position and the heading, all in whole numbers.
[[nodiscard]] QString StateText(const SimulatedBoard& board, Seconds now);
// The board window's line for its command time-out: "タイムアウト 300 ms", or "タイムアウトなし".
[[nodiscard]] QString CommandTimeoutText(qint64 timeout);

} // namespace vorelin::board
