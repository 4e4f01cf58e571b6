// Fault drills of the link: a refused permission, and a board that never stops sending.
#include "BoardLink.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <grp.h>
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

// Run in a child that has dropped to an unprivileged user: open a device that only root may open.
// The exit status tells the parent what the link reported.
[[noreturn]] void OpenAsNobody(const std::string& device)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(10);
    }
    // The parent's runtime directory is private to root; this user registers in one of its own.
    char runtime[] = "/tmp/vorelin-drill-XXXXXX";
    if (::mkdtemp(runtime) == nullptr) {
        ::_exit(11);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    std::error_code ec;
    std::filesystem::create_directory(std::filesystem::path(runtime) / "vorelin", ec);
    std::filesystem::create_symlink(device, std::filesystem::path(runtime) / "vorelin" / "COM4", ec);

    int status = 12;
    try {
        SerialControl control;
        BoardLink link(control);
        link.Configure();
        link.SelectPort(4);
        link.OpenPort();
        status = 13; // opened what it must not
    } catch (const LinkError& error) {
        const std::string message = error.what();
        status = error.failure() == LinkFailure::PermissionDenied && message.find("dialout") != std::string::npos
                && message.find(device) != std::string::npos
            ? 0
            : 14;
    }
    std::filesystem::remove_all(runtime, ec);
    ::_exit(status);
}

TEST(LinkDrill, PermissionDeniedSaysWhatToDo)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a child that drops to the unprivileged user nobody; "
                        "as an ordinary user no device here is both present and refused";
    }
    testing::TestApp();
    testing::Pty pty; // its slave is root's, mode 0620: nobody may not open it
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OpenAsNobody(pty.slavePath());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: could not drop privileges, 12: no error, 13: opened, "
                                         "14: wrong failure or message";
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
