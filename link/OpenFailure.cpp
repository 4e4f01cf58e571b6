// Open failures as facts; see the header.
#include "OpenFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vorelin {
namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsSystemText(const QString& reason, int error)
{
    return reason == SystemText(error);
}

// Qt words a lock it could not take in its own text, which its translations may change.
bool MeansLockFailed(const QString& reason)
{
    static const char* const kLockText = "Permission error while locking the device";
    return reason.contains(QStringLiteral("locking"))
        || reason == QCoreApplication::translate("QSerialPort", kLockText);
}

} // namespace

LinkFailure ClassifyOpenError(Platform platform, QSerialPort::SerialPortError error, const QString& reason)
{
    // Qt opens a plain file or /dev/null and then fails on the first terminal call.
    if (platform == Platform::Linux && error != QSerialPort::DeviceNotFoundError && IsSystemText(reason, ENOTTY)) {
        return LinkFailure::NotATerminal;
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return LinkFailure::DeviceMissing;
    case QSerialPort::OpenError:
        return LinkFailure::Busy;
    case QSerialPort::PermissionError:
        // Windows refuses a second open of a COM port as access denied: there, that means busy.
        if (platform == Platform::Windows) {
            return LinkFailure::Busy;
        }
        // Qt files a lock held by another program, and an exclusively opened tty, under the
        // same error as a refused permission; only the reason tells them apart.
        if (MeansLockFailed(reason) || IsSystemText(reason, EBUSY)) {
            return LinkFailure::Busy;
        }
        return LinkFailure::PermissionDenied;
    default:
        return LinkFailure::Other;
    }
}

SystemCause CauseOf(QSerialPort::SerialPortError error, const QString& reason)
{
    if (MeansLockFailed(reason)) {
        return SystemCause::Locked;
    }
    static constexpr std::array<std::pair<int, SystemCause>, 7> kErrors{{
        {ENOENT, SystemCause::NoSuchFile},
        {ENODEV, SystemCause::NoSuchFile},
        {EACCES, SystemCause::PermissionDenied},
        {EPERM, SystemCause::PermissionDenied},
        {EBUSY, SystemCause::DeviceBusy},
        {EIO, SystemCause::IoError},
        {ENOTTY, SystemCause::NotATerminal},
    }};
    for (const auto& [code, cause] : kErrors) {
        if (IsSystemText(reason, code)) {
            return cause;
        }
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return SystemCause::NoSuchFile;
    case QSerialPort::PermissionError:
        return SystemCause::PermissionDenied;
    case QSerialPort::ResourceError:
        return SystemCause::IoError;
    default:
        return SystemCause::Unknown;
    }
}

QString LockFilePath(const QString& device, const QString& lockDirectory)
{
    QString name = device.startsWith(QStringLiteral("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return lockDirectory + QStringLiteral("/LCK..") + name;
}

std::optional<qint64> DeadLockOwner(const QString& lockFile, const QString& procRoot)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 pid = QString::fromLatin1(file.readLine(32)).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) {
        return std::nullopt;
    }
    if (QFileInfo::exists(procRoot + QLatin1Char('/') + QString::number(pid))) {
        return std::nullopt;
    }
    return pid;
}

std::vector<NumberedPort> PortsThatWouldOpen(Platform platform, std::vector<NumberedPort> ports, const QString& missing,
    const std::function<bool(const QString&)>& exists)
{
    std::erase_if(ports, [&](const NumberedPort& port) {
        const QString device = QString::fromStdString(port.device);
        return device == missing || (platform == Platform::Linux && !exists(device));
    });
    return ports;
}

} // namespace vorelin
