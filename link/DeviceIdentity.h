// What the system knows of a serial device beyond its path, read once per device by the reader of
// this platform (DeviceIdentityLinux.cpp, DeviceIdentityWindows.cpp, picked by the build).
#pragma once

#include "Bluetooth.h"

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

// Any field may be empty: a pty, a built-in port or a Bluetooth port has no USB descriptor.
struct DeviceIdentity {
    QString description; // the USB product string, e.g. "USB-SERIAL CH340"
    QString manufacturer;
    QString serialNumber; // the USB serial number
    QString byIdName; // Linux: the name under /dev/serial/by-id/ that points at the device
    std::optional<BluetoothPort> bluetooth; // a Bluetooth serial port: its direction and remote device
    std::optional<UsbId> usb; // the USB device's ids
    // Linux: the USB port it is plugged into ("1-1.4", from sysfs): what tells apart boards whose
    // adapters (CH340, PL2303) carry no serial number, as long as each stays in its own socket.
    QString usbPort;

    bool operator==(const DeviceIdentity&) const = default;
};

// root is "/" on a real machine; on Linux tests point it at a fixture tree (sys/, dev/serial/by-id/),
// and the reader follows the tty in sys/class/tty up to the USB device that carries the descriptor.
// On Windows the system's port list is asked and root is not used.
[[nodiscard]] DeviceIdentity ReadDeviceIdentity(const QString& device, const QString& root = QStringLiteral("/"));

} // namespace vorelin
