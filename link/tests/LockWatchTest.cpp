// A panel that ends without closing its port, stood in for by a child process: its lock must go,
// and only its own lock.
#include "LockWatch.h"
#include "BoardLink.h"
#include "LockFile.h"
#include "PtyFixture.h"
#include "SerialControl.h"
#include "TestTables.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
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
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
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
    // Carries out any other order, a character of the test's own, and answers it (0: done); throws
    // when it cannot.
    std::function<qint64(char)> obey{};
};

// A child process that plays the panel: it takes a lock and perhaps a port (by `take`), watches
// them, and then does as it is told or waits to be killed, its event loop running as a panel's does.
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
    [[nodiscard]] bool Do(char order) { return Ask(order) == 0; }
    // Has `take`'s own `obey` answer `order`; -1 when it could not.
    [[nodiscard]] qint64 Ask(char order) { return ::write(orders_.Get(), &order, 1) == 1 ? ReadReport() : -1; }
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
        testing::TestApp();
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
            QSocketNotifier told(orders, QSocketNotifier::Read);
            QObject::connect(&told, &QSocketNotifier::activated, &told, [&] {
                char order = 0;
                if (::read(orders, &order, 1) != 1) {
                    QCoreApplication::exit(0);
                } else if (order == static_cast<char>(Order::StopWatching)) {
                    watch.Stop();
                    Report(reports, watch.WatcherProcess());
                } else if (order == static_cast<char>(Order::ExitAtOnce)) {
                    // As Qt's Wayland plugin ends the program: no destructor, no exit handler.
                    ::_exit(1);
                } else if (held.obey) {
                    try {
                        Report(reports, held.obey(order));
                    } catch (...) {
                        Report(reports, -1);
                    }
                }
            });
            QCoreApplication::exec();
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
    ASSERT_TRUE(WaitFor(
        [&] {
            return ::kill(panel.watcher(), 0) != 0
                || ReadFile("/proc/" + std::to_string(panel.watcher()) + "/stat").find(") Z ") != std::string::npos;
        },
        1s));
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
    ASSERT_TRUE(WaitFor(
        [&] {
            held.clear();
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
                held.push_back(std::filesystem::read_symlink(entry.path(), ec).string());
            }
            return held.size() == 3;
        },
        1s))
        << "the watcher holds " << held.size() << " descriptors";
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
// it, `h` says a hold started and `e` that it ended, `f` sends Forward. Asked `w`, it answers how
// often it was told that its watcher stopped the board, and `l` how often that its watcher was lost.
// Told of a stop, it ends the hold, as the drive core does.
std::function<Held()> LinkedPanel()
{
    return [] {
        // Never deleted: the process is killed with the port open.
        auto* control = new SerialControl;
        auto* link = new BoardLink(*control);
        auto* told = new std::array<qint64, 2>{};
        link->Configure();
        link->SelectPort(4);
        link->SetWatcherStopHandler([link, told] {
            ++(*told)[0];
            link->SetHolding(false);
        });
        link->SetWatchLostHandler([told] { ++(*told)[1]; });
        return Held{{}, -1, [link, told](char order) -> qint64 {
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
                        case 'w':
                            return (*told)[0];
                        case 'l':
                            return (*told)[1];
                        default:
                            throw std::invalid_argument("no such order");
                        }
                        return 0;
                    }};
    };
}

// A registered pty at number 4 whose line starts with settings that are not the link's, so that the
// line's at the end are the panel's own; and the lock Qt takes for it.
class LinkedPty {
public:
    LinkedPty()
    {
        registry_.Register(4, pty_.slavePath());
        const UniqueFd slave(::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios other = pty_.SlaveSettings();
        (void)::cfsetspeed(&other, B115200);
        other.c_cflag = (other.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        (void)::tcsetattr(slave.Get(), TCSANOW, &other);
    }

    [[nodiscard]] testing::Pty& pty() { return pty_; }
    [[nodiscard]] std::string lock() const
    {
        return LockFilePath(QString::fromStdString(pty_.slavePath())).toStdString();
    }
    // Whether the lock is gone within a second of the panel's end; one left behind that names the
    // panel is removed here, as it would keep other tests on this machine off this pty number.
    [[nodiscard]] bool LockGoneAfter(pid_t panel) const
    {
        const std::string path = lock();
        const bool gone = WaitFor([&] { return !std::filesystem::exists(path); }, 1s);
        if (!gone && LockNames(ReadFile(path), panel)) {
            std::filesystem::remove(path);
        }
        return gone;
    }
    // The line as the panel set it: 9600 8N1, whoever had it since.
    void ExpectThePanelsSettings()
    {
        const termios line = pty_.SlaveSettings();
        EXPECT_EQ(::cfgetospeed(&line), B9600);
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    }

private:
    testing::Registry registry_;
    testing::Pty pty_;
};

// Carries out `orders` and reads the drives they sent.
void Carry(StandIn& panel, testing::Pty& pty, std::string_view orders)
{
    for (const char order : orders) {
        ASSERT_TRUE(panel.Do(order)) << "the stand-in could not carry out " << order;
    }
    const auto drives = static_cast<std::size_t>(std::count(orders.begin(), orders.end(), 'f'));
    EXPECT_EQ(pty.Read(drives), std::string(drives, 'x'));
}

// Whether the last open or close in `orders` was an open.
bool OpenAfter(std::string_view orders)
{
    const auto last = orders.find_last_of("oc");
    return last != std::string_view::npos && orders[last] == 'o';
}

// Live children of `parent` named `name` (a watcher shows under the name it gave itself).
std::vector<pid_t> ChildrenNamed(pid_t parent, std::string_view name)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) {
            continue;
        }
        const char state = stat[close + 2];
        const pid_t ppid = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
        if (ppid == parent && state != 'Z' && stat.substr(open + 1, close - open - 1) == name) {
            found.push_back(static_cast<pid_t>(std::stol(pid)));
        }
    }
    return found;
}

// The one watcher `panel` runs, waited for a second; 0 when there is none or more than one.
pid_t WatcherOf(pid_t panel, pid_t other_than = 0)
{
    std::vector<pid_t> watchers;
    (void)WaitFor(
        [&] {
            watchers = ChildrenNamed(panel, WatcherName(Platform::Linux));
            return watchers.size() == 1 && watchers[0] != other_than;
        },
        1s);
    return watchers.size() == 1 && watchers[0] != other_than ? watchers[0] : 0;
}

struct HoldCase {
    const char* name;
    const char* orders;
    const char* afterKill; // what the board gets once the panel is killed
};

class PanelKilled : public ::testing::TestWithParam<HoldCase> { };

TEST_P(PanelKilled, StopsTheBoardOnlyDuringAHold)
{
    LinkedPty line;
    StandIn panel(LinkedPanel());
    ASSERT_EQ(panel.watcher(), StandIn::kWatchedElsewhere);
    const std::string_view orders = GetParam().orders;
    Carry(panel, line.pty(), orders);
    const bool openAtKill = OpenAfter(orders);
    ASSERT_EQ(std::filesystem::exists(line.lock()), openAtKill) << line.lock();

    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    const std::string expected = GetParam().afterKill;
    if (!expected.empty()) {
        EXPECT_EQ(line.pty().Read(expected.size(), 1s), expected);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - killed);
        EXPECT_LT(took, 50ms) << "the stop came " << took.count() << " µs after the kill";
    }
    (void)panel.Wait();
    // The watcher removes the lock once it has closed the port, so whatever it sent has come by then.
    EXPECT_TRUE(line.LockGoneAfter(panel.pid())) << line.lock() << " was left behind";
    EXPECT_EQ(line.pty().ReadRest(), "") << "sent after the stop";
    if (openAtKill) {
        // What the line had when the stop went out: nothing since has set it.
        line.ExpectThePanelsSettings();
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

// Voluntary context switches of every thread of `pid`: each is one wake-up from a wait.
long long Wakes(pid_t pid)
{
    long long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const std::string status = ReadFile(task.path().string() + "/status");
        const auto at = status.find("voluntary_ctxt_switches:");
        total += at == std::string::npos ? 0 : std::stoll(status.substr(at + 24));
    }
    return total;
}

// A panel stopped (SIGSTOP, a debugger) during a hold cannot send the stop; its watcher must, once,
// and the panel hears of it when it runs again. Told, the stand-in ends the hold as the drive core does.
struct FreezeCase {
    const char* name;
    const char* orders;
    bool stops; // whether the board gets a stop while the panel is frozen
};

class PanelFrozen : public ::testing::TestWithParam<FreezeCase> { };

TEST_P(PanelFrozen, StopsTheBoardOnceDuringAHoldAndThePanelHearsOfItOnce)
{
    const FreezeCase& c = GetParam();
    LinkedPty line;
    StandIn panel(LinkedPanel());
    Carry(panel, line.pty(), c.orders);

    const auto frozen = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(panel.pid(), SIGSTOP), 0);
    if (c.stops) {
        EXPECT_EQ(line.pty().Read(1, 1s), "s");
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - frozen);
        EXPECT_LT(took, 300ms) << "the stop came " << took.count() << " ms after the freeze";
        // The last mark before the freeze is at most one beat old: a stop sooner would have come to
        // a living panel too.
        EXPECT_GE(took, kFrozenAfter - kHeartbeatEvery - 5ms)
            << "the stop came " << took.count() << " ms after the freeze";
    }
    EXPECT_EQ(line.pty().ReadRest(400ms), "") << "sent while the panel stayed frozen";
    ASSERT_EQ(::kill(panel.pid(), SIGCONT), 0);
    const qint64 expected = c.stops ? 1 : 0;
    EXPECT_TRUE(WaitFor([&] { return panel.Ask('w') == expected; }, 1s)) << "told " << panel.Ask('w') << " times";
    EXPECT_EQ(line.pty().ReadRest(300ms), "") << "sent once the panel ran again";
    EXPECT_EQ(panel.Ask('w'), expected) << "told more than once";

    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    (void)panel.Wait();
    EXPECT_TRUE(line.LockGoneAfter(panel.pid())) << line.lock() << " was left behind";
    EXPECT_EQ(line.pty().ReadRest(), "") << "a stop at the end of a hold that the panel had ended";
}

INSTANTIATE_TEST_SUITE_P(Freezes, PanelFrozen,
    ::testing::Values(FreezeCase{"DuringAHold", "ohf", true}, FreezeCase{"WithNothingHeld", "of", false},
        FreezeCase{"AfterTheHoldEnded", "ohfe", false}, FreezeCase{"DuringASecondHold", "ohfehf", true},
        FreezeCase{"AfterAReopenDuringAHold", "ohfcof", true},
        // No port, no watcher: the panel's own close sent its stop.
        FreezeCase{"AfterAClosedPortDuringAHold", "ohfc", false}),
    vorelin::testing::RowName());

// A frozen panel killed: the stop has gone out already, and the watcher frees the port as ever.
TEST(LockWatch, FrozenThenKilledDuringAHoldStopsOnceAndFreesThePort)
{
    LinkedPty line;
    StandIn panel(LinkedPanel());
    Carry(panel, line.pty(), "ohf");
    ASSERT_EQ(::kill(panel.pid(), SIGSTOP), 0);
    EXPECT_EQ(line.pty().Read(1, 1s), "s");
    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    (void)panel.Wait();
    EXPECT_TRUE(line.LockGoneAfter(panel.pid())) << line.lock() << " was left behind";
    EXPECT_EQ(line.pty().ReadRest(), "") << "a second stop";
    line.ExpectThePanelsSettings();
}

// The watcher killed: the panel has a new one within a second, the old one reaped, and the hold as it
// was; then the panel killed.
struct ReplaceCase {
    const char* name;
    const char* before; // orders before the watcher is killed
    const char* after; // and after its replacement started
    const char* afterKill;
};

class WatcherKilled : public ::testing::TestWithParam<ReplaceCase> { };

TEST_P(WatcherKilled, IsReplacedWithTheHoldHandedOver)
{
    const ReplaceCase& c = GetParam();
    LinkedPty line;
    StandIn panel(LinkedPanel());
    Carry(panel, line.pty(), c.before);
    const pid_t first = WatcherOf(panel.pid());
    ASSERT_GT(first, 0) << "no watcher";
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const pid_t second = WatcherOf(panel.pid(), first);
    EXPECT_GT(second, 0) << "no watcher took its place within a second";
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists("/proc/" + std::to_string(first)); }, 1s))
        << "the killed watcher was left a zombie";
    Carry(panel, line.pty(), c.after);
    EXPECT_EQ(panel.Ask('l'), 0) << "told of a loss that was made good";

    ASSERT_EQ(::kill(panel.pid(), SIGKILL), 0);
    const std::string expected = c.afterKill;
    EXPECT_EQ(line.pty().Read(expected.size(), 1s), expected);
    (void)panel.Wait();
    EXPECT_TRUE(line.LockGoneAfter(panel.pid())) << line.lock() << " was left behind";
    EXPECT_EQ(line.pty().ReadRest(), "") << "sent after the stop";
}

INSTANTIATE_TEST_SUITE_P(Replacements, WatcherKilled,
    ::testing::Values(ReplaceCase{"DuringAHold", "ohf", "", "s"}, ReplaceCase{"WithNothingHeld", "of", "", ""},
        ReplaceCase{"BeforeAHold", "of", "hf", "s"}, ReplaceCase{"BeforeTheHoldEnded", "ohf", "e", ""}),
    vorelin::testing::RowName());

TEST(LockWatch, AReplacedWatcherStopsAFrozenPanelToo)
{
    LinkedPty line;
    StandIn panel(LinkedPanel());
    Carry(panel, line.pty(), "ohf");
    const pid_t first = WatcherOf(panel.pid());
    ASSERT_GT(first, 0) << "no watcher";
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_GT(WatcherOf(panel.pid(), first), 0) << "no watcher took its place within a second";
    ASSERT_EQ(::kill(panel.pid(), SIGSTOP), 0);
    EXPECT_EQ(line.pty().Read(1, 1s), "s");
    ASSERT_EQ(::kill(panel.pid(), SIGCONT), 0);
    EXPECT_TRUE(WaitFor([&] { return panel.Ask('w') == 1; }, 1s));
}

// What stands in the way of a new watcher: its lock is no longer the panel's to guard.
struct LostCase {
    const char* name;
    std::function<void(const std::string& lock)> change;
};

class WatcherNotReplaced : public ::testing::TestWithParam<LostCase> { };

TEST_P(WatcherNotReplaced, IsToldOnce)
{
    LinkedPty line;
    StandIn panel(LinkedPanel());
    Carry(panel, line.pty(), "ohf");
    const pid_t first = WatcherOf(panel.pid());
    ASSERT_GT(first, 0) << "no watcher";
    GetParam().change(line.lock());
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    EXPECT_TRUE(WaitFor([&] { return panel.Ask('l') == 1; }, 1s)) << "told " << panel.Ask('l') << " times";
    EXPECT_TRUE(ChildrenNamed(panel.pid(), WatcherName(Platform::Linux)).empty()) << "a watcher runs";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(panel.Ask('l'), 1) << "told more than once";
    std::error_code ignored;
    std::filesystem::remove(line.lock(), ignored);
}

INSTANTIATE_TEST_SUITE_P(Losses, WatcherNotReplaced,
    ::testing::Values(LostCase{"LockRewrittenForAnotherProcess",
                          [](const std::string& lock) { std::ofstream(lock, std::ios::trunc) << LockContents(1); }},
        LostCase{"LockRemoved", [](const std::string& lock) { std::filesystem::remove(lock); }}),
    vorelin::testing::RowName());

// With the port open and nothing held, neither the panel nor its watcher wakes: no heartbeat, no
// watcher's timeout, after a hold as before one.
struct IdleCase {
    const char* name;
    const char* orders;
};

class NothingHeld : public ::testing::TestWithParam<IdleCase> { };

TEST_P(NothingHeld, NeitherPanelNorWatcherWakes)
{
    LinkedPty line;
    StandIn panel(LinkedPanel());
    Carry(panel, line.pty(), GetParam().orders);
    const pid_t watcher = WatcherOf(panel.pid());
    ASSERT_GT(watcher, 0) << "no watcher";
    ASSERT_TRUE(WaitFor([&] { return Sleeping(watcher) && Sleeping(panel.pid()); }, 1s));
    // A hold's last mark, or the watcher's look at a hold just ended, may still be on its way.
    std::this_thread::sleep_for(kFrozenAfter + 50ms);
    const long long panelBefore = Wakes(panel.pid());
    const long long watcherBefore = Wakes(watcher);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Wakes(panel.pid()), panelBefore) << "the panel woke while nothing was held";
    EXPECT_EQ(Wakes(watcher), watcherBefore) << "the watcher woke while nothing was held";
}

INSTANTIATE_TEST_SUITE_P(Idle, NothingHeld,
    ::testing::Values(IdleCase{"NoHoldYet", "of"}, IdleCase{"AfterAHold", "ohfe"}), vorelin::testing::RowName());

} // namespace
} // namespace vorelin
