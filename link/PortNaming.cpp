// Port numbering: registrations, then ttyS, ttyUSB, ttyACM and the rest, each family in numeric order.
#include "PortNaming.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace vorelin {
namespace {

struct SortKey {
    int family;
    std::string prefix;
    bool hasNumber;
    unsigned long long number;
    std::string whole;

    auto operator<=>(const SortKey&) const = default;
};

SortKey KeyOf(const std::string& device)
{
    const auto slash = device.find_last_of('/');
    const std::string base = slash == std::string::npos ? device : device.substr(slash + 1);
    const auto digits = base.find_last_not_of("0123456789") + 1;
    SortKey key{3, base.substr(0, digits), digits < base.size(), 0, device};
    if (key.hasNumber) {
        const char* first = base.data() + digits;
        const auto [end, ec] = std::from_chars(first, base.data() + base.size(), key.number);
        if (ec != std::errc{}) {
            key.number = ~0ULL; // absurdly long suffixes sort last in their family
        }
    }
    static constexpr std::array<std::string_view, 3> kFamilies{"ttyS", "ttyUSB", "ttyACM"};
    for (std::size_t i = 0; i < kFamilies.size(); ++i) {
        if (key.prefix == kFamilies[i]) {
            key.family = static_cast<int>(i);
        }
    }
    return key;
}

} // namespace

std::vector<NumberedPort> NumberPorts(
    const std::vector<PortRegistration>& registrations, std::vector<std::string> systemPorts)
{
    std::sort(systemPorts.begin(), systemPorts.end(),
        [](const std::string& a, const std::string& b) { return KeyOf(a) < KeyOf(b); });

    std::map<int, std::string> byNumber;
    for (std::size_t i = 0; i < systemPorts.size() && static_cast<int>(i) < kHighestPortNumber; ++i) {
        byNumber[static_cast<int>(i) + 1] = systemPorts[i];
    }
    for (const auto& registration : registrations) {
        if (registration.number >= kLowestPortNumber && registration.number <= kHighestPortNumber) {
            byNumber[registration.number] = registration.device;
        }
    }

    std::vector<NumberedPort> numbered;
    numbered.reserve(byNumber.size());
    for (auto& [number, device] : byNumber) {
        numbered.push_back({number, std::move(device)});
    }
    return numbered;
}

std::optional<std::string> ResolvePort(
    int number, const std::vector<PortRegistration>& registrations, const std::vector<std::string>& systemPorts)
{
    for (auto& port : NumberPorts(registrations, systemPorts)) {
        if (port.number == number) {
            return std::move(port.device);
        }
    }
    return std::nullopt;
}

std::vector<std::string> ListSystemPorts()
{
    std::vector<std::string> ports;
    for (const auto& info : QSerialPortInfo::availablePorts()) {
        ports.push_back(info.systemLocation().toStdString());
    }
    return ports;
}

} // namespace vorelin
