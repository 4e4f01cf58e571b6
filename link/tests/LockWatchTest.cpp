// A panel that ends without closing its port, stood in for by a child process: its lock must go,
// and only its own lock.
#include "BoardLink.h"
#include "LockWatch.h"
#include "LockFile.h"
#include "PtyFixture.h"
#include "SerialControl.h"
#include "UniqueFd.h"
#include "TestTables.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

using vorelin::testing::WaitFor;

using namespace std::chrono_literals;
using pty::UniqueFd;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string LockContents(pid_t owner)
{
    return std::to_string(owner) + "\nvorelin\n" + QSysInfo::machineHostName().toStdString() + "\n";
}

// What a stand-in does when told.
enum class Order : char { StopWatching = 's', ExitAtOnce = 'x' };

// What a stand-in holds: the lock's path (empty when what it ran watches the lock itself) and the
// descriptor of the port it stands for (-1: none).
struct Held {
    std::string lock;
    int port = -1;
    // Carries out any other order, a character of the test's own; throws when it cannot.
    std::function<void(char)> obey{};
};

// A child process that plays the panel: it takes a lock and perhaps a port (by `take`), watches
// them, and then does as it is told or waits to be killed.
class StandIn {
public:
    static constexpr pid_t kWatchedElsewhere = -2;

    explicit StandIn(const std::function<Held()>& take)
    {
        int orders[2];
        int reports[2];
        if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(reports, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The crashes below would leave core files in the build tree.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            ::close(orders[1]);
            ::close(reports[0]);
            Run(take, orders[0], reports[1]);
        }
        ::close(orders[0]);
        ::close(reports[1]);
        orders_.Reset(orders[1]);
        reports_.Reset(reports[0]);
        watcher_ = ReadReport();
    }
    ~StandIn()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            (void)Wait();
        }
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] pid_t watcher() const { return watcher_; }

    void Tell(Order order)
    {
        const char byte = static_cast<char>(order);
        ASSERT_EQ(::write(orders_.Get(), &byte, 1), 1);
        if (order == Order::StopWatching) {
            EXPECT_EQ(ReadReport(), 0) << "the watch still names a watcher after Stop()";
        }
    }
    // Has `take`'s own `obey` carry out `order`; whether it could.
    [[nodiscard]] bool Do(char order)
    {
        return ::write(orders_.Get(), &order, 1) == 1 && ReadReport() == 0;
    }
    // The wait status.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }

private:
    [[noreturn]] static void Run(const std::function<Held()>& take, int orders, int reports)
    {
        Held held;
        try {
            held = take();
        } catch (...) {
            Report(reports, -1);
            ::_exit(3);
        }
        {
            LockWatch watch;
            watch.Watch(QString::fromStdString(held.lock), held.port);
            Report(reports, held.lock.empty() ? kWatchedElsewhere : watch.WatcherProcess());
            char order = 0;
            while (::read(orders, &order, 1) == 1) {
                if (order == static_cast<char>(Order::StopWatching)) {
                    watch.Stop();
                    Report(reports, watch.WatcherProcess());
                } else if (order == static_cast<char>(Order::ExitAtOnce)) {
                    // As Qt's Wayland plugin ends the program: no destructor, no exit handler.
                    ::_exit(1);
                } else if (held.obey) {
                    try {
                        held.obey(order);
                        Report(reports, 0);
                    } catch (...) {
                        Report(reports, -1);
                    }
                }
            }
        }
        ::_exit(0);
    }
    static void Report(int fd, qint64 value)
    {
        const auto pid = static_cast<long long>(value);
        (void)!::write(fd, &pid, sizeof pid);
    }
    pid_t ReadReport()
    {
        long long pid = -1;
        if (::read(reports_.Get(), &pid, sizeof pid) != sizeof pid) {
            return -1;
        }
        return static_cast<pid_t>(pid);
    }

    pid_t pid_ = -1;
    pid_t watcher_ = -1;
    bool ended_ = false;
    UniqueFd orders_;
    UniqueFd reports_;
};

// A lock in Qt's format in a directory of the test's own, naming whoever writes it.
class LockDir {
public:
    [[nodiscard]] std::string path() const { return dir_.filePath(QStringLiteral("LCK..ttyUSB0")).toStdString(); }
    [[nodiscard]] std::function<Held()> TakenByTheStandIn() const
    {
        return [path = path()] {
            std::ofstream(path) << LockContents(::getpid());
            return Held{path};
        };
    }

private:
    QTemporaryDir dir_;
};

struct EndCase {
    const char* name;
    int signal; // 0: the stand-in calls _exit(1) itself
};

class PanelEnds : public ::testing::TestWithParam<EndCase> { };

TEST_P(PanelEnds, ItsLockIsGoneWithinASecond)
{
    const LockDir dir;
    StandIn panel(dir.TakenByTheStandIn());
    ASSERT_GT(panel.watcher(), 0) << "no watcher started";
    ASSERT_TRUE(std::filesystem::exists(dir.path()));
    if (GetParam().signal != 0) {
        ASSERT_EQ(::kill(panel.pid(), GetParam().signal), 0);
    } else {
        panel.Tell(Order::ExitAtOnce);
    }
    const int status = panel.Wait();
    // A sanitizer's handler turns a SIGSEGV into a report and an exit status of its own.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stand-in ended normally";
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(dir.path()); }, 1s)) << dir.path() << " is still there";
}

INSTANTIATE_TEST_SUITE_P(Endings, PanelEnds,
    ::testing::Values(EndCase{"SIGKILL", SIGKILL}, EndCase{"SIGSEGV", SIGSEGV}, EndCase{"SIGABRT", SIGABRT},
        EndCase{"ExitWithoutCleanUp", 0}),
    vorelin::testing::RowName());

// What happens to the lock file while the panel still runs, before it is killed.
struct TakeoverCase {
    const char* name;
    std::function<void(const std::string& path, pid_t panel)> change;
};

class LockNoLongerThePanels : public ::testing::TestWithParam<TakeoverCase> { };

TEST_P(LockNoLongerThePanels, IsLeftAlone)
{
    const LockDir dir;
    StandIn panel(dir.TakenByTheStandIn());
    ASSERT_GT(panel.watcher(), 0);
    GetParam().change(dir.path(), panel.pid());
    const std::string changed = ReadFile(dir.path());
    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    (void)panel.Wait();
    // The watcher has done whatever it was going to do once it is gone.
    ASSERT_TRUE(WaitFor([&] { return ::kill(panel.watcher(), 0) != 0 || ReadFile("/proc/" + std::to_string(panel.watcher()) + "/stat").find(") Z ") != std::string::npos; }, 1s));
    EXPECT_EQ(ReadFile(dir.path()), changed);
}

INSTANTIATE_TEST_SUITE_P(Takeovers, LockNoLongerThePanels,
    ::testing::Values(
        TakeoverCase{"RewrittenForAnotherProcess",
            [](const std::string& path, pid_t) { std::ofstream(path, std::ios::trunc) << LockContents(1); }},
        // Same name and contents, but not the file the panel made: someone took the port since.
        TakeoverCase{"ReplacedByAnotherFile",
            [](const std::string& path, pid_t panel) {
                std::filesystem::remove(path);
                std::ofstream(path) << LockContents(panel);
            }}),
    vorelin::testing::RowName());

TEST(LockWatch, StopEndsTheWatcherAndLeavesTheLockToQt)
{
    const LockDir dir;
    StandIn panel(dir.TakenByTheStandIn());
    const pid_t watcher = panel.watcher();
    ASSERT_GT(watcher, 0);
    panel.Tell(Order::StopWatching);
    // Waited for by the stand-in, so gone altogether, not a zombie.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(watcher)));
    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    (void)panel.Wait();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(std::filesystem::exists(dir.path())) << "removed by a watcher that was stopped";
}

TEST(LockWatch, DoesNotWatchALockOfAnotherProcess)
{
    const LockDir dir;
    StandIn panel([path = dir.path()] {
        std::ofstream(path) << LockContents(1);
        return Held{path};
    });
    EXPECT_EQ(panel.watcher(), 0);
}

long long VoluntarySwitches(pid_t pid)
{
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("voluntary_ctxt_switches:");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + 24));
}

// Whether the process is asleep ('S' in /proc/PID/stat, after the parenthesised name).
bool Sleeping(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
}

// The watcher must hold no copy of the panel's other descriptors (another serial port above all: the
// device would stay open after the panel closed it), and must not wake while it waits.
TEST(LockWatch, WatcherHoldsOnlyItsSocketLockAndPortAndSleeps)
{
    const LockDir dir;
    StandIn panel([path = dir.path()] {
        // Not close-on-exec, as a descriptor that would leak.
        (void)::open("/dev/zero", O_RDWR);
        const int port = ::open("/dev/null", O_RDWR);
        std::ofstream(path) << LockContents(::getpid());
        return Held{path, port};
    });
    const pid_t watcher = panel.watcher();
    ASSERT_GT(watcher, 0);
    const std::string fds = "/proc/" + std::to_string(watcher) + "/fd";
    std::vector<std::string> held;
    ASSERT_TRUE(WaitFor([&] {
        held.clear();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
            held.push_back(std::filesystem::read_symlink(entry.path(), ec).string());
        }
        return held.size() == 3;
    }, 1s)) << "the watcher holds " << held.size() << " descriptors";
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held[0], "/dev/null");
    EXPECT_EQ(held[1], dir.path());
    EXPECT_EQ(held[2].rfind("socket:", 0), 0u) << held[2];

    // The watcher tells the panel it is ready just before it blocks for good; on a busy machine it may
    // be preempted between the two, and the block itself is one switch. Count from the block on.
    ASSERT_TRUE(WaitFor([&] { return Sleeping(watcher); }, 1s)) << "the watcher never went to sleep";
    const long long before = VoluntarySwitches(watcher);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(VoluntarySwitches(watcher), before) << "the watcher woke while it waited";
}

// The real thing: a port opened through the serial control, the process killed, Qt's own lock gone.
TEST(LockWatch, KilledWhileConnectedLeavesNoLockAndSendsNothing)
{
    testing::Registry registry;
    testing::Pty pty;
    registry.Register(4, pty.slavePath());
    const QString device = QString::fromStdString(pty.slavePath());
    StandIn panel([&] {
        testing::TestApp();
        auto* control = new SerialControl; // never deleted: the process is killed with the port open
        BoardLink link(*control);
        link.Configure();
        link.SelectPort(4);
        link.OpenPort();
        return Held{};
    });
    ASSERT_EQ(panel.watcher(), StandIn::kWatchedElsewhere) << "the stand-in did not open the port";
    const std::string lock = LockFilePath(device).toStdString();
    ASSERT_TRUE(std::filesystem::exists(lock)) << "Qt keeps its lock elsewhere than " << lock;
    EXPECT_EQ(ReadFile(lock).rfind(std::to_string(panel.pid()) + "\n", 0), 0u) << ReadFile(lock);
    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    (void)panel.Wait();
    const bool gone = WaitFor([&] { return !std::filesystem::exists(lock); }, 1s);
    if (!gone && LockNames(ReadFile(lock), panel.pid())) {
        std::filesystem::remove(lock); // would keep other tests on this machine off this pty number
    }
    EXPECT_TRUE(gone) << lock << " was left behind";
    // Root opens an exclusive tty anyway, so ask the tty itself: this pty's other side stays open, and
    // a mode left behind would refuse every other user as long as it does.
    const UniqueFd slave(::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    int exclusive = -1;
    ASSERT_EQ(::ioctl(slave.Get(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the port was left in exclusive mode";
    EXPECT_EQ(pty.ReadRest(), "");
}

// A panel on a real port through the real link, told by letters: `o` opens the port and `c` closes
// it, `h` says a hold started and `e` that it ended, `f` sends Forward.
struct HoldCase {
    const char* name;
    const char* orders;
    const char* afterKill; // what the board gets once the panel is killed
};

class PanelKilled : public ::testing::TestWithParam<HoldCase> { };

TEST_P(PanelKilled, StopsTheBoardOnlyDuringAHold)
{
    testing::Registry registry;
    testing::Pty pty;
    registry.Register(4, pty.slavePath());
    const QString device = QString::fromStdString(pty.slavePath());
    {
        // Settings that are not the link's, so that the line's at the end are the panel's own.
        const UniqueFd slave(::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios other = pty.SlaveSettings();
        ASSERT_EQ(::cfsetspeed(&other, B115200), 0);
        other.c_cflag = (other.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        ASSERT_EQ(::tcsetattr(slave.Get(), TCSANOW, &other), 0);
    }
    StandIn panel([] {
        testing::TestApp();
        // Never deleted: the process is killed with the port open.
        auto* control = new SerialControl;
        auto* link = new BoardLink(*control);
        link->Configure();
        link->SelectPort(4);
        return Held{{}, -1, [link](char order) {
            switch (order) {
            case 'o':
                link->OpenPort();
                break;
            case 'c':
                link->ClosePort();
                break;
            case 'h':
                link->SetHolding(true);
                break;
            case 'e':
                link->SetHolding(false);
                break;
            case 'f':
                link->Send(BoardCommand::Forward);
                break;
            default:
                throw std::invalid_argument("no such order");
            }
        }};
    });
    ASSERT_EQ(panel.watcher(), StandIn::kWatchedElsewhere);
    const std::string_view orders = GetParam().orders;
    for (const char order : orders) {
        ASSERT_TRUE(panel.Do(order)) << "the stand-in could not carry out " << order;
    }
    const auto drives = static_cast<std::size_t>(std::count(orders.begin(), orders.end(), 'f'));
    EXPECT_EQ(pty.Read(drives), std::string(drives, 'x'));
    const auto lastOpenOrClose = orders.find_last_of("oc");
    const bool openAtKill = lastOpenOrClose != std::string_view::npos && orders[lastOpenOrClose] == 'o';
    const std::string lock = LockFilePath(device).toStdString();
    ASSERT_EQ(std::filesystem::exists(lock), openAtKill) << lock;

    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    const std::string expected = GetParam().afterKill;
    if (!expected.empty()) {
        EXPECT_EQ(pty.Read(expected.size(), 1s), expected);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - killed);
        EXPECT_LT(took, 50ms) << "the stop came " << took.count() << " µs after the kill";
    }
    (void)panel.Wait();
    // The watcher removes the lock once it has closed the port, so whatever it sent has come by then.
    const bool gone = WaitFor([&] { return !std::filesystem::exists(lock); }, 1s);
    if (!gone && LockNames(ReadFile(lock), panel.pid())) {
        std::filesystem::remove(lock); // would keep other tests on this machine off this pty number
    }
    EXPECT_TRUE(gone) << lock << " was left behind";
    EXPECT_EQ(pty.ReadRest(), "") << "sent after the stop";
    if (openAtKill) {
        // What the line had when the stop went out: nothing since has set it.
        const termios line = pty.SlaveSettings();
        EXPECT_EQ(::cfgetospeed(&line), B9600);
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, PanelKilled,
    ::testing::Values(HoldCase{"DuringAHold", "ohf", "s"}, HoldCase{"AfterTheHoldEnded", "ohfe", ""},
        HoldCase{"WithNoHoldEver", "of", ""}, HoldCase{"DuringASecondHold", "ohfehf", "s"},
        // The panel's own close during a hold is followed by its own stop, not the watcher's.
        HoldCase{"AfterAClosedPortDuringAHold", "ohfc", ""},
        // A hold goes on across a close and an open, as across a board's return after a loss.
        HoldCase{"HeldBeforeThePortOpened", "hof", "s"}, HoldCase{"AfterAReopenDuringAHold", "ohfcof", "s"}),
    [](const ::testing::TestParamInfo<HoldCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace vorelin
