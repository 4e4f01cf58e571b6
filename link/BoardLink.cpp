// The board link over the serial control.
#include "BoardLink.h"

#include <utility>

#include "CommControl.h"

namespace vorelin {

// Passes each panel request on to the CommControl it holds by reference, which must outlive this
// object. No state is kept here, so whether the port is open is asked of the control each time.
// Opening an open port or closing a closed one therefore does nothing. Nothing is caught, so an
// error raised by the control reaches the caller.
BoardLink::BoardLink(CommControl& control)
    : control_(control)
{
}

void BoardLink::Configure()
{
    control_.SetSettings(QStringLiteral("9600,n,8,1"));
    control_.SetRThreshold(1);
    control_.SetSThreshold(1);
}

void BoardLink::ClosePort()
{
    if (control_.PortOpen()) {
        control_.SetPortOpen(false);
    }
}

void BoardLink::SelectPort(PortNumber number)
{
    control_.SetCommPort(number);
}

void BoardLink::OpenPort()
{
    if (!control_.PortOpen()) {
        control_.SetPortOpen(true);
    }
}

void BoardLink::Send(BoardCommand command)
{
    // The control takes text, so the table's byte goes out as a one-character string: Forward
    // becomes "x", SpeedUp "r".
    control_.SetOutput(QString(QLatin1Char(CommandByte(command))));
}

QString BoardLink::ReadPending()
{
    return control_.Input();
}

bool BoardLink::IsOpen() const
{
    return control_.PortOpen();
}

void BoardLink::SetArrivalListener(CommControl::ArrivalListener listener)
{
    control_.SetArrivalListener(std::move(listener));
}

void BoardLink::SetHolding(bool holding)
{
    control_.SetHolding(holding);
}

std::size_t BoardLink::Backlog() const
{
    return control_.Backlog();
}

std::size_t BoardLink::DropBacklog()
{
    return control_.DropBacklog();
}

void BoardLink::SetWatcherStopHandler(std::function<void()> handler)
{
    control_.SetWatcherStopHandler(std::move(handler));
}

void BoardLink::SetWatchLostHandler(std::function<void()> handler)
{
    control_.SetWatchLostHandler(std::move(handler));
}

void BoardLink::SetPortLostHandler(std::function<void(const LinkError&)> handler)
{
    control_.SetPortLostHandler(std::move(handler));
}

void BoardLink::SetPortBackHandler(std::function<void(PortNumber)> handler)
{
    // An empty handler is passed on empty; wrapped in the lambda below it would look set, and
    // calling it would throw std::bad_function_call.
    if (!handler) {
        control_.SetPortBackHandler({});
        return;
    }
    control_.SetPortBackHandler(
        [handler = std::move(handler)](int number) { handler(static_cast<PortNumber>(number)); });
}

} // namespace vorelin
