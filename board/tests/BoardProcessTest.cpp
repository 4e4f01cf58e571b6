// The built vorelin-board run as the panel meets it: through its registration, in a private runtime directory.
#include "BoardProcess.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <thread>

namespace vorelin::board::testing {
namespace {

using vorelin::testing::PrintTo;

namespace fs = std::filesystem;

// One log line per byte, in order: time, the byte, the panel's words.
TEST_F(BoardProcess, AnswersSpeedCommandsAndLogsEveryByte)
{
    const auto board = Launch();
    const std::string device = Start(*board, 4);
    ASSERT_FALSE(device.empty());
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(registrations).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const UniqueFd port = OpenPort(4);
    WriteAll(port.Get(), "x");
    WriteAll(port.Get(), "r");
    EXPECT_EQ(ReadBytes(port.Get(), 3), "110");
    WriteAll(port.Get(), "v");
    // Read as exactly three more bytes: a terminator after "110" would show up here as "\n10".
    EXPECT_EQ(ReadBytes(port.Get(), 3), "100");
    WriteAll(port.Get(), std::string("\xff\x00\n", 3));

    const std::vector<std::pair<std::string, std::string>> expected{
        {"'x'  0x78", "前進"},
        {"'r'  0x72", "スピードを上げる  (speed 110)"},
        {"'v'  0x76", "スピードを下げる  (speed 100)"},
        {" -   0xff", "unknown"},
        {" -   0x00", "unknown"},
        {" -   0x0a", "unknown"},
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

// A burst of speed commands is answered once per command, in the commands' order, each after the delay.
TEST_F(BoardProcess, RepliesLeaveInTheCommandsOrder)
{
    const auto board =
        Launch({QStringLiteral("--port"), QStringLiteral("5"), QStringLiteral("--reply-delay"), QStringLiteral("20")});
    ASSERT_FALSE(Start(*board, 5).empty());
    const UniqueFd port = OpenPort(5);
    WriteAll(port.Get(), "rrvrrrvv");
    EXPECT_EQ(ReadBytes(port.Get(), 24), "110120110120130140130120");
}

// On the wire a reply comes a character at a time at 9600 baud's pace, as from a real board's UART;
// with --crlf each reply ends in CR LF.
TEST_F(BoardProcess, SendsARepliesCharactersAtTheLinesPace)
{
    const auto board = Launch({QStringLiteral("--port"), QStringLiteral("6"), QStringLiteral("--reply-delay"),
        QStringLiteral("0"), QStringLiteral("--crlf")});
    ASSERT_FALSE(Start(*board, 6).empty());
    const UniqueFd port = OpenPort(6);
    WriteAll(port.Get(), "r");
    std::string reply;
    std::vector<Clock::time_point> arrivals;
    while (reply.size() < 5) {
        const std::string next = ReadBytes(port.Get(), 1);
        ASSERT_EQ(next.size(), 1u) << "after " << reply;
        arrivals.push_back(Clock::now());
        reply += next;
    }
    EXPECT_EQ(reply, "110\r\n");
    // Five characters take four character times from the first to the last: 4.2 ms at 9600 8N1. A
    // timer may fire late, never early, so only the lower bound is firm.
    EXPECT_GE(arrivals.back() - arrivals.front(), std::chrono::microseconds(4 * 1000));
}

// The panel closes and reopens the port between sessions; the simulator must neither stop nor forget its speed.
TEST_F(BoardProcess, OutlivesThePanelClosingThePort)
{
    const auto board =
        Launch({QStringLiteral("--port"), QStringLiteral("12"), QStringLiteral("--reply-delay"), QStringLiteral("0")});
    ASSERT_FALSE(Start(*board, 12).empty());
    for (const std::string_view reply : {"110", "120", "130"}) {
        const UniqueFd port = OpenPort(12);
        WriteAll(port.Get(), "r");
        EXPECT_EQ(ReadBytes(port.Get(), 3), reply);
        ASSERT_TRUE(board->ReadLine().has_value());
    }
    EXPECT_TRUE(board->Running());
}

// Opens `path` as an ordinary program would, and returns the open's errno, or 0 when it opened. Root
// passes exclusive mode by its CAP_SYS_ADMIN, so the open is made in a child that has dropped it.
int OpenAsAnotherProgram(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Plain system calls only: this is a copy of a threaded program.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> caps{};
        if (::syscall(SYS_capget, &header, caps.data()) != 0) {
            ::_exit(250);
        }
        caps[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective &= ~CAP_TO_MASK(CAP_SYS_ADMIN);
        if (::syscall(SYS_capset, &header, caps.data()) != 0) {
            ::_exit(251);
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How often the process has gone to sleep after running: it stays put while the process sleeps.
long long TimesWoken(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

// QSerialPort puts the line in exclusive mode while it has it open. For as long as that panel is
// connected a second program is refused, as on a real port, and the idle board sleeps throughout.
TEST_F(BoardProcess, KeepsTheLineToTheConnectedPanel)
{
    const auto board =
        Launch({QStringLiteral("--port"), QStringLiteral("13"), QStringLiteral("--reply-delay"), QStringLiteral("0")});
    ASSERT_FALSE(Start(*board, 13).empty());
    const std::string link = LinkPath(13);
    ASSERT_EQ(OpenAsAnotherProgram(link), 0) << "refused before anyone asked for the line alone";
    const UniqueFd panel = OpenPort(13);
    ASSERT_EQ(::ioctl(panel.Get(), TIOCEXCL), 0);

    // Tried again and again for a second and a half: a board that lifted the mode now and then would
    // let one through, and would have woken for it.
    const long long woken = TimesWoken(board->Pid());
    ASSERT_GE(woken, 0);
    const auto until = Clock::now() + 1500ms;
    while (Clock::now() < until) {
        ASSERT_EQ(OpenAsAnotherProgram(link), EBUSY) << "a second program opened the panel's line";
        std::this_thread::sleep_for(50ms); // nothing to wait on: a refusal is all there is to see
    }
    EXPECT_EQ(TimesWoken(board->Pid()), woken) << "the idle board woke";

    WriteAll(panel.Get(), "r");
    EXPECT_EQ(ReadBytes(panel.Get(), 3), "110");
    // The panel lifts the mode as it closes; the next program opens.
    ASSERT_EQ(::ioctl(panel.Get(), TIOCNXCL), 0);
    EXPECT_EQ(OpenAsAnotherProgram(link), 0);
}

// While a reply waits out its delay, later bytes are still read and logged, and the reply still comes on time.
TEST_F(BoardProcess, ReplyDelayDoesNotStopReading)
{
    constexpr auto kDelay = 1000ms;
    const auto board = Launch({QStringLiteral("--port"), QStringLiteral("9"), QStringLiteral("--reply-delay"),
        QString::number(kDelay.count())});
    ASSERT_FALSE(Start(*board, 9).empty());
    const UniqueFd port = OpenPort(9);

    const auto sent = Clock::now();
    WriteAll(port.Get(), "rx");
    ASSERT_TRUE(board->ReadLine().has_value());
    const auto xLine = board->ReadLine();
    ASSERT_TRUE(xLine.has_value());
    EXPECT_NE(xLine->find("0x78"), std::string::npos) << *xLine;
    EXPECT_FALSE(pty::WaitReadable(port.Get(), Clock::now())) << "reply came before the later byte was logged";

    EXPECT_EQ(ReadBytes(port.Get(), 3), "110");
    EXPECT_GE(Clock::now() - sent, kDelay);
}

TEST_F(BoardProcess, RefusesALiveRegistrationAndReplacesADeadOne)
{
    const QStringList args{QStringLiteral("--port"), QStringLiteral("7")};
    const auto first = Launch(args);
    const std::string firstDevice = Start(*first, 7);
    ASSERT_FALSE(firstDevice.empty());

    const auto second = Launch(args);
    EXPECT_EQ(second->Wait(), 1);
    const std::string refusal = second->Stderr();
    EXPECT_NE(refusal.find("COM7"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(std::to_string(first->Pid())), std::string::npos) << refusal;
    EXPECT_EQ(fs::read_symlink(LinkPath(7)), firstDevice);

    // Killed outright, the first leaves its link and lock behind, the link pointing at a device that is gone.
    first->Signal(SIGKILL);
    EXPECT_FALSE(first->Wait().has_value());
    ASSERT_TRUE(fs::is_symlink(LinkPath(7)));
    ASSERT_TRUE(fs::exists(LockPath(7)));

    const auto third = Launch(args);
    const std::string thirdDevice = Start(*third, 7);
    ASSERT_FALSE(thirdDevice.empty());
    const UniqueFd port = OpenPort(7);
    WriteAll(port.Get(), "v");
    EXPECT_EQ(ReadBytes(port.Get(), 2), "90");

    third->Signal(SIGTERM);
    EXPECT_EQ(third->Wait(), 0);
    EXPECT_NE(third->Stderr().find("古い登録 COM7 -> " + firstDevice), std::string::npos);
}

// --link serves a path the caller names, as a Wine prefix's dosdevices/comN, and registers no COMn.
TEST_F(BoardProcess, ServesTheLinkItIsGivenAndRemovesIt)
{
    const QTemporaryDir dosdevices;
    ASSERT_TRUE(dosdevices.isValid());
    const std::string link = QFile::encodeName(dosdevices.filePath(QStringLiteral("com4"))).toStdString();
    const auto board = Launch({QStringLiteral("--link"), dosdevices.filePath(QStringLiteral("com4")),
        QStringLiteral("--reply-delay"), QStringLiteral("0")});
    const auto line = board->ReadLine();
    ASSERT_TRUE(line.has_value()) << board->Stderr();
    static const std::regex kStart(R"(vorelin-board: (.*) -> (/dev/pts/\d+)（Ctrl\+C で止まります）)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*line, match, kStart)) << *line;
    EXPECT_EQ(match[1].str(), link);
    EXPECT_EQ(fs::read_symlink(link), match[2].str());
    EXPECT_TRUE(fs::exists(link + ".lock"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(LinkPath(4)))) << "no COM4 registered beside it";

    const UniqueFd port(::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(port);
    WriteAll(port.Get(), "r");
    EXPECT_EQ(ReadBytes(port.Get(), 3), "110");
    const auto logged = board->ReadLine();
    ASSERT_TRUE(logged.has_value());
    EXPECT_NE(logged->find("(speed 110)"), std::string::npos) << *logged;

    board->Signal(SIGTERM);
    EXPECT_EQ(board->Wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(link + ".lock"));
}

class StopSignal : public BoardProcess, public ::testing::WithParamInterface<int> { };

TEST_P(StopSignal, RemovesTheRegistration)
{
    const auto board = Launch({QStringLiteral("--port"), QStringLiteral("200")});
    ASSERT_FALSE(Start(*board, 200).empty());
    ASSERT_TRUE(fs::exists(LockPath(200)));

    board->Signal(GetParam());
    EXPECT_EQ(board->Wait(), 0);
    EXPECT_NE(
        board->Stderr().find(std::string("SIG") + sigabbrev_np(GetParam()) + " で止まりました"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(LinkPath(200))));
    EXPECT_FALSE(fs::exists(LockPath(200)));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

struct CommandLineCase {
    std::string_view name;
    QStringList args;
    int exitCode;
    std::string mentioned; // how stdout starts for help and version; on stderr for a refusal
};

class CommandLine : public BoardProcess, public ::testing::WithParamInterface<CommandLineCase> { };

// Neither help nor a bad argument nor a start that fails may register anything.
TEST_P(CommandLine, EndsWithoutRegistering)
{
    const auto& c = GetParam();
    const auto board = Launch(c.args);
    const auto first = board->ReadLine();
    EXPECT_EQ(board->Wait(), c.exitCode);
    const std::string errors = board->Stderr();
    if (c.exitCode == 0) {
        EXPECT_TRUE(first.has_value() && first->starts_with(c.mentioned)) << first.value_or("");
    } else {
        EXPECT_FALSE(first.has_value()) << *first;
        EXPECT_NE(errors.find(c.mentioned), std::string::npos) << errors;
        if (c.exitCode == 2) {
            EXPECT_NE(errors.find("--help"), std::string::npos) << errors;
        }
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(LinkPath(4))));
    EXPECT_FALSE(fs::exists(LockPath(4)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine,
    ::testing::Values(CommandLineCase{"Help", {QStringLiteral("--help")}, 0, "使い方: vorelin-board"},
        CommandLineCase{"Version", {QStringLiteral("--version")}, 0, "vorelin-board " VORELIN_VERSION},
        CommandLineCase{"PortTooHigh", {QStringLiteral("--port"), QStringLiteral("256")}, 2, "--port"},
        CommandLineCase{"NegativeDelay", {QStringLiteral("--reply-delay"), QStringLiteral("-5")}, 2, "--reply-delay"},
        CommandLineCase{"UnknownOption", {QStringLiteral("--baud"), QStringLiteral("9600")}, 2, "--baud"},
        CommandLineCase{"StrayArgument", {QStringLiteral("4")}, 2, "'4'"},
        CommandLineCase{"LinkAndPort",
            {QStringLiteral("--link"), QStringLiteral("/tmp/com4"), QStringLiteral("--port"), QStringLiteral("4")}, 2,
            "--link"},
        CommandLineCase{"LinkInNoFolder", {QStringLiteral("--link"), QStringLiteral("/nonexistent/folder/com4")}, 1,
            "/nonexistent/folder"}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin::board::testing
