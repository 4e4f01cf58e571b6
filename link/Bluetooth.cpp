// Bluetooth serial ports as the system describes them; see the header.
#include "Bluetooth.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorelin {

QString FormatBluetoothAddress(const QString& digits)
{
    static const QRegularExpression kTwelveHex(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (!kTwelveHex.match(digits).hasMatch()) {
        return digits;
    }
    QString formatted;
    // Steps over the start of each pair, so a colon goes before every pair but the first:
    // "98d331fb1234" becomes "98:D3:31:FB:12:34".
    for (int i = 0; i < 12; i += 2) {
        if (i > 0) {
            formatted += QLatin1Char(':');
        }
        formatted += digits.mid(i, 2).toUpper();
    }
    return formatted;
}

std::optional<BluetoothPort> BluetoothPortFromInstanceId(const QString& instanceId)
{
    // An empty id, which PortInstanceId gives when it finds no device, fails this test too, so an
    // unknown port and one that is not Bluetooth both come back as nothing.
    if (!instanceId.startsWith(QStringLiteral("BTHENUM\\"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    // The last part is "<n>&<parent>&<n>&<address>_<rest>".
    const QString tail = instanceId.section(QLatin1Char('\\'), -1).section(QLatin1Char('&'), -1);
    // For an id ending in "\7&2A4B3F5&0&98D331FB1234_C00000000" the tail is
    // "98D331FB1234_C00000000", and the cut at the underscore leaves "98D331FB1234".
    const QString address = tail.section(QLatin1Char('_'), 0, 0);
    BluetoothPort port;
    static const QRegularExpression kZeros(QStringLiteral("^0+$"));
    // Zeros of any length count as no address, and the port's address then stays empty.
    if (address.isEmpty() || kZeros.match(address).hasMatch()) {
        port.direction = BluetoothDirection::Incoming;
    } else {
        port.direction = BluetoothDirection::Outgoing;
        port.address = FormatBluetoothAddress(address);
    }
    return port;
}

std::optional<BluetoothPort> ReadBluetoothPort(Platform platform, const QString& device, const QString& sysRoot)
{
    if (platform == Platform::Windows) {
        return BluetoothPortFromInstanceId(PortInstanceId(device));
    }
    // Follows symbolic links, so a link to /dev/rfcomm0 is judged by its target's name. The result
    // is empty for a path that does not exist, and the name as given is used then.
    const QString real = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(real.isEmpty() ? device : real).fileName();
    static const QRegularExpression kRfcomm(QStringLiteral("^rfcomm[0-9]+$"));
    if (!kRfcomm.match(name).hasMatch()) {
        return std::nullopt;
    }
    BluetoothPort port;
    QFile address(sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/address"));
    // When the file cannot be opened the port is still reported, as outgoing with an empty
    // address: the name alone made it a Bluetooth port.
    if (address.open(QIODevice::ReadOnly)) {
        port.address = QString::fromLatin1(address.readLine(64)).trimmed().toUpper();
        // An unbound rfcomm tty reports the zero address.
        if (port.address == QStringLiteral("00:00:00:00:00:00")) {
            port.address.clear();
        }
    }
    return port;
}

} // namespace vorelin
