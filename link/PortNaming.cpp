// Port numbering: COMn as the system names it on Windows; on Linux registrations, then ttyS, ttyUSB,
// ttyACM and the rest, each family in numeric order.
#include "PortNaming.h"

#include "Bluetooth.h"
#include "Decimal.h"

#include <QDir>
#include <QSerialPortInfo>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <tuple>

namespace vorelin {
namespace {

// Keys compare field by field from the left, so the number decides only between names with the
// same family and prefix. ttyUSB2 therefore comes before ttyUSB10, which plain text order would
// reverse.
struct SortKey {
    int family;
    QString prefix;
    bool hasNumber;
    qulonglong number;
    // The full path settles what is left, such as ttyUSB1 against ttyUSB01. std::sort is not
    // stable, so equal keys could otherwise change places, and their port numbers with them.
    QString whole;

    bool operator<(const SortKey& other) const
    {
        return std::tie(family, prefix, hasNumber, number, whole)
            < std::tie(other.family, other.prefix, other.hasNumber, other.number, other.whole);
    }
};

SortKey KeyOf(const QString& device)
{
    const QString base = device.section(QLatin1Char('/'), -1);
    qsizetype digits = base.size();
    // isDigit() also accepts the digits of other scripts, which toULongLong() does not parse; the
    // test below 128 leaves those in the prefix.
    while (digits > 0 && base.at(digits - 1).isDigit() && base.at(digits - 1).unicode() < 128) {
        --digits;
    }
    // Family 3 holds until a known prefix replaces it, so unknown names follow the three families.
    // "/dev/ttyACM1" starts as prefix "ttyACM", number 1, and ends in family 2.
    SortKey key{3, base.left(digits), digits < base.size(), 0, device};
    if (key.hasNumber) {
        bool ok = false;
        key.number = QStringView(base).mid(digits).toULongLong(&ok);
        if (!ok) {
            key.number = ~0ULL; // absurdly long suffixes sort last in their family
        }
    }
    static constexpr std::array<std::string_view, 3> kFamilies{"ttyS", "ttyUSB", "ttyACM"};
    for (std::size_t i = 0; i < kFamilies.size(); ++i) {
        // The whole prefix must match: "ttySAC0" has the prefix "ttySAC" and stays in family 3
        // rather than joining ttyS.
        if (key.prefix == QLatin1String(kFamilies[i].data(), static_cast<qsizetype>(kFamilies[i].size()))) {
            key.family = static_cast<int>(i);
        }
    }
    return key;
}

bool InRange(int number)
{
    return number >= kLowestPortNumber && number <= kHighestPortNumber;
}

// The COM number in a Windows port location ("COM4", "\\.\COM10", "com3"), or nothing.
std::optional<int> ComNumberOf(QStringView location)
{
    const QLatin1String devicePrefix("\\\\.\\");
    if (location.startsWith(devicePrefix)) {
        location = location.mid(devicePrefix.size());
    }
    // Four to six characters leave one to three digits after "COM", so front() below has a
    // character to read and the number fits an int.
    if (location.size() < 4 || location.size() > 6 || !location.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    const QStringView digits = location.mid(3);
    if (digits.front() == QLatin1Char('0')) {
        return std::nullopt; // "COM04" is not a name Windows gives
    }
    const auto number = ParseDecimal(digits);
    if (!number || !InRange(static_cast<int>(*number))) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::vector<NumberedPort> NumberWindowsPorts(const QStringList& systemPorts)
{
    // The map merges two spellings of one port, "COM4" and "\\.\COM4", and hands the numbers back
    // in ascending order.
    std::map<int, QString> byNumber;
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

// On Linux a number is a place in the sorted list, not a property of the device: ttyUSB0 and
// ttyACM0 alone are 1 and 2, and become 2 and 3 once a ttyS0 is listed. Windows ignores the
// registrations.
std::vector<NumberedPort> NumberPorts(
    Platform platform, const std::vector<PortRegistration>& registrations, QStringList systemPorts)
{
    if (platform == Platform::Windows) {
        return NumberWindowsPorts(systemPorts);
    }
    std::sort(
        systemPorts.begin(), systemPorts.end(), [](const QString& a, const QString& b) { return KeyOf(a) < KeyOf(b); });

    std::map<int, QString> byNumber;
    for (qsizetype i = 0; i < systemPorts.size() && i < kHighestPortNumber; ++i) {
        byNumber[static_cast<int>(i) + 1] = systemPorts[i];
    }
    // Must follow the system ports, because it overwrites them. A displaced port gets no other
    // number, and the ports after it keep theirs.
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

std::optional<QString> ResolvePort(
    Platform platform, int number, const std::vector<PortRegistration>& registrations, const QStringList& systemPorts)
{
    return ResolvePort(platform, number, registrations, [&] { return systemPorts; });
}

std::optional<QString> ResolvePort(Platform platform, int number, const std::vector<PortRegistration>& registrations,
    const std::function<QStringList()>& listSystemPorts)
{
    // The name comes from the number alone, so a result does not mean that the port exists.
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
    // The list is fetched only here, and all of it is numbered for one answer, since a place
    // depends on every port sorted before it.
    for (auto& port : NumberPorts(platform, registrations, listSystemPorts())) {
        if (port.number == number) {
            return std::move(port.device);
        }
    }
    return std::nullopt;
}

QStringList ListSystemPorts()
{
    QStringList ports;
    for (const auto& info : QSerialPortInfo::availablePorts()) {
        ports << info.systemLocation();
    }
    // Bound rfcomm ttys are virtual devices, which not every Qt lists.
    for (const QString& device : BoundRfcommPorts()) {
        // A device listed twice would take two numbers and push the later ports up by one.
        if (!ports.contains(device)) {
            ports << device;
        }
    }
    return ports;
}

} // namespace vorelin
