// The one way a command leaves the panel.
#include "DriveOutlet.h"

#include "Controls.h"

#include <utility>

namespace vorelin {

DriveOutlet::DriveOutlet(
    std::function<void(const Does&)> perform, std::function<DriveClock::time_point()> clock)
    : perform_(std::move(perform))
    , clock_(std::move(clock))
{
}

void DriveOutlet::Run(const Does& does, SendCause cause)
{
    switch (does.role) {
    case Role::Drive:
        lastDrive_ = does.command;
        [[fallthrough]];
    case Role::Led:
    case Role::Speed:
        if (listener_) {
            listener_({does.command, cause, clock_()});
        }
        break;
    case Role::Connect:
    case Role::Exit:
        // A board (re)connected may have started afresh: what it last heard is not known.
        lastDrive_.reset();
        break;
    case Role::Text:
    case Role::Shows:
    case Role::PortText:
        return;
    }
    perform_(does);
}

void DriveOutlet::SetListener(std::function<void(const SentCommand&)> listener)
{
    listener_ = std::move(listener);
}

} // namespace vorelin
