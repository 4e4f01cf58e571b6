// Reading the registration directory, trusting a link only while its owner lives, and claiming a number in it.
#include "PortRegistry.h"

#include "Decimal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace vorelin {
namespace {

[[nodiscard]] std::optional<int> NumberOfLinkName(const std::string& name)
{
    if (name.compare(0, 3, "COM") != 0) {
        return std::nullopt;
    }
    if (const auto number = ParseDecimal(std::string_view(name).substr(3), 9)) {
        return static_cast<int>(*number);
    }
    return std::nullopt;
}

enum class Owner {
    None, // a bare link, as a test harness makes
    Alive,
    Gone, // its lock was taken over just now; the link is stale
    Unknown, // the lock could not be examined
};

// Taking the lock is the only sure test: QLockFile hands it over only once the holder is gone, and its
// holder keeps it for its whole life, so a recycled pid cannot fool it.
[[nodiscard]] Owner CheckOwner(QLockFile& lock, const QString& lockPath)
{
    if (!QFileInfo(lockPath).exists()) {
        return Owner::None;
    }
    // Only a dead holder makes the lock stale, never its age.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        return Owner::Gone;
    }
    return lock.error() == QLockFile::LockFailedError ? Owner::Alive : Owner::Unknown;
}

} // namespace

QString RegistrationDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return {};
    }
    return runtime + QStringLiteral("/vorelin");
}

QString ComName(int number)
{
    return QStringLiteral("COM") + QString::number(number);
}

QString RegistrationLinkName(int number)
{
    return ComName(number);
}

QString RegistrationLockName(int number)
{
    return RegistrationLinkName(number) + QStringLiteral(".lock");
}

std::vector<PortRegistration> ReadRegistrations()
{
    const QString directory = RegistrationDirectory();
    return directory.isEmpty() ? std::vector<PortRegistration>{} : ReadRegistrations(directory);
}

std::vector<PortRegistration> ReadRegistrations(const QString& directory)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(QFile::encodeName(directory).toStdString());

    std::vector<PortRegistration> registrations;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const auto number = NumberOfLinkName(entry.path().filename().string());
        if (!number || !entry.is_symlink(ec)) {
            continue;
        }
        const QString lockPath = QDir(directory).filePath(RegistrationLockName(*number));
        QLockFile lock(lockPath);
        const Owner owner = CheckOwner(lock, lockPath);
        if (owner == Owner::Gone) {
            // Holding the dead owner's lock, nobody can register this number meanwhile; the lock file goes
            // when `lock` does, after the link, in the order the owner itself would have kept.
            fs::remove(entry.path(), ec);
            continue;
        }
        if (owner == Owner::Unknown) {
            continue;
        }
        fs::path target = fs::read_symlink(entry.path(), ec);
        if (ec) {
            continue;
        }
        if (target.is_relative()) {
            target = root / target;
        }
        registrations.push_back({*number, QFile::decodeName(target.lexically_normal().string().c_str())});
    }
    return registrations;
}

namespace {

// A panel that checks a dead simulator's registration holds its lock for a moment; outwait that.
constexpr int kLockPatienceMs = 500;

ClaimResult Failed(ClaimFailure failure, QString path, QString reason = {})
{
    ClaimResult result;
    result.failure = failure;
    result.path = std::move(path);
    result.reason = std::move(reason);
    return result;
}

} // namespace

ClaimResult Registration::Claim(const QString& directory, int port, const QString& device)
{
    if (!QFileInfo(directory).isDir()) {
        if (!QDir().mkpath(directory)) {
            return Failed(ClaimFailure::CannotCreate, directory);
        }
        // The umask could have taken the owner's own bits; the panel and the simulator both need them all.
        QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QDir dir(directory);
    return ClaimAt(dir.filePath(RegistrationLinkName(port)), dir.filePath(RegistrationLockName(port)), device);
}

ClaimResult Registration::ClaimPath(const QString& link, const QString& device)
{
    const QFileInfo info(link);
    if (!info.dir().exists()) {
        ClaimResult result = Failed(ClaimFailure::NoFolder, info.path());
        result.name = info.fileName();
        return result;
    }
    return ClaimAt(link, link + QStringLiteral(".lock"), device);
}

ClaimResult Registration::ClaimAt(const QString& link, const QString& lockPath, const QString& device)
{
    const QFileInfo linkInfo(link);
    const QDir dir = linkInfo.dir();
    const QString name = linkInfo.fileName();

    const bool hadOwner = QFileInfo::exists(lockPath);
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Only a dead holder makes the lock stale, never its age: a simulator may run for days.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(kLockPatienceMs)) {
        const bool taken = lock->error() == QLockFile::LockFailedError;
        ClaimResult result = Failed(taken ? ClaimFailure::Taken : ClaimFailure::LockRefused, lockPath);
        result.name = name;
        result.permissionDenied = lock->error() == QLockFile::PermissionError;
        QString host;
        QString application;
        if (taken && !lock->getLockInfo(&result.owner, &host, &application)) {
            result.owner = 0;
        }
        return result;
    }

    ClaimResult result;
    result.name = name;
    const QFileInfo existing(link);
    if (existing.isSymLink()) {
        result.replacedTarget = existing.symLinkTarget();
        result.replaced = !QFileInfo::exists(result.replacedTarget) ? StaleBecause::DeviceGone
            : hadOwner                                              ? StaleBecause::OwnerGone
                                                                    : StaleBecause::NoOwner;
    } else if (existing.exists()) {
        ClaimResult refused = Failed(ClaimFailure::NotALink, link);
        refused.name = name;
        return refused;
    }
    // A new link under a private name renamed over the old one: the panel never finds COMn missing or half made.
    const QString temporary =
        dir.filePath(QStringLiteral(".%1.%2.tmp").arg(name).arg(QCoreApplication::applicationPid()));
    QFile::remove(temporary);
    if (QFile target(device); !target.link(temporary)) {
        return Failed(ClaimFailure::CannotCreate, temporary, target.errorString());
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return Failed(ClaimFailure::CannotCreate, link, reason);
    }
    result.registration.reset(new Registration(std::move(lock), link, device));
    return result;
}

Registration::Registration(std::unique_ptr<QLockFile> lock, QString link, QString device)
    : lock_(std::move(lock))
    , link_(std::move(link))
    , device_(std::move(device))
{
}

Registration::~Registration()
{
    if (QFileInfo(link_).symLinkTarget() == device_) {
        QFile::remove(link_);
    }
}

} // namespace vorelin
