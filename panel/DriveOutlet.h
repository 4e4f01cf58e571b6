// The one way a command leaves the panel: every byte with why it went and when.
#pragma once

#include "BoardCommand.h"
#include "SendCause.h"

#include <chrono>
#include <functional>
#include <optional>

namespace vorelin {

struct Does;

using DriveClock = std::chrono::steady_clock;

struct SentCommand {
    BoardCommand command;
    SendCause cause;
    DriveClock::time_point at;
};

class DriveOutlet {
public:
    // `perform` runs what a press of the control does (label first, then the byte): the controller.
    explicit DriveOutlet(std::function<void(const Does&)> perform,
        std::function<DriveClock::time_point()> clock = &DriveClock::now);

    // Connect and Exit pass here too, so that the order of everything the operator did is one order.
    void Run(const Does& does, SendCause cause);

    // Told of every byte before it is written. The clock is read only while someone listens.
    void SetListener(std::function<void(const SentCommand&)> listener);

    // The drive command that went out last, for as long as the board it went to is connected.
    [[nodiscard]] std::optional<BoardCommand> LastDrive() const { return lastDrive_; }

private:
    std::function<void(const Does&)> perform_;
    std::function<DriveClock::time_point()> clock_;
    std::function<void(const SentCommand&)> listener_;
    std::optional<BoardCommand> lastDrive_;
};

} // namespace vorelin
