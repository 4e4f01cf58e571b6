// A byte of a drive to send again: what the drive core replays, and what a journal gives it to replay.
#pragma once

#include "BoardCommand.h"

#include <chrono>

namespace vorelin {

// At its offset from the drive's first byte.
struct ReplayStep {
    std::chrono::microseconds offset{};
    BoardCommand command = BoardCommand::Halt;

    friend bool operator==(const ReplayStep&, const ReplayStep&) = default;
};

} // namespace vorelin
