// Bluetooth serial ports: which remote device an rfcomm tty is bound to on Linux, and which of the
// two COM ports Windows makes for a paired module is the one that reaches it.
#pragma once

#include "Platform.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorelin {

enum class BluetoothDirection {
    Outgoing, // this computer connects to the module: the port that talks to the board
    Incoming, // waits for the module to connect to this computer, which a serial module never does
};

struct BluetoothPort {
    BluetoothDirection direction = BluetoothDirection::Outgoing;
    QString address; // the remote device, "98:D3:31:FB:12:34"; empty when the system does not say

    bool operator==(const BluetoothPort&) const = default;
};

// From a Windows device instance id of the Ports class: Bluetooth serial ports are enumerated by
// BTHENUM, and an outgoing one carries the remote device's address where an incoming one has zeros,
// e.g. BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\7&2A4B3F5&0&98D331FB1234_C00000000.
[[nodiscard]] std::optional<BluetoothPort> BluetoothPortFromInstanceId(const QString& instanceId);

// "98D331FB1234" as "98:D3:31:FB:12:34"; anything that is not twelve hex digits stays as it is.
[[nodiscard]] QString FormatBluetoothAddress(const QString& digits);

// What the system says of a port as a Bluetooth port, or nothing when it is none: on Linux an
// rfcommN tty and the address it is bound to (sysfs: class/tty/rfcommN/address); on Windows the
// port's device instance id.
[[nodiscard]] std::optional<BluetoothPort> ReadBluetoothPort(
    Platform platform, const QString& device, const QString& sysRoot = QStringLiteral("/sys"));

// What only the system can tell, each platform in its own file. The device instance id of the
// Ports-class device whose port name is `com` ("COM5"), or empty; Linux has no such ids.
[[nodiscard]] QString PortInstanceId(const QString& com);
// The bound rfcomm ttys, "/dev/rfcomm0", which not every Qt lists; Windows has none.
[[nodiscard]] QStringList BoundRfcommPorts();

} // namespace vorelin
