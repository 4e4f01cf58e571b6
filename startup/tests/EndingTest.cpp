// The built panel, connected to a pty under its own X server, ended from outside: the port must
// come free for another user, with no byte sent, or only the stop when a drive key was held.
#include "PanelUnderX.h"
#include "PtyFixture.h"
#include "TestTables.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

using vorelin::testing::kTimeoutMs;
using vorelin::testing::WaitFor;
using vorelin::testing::WatcherOf;
using vorelin::testing::Xdotool;
using vorelin::testing::XServer;

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Frozen: stopped by SIGSTOP for a while, then killed. WatcherKilledFirst: the lock's watcher killed,
// and once another has taken its place, the panel.
enum class Ending { Signal, WindowDestroyed, DisplayLost, Frozen, WatcherKilledFirst };

struct EndingCase {
    const char* name;
    Ending ending;
    int signal;
    int exitCode; // for a panel killed by its signal: that signal
    bool holding = false; // ↑ held when the panel ends: the stop must go out first
};

// A copy of the probe where nobody can run it: the build tree may lie under a directory that only
// its owner may enter (as /root, or a clone made in `mktemp -d`), and exec() needs every directory
// on the way to be searchable by the user that runs it.
class ReachableProbe {
public:
    ReachableProbe()
    {
        if (!dir_.isValid()) {
            return;
        }
        QFile::setPermissions(dir_.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
        const QString copy = dir_.filePath(QStringLiteral("port_open_probe"));
        if (QFile::copy(QStringLiteral(VORELIN_PORT_OPEN_PROBE), copy)
            && QFile::setPermissions(copy,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther)) {
            path_ = QFile::encodeName(copy).toStdString();
        }
    }

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    // Not under TMPDIR, which may itself be private.
    QTemporaryDir dir_{QStringLiteral("/tmp/vorelin-probe-XXXXXX")};
    std::string path_;
};

// Runs the probe, as nobody when we may, as a second user would try the port; its exit status is
// the answer.
int OpenAsSecondUser(const std::string& device, bool asNobody)
{
    const ReachableProbe probe;
    if (probe.path().empty()) {
        return 12;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(10);
        }
        ::execl(probe.path().c_str(), probe.path().c_str(), device.c_str(), static_cast<char*>(nullptr));
        ::_exit(11);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A lock file that a failing run leaves would make other tests on this machine see a busy port.
class RemoveWhenDone {
public:
    explicit RemoveWhenDone(std::string path)
        : path_(std::move(path))
    {
    }
    ~RemoveWhenDone()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RemoveWhenDone(const RemoveWhenDone&) = delete;
    RemoveWhenDone& operator=(const RemoveWhenDone&) = delete;

private:
    std::string path_;
};

class EndingFromOutside : public ::testing::TestWithParam<EndingCase> { };

TEST_P(EndingFromOutside, ClosesThePortForAnotherUserAndSendsNothing)
{
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (tools/deps.sh installs it)";
        }
    }
    const EndingCase& c = GetParam();
    testing::TestApp();
    testing::Registry registry;
    testing::Pty pty;
    registry.Register(4, pty.slavePath());
    // Only the lock and the exclusive mode a panel leaves behind may keep nobody out, not the mode bits.
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    const std::string lock = "/run/lock/LCK.."
        + std::filesystem::path(pty.slavePath()).parent_path().filename().string() + "_"
        + std::filesystem::path(pty.slavePath()).filename().string();

    const RemoveWhenDone removeLock(lock); // after the panel below is gone

    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    QProcess panel;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    panel.setProcessEnvironment(environment);
    panel.setProcessChannelMode(QProcess::ForwardedChannels);
    // The crash would leave a core file in the build tree.
    panel.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    panel.start(QStringLiteral(VORELIN_PANEL), {});
    ASSERT_TRUE(panel.waitForStarted(kTimeoutMs));

    const QString window = Xdotool(x.display(),
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("Vorelin Produced by Team Morvaine")});
    ASSERT_FALSE(window.isEmpty()) << "the panel's window did not appear";
    // 通信開始, at its place on the window, as the operator clicks it.
    Xdotool(x.display(),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("452"), QStringLiteral("304"),
            QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(lock); }, 10s)) << lock << " never appeared";
    if (c.holding) {
        // No window manager gives the window the keyboard: give it, and hold ↑ down as a hand would.
        Xdotool(x.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Xdotool(x.display(), {QStringLiteral("keydown"), QStringLiteral("Up")});
        ASSERT_EQ(pty.Read(1), "x");
    }

    switch (c.ending) {
    case Ending::Signal:
        ASSERT_EQ(::kill(static_cast<pid_t>(panel.processId()), c.signal), 0);
        break;
    case Ending::WindowDestroyed:
        Xdotool(x.display(), {QStringLiteral("windowclose"), window});
        break;
    case Ending::DisplayLost:
        x.Stop();
        break;
    case Ending::Frozen: {
        const auto frozen = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(static_cast<pid_t>(panel.processId()), SIGSTOP), 0);
        if (c.holding) {
            EXPECT_EQ(pty.Read(1, 1s), "s");
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - frozen);
            EXPECT_LT(took, 300ms) << "the stop came " << took.count() << " ms after the freeze";
        }
        EXPECT_EQ(pty.ReadRest(400ms), "") << "sent while the panel was frozen";
        ASSERT_EQ(::kill(static_cast<pid_t>(panel.processId()), c.signal), 0);
        break;
    }
    case Ending::WatcherKilledFirst: {
        const auto panelPid = static_cast<pid_t>(panel.processId());
        const pid_t first = WatcherOf(panelPid);
        ASSERT_GT(first, 0) << "the panel runs no watcher";
        ASSERT_EQ(::kill(first, SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return WatcherOf(panelPid) > 0 && WatcherOf(panelPid) != first; }, 1s))
            << "no watcher took the killed one's place within a second";
        ASSERT_EQ(::kill(panelPid, c.signal), 0);
        break;
    }
    }
    ASSERT_TRUE(panel.waitForFinished(kTimeoutMs)) << "the panel lives on";
    const bool killed =
        c.ending != Ending::WindowDestroyed && c.ending != Ending::DisplayLost && c.signal == c.exitCode;
    EXPECT_EQ(panel.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit)
        << "ended with " << panel.exitCode();
    EXPECT_EQ(panel.exitCode(), c.exitCode);

    // Without a chance to close the port the panel leaves the lock to its watcher, which needs a moment.
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(lock); }, 1s)) << lock << " was left behind";
    const bool asNobody = ::geteuid() == 0;
    EXPECT_EQ(OpenAsSecondUser(pty.slavePath(), asNobody), 0)
        << "10: could not drop privileges, 11: no probe, 12: no copy of the probe, 1: refused";
    // A frozen panel's stop was read while it was frozen.
    EXPECT_EQ(pty.ReadRest(), c.holding && c.ending != Ending::Frozen ? "s" : "");
    if (!asNobody) {
        GTEST_SKIP() << "reopened as the same user only: a child that runs as nobody needs root";
    }
}

// Qt ends the program itself with status 1 when the X connection breaks. SIGKILL, and SIGSEGV as a
// crash, end the panel before any code of its own can run.
INSTANTIATE_TEST_SUITE_P(Panel, EndingFromOutside,
    ::testing::Values(EndingCase{"SIGTERM", Ending::Signal, SIGTERM, 0},
        EndingCase{"SIGINT", Ending::Signal, SIGINT, 0}, EndingCase{"SIGHUP", Ending::Signal, SIGHUP, 0},
        EndingCase{"SIGKILL", Ending::Signal, SIGKILL, SIGKILL}, EndingCase{"Crash", Ending::Signal, SIGSEGV, SIGSEGV},
        EndingCase{"WindowDestroyed", Ending::WindowDestroyed, 0, 0},
        EndingCase{"DisplayLost", Ending::DisplayLost, 0, 1},
        EndingCase{"SIGTERMWithUpHeld", Ending::Signal, SIGTERM, 0, true},
        EndingCase{"SIGINTWithUpHeld", Ending::Signal, SIGINT, 0, true},
        EndingCase{"SIGHUPWithUpHeld", Ending::Signal, SIGHUP, 0, true},
        EndingCase{"WindowDestroyedWithUpHeld", Ending::WindowDestroyed, 0, 0, true},
        EndingCase{"DisplayLostWithUpHeld", Ending::DisplayLost, 0, 1, true},
        // No code of the panel runs: the lock's watcher sends the stop.
        EndingCase{"SIGKILLWithUpHeld", Ending::Signal, SIGKILL, SIGKILL, true},
        EndingCase{"CrashWithUpHeld", Ending::Signal, SIGSEGV, SIGSEGV, true},
        // Stopped (a debugger, SIGSTOP): the watcher sees the marks of the hold stop coming.
        EndingCase{"FrozenWithUpHeld", Ending::Frozen, SIGKILL, SIGKILL, true},
        EndingCase{"Frozen", Ending::Frozen, SIGKILL, SIGKILL},
        EndingCase{"WatcherKilledThenSIGKILLWithUpHeld", Ending::WatcherKilledFirst, SIGKILL, SIGKILL, true},
        EndingCase{"WatcherKilledThenSIGKILL", Ending::WatcherKilledFirst, SIGKILL, SIGKILL}),
    vorelin::testing::RowName());

// The windows of that name that are up, as another client sees them.
int VisibleWindowsNamed(const QString& display, const QString& name)
{
    QProcess xdotool;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QLatin1Char('^') + name + QLatin1Char('$')});
    xdotool.waitForFinished(kTimeoutMs);
    return static_cast<int>(
        QString::fromLocal8Bit(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

enum class JournalFile { NotAJournal, Fifo };

struct RefusedJournalCase {
    const char* name;
    JournalFile file;
};

class EndingWithAJournalRefused : public ::testing::TestWithParam<RefusedJournalCase> { };

// vorelin --journal FILE with a file that is refused: the message box waits for the operator, and a
// signal meanwhile must end the panel all the same. A FIFO is refused too, before anything waits on it.
TEST_P(EndingWithAJournalRefused, ASignalEndsThePanelWhileTheRefusalIsUp)
{
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (tools/deps.sh installs it)";
        }
    }
    testing::TestApp();
    const testing::Registry registry; // a runtime directory of its own: no port of another test's
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("drive.csv"));
    if (GetParam().file == JournalFile::Fifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("hello\r\n"), 0);
    }
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    QProcess panel;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    panel.setProcessEnvironment(environment);
    panel.setProcessChannelMode(QProcess::ForwardedChannels);
    panel.start(QStringLiteral(VORELIN_PANEL), {QStringLiteral("--journal"), path});
    ASSERT_TRUE(panel.waitForStarted(kTimeoutMs));
    // The journal's window and the refusal's box above it carry the same title.
    const QString title = QStringLiteral("走行記録");
    const bool refused = WaitFor([&] { return VisibleWindowsNamed(x.display(), title) >= 2; }, 10s);
    ASSERT_EQ(::kill(static_cast<pid_t>(panel.processId()), SIGTERM), 0);
    const bool ended = panel.waitForFinished(10000);
    if (!ended) {
        panel.kill();
        panel.waitForFinished(kTimeoutMs);
    }
    EXPECT_TRUE(refused) << "the refusal never came up";
    ASSERT_TRUE(ended) << "the panel lives on";
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Panel, EndingWithAJournalRefused,
    ::testing::Values(
        RefusedJournalCase{"NotAJournal", JournalFile::NotAJournal}, RefusedJournalCase{"Fifo", JournalFile::Fifo}),
    vorelin::testing::RowName());

// A display number that nothing serves: high above where X servers pick theirs, and checked free.
QString UnservedDisplay()
{
    for (int number = 60000 + static_cast<int>(::getpid() % 4000);; ++number) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            return QLatin1Char(':') + QString::number(number);
        }
    }
}

enum class Named { Nothing, X, Wayland };

struct NoDisplayCase {
    const char* name;
    Named named; // a display that nobody serves, rather than none at all
    const char* says;
    const char* names; // the variable the sentence must point at, or nothing
    const char* never; // what the sentence must not say
};

class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> { };

TEST_P(WithoutADisplay, ThePanelSaysSoInOneSentenceAndEndsWithStatusOne)
{
    const NoDisplayCase& c = GetParam();
    QProcess panel;
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    switch (c.named) {
    case Named::Nothing:
        break;
    case Named::X:
        environment.insert(QStringLiteral("DISPLAY"), UnservedDisplay());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        break;
    case Named::Wayland:
        // Qt left to choose, as a desktop starts programs: it tries the compositor first.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-gone"));
        break;
    }
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral(VORELIN_PANEL), {});
    ASSERT_TRUE(panel.waitForFinished(kTimeoutMs));
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit) << "aborted";
    EXPECT_EQ(panel.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(panel.readAllStandardError());
    const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 2) << said.toStdString();
    EXPECT_TRUE(lines.value(0).contains(QString::fromUtf8(c.says))) << said.toStdString();
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("vorelin: "))) << said.toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.names))) << said.toStdString();
        EXPECT_TRUE(*c.never == 0 || !line.contains(QString::fromUtf8(c.never))) << said.toStdString();
    }
    EXPECT_FALSE(said.contains(QStringLiteral("Reinstalling"))) << said.toStdString();
    EXPECT_EQ(panel.readAllStandardOutput(), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(Panel, WithoutADisplay,
    ::testing::Values(NoDisplayCase{"NoneSet", Named::Nothing, "画面（ディスプレイ）がないので", "", ""},
        NoDisplayCase{"NamedButUnserved", Named::X, "画面（ディスプレイ）につながらないので", "DISPLAY", "WAYLAND"},
        NoDisplayCase{"WaylandNamedButUnserved", Named::Wayland, "画面（ディスプレイ）につながらないので",
            "WAYLAND_DISPLAY", " DISPLAY"}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin
