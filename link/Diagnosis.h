// What the desktop around the panel may be doing to a serial device, and what a device is called by
// the people who plug it in. Facts only, read from files and the process list: nothing here waits,
// needs root, or words a message.
#pragma once

#include "Platform.h"

#include <QString>

namespace vorelin {

// A known trap that explains a failed open, with an exact fix the message can give.
enum class DeviceTrap {
    None,
    BrlttyTookAdapter, // a USB serial adapter has no tty, or brltty is running
    ModemManagerProbing, // ModemManager is running and may be holding the device
    GroupNeedsNewLogin, // the group database lists the user in the device's group; the process lacks it
};

// root is "/" on a real machine; tests point it at a fixture tree (sys/, proc/, etc/group, dev/).
[[nodiscard]] DeviceTrap DiagnoseMissing(Platform platform, const QString& root = QStringLiteral("/"));
[[nodiscard]] DeviceTrap DiagnoseBusy(Platform platform, const QString& root = QStringLiteral("/"));
[[nodiscard]] DeviceTrap DiagnosePermission(
    Platform platform, const QString& device, const QString& root = QStringLiteral("/"));

// What the system knows of a serial device beyond its path; any field may be empty.
struct PortIdentity {
    QString description; // e.g. "USB-SERIAL CH340"
    QString manufacturer;
    QString serialNumber;
    QString byIdName; // Linux: the name under /dev/serial/by-id/ that points at the device
};

[[nodiscard]] PortIdentity IdentifyPort(
    Platform platform, const QString& device, const QString& root = QStringLiteral("/"));

} // namespace vorelin
