// Claiming, replacing and removing a COMn registration.
#include "Registration.h"

#include "BoardMessages.h"
#include "PortRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorelin::board {
namespace {

// A panel that checks a dead simulator's registration holds its lock for a moment; outwait that.
constexpr int kLockPatienceMs = 500;

ClaimResult Failed(ClaimFailure failure, QString message)
{
    ClaimResult result;
    result.failure = failure;
    result.message = std::move(message);
    return result;
}

// Reads the error left by the last tryLock, so it is called straight after that has failed.
[[nodiscard]] QString LockFailure(const QLockFile& lock, const QString& name, const QString& path, const QString& option)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString application;
        // The holder may be unreadable, for instance when it has just let go; the message then
        // gets pid 0.
        if (!lock.getLockInfo(&pid, &host, &application)) {
            pid = 0;
        }
        return AlreadyRegistered(name, pid, option);
    }
    case QLockFile::PermissionError:
        return CannotLock(path, true);
    default:
        return CannotLock(path, false);
    }
}

// The order decides: a missing device is named as the cause even if a lock file was left behind.
// When the device still exists, a leftover lock file means the owner is gone, and no lock file
// means there was none.
[[nodiscard]] QString DescribeStale(const QString& name, const QString& target, bool hadOwner)
{
    const StaleBecause because = !QFileInfo::exists(target) ? StaleBecause::DeviceGone
        : hadOwner                                          ? StaleBecause::OwnerGone
                                                            : StaleBecause::NoOwner;
    return ReplacingStale(name, target, because);
}

} // namespace

ClaimResult Registration::Claim(const QString& directory, int port, const QString& device)
{
    // A directory that already exists keeps its permissions; only one made here is narrowed to its
    // owner.
    if (!QFileInfo(directory).isDir()) {
        if (!QDir().mkpath(directory)) {
            return Failed(ClaimFailure::SystemError, CannotCreate(directory, {}));
        }
        // The umask could have taken the owner's own bits; the panel and the simulator both need them all.
        QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QDir dir(directory);
    return ClaimAt(dir.filePath(RegistrationLinkName(port)), dir.filePath(RegistrationLockName(port)), device,
        QStringLiteral("--port"));
}

ClaimResult Registration::ClaimPath(const QString& link, const QString& device)
{
    const QFileInfo info(link);
    if (!info.dir().exists()) {
        return Failed(ClaimFailure::SystemError, NoFolder(link, info.path()));
    }
    return ClaimAt(link, link + QStringLiteral(".lock"), device, QStringLiteral("--link"));
}

// Both public claims end here, differing in paths and in the option that messages name. The lock
// comes first, then a look at what occupies the link, then the replacement. An early return
// destroys the local lock object and so releases the lock.
ClaimResult Registration::ClaimAt(const QString& link, const QString& lockPath, const QString& device, const QString& option)
{
    const QFileInfo linkInfo(link);
    const QDir dir = linkInfo.dir();
    const QString name = linkInfo.fileName();

    // Must be asked before tryLock, which creates the file itself; afterwards the answer would be
    // true for a first claim as well.
    const bool hadOwner = QFileInfo::exists(lockPath);
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Only a dead holder makes the lock stale, never its age: a simulator may run for days.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(kLockPatienceMs)) {
        return Failed(lock->error() == QLockFile::LockFailedError ? ClaimFailure::Taken : ClaimFailure::SystemError,
            LockFailure(*lock, name, lockPath, option));
    }

    const QFileInfo existing(link);
    QString note;
    // Tested before exists(), which follows the link and is false when the device is gone; a
    // dangling link is still a stale registration to replace.
    if (existing.isSymLink()) {
        note = DescribeStale(name, existing.symLinkTarget(), hadOwner);
    } else if (existing.exists()) {
        return Failed(ClaimFailure::NotALink, NotALink(link, option));
    }
    // A new link under a private name renamed over the old one: the panel never finds COMn missing or half made.
    const QString temporary =
        dir.filePath(QStringLiteral(".%1.%2.tmp").arg(name).arg(QCoreApplication::applicationPid()));
    // A file left under this name by an earlier process with the same pid would make link() fail.
    QFile::remove(temporary);
    if (QFile target(device); !target.link(temporary)) {
        return Failed(ClaimFailure::SystemError, CannotCreate(temporary, target.errorString()));
    }
    // std::rename replaces an existing link in one step, while QFile::rename refuses when the new
    // name is taken.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link).constData()) != 0) {
        // errno is read before the removal below can overwrite it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return Failed(ClaimFailure::SystemError, CannotCreate(link, reason));
    }

    ClaimResult result;
    // The constructor is private, so std::make_unique cannot reach it. The lock moves in and is
    // held as long as the registration lives.
    result.registration.reset(new Registration(std::move(lock), link, device));
    result.message = note;
    return result;
}

Registration::Registration(std::unique_ptr<QLockFile> lock, QString link, QString device)
    : lock_(std::move(lock))
    , link_(std::move(link))
    , device_(std::move(device))
{
}

// The body runs before the members are destroyed, so the link goes while the lock is still held.
// symLinkTarget() gives an absolute path, so device_ must be absolute to match.
Registration::~Registration()
{
    if (QFileInfo(link_).symLinkTarget() == device_) {
        QFile::remove(link_);
    }
}

} // namespace vorelin::board
