// Claiming, replacing and removing a COMn registration.
#include "Registration.h"

#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace vorelin::board {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// Reads the link's own text without following it, so a link whose device is gone still yields its
// target. A missing path or one that is no link gives nothing.
[[nodiscard]] std::optional<std::string> ReadLink(const fs::path& link)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) {
        return std::nullopt;
    }
    return target.string();
}

// Parses the leading digits, so "1234\n" gives 1234. An empty file, as one just created by Claim,
// gives nothing, as do text without a leading number and a pid of zero or less.
[[nodiscard]] std::optional<long> ReadPid(int fd)
{
    char buffer[32]{};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) {
        return std::nullopt;
    }
    long pid = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, pid);
    if (ec != std::errc{} || end == buffer || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// Compares device and inode numbers to tell whether the open file is still the one at that name.
// lstat keeps a symbolic link there from being followed; a failed stat counts as not the same.
[[nodiscard]] bool SameFile(int fd, const fs::path& path)
{
    struct stat open { };
    struct stat named { };
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

ClaimResult Failed(ClaimFailure failure, std::string message)
{
    ClaimResult result;
    result.failure = failure;
    result.message = std::move(message);
    return result;
}

// Returns the error text, or nothing on success. Only the last path component is created, so the
// parent must exist.
[[nodiscard]] std::optional<std::string> EnsureDirectory(const fs::path& directory)
{
    if (::mkdir(directory.c_str(), 0700) == 0) {
        // The umask could have taken the owner's own bits; the panel and the simulator both need them all.
        ::chmod(directory.c_str(), 0700);
        return std::nullopt;
    }
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat st { };
    // A directory already there is accepted with its mode unchanged; something else at that name
    // is reported with the mkdir error.
    if (error == EEXIST && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    return "cannot create " + directory.string() + ": " + ErrnoText(error);
}

// Why the registration found in place is stale, for the operator; empty when there was none.
[[nodiscard]] std::string DescribeStale(
    const std::string& name, const std::optional<std::string>& target, std::optional<long> previousOwner)
{
    if (!target) {
        return {};
    }
    std::string text = "replacing stale " + name + " -> " + *target;
    struct stat st { };
    if (::stat(target->c_str(), &st) != 0) {
        text += " (its device is gone)";
    } else if (previousOwner) {
        text += " (its simulator, pid " + std::to_string(*previousOwner) + ", is no longer running)";
    } else {
        text += " (no running simulator owns it)";
    }
    return text;
}

} // namespace

fs::path RegistrationDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return {};
    }
    return fs::path(runtime.toStdString()) / "vorelin";
}

std::string LinkName(int port)
{
    return "COM" + std::to_string(port);
}

std::string PidFileName(int port)
{
    return LinkName(port) + ".pid";
}

// The pid file's lock decides who owns the number, so it is won before the link is looked at or
// changed. After that come the check of the old link, the writing of our pid and the swap of the
// link. Each failure once the lock is won and confirmed also unlinks the pid file, so that no
// half-made claim stays behind.
ClaimResult Registration::Claim(const fs::path& directory, int port, const std::string& device)
{
    if (auto error = EnsureDirectory(directory)) {
        return Failed(ClaimFailure::SystemError, std::move(*error));
    }
    const std::string name = LinkName(port);
    const fs::path link = directory / name;
    const fs::path pidFile = directory / PidFileName(port);

    // The previous owner may unlink the pid file between our open and our lock; a lock on an unlinked file
    // guards nothing, so try again on the file now at that name.
    UniqueFd lock;
    for (int attempt = 0;; ++attempt) {
        // Opened without O_TRUNC, because the file may belong to a running owner whose pid is
        // still to be read. O_CLOEXEC keeps the descriptor, and the lock with it, out of programs
        // started by exec.
        lock.Reset(::open(pidFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock) {
            return Failed(ClaimFailure::SystemError, "cannot open " + pidFile.string() + ": " + ErrnoText(errno));
        }
        // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the owner
        // to exit.
        if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                return Failed(ClaimFailure::SystemError, "cannot lock " + pidFile.string() + ": " + ErrnoText(errno));
            }
            std::string message = name + " is already registered by a running simulator";
            // The owner may hold the lock without having written its pid yet; the message then
            // leaves the pid out.
            if (const auto owner = ReadPid(lock.Get())) {
                message += " (pid " + std::to_string(*owner) + ")";
            }
            message += "; stop it or choose another --port";
            return Failed(ClaimFailure::Taken, std::move(message));
        }
        if (SameFile(lock.Get(), pidFile)) {
            break;
        }
        // Attempts count from 0, so the eleventh mismatch gives up.
        if (attempt == 10) {
            return Failed(ClaimFailure::SystemError, pidFile.string() + " keeps being replaced; giving up");
        }
    }

    struct stat st { };
    std::optional<std::string> previousTarget;
    // lstat finds a dangling link too, which is what a simulator that died leaves once its device
    // is gone.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            ::unlink(pidFile.c_str()); // ours while locked; left behind it would look like a registration
            return Failed(ClaimFailure::NotALink,
                link.string() + " exists and is not a symbolic link; remove it or choose another --port");
        }
        previousTarget = ReadLink(link);
    }
    // Must come before the truncation below, which wipes the previous owner's pid.
    const std::string note = DescribeStale(name, previousTarget, ReadPid(lock.Get()));

    const std::string pidText = std::to_string(::getpid()) + "\n";
    // Truncated first, so that a shorter pid leaves no digits of a longer one behind. A partial
    // write counts as a failure.
    if (::ftruncate(lock.Get(), 0) != 0
        || ::pwrite(lock.Get(), pidText.data(), pidText.size(), 0) != static_cast<ssize_t>(pidText.size())) {
        const int error = errno;
        ::unlink(pidFile.c_str());
        return Failed(ClaimFailure::SystemError, "cannot write " + pidFile.string() + ": " + ErrnoText(error));
    }

    // A new link under a private name renamed over the old one: the panel never finds COMn missing or half made.
    const fs::path temporary = directory / ("." + name + "." + std::to_string(::getpid()) + ".tmp");
    ::unlink(temporary.c_str());
    if (::symlink(device.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ::unlink(pidFile.c_str());
        return Failed(ClaimFailure::SystemError, "cannot create " + link.string() + ": " + ErrnoText(error));
    }

    ClaimResult result;
    // The lock moves into the registration, whose destructor from here on removes both files.
    result.registration.emplace(Registration(link, pidFile, device, std::move(lock)));
    result.message = note;
    return result;
}

// Only takes over what Claim has set up: the lock must be held already and both files in place.
Registration::Registration(fs::path link, fs::path pidFile, std::string device, UniqueFd lock)
    : link_(std::move(link))
    , pidFile_(std::move(pidFile))
    , device_(std::move(device))
    , lock_(std::move(lock))
{
}

// The registration held so far is removed from disk before the other's is taken over. Without the
// self check, assigning an object to itself would delete its own files.
Registration& Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        Remove();
        link_ = std::move(other.link_);
        pidFile_ = std::move(other.pidFile_);
        device_ = std::move(other.device_);
        lock_ = std::move(other.lock_);
    }
    return *this;
}

Registration::~Registration()
{
    Remove();
}

void Registration::Remove() noexcept
{
    // The lock marks ownership: a moved-from object must hold none, or its destructor would remove
    // the files its successor now owns.
    if (!lock_) {
        return;
    }
    // A link that is missing or unreadable compares unequal to the device and is left alone, like
    // one pointing elsewhere.
    if (ReadLink(link_) == device_) {
        ::unlink(link_.c_str());
    }
    // Unlink while still holding the lock, so that a successor never locks a file about to vanish unnoticed.
    if (SameFile(lock_.Get(), pidFile_)) {
        ::unlink(pidFile_.c_str());
    }
    // Released last, so that nobody can claim the number while its files are being removed; it
    // also makes a second call do nothing.
    lock_.Reset();
}

} // namespace vorelin::board
