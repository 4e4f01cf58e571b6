// Reading the registration directory, trusting a link only while its owner lives.
#include "PortRegistry.h"

#include "Decimal.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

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

QString RegistrationLinkName(int number)
{
    return QStringLiteral("COM") + QString::number(number);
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

} // namespace vorelin
