// A pseudo-terminal opened as a 9600 8N1 serial line: the simulated board's, and each pty test's.
#pragma once

#include "UniqueFd.h"

#include <string>

namespace vorelin::pty {

struct Pty {
    UniqueFd master; // the board's end; non-blocking
    // Held open by the owner: with no slave descriptor open, reads on the master fail with
    // EIO, which would look like a hang-up each time the panel disconnects.
    UniqueFd slave;
    std::string device; // the slave's path, which the panel opens
};

// Raw, 9600 baud, 8N1, no flow control. Throws std::system_error.
[[nodiscard]] Pty OpenPty();

} // namespace vorelin::pty
