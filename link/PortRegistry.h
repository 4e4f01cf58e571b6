// Where numbered ports are registered: COMn links in a per-user directory, each optionally owned by a
// lock; read by the panel, written by the simulated board and the tests' fixture.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;

namespace vorelin {

// A link COMn in the per-user registration directory, pointing at a device.
struct PortRegistration {
    int number;
    QString device;
};

// <runtime location>/vorelin; empty when Qt knows no runtime location.
[[nodiscard]] QString RegistrationDirectory();

// The name the operator knows port number n by, everywhere: "COM" and the number.
[[nodiscard]] QString ComName(int number);

// "COMn", the link that registers number n.
[[nodiscard]] QString RegistrationLinkName(int number);

// "COMn.lock", beside the link: the QLockFile its owner holds for as long as the registration is true.
[[nodiscard]] QString RegistrationLockName(int number);

// The registrations that hold now: every COMn link without an owner lock, and those whose owner is alive.
// A registration whose owner has died is skipped, and its link and lock are removed where we may.
[[nodiscard]] std::vector<PortRegistration> ReadRegistrations();
[[nodiscard]] std::vector<PortRegistration> ReadRegistrations(const QString& directory);

enum class ClaimFailure {
    Taken, // a running owner holds the number
    NotALink, // the link's name is taken by a file that is no symbolic link: somebody else's, left alone
    NoFolder, // the folder of a given path does not exist
    LockRefused, // the lock could not be taken for another reason than a running owner
    CannotCreate, // the directory or the link could not be made
};

// Why a registration found at the link's name was replaced.
enum class StaleBecause { DeviceGone, OwnerGone, NoOwner };

struct ClaimResult;

// Owns COMn -> device and the lock COMn.lock beside it. The lock is taken before the link is made and
// released after the link is gone, so that whoever holds the lock knows the link is theirs to judge.
class Registration {
public:
    // Creates directory (mode 0700) when missing. A registration whose owner no longer runs is replaced.
    [[nodiscard]] static ClaimResult Claim(const QString& directory, int port, const QString& device);
    // The same at a path the caller names (a Wine prefix's dosdevices/com4), locked by PATH.lock;
    // the folder must exist.
    [[nodiscard]] static ClaimResult ClaimPath(const QString& link, const QString& device);

    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    // Removes the link, unless somebody re-pointed it meanwhile, and then the lock.
    ~Registration();

    [[nodiscard]] const QString& LinkPath() const noexcept { return link_; }
    [[nodiscard]] const QString& Device() const noexcept { return device_; }

private:
    Registration(std::unique_ptr<QLockFile> lock, QString link, QString device);
    [[nodiscard]] static ClaimResult ClaimAt(const QString& link, const QString& lockPath, const QString& device);

    std::unique_ptr<QLockFile> lock_; // first member, so the last to go
    QString link_;
    QString device_;
};

// What a claim did, as facts for whoever words them.
struct ClaimResult {
    std::unique_ptr<Registration> registration; // set on success
    ClaimFailure failure = ClaimFailure::CannotCreate;
    QString name; // the link's own name: COMn, or the last part of a given path
    QString path; // the file or folder a failure is about
    qint64 owner = 0; // Taken: the running owner's process id, 0 when its lock does not say
    bool permissionDenied = false; // LockRefused
    QString reason; // CannotCreate: the system's reason, when it gave one
    std::optional<StaleBecause> replaced; // on success: a registration left behind was replaced
    QString replacedTarget; // where it pointed
};

} // namespace vorelin
