// What Linux tells of its Bluetooth serial ports without asking the sysfs tree: the bound rfcomm ttys.
#include "Bluetooth.h"

#include <QDir>

namespace vorelin {

QString PortInstanceId(const QString&)
{
    return {};
}

QStringList BoundRfcommPorts()
{
    QStringList ports;
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("rfcomm*")}, QDir::System)) {
        ports << QStringLiteral("/dev/") + name;
    }
    return ports;
}

} // namespace vorelin
