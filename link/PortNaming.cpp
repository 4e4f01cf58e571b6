// Port numbering: COMn as the system names it on Windows; on Linux registrations, then ttyS, ttyUSB,
// ttyACM and the rest, each family in numeric order.
#include "PortNaming.h"

#include <QDir>
#include <QSerialPortInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <string_view>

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

bool InRange(int number)
{
    return number >= kLowestPortNumber && number <= kHighestPortNumber;
}

std::string ComName(int number)
{
    return "COM" + std::to_string(number);
}

// The COM number in a Windows port location ("COM4", "\\.\COM10", "com3"), or nothing.
std::optional<int> ComNumberOf(std::string_view location)
{
    static constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (location.starts_with(kDevicePrefix)) {
        location.remove_prefix(kDevicePrefix.size());
    }
    if (location.size() < 4 || location.size() > 6) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(location[i])) != "COM"[i]) {
            return std::nullopt;
        }
    }
    if (location[3] == '0') {
        return std::nullopt; // "COM04" is not a name Windows gives
    }
    int number = 0;
    const char* last = location.data() + location.size();
    const auto [end, ec] = std::from_chars(location.data() + 3, last, number);
    if (ec != std::errc{} || end != last || !InRange(number)) {
        return std::nullopt;
    }
    return number;
}

std::vector<NumberedPort> NumberWindowsPorts(const std::vector<std::string>& systemPorts)
{
    std::map<int, std::string> byNumber;
    for (const auto& location : systemPorts) {
        if (const auto number = ComNumberOf(location)) {
            byNumber[*number] = ComName(*number);
        }
    }
    std::vector<NumberedPort> numbered;
    numbered.reserve(byNumber.size());
    for (auto& [number, device] : byNumber) {
        numbered.push_back({number, std::move(device)});
    }
    return numbered;
}

} // namespace

std::vector<NumberedPort> NumberPorts(
    Platform platform, const std::vector<PortRegistration>& registrations, std::vector<std::string> systemPorts)
{
    if (platform == Platform::Windows) {
        return NumberWindowsPorts(systemPorts);
    }
    std::sort(systemPorts.begin(), systemPorts.end(),
        [](const std::string& a, const std::string& b) { return KeyOf(a) < KeyOf(b); });

    std::map<int, std::string> byNumber;
    for (std::size_t i = 0; i < systemPorts.size() && static_cast<int>(i) < kHighestPortNumber; ++i) {
        byNumber[static_cast<int>(i) + 1] = systemPorts[i];
    }
    for (const auto& registration : registrations) {
        if (InRange(registration.number)) {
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

std::optional<std::string> ResolvePort(Platform platform, int number,
    const std::vector<PortRegistration>& registrations, const std::vector<std::string>& systemPorts)
{
    return ResolvePort(platform, number, registrations, [&] { return systemPorts; });
}

std::optional<std::string> ResolvePort(Platform platform, int number,
    const std::vector<PortRegistration>& registrations,
    const std::function<std::vector<std::string>()>& listSystemPorts)
{
    if (platform == Platform::Windows) {
        if (!InRange(number)) {
            return std::nullopt;
        }
        return ComName(number);
    }
    // A registration wins over the system port of its number, so it needs no list.
    if (InRange(number)) {
        for (const auto& registration : registrations) {
            if (registration.number == number) {
                return registration.device;
            }
        }
    }
    for (auto& port : NumberPorts(platform, registrations, listSystemPorts())) {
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
#ifndef _WIN32
    // Bound rfcomm ttys are virtual devices, which not every Qt lists.
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("rfcomm*")}, QDir::System)) {
        const std::string device = "/dev/" + name.toStdString();
        if (std::find(ports.begin(), ports.end(), device) == ports.end()) {
            ports.push_back(device);
        }
    }
#endif
    return ports;
}

} // namespace vorelin
