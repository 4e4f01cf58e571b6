// The built vorelin-board run as the panel meets it: through its registration, in a private runtime directory.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <ostream>
#include <regex>
#include <thread>

#ifndef VORELIN_BOARD_BINARY
#error "VORELIN_BOARD_BINARY must name the vorelin-board executable"
#endif

namespace vorelin::board {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class BoardProcess : public ::testing::Test {
protected:
    TempDir runtime;
    fs::path registrations = runtime.Path() / "vorelin";

    [[nodiscard]] std::unique_ptr<ChildProcess> Launch(const std::vector<std::string>& args = {}) const
    {
        return std::make_unique<ChildProcess>(
            VORELIN_BOARD_BINARY, args, std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime.Path().string()});
    }

    // Starts a simulator and waits for its start line; returns the device it announced.
    [[nodiscard]] std::string Start(ChildProcess& board, int port) const
    {
        const auto line = board.ReadLine();
        EXPECT_TRUE(line.has_value()) << "no start line; stderr: " << board.Stderr();
        static const std::regex kStart(R"(vorelin-board: COM(\d+) -> (/dev/pts/\d+) \(press Ctrl\+C to stop\))");
        std::smatch match;
        const std::string text = line.value_or("");
        EXPECT_TRUE(std::regex_match(text, match, kStart)) << text;
        if (match.empty()) {
            return {};
        }
        EXPECT_EQ(match[1].str(), std::to_string(port));
        std::error_code ec;
        const fs::path link = registrations / ("COM" + std::to_string(port));
        EXPECT_EQ(fs::read_symlink(link, ec), match[2].str()) << ec.message();
        return match[2].str();
    }

    [[nodiscard]] UniqueFd OpenPort(int port) const
    {
        const fs::path link = registrations / ("COM" + std::to_string(port));
        UniqueFd fd(::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            ThrowErrno("open COMn");
        }
        return fd;
    }
};

// One log line per byte, in order: time, the byte, the panel's words.
TEST_F(BoardProcess, AnswersSpeedCommandsAndLogsEveryByte)
{
    const auto board = Launch();
    const std::string device = Start(*board, 4);
    ASSERT_FALSE(device.empty());
    struct stat st { };
    ASSERT_EQ(::stat(registrations.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const UniqueFd port = OpenPort(4);
    WriteAll(port.Get(), "x");
    WriteAll(port.Get(), "r");
    EXPECT_EQ(ReadBytes(port.Get(), 3), "110");
    WriteAll(port.Get(), "v");
    // Read as exactly three more bytes: a terminator after "110" would show up here as "\n10".
    EXPECT_EQ(ReadBytes(port.Get(), 3), "100");
    WriteAll(port.Get(), "\xff");

    const std::vector<std::pair<std::string, std::string>> expected{
        {"'x'  0x78", "前進"},
        {"'r'  0x72", "スピードを上げる  (speed 110)"},
        {"'v'  0x76", "スピードを下げる  (speed 100)"},
        {" -   0xff", "unknown"},
    };
    static const std::regex kTime(R"(\d\d:\d\d:\d\d\.\d\d\d  .*)");
    for (const auto& [byte, meaning] : expected) {
        const auto line = board->ReadLine();
        ASSERT_TRUE(line.has_value()) << "missing log line for " << byte;
        EXPECT_TRUE(std::regex_match(*line, kTime)) << *line;
        EXPECT_NE(line->find(byte + "  " + meaning), std::string::npos) << *line;
    }
    EXPECT_TRUE(board->Running());
}

// The panel closes and reopens the port between sessions; the simulator must neither stop nor forget its speed.
TEST_F(BoardProcess, OutlivesThePanelClosingThePort)
{
    const auto board = Launch({"--port", "12", "--reply-delay", "0"});
    ASSERT_FALSE(Start(*board, 12).empty());
    for (const std::string_view reply : {"110", "120", "130"}) {
        const UniqueFd port = OpenPort(12);
        WriteAll(port.Get(), "r");
        EXPECT_EQ(ReadBytes(port.Get(), 3), reply);
        ASSERT_TRUE(board->ReadLine().has_value());
    }
    EXPECT_TRUE(board->Running());
}

// A panel killed while it held the port leaves the pty in exclusive mode, which would refuse an
// ordinary user's next panel as busy; the board lifts it.
TEST_F(BoardProcess, LiftsTheExclusiveModeADeadPanelLeft)
{
    const auto board = Launch({"--port", "13"});
    ASSERT_FALSE(Start(*board, 13).empty());
    {
        const UniqueFd port = OpenPort(13);
        ASSERT_EQ(::ioctl(port.Get(), TIOCEXCL), 0);
    } // closed without lifting it, as by a process that died
    const UniqueFd probe = OpenPort(13); // root may open an exclusive tty; the check reads the flag
    int exclusive = 1;
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline && ::ioctl(probe.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(exclusive, 0);
}

// While a reply waits out its delay, later bytes are still read and logged, and the reply still comes on time.
TEST_F(BoardProcess, ReplyDelayDoesNotStopReading)
{
    constexpr auto kDelay = 1000ms;
    const auto board = Launch({"--port", "9", "--reply-delay", std::to_string(kDelay.count())});
    ASSERT_FALSE(Start(*board, 9).empty());
    const UniqueFd port = OpenPort(9);

    const auto sent = Clock::now();
    WriteAll(port.Get(), "rx");
    ASSERT_TRUE(board->ReadLine().has_value());
    const auto xLine = board->ReadLine();
    ASSERT_TRUE(xLine.has_value());
    EXPECT_NE(xLine->find("0x78"), std::string::npos) << *xLine;
    EXPECT_FALSE(WaitReadable(port.Get(), Clock::now())) << "reply came before the later byte was logged";

    EXPECT_EQ(ReadBytes(port.Get(), 3), "110");
    EXPECT_GE(Clock::now() - sent, kDelay);
}

TEST_F(BoardProcess, RefusesALiveRegistrationAndReplacesADeadOne)
{
    const auto first = Launch({"--port", "7"});
    const std::string firstDevice = Start(*first, 7);
    ASSERT_FALSE(firstDevice.empty());

    const auto second = Launch({"--port", "7"});
    EXPECT_EQ(ExitCode(second->Wait()), 1);
    const std::string refusal = second->Stderr();
    EXPECT_NE(refusal.find("COM7"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(std::to_string(first->Pid())), std::string::npos) << refusal;
    EXPECT_EQ(fs::read_symlink(registrations / "COM7"), firstDevice);

    // Killed outright, the first leaves its link behind, pointing at a device that is gone.
    first->Signal(SIGKILL);
    ASSERT_TRUE(first->Wait().has_value());
    ASSERT_TRUE(fs::is_symlink(registrations / "COM7"));

    const auto third = Launch({"--port", "7"});
    const std::string thirdDevice = Start(*third, 7);
    ASSERT_FALSE(thirdDevice.empty());
    const UniqueFd port = OpenPort(7);
    WriteAll(port.Get(), "v");
    EXPECT_EQ(ReadBytes(port.Get(), 2), "90");

    third->Signal(SIGTERM);
    EXPECT_EQ(ExitCode(third->Wait()), 0);
    EXPECT_NE(third->Stderr().find("replacing stale COM7 -> " + firstDevice), std::string::npos);
}

class StopSignal : public BoardProcess, public ::testing::WithParamInterface<int> { };

TEST_P(StopSignal, RemovesTheRegistration)
{
    const auto board = Launch({"--port", "200"});
    ASSERT_FALSE(Start(*board, 200).empty());
    ASSERT_TRUE(fs::exists(registrations / "COM200.pid"));

    board->Signal(GetParam());
    EXPECT_EQ(ExitCode(board->Wait()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(registrations / "COM200")));
    EXPECT_FALSE(fs::exists(registrations / "COM200.pid"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

struct CommandLineCase {
    std::string_view name;
    std::vector<std::string> args;
    int exitCode;
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLine : public BoardProcess, public ::testing::WithParamInterface<CommandLineCase> { };

// Neither help nor a bad argument may register anything.
TEST_P(CommandLine, EndsWithoutRegistering)
{
    const auto& c = GetParam();
    const auto board = Launch(c.args);
    const auto first = board->ReadLine();
    EXPECT_EQ(ExitCode(board->Wait()), c.exitCode);
    const std::string errors = board->Stderr();
    if (c.exitCode == 0) {
        EXPECT_TRUE(first.has_value() && first->starts_with("Usage:")) << first.value_or("");
    } else {
        EXPECT_FALSE(first.has_value()) << *first;
        EXPECT_NE(errors.find(c.args.front()), std::string::npos) << errors;
    }
    EXPECT_FALSE(fs::exists(registrations / "COM4"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine,
    ::testing::Values(CommandLineCase{"Help", {"--help"}, 0}, CommandLineCase{"PortTooHigh", {"--port", "256"}, 2},
        CommandLineCase{"NegativeDelay", {"--reply-delay", "-5"}, 2},
        CommandLineCase{"UnknownOption", {"--baud", "9600"}, 2}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace vorelin::board
