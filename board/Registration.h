// The COMn link that lets the panel find the simulator's device, owned for as long as the simulator runs.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vorelin::board {

enum class ClaimFailure {
    Taken, // a running simulator holds the number
    NotALink, // COMn exists and is no symbolic link: somebody else's file, left alone
    SystemError, // the directory or the files could not be made
};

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
    [[nodiscard]] static ClaimResult ClaimAt(
        const QString& link, const QString& lockPath, const QString& device, const QString& option);

    std::unique_ptr<QLockFile> lock_; // first member, so the last to go
    QString link_;
    QString device_;
};

struct ClaimResult {
    std::unique_ptr<Registration> registration; // set on success
    ClaimFailure failure = ClaimFailure::SystemError;
    QString message; // on failure, why; on success, what stale registration was replaced, if any
};

} // namespace vorelin::board
