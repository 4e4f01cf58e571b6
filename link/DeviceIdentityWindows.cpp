// A device's identity on Windows, from the system's port list.
#include "DeviceIdentity.h"

#include "Platform.h"

#include <QSerialPortInfo>

namespace vorelin {

DeviceIdentity ReadDeviceIdentity(const QString& device, const QString& /*root*/)
{
    DeviceIdentity identity;
    const QSerialPortInfo info(device);
    // A device the port list does not know gives a null info: the texts and ids stay empty, and
    // the Bluetooth question below is still asked.
    if (!info.isNull()) {
        // Both ids or neither, so that a missing half is never stored as 0.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            identity.usb = UsbId{info.vendorIdentifier(), info.productIdentifier()};
        }
        identity.description = info.description();
        identity.manufacturer = info.manufacturer();
        identity.serialNumber = info.serialNumber();
    }
    identity.bluetooth = ReadBluetoothPort(Platform::Windows, device);
    return identity;
}

} // namespace vorelin
