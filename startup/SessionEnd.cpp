// What every platform shares of ending cleanly: the close that must still run when Qt calls exit().
#include "SessionEnd.h"

#include <cstdlib>
#include <utility>

namespace vorelin {
namespace {

// Made before the exit handler is registered, so that it is destroyed only after that handler ran.
std::function<void()>& PendingClose()
{
    static std::function<void()> close;
    return close;
}

// exit() runs on the thread that called it, which for Qt's lost-display path is the GUI thread,
// the only one that touches the port.
void RunPendingClose()
{
    if (const std::function<void()> close = std::exchange(PendingClose(), nullptr)) {
        close();
    }
}

} // namespace

CloseAtExit::CloseAtExit(std::function<void()> close)
{
    auto& pending = PendingClose();
    static const bool registered = std::atexit(RunPendingClose) == 0;
    if (registered) {
        pending = std::move(close);
    }
}

CloseAtExit::~CloseAtExit()
{
    // Once main's objects are gone there is nothing left to close.
    PendingClose() = nullptr;
}

} // namespace vorelin
