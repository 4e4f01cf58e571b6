// Routing of the serial control's operations by port number.
#include "PortRouter.h"

#include <utility>

namespace vorelin {

// Keeps references only, so both controls must outlive the router.
PortRouter::PortRouter(CommControl& ports, int routed, CommControl& line)
    : ports_(ports)
    , routed_(routed)
    , line_(line)
{
}

void PortRouter::SetSettings(const QString& settings)
{
    // If ports_ throws on a refused setting, line_ is never told and keeps its old one.
    ports_.SetSettings(settings);
    line_.SetSettings(settings);
}

void PortRouter::SetRThreshold(std::int16_t threshold)
{
    ports_.SetRThreshold(threshold);
    line_.SetRThreshold(threshold);
}

void PortRouter::SetSThreshold(std::int16_t threshold)
{
    ports_.SetSThreshold(threshold);
    line_.SetSThreshold(threshold);
}

void PortRouter::SetCommPort(int number)
{
    // The real control's range check holds for the routed number too, so that a refused number is
    // refused the same way with or without the simulated board.
    ports_.SetCommPort(number);
    line_.SetCommPort(number);
    // Stored last, so a number that either control refuses by throwing leaves the routing on the
    // previous one.
    number_ = number;
}

void PortRouter::SetPortOpen(bool open)
{
    // Closes both without asking which is open: the number may have changed since the open, and a
    // closed SerialControl still has to stop waiting for a lost board.
    if (!open) {
        ports_.SetPortOpen(false);
        line_.SetPortOpen(false);
        return;
    }
    // With either control open this does nothing, even if the number now selects the other one.
    if (!PortOpen()) {
        (number_ == routed_ ? line_ : ports_).SetPortOpen(true);
    }
}

bool PortRouter::PortOpen() const
{
    return ports_.PortOpen() || line_.PortOpen();
}

void PortRouter::SetOutput(const QString& text)
{
    Current().SetOutput(text);
}

QString PortRouter::Input()
{
    return Current().Input();
}

void PortRouter::SetPortLostHandler(std::function<void(const LinkError&)> handler)
{
    // Copied here and moved only into the second call; the other way round ports_ would get an
    // emptied handler.
    ports_.SetPortLostHandler(handler);
    line_.SetPortLostHandler(std::move(handler));
}

void PortRouter::SetPortBackHandler(std::function<void(int)> handler)
{
    ports_.SetPortBackHandler(handler);
    line_.SetPortBackHandler(std::move(handler));
}

void PortRouter::SetArrivalListener(ArrivalListener listener)
{
    ports_.SetArrivalListener(listener);
    line_.SetArrivalListener(std::move(listener));
}

void PortRouter::SetHolding(bool holding)
{
    ports_.SetHolding(holding);
    line_.SetHolding(holding);
}

std::size_t PortRouter::Backlog() const
{
    return Current().Backlog();
}

std::size_t PortRouter::DropBacklog()
{
    return Current().DropBacklog();
}

void PortRouter::SetWatcherStopHandler(std::function<void()> handler)
{
    ports_.SetWatcherStopHandler(handler);
    line_.SetWatcherStopHandler(std::move(handler));
}

void PortRouter::SetWatchLostHandler(std::function<void()> handler)
{
    ports_.SetWatchLostHandler(handler);
    line_.SetWatchLostHandler(std::move(handler));
}

CommControl& PortRouter::Current() const
{
    // An open control wins over the number: with routed_ 4 and line_ open, SetCommPort(7) still
    // leaves output going to line_ until a close, and the next open goes to ports_.
    if (ports_.PortOpen()) {
        return ports_;
    }
    if (line_.PortOpen()) {
        return line_;
    }
    return number_ == routed_ ? line_ : ports_;
}

} // namespace vorelin
