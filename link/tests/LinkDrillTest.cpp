// Fault drills of the link: a refused permission, and a board that never stops sending.
#include "BoardLink.h"
#include "LockFile.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vorelin {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// What the child found, as its exit status.
enum Outcome : int {
    kAsExpected = 0,
    kNoPrivilegeDrop = 10,
    kNoRuntimeDirectory = 11,
    kNoError = 12,
    kOpened = 13,
    kWrongFacts = 14,
};

// Run in a child that has dropped to an unprivileged user: open `device` registered as COM4 and
// check the failure's facts. The exit status tells the parent what the link reported.
template <typename Check> [[noreturn]] void OpenAsNobody(const QString& device, Check check)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(kNoPrivilegeDrop);
    }
    // The parent's runtime directory is private to root; this user registers in one of its own.
    char runtime[] = "/tmp/vorelin-drill-XXXXXX";
    if (::mkdtemp(runtime) == nullptr) {
        ::_exit(kNoRuntimeDirectory);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    std::error_code ec;
    std::filesystem::create_directory(std::filesystem::path(runtime) / "vorelin", ec);
    std::filesystem::create_symlink(device.toStdString(), std::filesystem::path(runtime) / "vorelin" / "COM4", ec);

    int status = kNoError;
    try {
        SerialControl control;
        BoardLink link(control);
        link.Configure();
        link.SelectPort(4);
        link.OpenPort();
        status = kOpened;
    } catch (const LinkError& error) {
        status = check(error) ? kAsExpected : kWrongFacts;
    }
    std::filesystem::remove_all(runtime, ec);
    ::_exit(status);
}

// A directory of root's that the unprivileged child may enter, holding `tty`, a link to the pty's
// slave. Qt names its lock after the path it opens, so a lock that another run left for the same
// pty number (/run/lock/LCK..pts_N) cannot get in the way: this path's lock name is new.
class DrillDevice {
public:
    explicit DrillDevice(const std::string& slave)
    {
        if (dir_.isValid()) {
            QFile::setPermissions(dir_.path(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther);
            linked_ = QFile::link(QString::fromStdString(slave), path());
        }
    }

    [[nodiscard]] bool valid() const { return dir_.isValid() && linked_; }
    [[nodiscard]] QString path() const { return dir_.filePath(QStringLiteral("tty")); }

private:
    QTemporaryDir dir_{QStringLiteral("/tmp/vorelin-drill-dev-XXXXXX")};
    bool linked_ = false;
};

// The child's exit status, after waiting for it.
[[nodiscard]] int ExitStatusOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A pid that ran and no longer runs: a child that has ended and been waited for.
[[nodiscard]] pid_t EndedProcess()
{
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    return gone > 0 && ExitStatusOf(gone) == 0 ? gone : -1;
}

// A lock file of root's whose owner no longer runs, as a panel ended by a signal leaves it, in
// Qt's format (pid, application, host: a dead pid on this host is what Qt calls stale). Removed
// again only if this made it: one that was there before belongs to whoever left it.
class LeftoverLock {
public:
    LeftoverLock(QString path, pid_t owner)
        : path_(std::move(path))
    {
        QFile lock(path_);
        if (lock.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            made_ =
                lock.write(QByteArray::number(owner) + "\nvorelin\n" + QSysInfo::machineHostName().toUtf8() + "\n") > 0;
        }
    }
    ~LeftoverLock()
    {
        if (made_) {
            QFile::remove(path_);
        }
    }
    LeftoverLock(const LeftoverLock&) = delete;
    LeftoverLock& operator=(const LeftoverLock&) = delete;

    [[nodiscard]] bool made() const { return made_; }

private:
    QString path_;
    bool made_ = false;
};

constexpr const char* kOutcomes = "10-11: could not drop privileges, 12: no error, 13: opened, 14: wrong facts";

TEST(LinkDrill, PermissionDeniedSaysWhatToDo)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a child that drops to the unprivileged user nobody; "
                        "as an ordinary user no device here is both present and refused";
    }
    testing::TestApp();
    testing::Pty pty; // its slave is root's, mode 0620: nobody may not open it
    const DrillDevice device(pty.slavePath());
    ASSERT_TRUE(device.valid());
    // What earlier runs ended by signals leave for this pty's number must not change the answer.
    const pid_t gone = EndedProcess();
    ASSERT_GT(gone, 0);
    const LeftoverLock leftover(LockFilePath(QString::fromStdString(pty.slavePath())), gone);
    struct stat slave { };
    ASSERT_EQ(::stat(pty.slavePath().c_str(), &slave), 0);
    const group* owner = ::getgrgid(slave.st_gid);
    ASSERT_NE(owner, nullptr);
    const QString group = QString::fromLocal8Bit(owner->gr_name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OpenAsNobody(device.path(), [&](const LinkError& error) {
            // The message names the device's group and this user: a pty slave's group may only write.
            return error.failure() == LinkFailure::PermissionDenied && error.facts().device == device.path()
                && error.facts().cause == SystemCause::PermissionDenied && error.facts().deviceGroup == group
                && !error.facts().groupMayOpen && error.facts().userName == QStringLiteral("nobody");
        });
    }
    EXPECT_EQ(ExitStatusOf(child), kAsExpected) << kOutcomes;
}

// A lock file whose owner is gone and which this user cannot remove (root's, in the sticky lock
// directory) is named with the command that clears it, instead of calling the port busy.
TEST(LinkDrill, StaleLockOfAnotherUserIsNamed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to leave a lock file that the unprivileged user nobody cannot remove";
    }
    testing::TestApp();
    testing::Pty pty;
    const DrillDevice device(pty.slavePath());
    ASSERT_TRUE(device.valid());

    const pid_t gone = EndedProcess();
    ASSERT_GT(gone, 0);
    const QString lockFile = LockFilePath(device.path());
    const LeftoverLock leftover(lockFile, gone);
    ASSERT_TRUE(leftover.made()) << lockFile.toStdString();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OpenAsNobody(device.path(), [&](const LinkError& error) {
            return error.failure() == LinkFailure::StaleLock && error.facts().lockFile == lockFile
                && error.facts().lockOwner == gone && error.facts().device == device.path();
        });
    }
    EXPECT_EQ(ExitStatusOf(child), kAsExpected) << kOutcomes;
}

TEST(LinkDrill, ReadingWhileTheBoardNeverStopsReturnsTheNewestWithinTheBound)
{
    testing::TestApp();
    testing::Registry registry;
    testing::Pty pty;
    registry.Register(4, pty.slavePath());
    SerialControl control;
    BoardLink link(control);
    link.Configure();
    link.SelectPort(4);
    link.OpenPort();

    std::atomic<bool> stop{false};
    std::thread board([&] {
        const std::string block(1024, '5');
        while (!stop) {
            pty.Write(block);
        }
    });
    // Each read must return although more keeps coming; a hang here ends in the test's timeout.
    std::size_t largest = 0;
    for (std::size_t total = 0; total < 16 * SerialControl::kMaxPendingBytes;) {
        const std::size_t size = link.ReadPending().size();
        largest = std::max(largest, size);
        total += size;
    }
    stop = true;
    (void)link.ReadPending(); // unblocks the board's last write
    board.join();
    EXPECT_LE(largest, static_cast<std::size_t>(SerialControl::kMaxPendingBytes));
    EXPECT_GT(largest, 0u);
}

} // namespace
} // namespace vorelin
