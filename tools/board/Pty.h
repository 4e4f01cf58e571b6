// The pseudo-terminal that stands in for the board's serial line.
#pragma once

#include "UniqueFd.h"

#include <string>

namespace vorelin::board {

struct Pty {
    UniqueFd master; // the board's end; non-blocking
    // Held open for the simulator's whole life: with no slave descriptor open, reads on the master fail with
    // EIO, which would end the simulation each time the panel disconnects.
    UniqueFd slave;
    std::string device; // the slave's path, which the panel opens
};

// Raw, 9600 baud, 8N1, no flow control. Throws std::system_error.
[[nodiscard]] Pty OpenPty();

} // namespace vorelin::board
