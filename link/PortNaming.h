// How a port number names a device: registered links first, then the system's ports in a fixed order.
#pragma once

#include "PortRegistry.h"

#include <optional>
#include <string>
#include <vector>

namespace vorelin {

struct NumberedPort {
    int number;
    std::string device;

    bool operator==(const NumberedPort&) const = default;
};

inline constexpr int kLowestPortNumber = 1;
inline constexpr int kHighestPortNumber = 255;

// systemPorts are device paths in any order (e.g. "/dev/ttyUSB0"). The result lists every number that
// names a device, in ascending order: a registration wins over the system port of the same number.
[[nodiscard]] std::vector<NumberedPort> NumberPorts(
    const std::vector<PortRegistration>& registrations, std::vector<std::string> systemPorts);

// The device that COMn names, or nothing when no device carries that number.
[[nodiscard]] std::optional<std::string> ResolvePort(
    int number, const std::vector<PortRegistration>& registrations, const std::vector<std::string>& systemPorts);

// Reads this machine's serial ports.
[[nodiscard]] std::vector<std::string> ListSystemPorts();

} // namespace vorelin
