// What Windows tells of its Bluetooth serial ports: the device instance id behind a COM name.
#include "Bluetooth.h"

#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <vector>

namespace vorelin {

QString PortInstanceId(const QString& com)
{
    // The set has to be destroyed after the search, so the loop below skips devices with continue
    // and never returns from inside.
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return {};
    }
    QString found;
    SP_DEVINFO_DATA info{};
    // SetupAPI requires the structure's size to be set before the call, or the enumeration fails.
    info.cbSize = sizeof(info);
    for (DWORD index = 0; found.isEmpty() && ::SetupDiEnumDeviceInfo(set, index, &info); ++index) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) {
            continue;
        }
        wchar_t name[64] = {};
        // Holds back one character of the zeroed buffer, since a registry string may be stored
        // without its terminator. A name longer than the 63 characters left makes the query fail,
        // and the device is skipped.
        DWORD size = sizeof(name) - sizeof(wchar_t);
        DWORD type = 0;
        const bool named =
            ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS
            && type == REG_SZ;
        ::RegCloseKey(key);
        if (!named || QString::fromWCharArray(name).compare(com, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // The first call has no buffer and only asks for the length. Should it leave zero, the
        // second gets room for one character, fails, and the search goes on.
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

QStringList BoundRfcommPorts()
{
    return {};
}

} // namespace vorelin
