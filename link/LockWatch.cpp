// What every platform shares of the lock watch: reading a lock file and finding the one we hold.
#include "LockWatch.h"

#include "OpenFailure.h"

#include <QCoreApplication>
#include <QFile>

namespace vorelin {

bool LockNames(std::string_view contents, long long pid) noexcept
{
    long long named = 0;
    std::size_t digits = 0;
    for (const char c : contents) {
        if (c == '\n') {
            break;
        }
        if (c < '0' || c > '9' || digits == 18) {
            return false;
        }
        named = named * 10 + (c - '0');
        ++digits;
    }
    return digits > 0 && named == pid;
}

QStringList LockDirectories(Platform platform)
{
    if (platform == Platform::Windows) {
        return {};
    }
    // Qt takes the first of its list that it may write to; on Debian /var/lock is a link to /run/lock.
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
}

QString HeldLockFile(const QString& device, const QStringList& directories)
{
    const long long self = QCoreApplication::applicationPid();
    for (const QString& directory : directories) {
        const QString path = LockFilePath(device, directory);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && LockNames(file.read(64).toStdString(), self)) {
            return path;
        }
    }
    return {};
}

} // namespace vorelin
