// What the desktop around the panel may be doing to a serial device, and what a device is called by
// the people who plug it in. Facts only, read from files and the process list: nothing here waits,
// needs root, or words a message.
#pragma once

#include "Bluetooth.h"
#include "Platform.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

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
// device is the path that was refused, looked at as given; the group database is read under root.
[[nodiscard]] DeviceTrap DiagnosePermission(
    Platform platform, const QString& device, const QString& root = QStringLiteral("/"));

// Who may open a device node, and who is asking; nothing on Windows or when the node cannot be read.
struct DeviceAccess {
    QString group; // the node's group, by name (its number when the group database has no name)
    bool groupMayOpen = false; // the group has both read and write permission
    QString userName; // the user this process runs as
};

[[nodiscard]] std::optional<DeviceAccess> ReadDeviceAccess(Platform platform, const QString& device);

// Linux: the name under dev/serial/by-id (below root) of the link that points at the device, or empty.
[[nodiscard]] QString ByIdNameOf(const QString& device, const QString& root = QStringLiteral("/"));

// The decisions behind the checks above, on facts already read, so that each can be tried on any case.

// One device under sys/bus/usb/devices: its ids as sysfs spells them ("1a86"), the drivers bound to
// its interfaces, and whether any interface has a tty.
struct UsbDeviceFacts {
    QString vendor;
    QString product;
    QStringList drivers;
    bool hasTty = false;
};

// A serial adapter that the kernel knows but that has no tty: something else claimed it.
[[nodiscard]] bool IsAdapterWithoutTty(const UsbDeviceFacts& device);
// processNames are /proc/<pid>/comm contents, newline already stripped.
[[nodiscard]] DeviceTrap JudgeMissing(const std::vector<UsbDeviceFacts>& devices, const QStringList& processNames);
[[nodiscard]] DeviceTrap JudgeBusy(const QStringList& processNames);

struct GroupFacts {
    std::uint32_t deviceGroup = 0;
    QString userName;
    std::uint32_t userPrimaryGroup = 0; // from the password database
    std::vector<std::uint32_t> processGroups; // effective group included
    QStringList groupLines; // the group database, one "name:x:gid:user,user" each
};

[[nodiscard]] DeviceTrap JudgePermission(const GroupFacts& facts);

// What only the system can tell, each platform in its own file; nothing on Windows, which has no
// such groups, or when the node cannot be read.
// The node's group and this process's user and groups, without the group database.
[[nodiscard]] std::optional<GroupFacts> ReadProcessGroups(const QString& device);
// Who may open the node, and who is asking.
[[nodiscard]] std::optional<DeviceAccess> ReadNodeAccess(const QString& device);

} // namespace vorelin
