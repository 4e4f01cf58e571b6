// The one way a command leaves the panel.
#include "DriveOutlet.h"

#include "Controls.h"

#include <utility>

namespace vorelin {

DriveOutlet::DriveOutlet(std::function<bool(const Does&)> perform, std::function<DriveClock::time_point()> clock)
    : perform_(std::move(perform))
    , clock_(std::move(clock))
{
}

bool DriveOutlet::Run(const Does& does, SendCause cause)
{
    switch (does.role) {
    case Role::Drive:
    case Role::Led:
    case Role::Speed:
        break;
    case Role::Connect:
    case Role::Exit:
        // A board (re)connected may have started afresh: what it last heard is not known.
        lastDrive_.reset();
        return perform_(does);
    case Role::Text:
    case Role::Shows:
    case Role::PortText:
        return false;
    }
    const bool stop = does.role == Role::Drive && does.command == BoardCommand::Halt;
    const std::size_t waiting = Backlog();
    if (stop && waiting > 0) {
        DropBacklog();
    } else if (!stop && waiting >= kStalledBytes) {
        // Queued behind the others, this byte would reach the board only when nobody wants it: the
        // stop goes now instead, and whoever drives is told to let go.
        DropBacklog();
        (void)Perform(Drives(BoardCommand::Halt), SendCause::StopOnStall);
        if (stallListener_) {
            stallListener_();
        }
        return false;
    }
    return Perform(does, cause);
}

bool DriveOutlet::Perform(const Does& does, SendCause cause)
{
    pending_ = Pending{&does, cause, listener_ ? clock_() : DriveClock::time_point{}, false};
    const bool went = perform_(does);
    if (went) {
        Wrote();
    }
    pending_.reset();
    return went;
}

void DriveOutlet::Wrote()
{
    if (!pending_ || pending_->wrote) {
        return;
    }
    pending_->wrote = true;
    const Does& does = *pending_->does;
    if (does.role == Role::Drive) {
        lastDrive_ = does.command;
    }
    if (listener_) {
        listener_({does.command, pending_->cause, pending_->at});
    }
}

void DriveOutlet::DropBacklog()
{
    const std::size_t dropped = backlog_.drop ? backlog_.drop() : 0;
    if (dropped > 0 && dropListener_) {
        dropListener_(dropped, clock_());
    }
}

void DriveOutlet::SetListener(std::function<void(const SentCommand&)> listener)
{
    listener_ = std::move(listener);
}

void DriveOutlet::SetDropListener(std::function<void(std::size_t, DriveClock::time_point)> listener)
{
    dropListener_ = std::move(listener);
}

void DriveOutlet::SetStallListener(std::function<void()> listener)
{
    stallListener_ = std::move(listener);
}

void DriveOutlet::SetBacklog(LineBacklog backlog)
{
    backlog_ = std::move(backlog);
}

} // namespace vorelin
