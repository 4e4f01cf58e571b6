// A board's mark, from the facts the link read of its device.
#include "BoardMark.h"

namespace vorelin {
namespace {

// Picks the strongest name a device has and checks a typed name against every form of it. Both
// functions share these prefixes, so a mark that BoardMarkOf gives is recognised by
// BoardAnswersTo.
const QString kByIdFolder = QStringLiteral("/dev/serial/by-id/");
const QString kUsbPort = QStringLiteral("usb-port ");

} // namespace

QString BoardMarkOf(const DeviceIdentity& identity, const QString& device)
{
    if (!identity.serialNumber.isEmpty()) {
        return identity.serialNumber;
    }
    if (!identity.byIdName.isEmpty()) {
        return identity.byIdName;
    }
    if (!identity.usbPort.isEmpty()) {
        return kUsbPort + identity.usbPort;
    }
    return device;
}

bool BoardAnswersTo(const QString& name, const DeviceIdentity& identity, const QString& device)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) {
        return false;
    }
    const QString byId = wanted.startsWith(kByIdFolder) ? wanted.mid(kByIdFolder.size()) : wanted;
    const QString usbPort = wanted.startsWith(kUsbPort) ? wanted.mid(kUsbPort.size()) : wanted;
    // Empty facts must not match: "/dev/serial/by-id/" alone leaves an empty byId, which would
    // otherwise equal the missing by-id name of any board without one. Comparisons are
    // case-sensitive and need the whole name.
    return (!identity.serialNumber.isEmpty() && wanted == identity.serialNumber)
        || (!identity.byIdName.isEmpty() && byId == identity.byIdName)
        || (!identity.usbPort.isEmpty() && usbPort == identity.usbPort) || wanted == device
        || wanted == BoardMarkOf(identity, device);
}

} // namespace vorelin
