// Bluetooth serial ports as the system describes them; see the header.
#include "Bluetooth.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef _WIN32
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <vector>
#endif

namespace vorelin {
namespace {

#ifdef _WIN32
// The instance id of the Ports-class device whose port name is `com` ("COM5"), or an empty text.
QString WindowsInstanceIdOf(const QString& com)
{
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return {};
    }
    QString found;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    for (DWORD index = 0; found.isEmpty() && ::SetupDiEnumDeviceInfo(set, index, &info); ++index) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) {
            continue;
        }
        wchar_t name[64] = {};
        DWORD size = sizeof(name) - sizeof(wchar_t);
        DWORD type = 0;
        const bool named =
            ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS
            && type == REG_SZ;
        ::RegCloseKey(key);
        if (!named || QString::fromWCharArray(name).compare(com, Qt::CaseInsensitive) != 0) {
            continue;
        }
        DWORD needed = 0;
        (void)::SetupDiGetDeviceInstanceIdW(set, &info, nullptr, 0, &needed);
        std::vector<wchar_t> id(needed + 1, L'\0');
        if (::SetupDiGetDeviceInstanceIdW(set, &info, id.data(), static_cast<DWORD>(id.size()), nullptr)) {
            found = QString::fromWCharArray(id.data());
        }
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return found;
}
#endif

} // namespace

QString FormatBluetoothAddress(const QString& digits)
{
    static const QRegularExpression kTwelveHex(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (!kTwelveHex.match(digits).hasMatch()) {
        return digits;
    }
    QString formatted;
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
    if (!instanceId.startsWith(QStringLiteral("BTHENUM\\"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    // The last part is "<n>&<parent>&<n>&<address>_<rest>".
    const QString tail = instanceId.section(QLatin1Char('\\'), -1).section(QLatin1Char('&'), -1);
    const QString address = tail.section(QLatin1Char('_'), 0, 0);
    BluetoothPort port;
    static const QRegularExpression kZeros(QStringLiteral("^0+$"));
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
#ifdef _WIN32
        return BluetoothPortFromInstanceId(WindowsInstanceIdOf(device));
#else
        (void)device;
        return std::nullopt;
#endif
    }
    const QString real = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(real.isEmpty() ? device : real).fileName();
    static const QRegularExpression kRfcomm(QStringLiteral("^rfcomm[0-9]+$"));
    if (!kRfcomm.match(name).hasMatch()) {
        return std::nullopt;
    }
    BluetoothPort port;
    QFile address(sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/address"));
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
