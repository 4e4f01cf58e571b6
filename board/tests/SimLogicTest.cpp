// The simulated board's logic without any device: arguments, the speed model, the log lines.
#include "BoardOptions.h"
#include "LogLine.h"
#include "SimulatedBoard.h"
#include "TestTables.h"

#include <QTime>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace vorelin::board {
namespace {

using vorelin::testing::PrintTo;

using namespace std::chrono_literals;

// Checks argument parsing, the speed replies and the log text by calling them directly, with no
// device and no running clock. The argument tests go through Parse and look at the outcome, the
// settings or the message in the ParseResult. The speed, byte and log tests send bytes to a
// SimulatedBoard at time zero and judge the Reaction, which FormatLogLine turns into text. Each
// case builds its own board, so speeds count from the starting 100 and no case depends on another.
[[nodiscard]] ParseResult Parse(const std::vector<std::string>& args)
{
    // The program name comes first, as in QCoreApplication::arguments(), so a case's own words
    // start at index 1.
    QStringList arguments{QStringLiteral("vorelin-board")};
    for (const auto& arg : args) {
        arguments.push_back(QString::fromStdString(arg));
    }
    return ParseArguments(arguments);
}

// Port and delay are compared only when the outcome is Run; the help and version rows fill them
// with zeros that are not checked.
struct AcceptedCase {
    std::vector<std::string> args;
    ParseOutcome outcome;
    int port;
    std::chrono::milliseconds delay;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. The rows have no name, and the printed words are what identifies a failing one.
void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    for (const auto& arg : c.args) {
        *os << '[' << arg << ']';
    }
}

class AcceptedArguments : public ::testing::TestWithParam<AcceptedCase> { };

TEST_P(AcceptedArguments, GiveTheseSettings)
{
    const auto& c = GetParam();
    const ParseResult result = Parse(c.args);
    // Stops here on a wrong outcome and shows the parser's own message, since the options of a
    // failed parse say nothing useful.
    ASSERT_EQ(result.outcome, c.outcome) << result.text.toStdString();
    if (c.outcome == ParseOutcome::Run) {
        EXPECT_EQ(result.options.port, c.port);
        EXPECT_EQ(result.options.replyDelay, c.delay);
    }
}

// The rows cover both spellings, "--port 1" and "--port=255", both ends of the port range, and the
// defaults of port 4 and 5 ms. One row puts --help after a valid port: help still wins.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedArguments,
    ::testing::Values(AcceptedCase{{}, ParseOutcome::Run, 4, 5ms},
        AcceptedCase{{"--port", "1"}, ParseOutcome::Run, 1, 5ms},
        AcceptedCase{{"--port=255"}, ParseOutcome::Run, 255, 5ms},
        AcceptedCase{{"--reply-delay", "0"}, ParseOutcome::Run, 4, 0ms},
        AcceptedCase{{"--reply-delay=250", "--port", "12"}, ParseOutcome::Run, 12, 250ms},
        AcceptedCase{{"--port", "7", "--help"}, ParseOutcome::ShowHelp, 0, 0ms},
        AcceptedCase{{"-h"}, ParseOutcome::ShowHelp, 0, 0ms},
        AcceptedCase{{"--version"}, ParseOutcome::ShowVersion, 0, 0ms}));

struct RejectedCase {
    std::vector<std::string> args;
    std::string mentioned; // the message must point at what was wrong
};

// The brackets keep empty words visible: {"--port", ""} prints as [--port][].
void PrintTo(const RejectedCase& c, std::ostream* os)
{
    for (const auto& arg : c.args) {
        *os << '[' << arg << ']';
    }
}

class RejectedArguments : public ::testing::TestWithParam<RejectedCase> { };

TEST_P(RejectedArguments, AreRefusedWithAReason)
{
    const auto& c = GetParam();
    const ParseResult result = Parse(c.args);
    ASSERT_EQ(result.outcome, ParseOutcome::Invalid);
    // Only a substring is required, so the message can be reworded as long as it still names the
    // offending argument.
    EXPECT_NE(result.text.toStdString().find(c.mentioned), std::string::npos) << result.text.toStdString();
}

// 0 and 256 lie just outside the port range and 60001 just past the longest delay. The
// twenty-digit number does not fit in 64 bits, so it must be refused and not wrapped into range.
// "4x" and "1.5" start with a valid number, which must not be enough.
INSTANTIATE_TEST_SUITE_P(Cases, RejectedArguments,
    ::testing::Values(RejectedCase{{"--port", "0"}, "--port"}, RejectedCase{{"--port", "256"}, "--port"},
        RejectedCase{{"--port", "-4"}, "--port"}, RejectedCase{{"--port", "4x"}, "--port"},
        RejectedCase{{"--port", ""}, "--port"}, RejectedCase{{"--port", "99999999999999999999"}, "--port"},
        RejectedCase{{"--port"}, "--port"}, RejectedCase{{"--reply-delay", "-1"}, "--reply-delay"},
        RejectedCase{{"--reply-delay", "60001"}, "--reply-delay"},
        RejectedCase{{"--reply-delay", "1.5"}, "--reply-delay"}, RejectedCase{{"--speed", "3"}, "--speed"},
        RejectedCase{{"4"}, "4"}, RejectedCase{{"--baud"}, "--baud"}, RejectedCase{{"-b"}, "-b"}));

struct SpeedCase {
    std::string_view name;
    std::string bytes;
    std::string replies; // every reply in order, space separated
};

class SpeedCommands : public ::testing::TestWithParam<SpeedCase> { };

TEST_P(SpeedCommands, AnswerWithTheNewSetting)
{
    const auto& c = GetParam();
    SimulatedBoard board;
    std::string replies;
    for (const char byte : c.bytes) {
        // Most bytes give no reply and add nothing, so the joined text also proves that they
        // stayed silent.
        if (const auto reply = board.Receive(byte, Seconds{0}).reply) {
            // The space goes in only between replies: "rv" gives "110", then "110 100".
            replies += (replies.empty() ? "" : " ") + *reply;
        }
    }
    EXPECT_EQ(replies, c.replies);
}

// From 100 in steps of 10, the fifteenth 'r' reaches 250; the last two of the seventeen still
// answer, with 250 again, and 'v' then gives 240. At the bottom the tenth 'v' reaches 0 and two
// more repeat it. A press at a limit is therefore answered but not stored up.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedCommands,
    ::testing::Values(SpeedCase{"RaiseFromStart", "r", "110"}, SpeedCase{"LowerFromStart", "v", "90"},
        SpeedCase{"UpAndBack", "rv", "110 100"},
        SpeedCase{"OtherCommandsLeaveSpeedAlone", "xwsqaed01234567rR V", "110"},
        SpeedCase{"StopsAtTop", std::string(17, 'r') + "v",
            "110 120 130 140 150 160 170 180 190 200 210 220 230 240 250 250 250 240"},
        SpeedCase{"StopsAtBottom", std::string(12, 'v') + "r", "90 80 70 60 50 40 30 20 10 0 0 0 10"}),
    vorelin::testing::RowName());

// Every byte value, including NUL, line ends and bytes with the high bit set, must give one clean line.
TEST(EveryByte, IsSafeAndOnlySpeedCommandsAnswer)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const auto byte = static_cast<unsigned char>(value);
        SimulatedBoard board;
        const Reaction reaction = board.Receive(static_cast<char>(byte), Seconds{0});
        EXPECT_EQ(reaction.reply.has_value(), byte == 'r' || byte == 'v');

        const std::string line = FormatLogLine(QTime(12, 34, 56, 789), byte, reaction).toStdString();
        for (const char c : line) {
            // The cast matters where char is signed: the UTF-8 bytes of the Japanese captions
            // would be negative there and count as below 0x20.
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "control byte in: " << line;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", value);
        EXPECT_NE(line.find(hex), std::string::npos) << line;
        // Holds both ways: a byte without a command must be called unknown, and a known one must
        // not be.
        EXPECT_EQ(line.ends_with("unknown"), reaction.command == nullptr) << line;
    }
}

struct LineCase {
    std::string_view name;
    QTime time;
    std::string bytesBefore; // sent first, to put the board in a state
    unsigned char byte;
    std::string expected;
};

class LogLines : public ::testing::TestWithParam<LineCase> { };

TEST_P(LogLines, ReadAsExpected)
{
    // Only the reaction to the last byte is formatted; the earlier ones just set the speed.
    const auto& c = GetParam();
    SimulatedBoard board;
    for (const char b : c.bytesBefore) {
        (void)board.Receive(b, Seconds{0});
    }
    EXPECT_EQ(
        FormatLogLine(c.time, c.byte, board.Receive(static_cast<char>(c.byte), Seconds{0})).toStdString(), c.expected);
}

// The digit counts from 0 and the caption from 1, so '3' reads LED 4. After "rr" the speed is 120,
// and the line for 'v' shows 110, the value after the change. A line end appears as a bare dash,
// so it cannot break the log line.
INSTANTIATE_TEST_SUITE_P(Cases, LogLines,
    ::testing::Values(LineCase{"Midnight", QTime(0, 0), "", 'x', "00:00:00.000  'x'  0x78  前進"},
        LineCase{"Led", QTime(12, 34, 56, 789), "", '3', "12:34:56.789  '3'  0x33  LED 4"},
        LineCase{"SpeedShowsNewSetting", QTime(23, 59, 59, 999), "rr", 'v',
            "23:59:59.999  'v'  0x76  スピードを下げる  (speed 110)"},
        LineCase{"Unknown", QTime(1, 0), "", 0xff, "01:00:00.000   -   0xff  unknown"},
        LineCase{"LineEndIsNotEchoed", QTime(0, 1, 1, 1), "", '\n', "00:01:01.001   -   0x0a  unknown"},
        LineCase{"Space", QTime(0, 0, 0, 1), "", ' ', "00:00:00.001  ' '  0x20  unknown"}),
    vorelin::testing::RowName());

// --help is the simulator's manual: every option with its range and default, where it registers, how it stops.
TEST(Help, TellsTheOptionsTheRegistrationAndTheStop)
{
    const ParseResult result = Parse({"--help"});
    ASSERT_EQ(result.outcome, ParseOutcome::ShowHelp);
    const std::string help = result.text.toStdString();
    EXPECT_TRUE(help.starts_with("使い方: vorelin-board [オプション]")) << help;
    for (const std::string_view part :
        {"オプション:\n", "--port <N>", "1 から 255 まで（指定がなければ 4）", "--reply-delay <MS>",
            "0 から 60000 まで", "-h, --help", "-v, --version", "$XDG_RUNTIME_DIR/vorelin/", "COMN.lock", "SIGTERM"}) {
        // Each part is looked for on its own, so their order is free, and one run reports every
        // part that is absent.
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

} // namespace
} // namespace vorelin::board
