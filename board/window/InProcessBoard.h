// The simulated board inside the panel's process, as `vorelin --simulated-board` runs it.
#pragma once

#include "BoardWindow.h"
#include "InProcessLine.h"
#include "LiveBoard.h"
#include "PortRouter.h"

namespace vorelin::board {

// The board on its steady clock, the line to it, the router that sends number 4 down that line and
// every other number to `ports`, and the board's window. The panel's link goes over `router`.
class InProcessBoard {
public:
    // `logToStdout`: each received byte also as vorelin-board prints it. `clock`: the board's time.
    InProcessBoard(CommControl& ports, bool logToStdout, BoardClock clock = SteadyClock());

    LiveBoard live;
    InProcessLine line{live};
    PortRouter router;
    BoardWindow window;
};

} // namespace vorelin::board
