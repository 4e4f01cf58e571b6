// Lock files read once for everyone: the open's failure, the port list and the lock watch.
#include "LockFile.h"

#include "Decimal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdint>

namespace vorelin {
namespace {

// Qt's lock line is a pid and a newline; more than this is no lock file of any serial program.
constexpr qint64 kHeadSize = 64;

constexpr bool IsPadding(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArray ReadHead(const QString& lockFile)
{
    QFile file(lockFile);
    return file.open(QIODevice::ReadOnly) ? file.read(kHeadSize) : QByteArray();
}

} // namespace

QString LockFilePath(const QString& device, const QString& lockDirectory)
{
    QString name = device.startsWith(QStringLiteral("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return lockDirectory + QStringLiteral("/LCK..") + name;
}

QStringList LockDirectories(Platform platform)
{
    if (platform == Platform::Windows) {
        return {};
    }
    // Qt takes the first of its list that it may write to; on Debian /var/lock is a link to /run/lock.
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
}

std::optional<qint64> LockOwnerPid(std::string_view head) noexcept
{
    std::string_view line = head.substr(0, head.find('\n'));
    while (!line.empty() && IsPadding(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsPadding(line.back())) {
        line.remove_suffix(1);
    }
    // A process id is a positive pid_t, 32 bits wide on every system with these lock files.
    const auto pid = ParseDecimal<std::int32_t>(line);
    if (!pid || *pid == 0) {
        return std::nullopt;
    }
    return *pid;
}

bool LockNames(std::string_view head, qint64 pid) noexcept
{
    const auto named = LockOwnerPid(head);
    return named && *named == pid;
}

std::optional<qint64> LockHolder(const QString& lockFile)
{
    const QByteArray head = ReadHead(lockFile);
    return LockOwnerPid(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
}

bool ProcessRuns(qint64 pid, const QString& procRoot)
{
    return pid > 0 && QFileInfo::exists(procRoot + QLatin1Char('/') + QString::number(pid));
}

std::optional<qint64> LiveLockOwner(const QString& lockFile, const QString& procRoot)
{
    const auto pid = LockHolder(lockFile);
    return pid && ProcessRuns(*pid, procRoot) ? pid : std::nullopt;
}

std::optional<qint64> DeadLockOwner(const QString& lockFile, const QString& procRoot)
{
    const auto pid = LockHolder(lockFile);
    return pid && !ProcessRuns(*pid, procRoot) ? pid : std::nullopt;
}

QString HeldLockFile(const QString& device, const QStringList& directories)
{
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString& directory : directories) {
        const QString path = LockFilePath(device, directory);
        if (LockHolder(path) == self) {
            return path;
        }
    }
    return {};
}

} // namespace vorelin
