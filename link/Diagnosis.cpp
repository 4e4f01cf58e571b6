// Device traps and identities; see the header.
#include "Diagnosis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace vorelin {
namespace {

// Ids are written as sysfs spells them, in lower-case hex without a prefix. IsKnownAdapterId
// lowers only the device's side, so an entry with capitals here would never match.
struct AdapterId {
    std::string_view vendor;
    std::string_view product; // empty: every product of the vendor
};

// The adapters boards ship with. brltty claims the CH340/CH341 ids because some braille displays
// use the same chip; FTDI's vendor id covers many products, all serial.
constexpr std::array kAdapterIds{
    AdapterId{"1a86", "7523"}, // CH340
    AdapterId{"1a86", "5523"}, // CH341
    AdapterId{"0403", ""}, // FTDI
    AdapterId{"10c4", "ea60"}, // CP210x
};

// Compared whole and case-sensitively with the last path part of an interface's driver link.
constexpr std::array<std::string_view, 3> kAdapterDrivers{"ch341", "ftdi_sio", "cp210x"};

// The vendor must match, and the product too unless the entry leaves it empty: "1A86" with "7523"
// matches the first entry after lowering, "0403" matches with any product, and "1a86" with "0001"
// matches none.
bool IsKnownAdapterId(const QString& vendor, const QString& product)
{
    const QString v = vendor.toLower();
    const QString p = product.toLower();
    return std::any_of(kAdapterIds.begin(), kAdapterIds.end(), [&](const AdapterId& id) {
        return v == QLatin1String(id.vendor) && (id.product.empty() || p == QLatin1String(id.product));
    });
}

bool IsAdapterDriver(const QString& driver)
{
    return std::any_of(kAdapterDrivers.begin(), kAdapterDrivers.end(),
        [&](std::string_view known) { return driver == QLatin1String(known); });
}

// A file that cannot be opened reads the same as an empty one, so callers take an empty text as
// "not there". Trimming drops the newline that ends sysfs and /proc values.
QString ReadLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(file.readLine()).trimmed();
}

// Cleaning removes the doubled slash when root is "/": "/" and "proc" give "/proc", and
// "/tmp/tree" gives "/tmp/tree/proc".
QString Under(const QString& root, const QString& path)
{
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

// The comm of every process whose /proc entry can be read; a process that ends meanwhile is skipped.
QStringList ReadProcessNames(const QString& root)
{
    QStringList names;
    const QDir proc(Under(root, QStringLiteral("proc")));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        (void)entry.toLongLong(&isPid);
        // /proc also holds directories such as "sys" and "bus"; only the all-number names are
        // processes.
        if (!isPid) {
            continue;
        }
        const QString name = ReadLine(proc.filePath(entry + QStringLiteral("/comm")));
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

// A usb-serial interface holds its tty as a child "ttyUSB0"; a modem-class one under "tty/".
bool InterfaceHasTty(const QDir& interface)
{
    if (!interface.entryList({QStringLiteral("ttyUSB*")}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
        return true;
    }
    const QDir ttys(interface.filePath(QStringLiteral("tty")));
    return ttys.exists() && !ttys.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

// Each entry of sys/bus/usb/devices that has ids is a device; its interfaces are its children named
// "<device>:<config>.<interface>", as in /sys/devices.
std::vector<UsbDeviceFacts> ReadUsbDevices(const QString& root)
{
    std::vector<UsbDeviceFacts> devices;
    const QDir bus(Under(root, QStringLiteral("sys/bus/usb/devices")));
    for (const QString& entry : bus.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir device(bus.filePath(entry));
        UsbDeviceFacts facts;
        facts.vendor = ReadLine(device.filePath(QStringLiteral("idVendor")));
        facts.product = ReadLine(device.filePath(QStringLiteral("idProduct")));
        // The bus directory lists interfaces beside devices. An interface such as "1-2:1.0" has no
        // idVendor of its own and is dropped here; it is read below as a child of "1-2".
        if (facts.vendor.isEmpty()) {
            continue;
        }
        // The colon in the pattern keeps to the device's own interfaces: for "1-2" it takes
        // "1-2:1.0" but not "1-2.1", a device plugged into that hub.
        for (const QString& name :
            device.entryList({entry + QStringLiteral(":*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir interface(device.filePath(name));
            const QFileInfo driver(interface.filePath(QStringLiteral("driver")));
            // An interface with no driver bound has no such link and adds nothing to the list.
            if (driver.isSymLink()) {
                facts.drivers.append(QFileInfo(driver.symLinkTarget()).fileName());
            }
            // One interface with a tty is enough for the whole device, so a composite device with
            // other interfaces still counts as served.
            facts.hasTty = facts.hasTty || InterfaceHasTty(interface);
        }
        devices.push_back(std::move(facts));
    }
    return devices;
}

// Where a /dev/serial/by-id link points, as a path on the machine (not in the fixture tree).
QString LinkTargetOnMachine(const QString& link, const QString& root)
{
    const QString target = QFile::symLinkTarget(link);
    if (target.isEmpty()) {
        return {};
    }
    const QString cleanRoot = QDir::cleanPath(root);
    // The added slash stops a sibling from passing as part of the tree: with root "/tmp/tree",
    // "/tmp/tree2/dev/ttyUSB0" is returned whole, while "/tmp/tree/dev/ttyUSB0" becomes
    // "/dev/ttyUSB0".
    if (cleanRoot == QStringLiteral("/") || !target.startsWith(cleanRoot + QLatin1Char('/'))) {
        return target;
    }
    return target.mid(cleanRoot.size());
}

QString ByIdName(const QString& device, const QString& root)
{
    const QDir byId(Under(root, QStringLiteral("dev/serial/by-id")));
    const QString wanted = QDir::cleanPath(device);
    // The panel may hold the device under another name (a registration link); compare what it is.
    const QString real =
        QDir::cleanPath(root) == QStringLiteral("/") ? QFileInfo(device).canonicalFilePath() : QString();
    // QDir::System is needed because links to device nodes are not regular files, and it lists
    // dangling links too. Sorting by name makes the answer stable when several links point at one
    // device: the first wins.
    for (const QString& name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = LinkTargetOnMachine(byId.filePath(name), root);
        if (!target.isEmpty() && (target == wanted || (!real.isEmpty() && target == real))) {
            return name;
        }
    }
    return {};
}

// Without the node's facts there is nothing to judge. An unreadable group database is no failure:
// the lines stay empty, and JudgePermission can then go only by the user's primary group.
std::optional<GroupFacts> ReadGroupFacts(const QString& device, const QString& root)
{
    std::optional<GroupFacts> facts = ReadProcessGroups(device);
    if (!facts) {
        return std::nullopt;
    }
    QFile database(Under(root, QStringLiteral("etc/group")));
    if (database.open(QIODevice::ReadOnly)) {
        facts->groupLines = QString::fromLocal8Bit(database.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return facts;
}

} // namespace

bool IsAdapterWithoutTty(const UsbDeviceFacts& device)
{
    if (device.hasTty) {
        return false;
    }
    // Either sign is enough: the ids catch an adapter whose interface another program took from
    // its driver, the driver name catches one whose ids are not in the table.
    return IsKnownAdapterId(device.vendor, device.product)
        || std::any_of(device.drivers.begin(), device.drivers.end(), IsAdapterDriver);
}

// A running brltty decides alone, even when no adapter was found in devices.
DeviceTrap JudgeMissing(const std::vector<UsbDeviceFacts>& devices, const QStringList& processNames)
{
    if (processNames.contains(QStringLiteral("brltty"))
        || std::any_of(devices.begin(), devices.end(), IsAdapterWithoutTty)) {
        return DeviceTrap::BrlttyTookAdapter;
    }
    return DeviceTrap::None;
}

// The kernel cuts comm to 15 characters; "ModemManager" has 12, so the exact comparison sees the
// full name.
DeviceTrap JudgeBusy(const QStringList& processNames)
{
    return processNames.contains(QStringLiteral("ModemManager")) ? DeviceTrap::ModemManagerProbing : DeviceTrap::None;
}

// Tells a membership that has not reached this process from one that does not exist. With device
// group 20, process groups {1000}, user "op" and the line "dialout:x:20:op", the result is
// GroupNeedsNewLogin; without "op" in that line it is None.
DeviceTrap JudgePermission(const GroupFacts& facts)
{
    const auto& held = facts.processGroups;
    // The process already has the group, so the refusal has another cause and a new login would
    // change nothing.
    if (std::find(held.begin(), held.end(), facts.deviceGroup) != held.end()) {
        return DeviceTrap::None;
    }
    // Membership through the primary group stands in the password database and is usually not
    // repeated in the group's member list.
    bool listed = facts.userPrimaryGroup == facts.deviceGroup;
    for (const QString& line : facts.groupLines) {
        const QStringList fields = line.trimmed().split(QLatin1Char(':'));
        bool gidOk = false;
        // value() gives an empty text for a field that is not there, so a short or malformed line
        // fails the conversion and is skipped.
        const auto gid = fields.value(2).toUInt(&gidOk);
        if (fields.size() < 4 || !gidOk || gid != facts.deviceGroup) {
            continue;
        }
        // Splitting compares whole names, so "op" is not found in "oper,guest". The loop goes on
        // after a match because several lines may share one gid.
        listed = listed || fields.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts).contains(facts.userName);
    }
    return listed ? DeviceTrap::GroupNeedsNewLogin : DeviceTrap::None;
}

DeviceTrap DiagnoseMissing(Platform platform, const QString& root)
{
    if (platform == Platform::Windows) {
        return DeviceTrap::None;
    }
    return JudgeMissing(ReadUsbDevices(root), ReadProcessNames(root));
}

DeviceTrap DiagnoseBusy(Platform platform, const QString& root)
{
    if (platform == Platform::Windows) {
        return DeviceTrap::None;
    }
    return JudgeBusy(ReadProcessNames(root));
}

DeviceTrap DiagnosePermission(Platform platform, const QString& device, const QString& root)
{
    if (platform == Platform::Windows) {
        return DeviceTrap::None;
    }
    const auto facts = ReadGroupFacts(device, root);
    // A node or user that cannot be read gives None, so the caller gets no trap rather than a
    // guess.
    return facts ? JudgePermission(*facts) : DeviceTrap::None;
}

std::optional<DeviceAccess> ReadDeviceAccess(Platform platform, const QString& device)
{
    if (platform == Platform::Windows) {
        return std::nullopt;
    }
    return ReadNodeAccess(device);
}

QString ByIdNameOf(const QString& device, const QString& root)
{
    return ByIdName(device, root);
}

} // namespace vorelin
