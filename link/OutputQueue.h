// How many written bytes the serial driver still holds: the part of a stalled line's backlog that the
// program no longer sees.
#pragma once

#include "Platform.h"

#include <QSerialPort>

#include <cstddef>
#include <utility>

namespace vorelin {

// What QSerialPort::handle() gives here: a file descriptor, or a Windows HANDLE (Qt keeps the name of
// that type private on Windows).
using PortHandle = decltype(std::declval<QSerialPort&>().handle());

// The bytes in the driver's output queue of the open port `handle` (Qt's handle()); 0 where the
// driver does not say (a pty keeps nothing of its own: what it cannot pass on, it refuses).
[[nodiscard]] std::size_t DriverOutputQueue(PortHandle handle);

// On Windows a write starts an overlapped one that completes later, on the event loop: it is given a
// moment to reach the driver, so that a byte written just before the panel ends is not cancelled with
// the port. Elsewhere a write either reached the driver by the time it returned or is backlog.
[[nodiscard]] constexpr bool WaitsForWriteStart(Platform platform)
{
    return platform == Platform::Windows;
}

} // namespace vorelin
