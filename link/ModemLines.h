// Whether DTR and RTS stay high after a port opens: a question of which board is on the other end.
#pragma once

#include "Platform.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vorelin {

// A USB device's identity as its descriptor gives it.
struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;

    bool operator==(const UsbId&) const = default;
};

enum class ModemLines {
    Lower, // behind a USB serial adapter (or a built-in port) DTR resets the board: lower both at once
    KeepHigh, // the board's own USB is the port, and it sends nothing while DTR is low
};

// The rule for a port, from its USB identity; a port with none (built-in, pty, Bluetooth) is lowered.
[[nodiscard]] ModemLines ModemLinesAfterOpen(std::optional<UsbId> id);

// The USB identity of the device behind a serial port: on Linux read from sysfs (sysRoot), following
// the tty up to the USB device it belongs to; on Windows from the system's port list.
[[nodiscard]] std::optional<UsbId> ReadUsbId(
    Platform platform, const QString& device, const QString& sysRoot = QStringLiteral("/sys"));

// Linux: the serial number in the USB descriptor of the device behind a tty, or an empty text.
[[nodiscard]] QString ReadUsbSerialNumber(const QString& device, const QString& sysRoot = QStringLiteral("/sys"));

} // namespace vorelin
