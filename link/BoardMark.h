// What tells one board from another in a room full of the same board: its USB serial number, else
// its /dev/serial/by-id name, else the USB port it is plugged into, else its device.
#pragma once

#include "DeviceIdentity.h"

#include <QString>

namespace vorelin {

// The one text a board is known by here, the strongest the system gives: "usb-port 1-1.4" for an
// adapter without a serial number, the device itself for a registered number or a built-in port.
[[nodiscard]] QString BoardMarkOf(const DeviceIdentity& identity, const QString& device);

// Whether the board answers to a name a teacher wrote down: its serial number, its by-id name (with
// or without /dev/serial/by-id/), its USB port ("1-1.4"), its device, or its mark.
[[nodiscard]] bool BoardAnswersTo(const QString& name, const DeviceIdentity& identity, const QString& device);

} // namespace vorelin
