// How a port number names a device: COMn itself on Windows; elsewhere registered links first, then the
// system's ports in a fixed order.
#pragma once

#include "Platform.h"
#include "PortRegistry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vorelin {

struct NumberedPort {
    int number;
    QString device;

    bool operator==(const NumberedPort&) const = default;
};

inline constexpr int kLowestPortNumber = 1;
inline constexpr int kHighestPortNumber = 255;

// systemPorts are the system's port locations in any order ("/dev/ttyUSB0"; "\\.\COM4" or "COM4" on
// Windows). The result lists every number that names a device, in ascending order. On Linux a
// registration wins over the system port of the same number; on Windows each port carries its own COM
// number, registrations do not apply, and anything that is not COM1..COM255 is left out.
[[nodiscard]] std::vector<NumberedPort> NumberPorts(
    Platform platform, const std::vector<PortRegistration>& registrations, QStringList systemPorts);

// The device that COMn names, or nothing when no device carries that number. On Windows that is COMn
// itself whether or not the system lists it: the open is what tells whether it exists.
[[nodiscard]] std::optional<QString> ResolvePort(
    Platform platform, int number, const std::vector<PortRegistration>& registrations, const QStringList& systemPorts);
// The same, asking for the system's ports only when the number is not registered: listing them walks
// udev's whole tty list, which costs a connect tens of milliseconds.
[[nodiscard]] std::optional<QString> ResolvePort(Platform platform, int number,
    const std::vector<PortRegistration>& registrations, const std::function<QStringList()>& listSystemPorts);

// Reads this machine's serial ports.
[[nodiscard]] QStringList ListSystemPorts();

} // namespace vorelin
