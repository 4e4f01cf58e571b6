// The board program as a user flashes it, on an emulated ATmega328P: what each byte does to its
// motor and LED pins, its speed replies at the line's pace, and its command time-out, first fed
// bytes directly and then driven by the panel itself while the link fails in each way it can.
#include "EmulatedBoard.h"
#include "PanelUnderX.h"
#include "PtyFixture.h"
#include "TestTables.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vorelin::firmware {
namespace {

using namespace std::chrono_literals;
using testing::kTimeoutMs;
using testing::WatcherOf;
using testing::Xdotool;
using testing::XServer;

constexpr auto kCharacter = std::chrono::microseconds(1042); // 10 bits at 9600 baud

bool Moving(const Pins& pins)
{
    return pins.Moving();
}
bool Still(const Pins& pins)
{
    return !pins.Moving();
}

// The slave side, as a program other than the panel would write it.
class Writer {
public:
    explicit Writer(const std::string& device)
        : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY))
    {
    }
    ~Writer()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void Write(const std::string& bytes) const
    {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

private:
    int fd_;
};

std::string Bytes(const std::vector<LineByte>& line)
{
    std::string bytes;
    for (const LineByte& each : line) {
        bytes += each.byte;
    }
    return bytes;
}

struct CommandCase {
    const char* name;
    std::string bytes;
    Wheel left;
    Wheel right;
    std::uint8_t leds = 0;
    std::string reply = "";
};

void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class Commands : public ::testing::TestWithParam<CommandCase> { };

// Each byte of the command table, fed on the line, sets the pins the pin table names; the speed
// commands answer with the new setting, and a drive runs at the setting of the moment.
TEST_P(Commands, SetThePinsOfTheTable)
{
    const CommandCase& c = GetParam();
    testing::Pty pty;
    EmulatedBoard board(VORELIN_FIRMWARE, pty.master());
    ASSERT_TRUE(board.Running()) << board.Error();
    const Writer writer(pty.slavePath());
    writer.Write(c.bytes);
    // Every byte taken, and its effect and its reply done, a reply being up to three characters.
    const auto deadline = Clock::now() + 2s;
    while (board.Received().size() < c.bytes.size() && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Its effect and its replies done: on a busy machine the chip may run behind the wall clock.
    while ((board.Sent().size() < c.reply.size() || !(board.Now() == Pins{c.left, c.right, c.leds}))
        && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(kCharacter * 4);
    const Pins pins = board.Now();
    EXPECT_EQ(pins.left, c.left) << pins.left.direction << " " << pins.left.duty;
    EXPECT_EQ(pins.right, c.right) << pins.right.direction << " " << pins.right.duty;
    EXPECT_EQ(pins.leds, c.leds);
    EXPECT_EQ(Bytes(board.Sent()), c.reply);
}

INSTANTIATE_TEST_SUITE_P(Board, Commands,
    ::testing::Values(CommandCase{"AtStart", "", {0, 0}, {0, 0}}, CommandCase{"Forward", "x", {1, 100}, {1, 100}},
        CommandCase{"Reverse", "w", {-1, 100}, {-1, 100}}, CommandCase{"Stop", "xs", {0, 0}, {0, 0}},
        CommandCase{"WideLeftOnTheSpot", "q", {-1, 100}, {1, 100}},
        CommandCase{"NarrowLeftAnArc", "a", {1, 50}, {1, 100}}, CommandCase{"WideRight", "e", {1, 100}, {-1, 100}},
        CommandCase{"NarrowRight", "d", {1, 100}, {1, 50}},
        CommandCase{"SpeedUpWhileDriving", "xr", {1, 110}, {1, 110}, 0, "110"},
        CommandCase{"SpeedDownStopped", "v", {0, 0}, {0, 0}, 0, "90"},
        CommandCase{"SpeedTopsAt250", "rrrrrrrrrrrrrrrrx", {1, 250}, {1, 250}, 0,
            "110120130140150160170180190200210220230240250250"},
        CommandCase{"SpeedZeroTurnsNothing", "vvvvvvvvvvvx", {0, 0}, {0, 0}, 0, "90807060504030201000"},
        CommandCase{"FirstLed", "0", {0, 0}, {0, 0}, 0x01},
        CommandCase{"SixthLedOnTheBoard", "5", {0, 0}, {0, 0}, 0x20},
        CommandCase{"OneLedAtATime", "37", {0, 0}, {0, 0}, 0x80},
        CommandCase{"EveryLed", "01234567", {0, 0}, {0, 0}, 0x80},
        CommandCase{"NoCommandIsIgnored", "xz\r\n", {1, 100}, {1, 100}}));

// A reply leaves at the line's pace, a character's time apart, as the panel reads it off a real board.
TEST(Board, RepliesAtTheLinesPace)
{
    testing::Pty pty;
    EmulatedBoard board(VORELIN_FIRMWARE, pty.master());
    ASSERT_TRUE(board.Running()) << board.Error();
    const Writer writer(pty.slavePath());
    writer.Write("r");
    const auto deadline = Clock::now() + 2s;
    while (board.Sent().size() < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    const std::vector<LineByte> sent = board.Sent();
    ASSERT_EQ(Bytes(sent), "110");
    const std::vector<LineByte> received = board.Received();
    ASSERT_EQ(received.size(), 1U);
    // The first character follows the byte's own time on the line; each next one a character later.
    EXPECT_LT(sent[0].at - received[0].at, 3 * kCharacter);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        const auto gap = sent[i].at - sent[i - 1].at;
        EXPECT_GT(gap, kCharacter * 8 / 10) << "character " << i;
        EXPECT_LT(gap, kCharacter * 3) << "character " << i;
    }
}

struct TimeoutCase {
    const char* name;
    const char* image;
    std::chrono::milliseconds every; // how often 'x' goes; zero: once
    bool stops; // within the time-out and a character after the last byte
};

void PrintTo(const TimeoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandTimeout : public ::testing::TestWithParam<TimeoutCase> { };

TEST_P(CommandTimeout, StopsOnlyWhenNothingCameForItsTime)
{
    const TimeoutCase& c = GetParam();
    testing::Pty pty;
    EmulatedBoard board(c.image, pty.master());
    ASSERT_TRUE(board.Running()) << board.Error();
    const Writer writer(pty.slavePath());
    const auto start = Clock::now();
    writer.Write("x");
    ASSERT_TRUE(board.WaitFor(Moving, 1s));
    if (c.every > 0ms) {
        for (auto next = start + c.every; next < start + 1s; next += c.every) {
            std::this_thread::sleep_until(next);
            writer.Write("x");
        }
    } else {
        std::this_thread::sleep_until(start + 1s);
    }
    std::this_thread::sleep_for(400ms);
    const std::vector<LineByte> received = board.Received();
    const std::vector<PinChange> changes = board.Changes();
    const auto stopped =
        std::find_if(changes.begin() + 1, changes.end(), [](const PinChange& each) { return Still(each.pins); });
    if (!c.stops) {
        EXPECT_EQ(stopped, changes.end()) << "stopped by itself";
        return;
    }
    ASSERT_NE(stopped, changes.end()) << "never stopped";
    // No stop while bytes came: the stop comes only after the last one, the time-out after it.
    const auto after = stopped->at - received.back().at;
    EXPECT_GE(after, 299ms);
    EXPECT_LT(after, 300ms + kCharacter + 5ms);
}

INSTANTIATE_TEST_SUITE_P(Board, CommandTimeout,
    ::testing::Values(TimeoutCase{"OneByte", VORELIN_FIRMWARE_TIMEOUT, 0ms, true},
        TimeoutCase{"KeptAliveEvery100Ms", VORELIN_FIRMWARE_TIMEOUT, 100ms, true},
        TimeoutCase{"BuiltWithoutOne", VORELIN_FIRMWARE, 0ms, false}));

// ---- The panel itself, holding ↑ on the emulated board, while the link fails. ----

enum class Failure {
    None, // ↑ held for five seconds, then let go
    Killed, // SIGKILL of the panel and its watcher at once
    Frozen, // SIGSTOP of both
    FarEndClosed, // the line cut at the board's end, its pty master closed
};

struct LinkCase {
    const char* name;
    bool keepAlive; // --keep-alive 100
    bool timeout; // the board program built with its 300 ms time-out
    Failure failure;
    bool stops; // the motors stop within the time-out and a character
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

// How many times each failure is tried; 20 for the figures in docs/BENCHMARKS.md.
int Tries()
{
    const char* tries = std::getenv("VORELIN_FIRMWARE_TRIES");
    return tries != nullptr && std::atoi(tries) > 0 ? std::atoi(tries) : 1;
}

std::string LockOf(const std::string& device)
{
    return "/run/lock/LCK.." + std::filesystem::path(device).parent_path().filename().string() + "_"
        + std::filesystem::path(device).filename().string();
}

class LinkFailure : public ::testing::TestWithParam<LinkCase> { };

TEST_P(LinkFailure, StopsTheMotorsWhenTheBoardHasATimeout)
{
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (tools/deps.sh installs it)";
        }
    }
    const LinkCase& c = GetParam();
    testing::TestApp();
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    std::vector<double> figures;
    const int tries = c.failure == Failure::None ? 1 : Tries();
    for (int attempt = 0; attempt < tries; ++attempt) {
        testing::Registry registry;
        testing::Pty pty;
        registry.Register(4, pty.slavePath());
        EmulatedBoard board(c.timeout ? VORELIN_FIRMWARE_TIMEOUT : VORELIN_FIRMWARE, pty.master());
        ASSERT_TRUE(board.Running()) << board.Error();

        QProcess panel;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        panel.setProcessEnvironment(environment);
        panel.setProcessChannelMode(QProcess::ForwardedChannels);
        panel.start(QStringLiteral(VORELIN_PANEL),
            c.keepAlive ? QStringList{QStringLiteral("--keep-alive"), QStringLiteral("100")} : QStringList{});
        ASSERT_TRUE(panel.waitForStarted(kTimeoutMs));
        const auto pid = static_cast<pid_t>(panel.processId());
        const std::string lock = LockOf(pty.slavePath());
        const QString window = Xdotool(x.display(),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"), QStringLiteral("Vorelin Produced by Team Morvaine")});
        ASSERT_FALSE(window.isEmpty()) << "the panel's window did not appear";
        Xdotool(x.display(),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("452"),
                QStringLiteral("304"), QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(testing::WaitFor([&] { return std::filesystem::exists(lock); }, 10s)) << lock << " never appeared";
        pid_t watcher = 0;
        ASSERT_TRUE(testing::WaitFor([&] { return (watcher = WatcherOf(pid)) > 0; }, 5s)) << "no watcher";
        Xdotool(x.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Xdotool(x.display(), {QStringLiteral("keydown"), QStringLiteral("Up")});
        ASSERT_TRUE(board.WaitFor(Moving, 5s)) << "↑ did not drive";
        // Into the hold by a random part of a repeat's interval, so that the failures fall anywhere in it.
        std::this_thread::sleep_for(500ms + std::chrono::milliseconds(std::rand() % 100));

        const auto failedAt = Clock::now();
        switch (c.failure) {
        case Failure::None:
            std::this_thread::sleep_until(failedAt + 5s);
            break;
        case Failure::Killed:
            // The panel held first, so that it starts no new watcher in the moment between the two.
            ::kill(pid, SIGSTOP);
            ::kill(watcher, SIGKILL);
            ::kill(pid, SIGKILL);
            break;
        case Failure::Frozen:
            ::kill(watcher, SIGSTOP);
            ::kill(pid, SIGSTOP);
            break;
        case Failure::FarEndClosed:
            board.Unplug();
            pty.CloseMaster();
            break;
        }
        if (c.failure != Failure::None) {
            board.WaitFor(Still, 1s);
        }
        const std::vector<PinChange> changes = board.Changes();
        const auto firstMove =
            std::find_if(changes.begin(), changes.end(), [](const PinChange& each) { return Moving(each.pins); });
        const auto stopped =
            std::find_if(firstMove, changes.end(), [](const PinChange& each) { return Still(each.pins); });
        if (c.failure == Failure::None) {
            EXPECT_EQ(stopped, changes.end()) << "the motors stopped during the hold";
            const std::string received = Bytes(board.Received());
            if (c.keepAlive) {
                // One repeat a tenth of a second, give or take the ones either end.
                EXPECT_GE(received.size(), 50U) << received;
                EXPECT_EQ(received.find_first_not_of('x'), std::string::npos) << received;
            } else {
                EXPECT_EQ(received, "x");
            }
            Xdotool(x.display(), {QStringLiteral("keyup"), QStringLiteral("Up")});
            EXPECT_TRUE(board.WaitFor(Still, 1s)) << "the stop did not come";
            EXPECT_EQ(Bytes(board.Received()), received + "s");
            panel.terminate();
        } else if (c.stops) {
            ASSERT_NE(stopped, changes.end()) << "the motors ran on";
            const double ms = std::chrono::duration<double, std::milli>(stopped->at - failedAt).count();
            figures.push_back(ms);
            // 300 ms and a character on a quiet machine (the figures over 20 tries are the benchmark's);
            // here the emulated chip shares the machine with the rest of the suite, and may fall behind the
            // wall clock the failure is timed by.
            EXPECT_LT(ms, 400.0) << "stopped " << ms << " ms after the failure";
            EXPECT_GT(ms, 0.0);
        } else {
            EXPECT_EQ(stopped, changes.end()) << "the motors stopped, with no time-out";
            // Without keep-alive the wire carries the one byte of today.
            EXPECT_EQ(Bytes(board.Received()), "x");
        }
        if (c.failure == Failure::Frozen) {
            ::kill(watcher, SIGKILL);
            ::kill(pid, SIGKILL);
        } else if (c.failure == Failure::FarEndClosed) {
            panel.terminate();
        }
        if (!panel.waitForFinished(kTimeoutMs)) {
            panel.kill();
            panel.waitForFinished(kTimeoutMs);
        }
        if (watcher > 0) {
            ::kill(watcher, SIGKILL);
        }
        std::error_code ignored;
        std::filesystem::remove(lock, ignored);
        if (c.failure != Failure::FarEndClosed) {
            Xdotool(x.display(), {QStringLiteral("keyup"), QStringLiteral("Up")});
        }
    }
    if (!figures.empty()) {
        std::sort(figures.begin(), figures.end());
        std::printf("%s: %zu tries, stopped %.1f to %.1f ms after the failure (median %.1f ms)\n", c.name,
            figures.size(), figures.front(), figures.back(), figures[figures.size() / 2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Panel, LinkFailure,
    ::testing::Values(LinkCase{"HeldFiveSecondsKeptAlive", true, true, Failure::None, false},
        LinkCase{"PanelAndWatcherKilled", true, true, Failure::Killed, true},
        LinkCase{"PanelAndWatcherStopped", true, true, Failure::Frozen, true},
        LinkCase{"FarEndClosed", true, true, Failure::FarEndClosed, true},
        // The board as it ships, the panel as it starts by default: today's one byte, and no stop.
        LinkCase{"WithoutKeepAliveOrTimeoutRunsOn", false, false, Failure::Killed, false},
        // Without keep-alive the wire carries exactly what it did before: one byte for the press, one for the release.
        LinkCase{"HeldWithoutKeepAlive", false, false, Failure::None, false}));

} // namespace
} // namespace vorelin::firmware
