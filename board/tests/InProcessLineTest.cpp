// The panel's link to a simulated board in its own process: number 4 reaches the board through the
// in-process line, every other number a real port (a registered pty), with BoardLink none the wiser.
#include "InProcessLine.h"
#include "BoardLink.h"
#include "LiveBoard.h"
#include "PortRouter.h"
#include "PtyFixture.h"
#include "SerialControl.h"
#include "StateText.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vorelin::board {
namespace {

using namespace std::chrono_literals;
using vorelin::testing::Pty;
using vorelin::testing::Registry;

// A board, its line, the router and a link wired together in one process, on a clock that moves
// only when a test sets it. Members are built in declaration order and destroyed in reverse, so
// whatever holds another member, such as the router with its two lines, stands after it.
class InProcessLineTest : public ::testing::Test {
protected:
    InProcessLineTest()
    {
        (void)vorelin::testing::TestApp();
        // Number 7 becomes the real port of these tests: its registration leads to the pty's slave
        // side, while the test keeps the pty to see what was sent and to answer.
        registry_.Register(7, pty_.slavePath());
        link_.Configure();
    }

    // Closing first lets the same call serve as first connection, reconnection and change of port.
    // On the first call nothing is open yet, so ClosePort must accept that.
    void ConnectTo(PortNumber number)
    {
        link_.ClosePort();
        link_.SelectPort(number);
        link_.OpenPort();
    }

    Registry registry_;
    Pty pty_;
    double now_ = 0.0;
    // The lambda reads now_ at every call, so an assignment in a test takes effect at the board's
    // next look at the clock.
    LiveBoard board_{[this] { return Seconds{now_}; }};
    InProcessLine line_{board_};
    SerialControl ports_;
    PortRouter router_{ports_, kInProcessPort, line_};
    BoardLink link_{router_};
};

struct DriveCase {
    BoardCommand command;
    const char* state; // the board's state line one second after the press
};

// Every case gets a fresh fixture, so each starts halted at the origin, heading 0° and speed 100.
class EveryCommandReachesTheBoard : public InProcessLineTest, public ::testing::WithParamInterface<DriveCase> { };

// The command goes out at time 0 and only then does the clock move; setting now_ before Send would
// leave the motion no second to run.
TEST_P(EveryCommandReachesTheBoard, AndChangesItsState)
{
    ConnectTo(4);
    link_.Send(GetParam().command);
    now_ = 1.0;
    EXPECT_EQ(StateText(board_.board(), board_.Now()).toStdString(), GetParam().state);
    EXPECT_EQ(pty_.ReadRest(), "") << "nothing reaches the real ports";
}

// Left and right mirror each other: a big right turn ends at 153° and a big left at 360 - 153 =
// 207°, a small one at 38° and 322° with x at 5 and -5 cm. LEDs are numbered from 0 in the command
// and from 1 in the text.
INSTANTIATE_TEST_SUITE_P(AllSeventeen, EveryCommandReachesTheBoard,
    ::testing::Values(DriveCase{BoardCommand::Forward, "前進 速度 100 LED なし x 0 cm y 20 cm 向き 0°"},
        DriveCase{BoardCommand::Reverse, "後進 速度 100 LED なし x 0 cm y -20 cm 向き 0°"},
        DriveCase{BoardCommand::Halt, "停止 速度 100 LED なし x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::LeftBig, "大きく左 速度 100 LED なし x 0 cm y 0 cm 向き 207°"},
        DriveCase{BoardCommand::LeftSmall, "小さく左 速度 100 LED なし x -5 cm y 14 cm 向き 322°"},
        DriveCase{BoardCommand::RightBig, "大きく右 速度 100 LED なし x 0 cm y 0 cm 向き 153°"},
        DriveCase{BoardCommand::RightSmall, "小さく右 速度 100 LED なし x 5 cm y 14 cm 向き 38°"},
        DriveCase{BoardCommand::SpeedUp, "停止 速度 110 LED なし x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::SpeedDown, "停止 速度 90 LED なし x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led0, "停止 速度 100 LED 1 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led1, "停止 速度 100 LED 2 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led2, "停止 速度 100 LED 3 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led3, "停止 速度 100 LED 4 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led4, "停止 速度 100 LED 5 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led5, "停止 速度 100 LED 6 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led6, "停止 速度 100 LED 7 x 0 cm y 0 cm 向き 0°"},
        DriveCase{BoardCommand::Led7, "停止 速度 100 LED 8 x 0 cm y 0 cm 向き 0°"}));

// The first reply is due at 5 ms and its characters follow 1.04 ms apart, at about 5.0, 6.04 and
// 7.08 ms, so a read at 7.5 ms finds the last two. The second command, sent at 5 ms, is not
// answered before 10 ms.
TEST_F(InProcessLineTest, ARepliesComesAfterTheBoardsDelayAtTheLinesPace)
{
    ConnectTo(4);
    link_.Send(BoardCommand::SpeedUp);
    EXPECT_EQ(link_.ReadPending().toStdString(), "") << "read at once, as the panel does: not yet answered";
    now_ = 0.004;
    EXPECT_EQ(link_.ReadPending().toStdString(), "");
    now_ = 0.005;
    link_.Send(BoardCommand::SpeedUp);
    // The late answer's first character, as much as a 9600-baud line has carried; nothing yet of the
    // one just asked for.
    EXPECT_EQ(link_.ReadPending().toStdString(), "1");
    now_ = 0.0075;
    EXPECT_EQ(link_.ReadPending().toStdString(), "10") << "the rest, a character time (1.04 ms) apart";
    // By now "120" has long been waiting unread; slowing down from 120 adds "110" behind it.
    now_ = 1.0;
    link_.Send(BoardCommand::SpeedDown);
    now_ = 2.0;
    EXPECT_EQ(link_.ReadPending().toStdString(), "120110") << "two answers waiting come together, in order";
    EXPECT_EQ(link_.ReadPending().toStdString(), "");
}

// A listener hears a reply a character at a time as each falls due, read or not, as a port's reader
// would; the read still gets it all, once.
TEST(InProcessArrivals, EachCharacterIsToldWhenItFallsDueReadOrNot)
{
    (void)vorelin::testing::TestApp();
    // Real time here, since the listener is called from timers and a hand-set clock would not make
    // them fire.
    LiveBoard board{SteadyClock()};
    InProcessLine line{board};
    std::string told;
    std::vector<std::chrono::steady_clock::time_point> times;
    line.SetArrivalListener([&](std::string_view bytes, std::chrono::steady_clock::time_point at) {
        EXPECT_FALSE(bytes.empty());
        told += bytes;
        times.push_back(at);
    });
    line.SetCommPort(kInProcessPort);
    line.SetPortOpen(true);
    // Taken before the command goes out, so the measured gap cannot come out shorter than the
    // delay itself.
    const auto sent = std::chrono::steady_clock::now();
    line.SetOutput(QStringLiteral("r"));
    ASSERT_TRUE(vorelin::testing::WaitFor(
        [&] {
            // The timers fire only while events are processed; without this the wait would run out
            // its two seconds.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return told.size() >= 3;
        },
        2s));
    EXPECT_EQ(told, "110");
    EXPECT_GE(times.front() - sent, kDefaultReplyDelay);
    // Each told when its timer came round: on a busy machine two may share a moment, never go back.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Telling the listener does not use the bytes up, and reading them does not tell them again.
    EXPECT_EQ(line.Input(), QStringLiteral("110"));
    EXPECT_EQ(line.Input(), QString());
    EXPECT_EQ(told, "110");
}

// At one second the "110" is long due but unread, so it is the reconnection that discards it; the
// speed lives in the board and survives.
TEST_F(InProcessLineTest, AReconnectDropsWhatTheBoardSaidBefore)
{
    ConnectTo(4);
    link_.Send(BoardCommand::SpeedUp);
    now_ = 1.0;
    ConnectTo(4);
    EXPECT_EQ(link_.ReadPending().toStdString(), "");
    EXPECT_EQ(board_.board().Speed(), 110) << "the board itself remembers";
}

TEST_F(InProcessLineTest, OtherNumbersAreRealPortsAndBackAgain)
{
    ConnectTo(7);
    link_.Send(BoardCommand::Forward);
    EXPECT_EQ(pty_.Read(1), "x");
    pty_.Write("OK");
    now_ = 1.0;
    // A simulated board that had heard the command would stand at y 20 cm after this second.
    EXPECT_EQ(board_.board().vehicle().PoseAt(board_.Now()).y, 0.0) << "COM7 is not the simulated board";
    EXPECT_EQ(pty_.Read(0, 100ms), "");
    EXPECT_EQ(link_.ReadPending().toStdString(), "OK");

    ConnectTo(4);
    link_.Send(BoardCommand::Reverse);
    EXPECT_EQ(pty_.ReadRest(), "") << "the real port is closed and hears nothing";
    EXPECT_EQ(board_.board().vehicle().CurrentMotion(), Motion::Reverse);

    ConnectTo(7);
    link_.Send(BoardCommand::Halt);
    EXPECT_EQ(pty_.Read(1), "s");
    // Changing ports sends the simulated board no halt: it keeps reversing while the 's' goes to
    // COM7.
    EXPECT_EQ(board_.board().vehicle().CurrentMotion(), Motion::Reverse);
}

TEST_F(InProcessLineTest, ClosedLineRefusesAsAClosedPortDoes)
{
    // Selected but never opened, which is the state under test.
    link_.SelectPort(4);
    try {
        link_.Send(BoardCommand::Forward);
        FAIL() << "sent on a closed line";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.failure(), LinkFailure::NotOpen);
    }
    EXPECT_THROW((void)link_.ReadPending(), LinkError);
    EXPECT_EQ(board_.board().vehicle().CurrentMotion(), Motion::Halt);
}

TEST_F(InProcessLineTest, NumbersOutOfRangeAreRefusedAsWithoutTheBoard)
{
    for (const PortNumber number : {PortNumber{0}, PortNumber{256}, PortNumber{-4}}) {
        try {
            link_.SelectPort(number);
            // Unlike FAIL, this does not leave the test, so the remaining numbers are still tried.
            ADD_FAILURE() << number << " accepted";
        } catch (const LinkError& error) {
            EXPECT_EQ(error.failure(), LinkFailure::NumberRefused) << number;
        }
    }
}

} // namespace
} // namespace vorelin::board
