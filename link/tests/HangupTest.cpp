// A device that hangs up under an open port, the way the kernel treats a pulled USB adapter.
#include "HangupWatch.h"
#include "LinkError.h"
#include "PtyFixture.h"
#include "SerialControl.h"
#include "TestTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

using namespace std::chrono_literals;

// A pulled adapter's tty is hung up by the kernel: every descriptor on it then reads 0 bytes and
// fails writes. A child makes the slave its controlling terminal and hangs it up the same way.
// Returns an empty string on success, else what went wrong.
std::string HangUpTerminal(const std::string& slave)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return "fork failed";
    }
    if (child == 0) {
        // The hang-up signals the session it ends, which is this child's own.
        ::signal(SIGHUP, SIG_IGN);
        if (::setsid() < 0) {
            ::_exit(10);
        }
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            ::_exit(11);
        }
        // Force: the test process may hold the tty; only the session matters here.
        if (::ioctl(fd, TIOCSCTTY, 1) != 0) {
            ::_exit(12);
        }
        if (::vhangup() != 0) {
            ::_exit(13);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return "helper did not exit";
    }
    switch (WEXITSTATUS(status)) {
    case 0:
        return {};
    case 10:
        return "setsid failed";
    case 11:
        return "cannot open the slave";
    case 12:
        return "TIOCSCTTY failed";
    case 13:
        return "vhangup failed (needs CAP_SYS_TTY_CONFIG)";
    default:
        return "helper failed";
    }
}

// A device node in a private directory, a copy of /dev/null's, so that a test can take it away as
// udev removes /dev/ttyUSB0 when an adapter is pulled. (A pty slave opens only through devpts.)
class PrivateNode {
public:
    PrivateNode()
    {
        struct stat info { };
        if (!dir_.isValid() || ::stat("/dev/null", &info) != 0) {
            return;
        }
        path_ = dir_.filePath(QStringLiteral("ttyUSB0")).toStdString();
        if (::mknod(path_.c_str(), S_IFCHR | 0600, info.st_rdev) != 0) {
            path_.clear();
        }
    }

    [[nodiscard]] bool Made() const { return !path_.empty(); }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string Remove() const
    {
        return ::unlink(path_.c_str()) == 0 ? std::string() : std::string("cannot remove the node");
    }

private:
    QTemporaryDir dir_;
    std::string path_;
};

enum class Departure { LineHungUp, NodeRemoved };

struct DepartureCase {
    const char* name;
    Departure departure;
};

constexpr DepartureCase kDepartures[] = {
    {"LineHungUp", Departure::LineHungUp},
    {"NodeRemoved", Departure::NodeRemoved},
};

using testing::RunUntil;

class DeviceDeparts : public ::testing::TestWithParam<DepartureCase> {
protected:
    DeviceDeparts() { testing::TestApp(); }

    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "vhangup() needs CAP_SYS_TTY_CONFIG and mknod needs root; as an ordinary user "
                            "no device can be taken away";
        }
        if (GetParam().departure == Departure::NodeRemoved) {
            ASSERT_TRUE(node_.Made()) << "mknod failed";
        }
    }

    [[nodiscard]] std::string Device() const
    {
        return GetParam().departure == Departure::NodeRemoved ? node_.path() : pty_.slavePath();
    }

    [[nodiscard]] std::string Depart() const
    {
        return GetParam().departure == Departure::NodeRemoved ? node_.Remove() : HangUpTerminal(pty_.slavePath());
    }

    testing::Pty pty_;
    PrivateNode node_;
};

TEST_P(DeviceDeparts, WatchCallsOnceWithinOneSecond)
{
    const int fd = ::open(Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    int calls = 0;
    HangupWatch watch(Platform::Linux, [&] { ++calls; });
    watch.Watch(fd, QString::fromStdString(Device()));
    ASSERT_TRUE(watch.Watching());
    // Nothing has happened yet: an open line must not look hung up.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Depart(), "");
    EXPECT_TRUE(RunUntil([&] { return calls > 0; }, 1000ms));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(watch.Watching());
    // The descriptor stays hung up; the watch must not keep calling.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(calls, 1);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    HowTheAdapterGoes, DeviceDeparts, ::testing::ValuesIn(kDepartures), vorelin::testing::RowName());

// The serial control set up for COM7, a registered pty, as the panel sets it up.
struct ControlOnPty {
    ControlOnPty()
    {
        registry.Register(7, pty.slavePath());
        control.SetSettings(QStringLiteral("9600,n,8,1"));
        control.SetCommPort(7);
    }

    QCoreApplication& app = testing::TestApp();
    testing::Registry registry;
    testing::Pty pty;
    SerialControl control;
};

// The watch is set up again at every connect: the first one and a later one must both be watched.
class HungUpAfterConnects : public ::testing::TestWithParam<int> { };

TEST_P(HungUpAfterConnects, OpenPortReportsTheLossOnceAndClosesWithinOneSecond)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "vhangup() needs CAP_SYS_TTY_CONFIG; as an ordinary user no tty can be hung up";
    }
    ControlOnPty line;
    testing::Pty& pty = line.pty;
    SerialControl& control = line.control;
    for (int connect = 1; connect < GetParam(); ++connect) {
        control.SetPortOpen(true);
        control.SetPortOpen(false);
    }
    control.SetPortOpen(true);
    int lost = 0;
    std::optional<LinkFailure> failure;
    control.SetPortLostHandler([&](const LinkError& error) {
        ++lost;
        failure = error.failure();
    });

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(HangUpTerminal(pty.slavePath()), "");
    EXPECT_TRUE(RunUntil([&] { return lost > 0; }, 1000ms));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(control.PortOpen());
    EXPECT_EQ(failure, LinkFailure::Lost);
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lost, 1);
    try {
        control.SetOutput(QStringLiteral("a"));
        ADD_FAILURE() << "a send after the loss went through";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.failure(), LinkFailure::NotOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(Connects, HungUpAfterConnects, ::testing::Values(1, 3));

TEST(HangupWatch, BusyLineAndCloseAreNotTakenForAHangup)
{
    ControlOnPty line;
    testing::Pty& pty = line.pty;
    SerialControl& control = line.control;
    int lost = 0;
    control.SetPortLostHandler([&](const LinkError&) { ++lost; });
    for (int round = 0; round < 3; ++round) {
        control.SetPortOpen(true);
        pty.Write("12345");
        QString received;
        EXPECT_TRUE(RunUntil(
            [&] {
                received += control.Input();
                return received.size() >= 5;
            },
            2000ms));
        EXPECT_EQ(received, QStringLiteral("12345"));
        control.SetPortOpen(false);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lost, 0);
}

TEST(HangupWatch, DoesNothingOnWindows)
{
    testing::TestApp();
    testing::Pty pty;
    HangupWatch watch(Platform::Windows, [] {});
    watch.Watch(pty.master(), QString::fromStdString(pty.slavePath()));
    EXPECT_FALSE(watch.Watching());
}

} // namespace
} // namespace vorelin
