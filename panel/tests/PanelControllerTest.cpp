// The panel logic through a recording view, over the real link on a pty.
#include "PanelController.h"
#include "BoardLink.h"
#include "PtyFixture.h"
#include "QtPrinting.h"
#include "SerialControl.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

#include <array>
#include <vector>

namespace vorelin {
namespace {

// The expected texts are Japanese literals, so the bytes must be decoded as UTF-8. Read as
// Latin-1, 前進 would become six unrelated characters and no comparison with a caption could match.
QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

using testing::Pty;
using testing::Registry;

// Records every call together with what was on the line and whether the port was open at that
// moment, so that tests see the order of steps and not only their outcome.
class RecordingView : public PanelView {
public:
    // One entry per SetCaption() call, in call order. The fields are filled by position in a
    // braced list, so reordering them here means reordering that list too.
    struct Caption {
        PanelLabel label;
        QString text;
        std::string sentBefore; // what had reached the line when the caption changed
        bool portOpen;
    };

    RecordingView(Pty& pty, const BoardLink& link)
        : pty_(pty)
        , link_(link)
    {
    }

    // Reading the line inside the call is what makes order testable: an empty sentBefore means the
    // caption came before the byte, a filled one means the byte was already out. The read also
    // takes those bytes off the pty, so a test must not expect to find them again with a later
    // Read().
    void SetCaption(PanelLabel label, const QString& text) override
    {
        captions.push_back({label, text, pty_.ReadRest(std::chrono::milliseconds(20)), link_.IsOpen()});
        // The enum's value is the index, so a new PanelLabel needs another element in shown.
        shown[static_cast<std::size_t>(label)] = text;
    }
    // The led counts from 0, as in LightLed(). An index outside 0..7 throws from at() instead of
    // reading past the array.
    QString ButtonCaption(int led) const override { return ledCaptions.at(static_cast<std::size_t>(led)); }
    QString PortText() const override { return portText; }
    // Nothing really ends here. The call only records, so the test goes on and can check
    // afterwards that the port was already closed when the controller asked for the end.
    void EndProgram() override
    {
        ended = true;
        openWhenEnded = link_.IsOpen();
    }
    void ShowFailure(const QString& message) override { failures.push_back(message); }
    // What the status line said when the open message was withdrawn.
    void WithdrawFailure() override { withdrawnUnder.push_back(Shown(PanelLabel::Status)); }

    // The latest text of a label, whichever call set it. Unlike captions, this survives the
    // clear() in ConnectToFour(), so it answers what the operator sees now and not which steps a
    // test caused.
    [[nodiscard]] const QString& Shown(PanelLabel label) const { return shown[static_cast<std::size_t>(label)]; }

    std::array<QString, 8> ledCaptions{Q("1"), Q("2"), Q("3"), Q("4"), Q("5"), Q("6"), Q("7"), Q("8")};
    QString portText = Q("4");
    std::vector<Caption> captions;
    std::vector<QString> failures;
    std::vector<QString> withdrawnUnder;
    bool ended = false;
    bool openWhenEnded = false;

private:
    Pty& pty_;
    const BoardLink& link_;
    // What each label reads before any SetCaption(), indexed by PanelLabel. StartUp() is expected
    // to set no caption, so the tests that look at the status line without a connect see the text
    // given here.
    std::array<QString, 4> shown{Q("？"), Q("？"), Q("?"), Q("COM Port not Found...")};
};

// Every test gets a fresh pty, link, view and controller, so no caption, failure or open port
// carries over from one test to the next.
class PanelControllerTest : public ::testing::Test {
protected:
    PanelControllerTest() { testing::TestApp(); }

    void SetUp() override
    {
        // Number 4 is the one port that exists at the start, and it leads to the slave end of the
        // pty. A test that needs another number registers it itself, and any other number counts
        // as not found.
        registry_.Register(4, pty_.slavePath());
        controller_.StartUp();
    }

    // Brings a test to an open port with an empty caption list, so its own first caption is
    // captions[0]. Failures are not cleared: a message from before the connect still counts. The
    // function must return void because ASSERT_TRUE does a plain return.
    void ConnectToFour()
    {
        view_.portText = Q("4");
        controller_.Connect();
        // On a failed open, the last message the controller showed is printed as the reason.
        ASSERT_TRUE(link_.IsOpen()) << (view_.failures.empty() ? std::string() : view_.failures.back().toStdString());
        view_.captions.clear();
    }

    // The order of these members matters. The link refers to the control, the view to the pty and
    // the link, the controller to the view and the link, so each must be declared after what it
    // uses. Destruction runs in reverse, which keeps those references valid until the end.
    Registry registry_;
    Pty pty_;
    SerialControl control_;
    BoardLink link_{control_};
    RecordingView view_{pty_, link_};
    PanelController controller_{view_, link_};
};

TEST_F(PanelControllerTest, StartUpConfiguresAndTouchesNothingElse)
{
    // The line parameters must be in place before any connect, since Connect() is tested only
    // after StartUp() has run.
    EXPECT_EQ(control_.Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_TRUE(view_.captions.empty());
    EXPECT_TRUE(view_.failures.empty());
    EXPECT_EQ(pty_.ReadRest(), "");
}

// The caption is compared exactly, blanks included: the one for RightSmall ends in a space.
struct DriveCase {
    BoardCommand command;
    const char* caption;
    char byte;
};

class DriveAction : public PanelControllerTest, public ::testing::WithParamInterface<DriveCase> { };

TEST_P(DriveAction, SetsHoukouThenSendsItsByte)
{
    const auto& c = GetParam();
    ConnectToFour();
    controller_.Drive(c.command);
    ASSERT_EQ(view_.captions.size(), 1u);
    EXPECT_EQ(view_.captions[0].label, PanelLabel::Direction);
    EXPECT_EQ(view_.captions[0].text, Q(c.caption));
    EXPECT_EQ(view_.captions[0].sentBefore, "") << "the label must change before the byte is sent";
    EXPECT_EQ(pty_.Read(1), std::string(1, c.byte));
    // Nothing may follow the one byte, neither a line end nor a repeat.
    EXPECT_EQ(pty_.ReadRest(), "");
    EXPECT_TRUE(view_.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(SevenCommands, DriveAction,
    ::testing::Values(DriveCase{BoardCommand::Forward, "前進", 'x'}, DriveCase{BoardCommand::Reverse, "後進", 'w'},
        DriveCase{BoardCommand::Halt, "停止", 's'}, DriveCase{BoardCommand::LeftBig, "大きく左", 'q'},
        DriveCase{BoardCommand::LeftSmall, "小さく左", 'a'}, DriveCase{BoardCommand::RightBig, "大きく右", 'e'},
        DriveCase{BoardCommand::RightSmall, "小さく右 ", 'd'}));

TEST_F(PanelControllerTest, ForwardTwiceSendsTwice)
{
    ConnectToFour();
    controller_.Drive(BoardCommand::Forward);
    controller_.Drive(BoardCommand::Forward);
    // The first x was taken off the line by the second SetCaption() and sits in its sentBefore;
    // the second x was sent after that caption and is still on the pty. Only both together show
    // that the repeated press was sent too.
    EXPECT_EQ(view_.captions.at(1).sentBefore + pty_.Read(1), "xx");
    EXPECT_EQ(view_.Shown(PanelLabel::Direction), Q("前進"));
}

// The window hands on what its control table says; a command of the wrong kind must not reach the line.
TEST_F(PanelControllerTest, DriveAndSpeedTakeOnlyTheirOwnCommands)
{
    ConnectToFour();
    // A command of the wrong kind is dropped silently: no caption, no byte and no failure message,
    // although the port is open.
    controller_.Drive(BoardCommand::SpeedUp);
    controller_.Drive(BoardCommand::Led3);
    controller_.Speed(BoardCommand::Forward);
    controller_.Speed(BoardCommand::Halt);
    EXPECT_TRUE(view_.captions.empty());
    EXPECT_EQ(pty_.ReadRest(), "");
    EXPECT_TRUE(view_.failures.empty());
}

class LedAction : public PanelControllerTest, public ::testing::WithParamInterface<int> { };

TEST_P(LedAction, ShowsTheButtonsCaptionThenSendsZeroBasedDigit)
{
    const int n = GetParam();
    ConnectToFour();
    controller_.LightLed(n);
    ASSERT_EQ(view_.captions.size(), 1u);
    EXPECT_EQ(view_.captions[0].label, PanelLabel::Led);
    // The button counts from 1 and the byte from 0: for n = 7 the label shows 8 and the line
    // carries the character '7'.
    EXPECT_EQ(view_.captions[0].text, QString::number(n + 1));
    EXPECT_EQ(view_.captions[0].sentBefore, "");
    EXPECT_EQ(pty_.Read(1), std::string(1, static_cast<char>('0' + n)));
    EXPECT_EQ(pty_.ReadRest(), "");
}

INSTANTIATE_TEST_SUITE_P(EightLeds, LedAction, ::testing::Range(0, 8));

TEST_F(PanelControllerTest, LedCaptionIsReadFromTheButtonNotAConstant)
{
    ConnectToFour();
    // Only the caption changes here. The byte must still be 3, because it comes from the index and
    // not from the text on the button.
    view_.ledCaptions[3] = Q("四");
    controller_.LightLed(3);
    EXPECT_EQ(view_.Shown(PanelLabel::Led), Q("四"));
    EXPECT_EQ(pty_.Read(1), "3");
}

struct SpeedCase {
    BoardCommand command;
    char byte;
};

class SpeedAction : public PanelControllerTest, public ::testing::WithParamInterface<SpeedCase> { };

// Speed() works the other way round from Drive(): it sends first and then shows what has been
// received, without waiting for the answer to this press. The answer therefore turns up with the
// next press.
TEST_P(SpeedAction, SendsThenShowsExactlyWhatHadArrived)
{
    const auto& c = GetParam();
    ConnectToFour();

    controller_.Speed(c.command);
    ASSERT_EQ(view_.captions.size(), 1u);
    EXPECT_EQ(view_.captions[0].label, PanelLabel::Speed);
    EXPECT_EQ(view_.captions[0].text, QString()) << "nothing had arrived yet";
    EXPECT_EQ(view_.captions[0].sentBefore, std::string(1, c.byte)) << "the byte must be sent before the read";

    pty_.Write("110"); // the late answer to the first press
    // Lets the link take in 110 through the event loop, while the text written next has had no
    // such turn. The second press must show both in order: what was already received and what is
    // still waiting on the line. The tags must come through as plain characters.
    QCoreApplication::processEvents();
    pty_.Write("<b>120</b>");
    controller_.Speed(c.command);
    EXPECT_EQ(view_.Shown(PanelLabel::Speed), Q("110<b>120</b>"));
    EXPECT_TRUE(view_.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(TwoCommands, SpeedAction,
    ::testing::Values(SpeedCase{BoardCommand::SpeedUp, 'r'}, SpeedCase{BoardCommand::SpeedDown, 'v'}));

TEST_F(PanelControllerTest, ConnectShowsTheStatusLineBeforeOpening)
{
    // The leading zeros of 004 must not reach the status line, which names the number and not the
    // typed text. The second and third rounds start with the port open, so portOpen being false
    // there proves that the old connection is closed before the caption changes.
    for (const char* text : {"4", "004", "4"}) {
        view_.portText = Q(text);
        view_.captions.clear();
        controller_.Connect();
        ASSERT_EQ(view_.captions.size(), 1u) << text;
        EXPECT_EQ(view_.captions[0].label, PanelLabel::Status);
        EXPECT_EQ(view_.captions[0].text, Q("Now Comm Port:COM4"));
        EXPECT_FALSE(view_.captions[0].portOpen) << "a connect closes first and opens last";
        EXPECT_TRUE(link_.IsOpen());
    }
    EXPECT_TRUE(view_.failures.empty());
    controller_.Drive(BoardCommand::Halt);
    EXPECT_EQ(pty_.Read(1), "s");
}

TEST_F(PanelControllerTest, ExitClosesThePortAndSendsNothing)
{
    ConnectToFour();
    controller_.Exit();
    EXPECT_TRUE(view_.ended);
    EXPECT_FALSE(view_.openWhenEnded);
    EXPECT_EQ(pty_.ReadRest(), "") << "the exit sends no stop";
}

TEST_F(PanelControllerTest, ExitWithThePortClosedJustEnds)
{
    controller_.Exit();
    EXPECT_TRUE(view_.ended);
    EXPECT_TRUE(view_.failures.empty());
}

TEST_F(PanelControllerTest, KeyPressIsTheKeyRule)
{
    // Digits and backspace pass unchanged; a refused key comes back as the null character.
    EXPECT_EQ(PanelController::KeyPress(u'7'), u'7');
    EXPECT_EQ(PanelController::KeyPress(u'\b'), u'\b');
    EXPECT_EQ(PanelController::KeyPress(u'a'), u'\0');
}

// Failures: the steps before stay done, the steps after are not carried out, one message each.

TEST_F(PanelControllerTest, DriveAndLedWithThePortClosedKeepTheirNewLabel)
{
    // Drive() and LightLed() set the label before they send, so a failed send leaves the new text
    // standing. Each press reports its own failure, hence two messages.
    controller_.Drive(BoardCommand::Reverse);
    controller_.LightLed(7);
    EXPECT_EQ(view_.Shown(PanelLabel::Direction), Q("後進"));
    EXPECT_EQ(view_.Shown(PanelLabel::Led), Q("8"));
    ASSERT_EQ(view_.failures.size(), 2u);
    EXPECT_TRUE(view_.failures[0].contains(Q("「通信開始」"))) << view_.failures[0].toStdString();
    EXPECT_EQ(view_.Shown(PanelLabel::Status), Q("COM Port not Found..."));
}

TEST_F(PanelControllerTest, SpeedWithThePortClosedKeepsTheOldReply)
{
    ConnectToFour();
    pty_.Write("150");
    controller_.Speed(BoardCommand::SpeedUp);
    ASSERT_EQ(view_.Shown(PanelLabel::Speed), Q("150"));
    // Because Speed() sends before it touches the label, a send that fails on the closed port ends
    // the press there and 150 stays.
    link_.ClosePort();
    controller_.Speed(BoardCommand::SpeedDown);
    EXPECT_EQ(view_.Shown(PanelLabel::Speed), Q("150"));
    EXPECT_EQ(view_.failures.size(), 1u);
}

struct ConnectFailureCase {
    const char* text;
    const char* messageMentions;
};

class ConnectFailure : public PanelControllerTest, public ::testing::WithParamInterface<ConnectFailureCase> { };

// A reconnect that fails has already closed the old port, so the status line must stop naming it.
TEST_P(ConnectFailure, LeavesThePortClosedAndSaysSo)
{
    const auto& c = GetParam();
    // Starting from an open port matters: only then does IsOpen() being false show that the failed
    // attempt closed it.
    ConnectToFour();
    view_.portText = Q(c.text);
    controller_.Connect();
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_EQ(view_.Shown(PanelLabel::Status), Q("COM Port not Found..."));
    ASSERT_EQ(view_.failures.size(), 1u);
    EXPECT_TRUE(view_.failures[0].contains(Q(c.messageMentions))) << view_.failures[0].toStdString();
}

// Blanks and tabs around a number are accepted, so 40000 fails for its range, and the message
// shows the tab as U+FFFD. Ideographic spaces and the full-width ４ are not accepted. -99999.5 is
// read as a number out of range, but 1e3 is not read as one.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectFailure,
    ::testing::Values(ConnectFailureCase{"", "ポート番号が入っていません"},
        ConnectFailureCase{" \t", "ポート番号が入っていません"},
        ConnectFailureCase{"abc", "「abc」はポート番号として読めません"},
        ConnectFailureCase{"1e3", "「1e3」はポート番号として読めません"},
        ConnectFailureCase{"9", "COM9 に当たるシリアルポートがありません"},
        ConnectFailureCase{" 40000\t", "ポート番号「 40000\uFFFD」は使えません"},
        ConnectFailureCase{"-99999.5", "ポート番号「-99999.5」は使えません"},
        ConnectFailureCase{"\u30004\u3000", "「\u30004\u3000」はポート番号として読めません"},
        ConnectFailureCase{"４", "「４」はポート番号として読めません"}));

// A number outside 1..255 reads the same whether the link refused it or it did not fit 16 bits.
class NumberOutOfRange : public PanelControllerTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(NumberOutOfRange, ReadsLikeEveryOtherNumberOutOfRange)
{
    ConnectToFour();
    view_.portText = Q(GetParam());
    controller_.Connect();
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_EQ(view_.Shown(PanelLabel::Status), Q("COM Port not Found..."));
    ASSERT_EQ(view_.failures.size(), 1u);
    // The whole sentence is compared, so both ways of refusing must give identical wording: 256
    // still fits 16 bits, 32768 does not fit a signed one.
    EXPECT_EQ(view_.failures[0],
        Q("ポート番号「") + Q(GetParam())
            + Q("」は使えません。1 から 255 までの番号を半角数字で入れて「通信開始」を押してください。"));
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberOutOfRange, ::testing::Values("0", "-1", "256", "32768"));

TEST_F(PanelControllerTest, FailedOpenDoesNotLeaveTheNewStatusLine)
{
    // Port 5 is known to the registry but its device cannot be opened, so the failure comes after
    // the status line has already named COM5 and a second caption has to take that back.
    registry_.Register(5, "/dev/pts/999999");
    view_.portText = Q("5");
    controller_.Connect();
    ASSERT_GE(view_.captions.size(), 2u);
    EXPECT_EQ(view_.captions[0].text, Q("Now Comm Port:COM5"));
    EXPECT_EQ(view_.Shown(PanelLabel::Status), Q("COM Port not Found..."));
    ASSERT_EQ(view_.failures.size(), 1u);
    EXPECT_TRUE(view_.failures[0].contains(Q("/dev/pts/999999"))) << view_.failures[0].toStdString();
    EXPECT_FALSE(view_.failures[0].contains(Q("COM5 = "))) << "offers the very port that was not found";
}

TEST_F(PanelControllerTest, LongOrOddPortTextIsQuotedShort)
{
    // The first text is made of digits and the second is not, so both kinds of message must
    // shorten what they quote.
    view_.portText = QString(10000, QLatin1Char('7')) + QChar(1);
    controller_.Connect();
    ASSERT_EQ(view_.failures.size(), 1u);
    EXPECT_LT(view_.failures[0].size(), 200);
    view_.portText = QString(10000, QLatin1Char('x'));
    controller_.Connect();
    ASSERT_EQ(view_.failures.size(), 2u);
    EXPECT_LT(view_.failures[1].size(), 200);
    view_.portText = Q("\x16\x01");
    controller_.Connect();
    ASSERT_EQ(view_.failures.size(), 3u);
    EXPECT_FALSE(view_.failures[2].contains(QChar(0x16)));
    EXPECT_FALSE(view_.failures[2].contains(QChar(0x01)));
}

TEST_F(PanelControllerTest, DeviceVanishingShowsNoPortOnceAndTheNextPressFails)
{
    ConnectToFour();
    pty_.CloseMaster();
    // One turn of the event loop is enough for the link to notice the loss; no press is needed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_EQ(view_.Shown(PanelLabel::Status), Q("COM Port not Found..."));
    ASSERT_EQ(view_.failures.size(), 1u);
    EXPECT_TRUE(view_.failures[0].contains(Q("接続が切れました"))) << view_.failures[0].toStdString();
    controller_.Drive(BoardCommand::Forward);
    EXPECT_EQ(view_.failures.size(), 2u);
}

// The loss message tells the operator to press 「通信開始」; once the same board is back by itself it
// is wrong, and goes after the status line has said where the panel is connected again.
TEST_F(PanelControllerTest, BoardBackByItselfWithdrawsTheLossMessageAndSendsNothing)
{
    using namespace std::chrono_literals;
    ConnectToFour();
    pty_.CloseMaster();
    ASSERT_TRUE(testing::RunUntil([&] { return !view_.failures.empty(); }, 1000ms));
    EXPECT_TRUE(view_.withdrawnUnder.empty()) << "withdrawn before the board came back";

    Pty second;
    // The same number now leads to a new pty, as when a board is plugged in again under another
    // device path. Nobody calls Connect(): the link has to find it and reopen by itself within the
    // second.
    registry_.Register(4, second.slavePath());
    ASSERT_TRUE(testing::RunUntil([&] { return link_.IsOpen(); }, 1000ms)) << "not reopened";
    EXPECT_EQ(view_.withdrawnUnder, std::vector<QString>{Q("Now Comm Port:COM4")});
    EXPECT_EQ(view_.failures.size(), 1u);
    // The view drains only pty_, so anything sent on reopening would still be waiting here.
    EXPECT_EQ(second.ReadRest(), "") << "the panel sent something on its own";
}

TEST_F(PanelControllerTest, AConnectWithdrawsNothing)
{
    // The port is still closed, so this press leaves one failure, which the successful connect
    // must neither withdraw nor add to.
    controller_.Drive(BoardCommand::Forward); // a message the connect does not make out of date
    ConnectToFour();
    EXPECT_EQ(view_.failures.size(), 1u);
    EXPECT_TRUE(view_.withdrawnUnder.empty());
}

} // namespace
} // namespace vorelin
