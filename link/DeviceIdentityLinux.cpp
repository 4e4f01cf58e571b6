// A device's identity on Linux, from sysfs and /dev/serial/by-id, the files udev itself reads.
#include "DeviceIdentity.h"

#include "Diagnosis.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vorelin {
namespace {

QString ReadLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

std::optional<std::uint16_t> ReadHexId(const QString& path)
{
    bool ok = false;
    const uint value = ReadLine(path).toUInt(&ok, 16);
    if (!ok || value > 0xffff) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// The sysfs directory of the USB device behind a tty, or an empty text.
QString UsbDeviceDirectory(const QString& device, const QString& sysRoot)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(real.isEmpty() ? device : real).fileName();
    if (name.isEmpty()) {
        return {};
    }
    // class/tty/<name>/device is the interface (or the serial adapter's port); the USB device that
    // carries the ids is one of its parents.
    QString dir =
        QFileInfo(sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/device")).canonicalFilePath();
    const QString devices = QFileInfo(sysRoot + QStringLiteral("/devices")).canonicalFilePath();
    while (!devices.isEmpty() && !dir.isEmpty() && dir.startsWith(devices + QLatin1Char('/'))) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor"))) {
            return dir;
        }
        dir = QFileInfo(dir).path();
    }
    return {};
}

} // namespace

DeviceIdentity ReadDeviceIdentity(const QString& device, const QString& root)
{
    DeviceIdentity identity;
    const QString sys = QDir::cleanPath(root + QStringLiteral("/sys"));
    if (const QString usb = UsbDeviceDirectory(device, sys); !usb.isEmpty()) {
        const auto vendor = ReadHexId(usb + QStringLiteral("/idVendor"));
        const auto product = ReadHexId(usb + QStringLiteral("/idProduct"));
        if (vendor && product) {
            identity.usb = UsbId{*vendor, *product};
        }
        identity.description = ReadLine(usb + QStringLiteral("/product"));
        identity.manufacturer = ReadLine(usb + QStringLiteral("/manufacturer"));
        identity.serialNumber = ReadLine(usb + QStringLiteral("/serial"));
        identity.usbPort = QFileInfo(usb).fileName();
    }
    identity.byIdName = ByIdNameOf(device, root);
    identity.bluetooth = ReadBluetoothPort(Platform::Linux, device, sys);
    return identity;
}

} // namespace vorelin
