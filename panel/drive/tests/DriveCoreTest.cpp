// Hold-to-drive as tables of event sequences on a fake clock: what goes out, why, and what shows pressed.
#include "DriveCore.h"
#include "Controls.h"
#include "DriveOutlet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorelin {
namespace {

using namespace std::chrono_literals;

// Where keys sit (X key codes), so that a key is let go by the place it was pressed at.
enum Scan : std::uint32_t {
    kUp = 111,
    kLeft = 113,
    kW = 25,
    kE = 26,
    kEquals = 21,
    kOne = 10,
    kSpace = 65,
    kReturn = 36,
    kCtrl = 37,
    kShift = 50,
    kAlt = 64,
};

enum class Op { Press, Release, LoseAll, Forget, End, Click, Connect, LetGoOfReplay, Watcher, KeysBack };

struct Step {
    Op op;
    int at; // ms on the fake clock, also the window system's time stamp
    std::uint32_t scan = 0;
    int key = 0; // what the toolkit reports for the press
    bool shortcut = false;
    const char* focused = nullptr;
    InputSource source = InputSource::Key;
};

Step Down(std::uint32_t scan, int key, int at, const char* focused = nullptr)
{
    return {Op::Press, at, scan, key, false, focused};
}
Step DownWith(std::uint32_t scan, int key, int at)
{
    return {Op::Press, at, scan, key, true};
}
Step Up(std::uint32_t scan, int at)
{
    return {Op::Release, at, scan};
}
Step PadDown(std::uint32_t direction, int key, int at)
{
    return {Op::Press, at, direction, key, false, nullptr, InputSource::Pad};
}
Step PadUp(std::uint32_t direction, int at)
{
    return {Op::Release, at, direction, 0, false, nullptr, InputSource::Pad};
}
Step Event(Op op, int at)
{
    return {op, at};
}
// The window has the keys again, with `scan` the one key the window system says is down (0: none).
Step KeysBack(int at, std::uint32_t scan = 0)
{
    return {Op::KeysBack, at, scan};
}

// Byte per command; C and E for a connect and an exit, which send nothing themselves.
char Letter(const Does& does)
{
    switch (does.role) {
    case Role::Connect:
        return 'C';
    case Role::Exit:
        return 'E';
    default:
        return CommandByte(does.command);
    }
}

struct Run {
    std::string sent;
    std::vector<SendCause> causes;
    std::set<std::string_view> down;
    std::vector<bool> holds;
};

class Drive {
public:
    explicit Drive(std::chrono::milliseconds grace = DriveCore::kRepeatGrace)
    {
        outlet_.SetListener([this](const SentCommand& sent) {
            run_.causes.push_back(sent.cause);
            times_.push_back(sent.at);
        });
        core_.SetReleaseGrace(grace);
        core_.SetHoldListener([this](bool holding) { run_.holds.push_back(holding); });
    }

    // Each step at its time, the grace timer firing on the way as a window's would; then long after.
    Run Play(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            Advance(step.at);
            const InputId id{step.source, step.scan};
            switch (step.op) {
            case Op::Press: {
                const Control* focused = step.focused != nullptr ? &ControlNamed(step.focused) : nullptr;
                core_.Press({id, ControlForKey(step.key, focused), static_cast<std::uint64_t>(step.at), step.shortcut},
                    At(step.at));
                break;
            }
            case Op::Release:
                core_.Release(id, static_cast<std::uint64_t>(step.at), At(step.at));
                break;
            case Op::LoseAll:
                core_.LoseAll();
                break;
            case Op::Forget:
                core_.Forget();
                break;
            case Op::End:
                core_.End();
                break;
            case Op::Click:
                core_.Click(Drives(BoardCommand::Forward));
                break;
            case Op::Connect:
                core_.Click(kConnects);
                break;
            case Op::LetGoOfReplay:
                core_.LetGoOfReplay();
                break;
            case Op::Watcher:
                core_.StoppedByWatcher();
                break;
            case Op::KeysBack:
                core_.KeysDownOnReturn(
                    step.scan == 0 ? std::vector<InputId>{} : std::vector<InputId>{{InputSource::Key, step.scan}});
                break;
            }
        }
        return run_;
    }

    // Lets the clock run to `ms`, expiring what falls due.
    void Advance(int ms)
    {
        while (const auto deadline = core_.Deadline()) {
            if (*deadline > At(ms)) {
                break;
            }
            now_ = *deadline;
            core_.Expire(now_);
        }
        now_ = At(ms);
    }

    // The timer fires only at `ms`, long after what fell due: the panel was held up.
    void FireLate(int ms)
    {
        now_ = At(ms);
        core_.Expire(now_);
    }

    [[nodiscard]] const Run& run() const { return run_; }
    [[nodiscard]] DriveCore& core() { return core_; }
    [[nodiscard]] DriveOutlet& outlet() { return outlet_; }
    [[nodiscard]] const std::vector<DriveClock::time_point>& times() const { return times_; }
    static DriveClock::time_point Time(int ms) { return At(ms); }

private:
    static DriveClock::time_point At(int ms) { return DriveClock::time_point(std::chrono::milliseconds(ms)); }

    DriveClock::time_point now_{};
    Run run_;
    std::vector<DriveClock::time_point> times_;
    DriveOutlet outlet_{[this](const Does& does) {
                            run_.sent += Letter(does);
                            return true;
                        },
        [this] { return now_; }};
    DriveCore core_{outlet_, [this](const Control& control, bool down) {
                        if (down) {
                            run_.down.insert(control.name);
                        } else {
                            run_.down.erase(control.name);
                        }
                    }};
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::string sent; // everything that went out, the last release long counted
    std::set<std::string_view> downAtEnd = {};
};

void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class Sequences : public ::testing::TestWithParam<Sequence> { };

TEST_P(Sequences, SendWhatTheHeldInputsSayAndShowThemPressed)
{
    const Sequence& c = GetParam();
    Drive drive;
    drive.Play(c.steps);
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, c.sent);
    EXPECT_EQ(drive.run().down, c.downAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Keys, Sequences,
    ::testing::Values(Sequence{"HeldThenLetGo", {Down(kUp, Qt::Key_Up, 0), Up(kUp, 300)}, "xs"},
        Sequence{"StillHeld", {Down(kUp, Qt::Key_Up, 0)}, "x", {"GO"}},
        // X's repeat: a release and a press of one time stamp, however late the press arrives.
        Sequence{"RepeatedByX",
            {Down(kUp, Qt::Key_Up, 0), Up(kUp, 500), Down(kUp, Qt::Key_Up, 500), Up(kUp, 533),
                Down(kUp, Qt::Key_Up, 533), Up(kUp, 900)},
            "xs"},
        Sequence{"LetGoAndPressedAgainWithinTheGrace",
            {Down(kUp, Qt::Key_Up, 0), Up(kUp, 300), Down(kUp, Qt::Key_Up, 310), Up(kUp, 600)}, "xsxs"},
        Sequence{"PressedBeforeThePanelHadIt", {Up(kUp, 10)}, ""},
        Sequence{"TwoKeysLaterLetGoFirst",
            {Down(kUp, Qt::Key_Up, 0), Down(kLeft, Qt::Key_Left, 100), Up(kLeft, 200), Up(kUp, 300)}, "xaxs"},
        // The board already does what the key still held asks.
        Sequence{"TwoKeysEarlierLetGoFirst",
            {Down(kUp, Qt::Key_Up, 0), Down(kLeft, Qt::Key_Left, 100), Up(kUp, 200), Up(kLeft, 300)}, "xas"},
        Sequence{"QuickChangeSendsTheNewCommandOnce",
            {Down(kE, Qt::Key_E, 0), Up(kE, 300), Down(kW, Qt::Key_W, 300), Up(kW, 600)}, "exs"},
        Sequence{"BothLetGoWithinOneGrace",
            {Down(kUp, Qt::Key_Up, 0), Down(kLeft, Qt::Key_Left, 100), Up(kLeft, 200), Up(kUp, 205)}, "xas"},
        Sequence{"StopKeyWhileDriving",
            {Down(kUp, Qt::Key_Up, 0), Down(kSpace, Qt::Key_Space, 100), Up(kSpace, 150), Up(kUp, 300)}, "xss"},
        Sequence{"SpeedAndLedKeysOnePerPress",
            {Down(kEquals, Qt::Key_Plus, 0), Up(kEquals, 50), Down(kOne, Qt::Key_1, 100), Up(kOne, 150)}, "r0"}));

// A modifier pressed or let go around a held key changes nothing; a press with Ctrl, Alt or Meta is
// someone else's; a release counts whatever is down at the time.
INSTANTIATE_TEST_SUITE_P(Modifiers, Sequences,
    ::testing::Values(
        Sequence{"CtrlDownThenKeyUpThenCtrlUp",
            {Down(kUp, Qt::Key_Up, 0), Down(kCtrl, Qt::Key_Control, 100), Up(kUp, 200), Up(kCtrl, 300)}, "xs"},
        Sequence{"CtrlDownAndUpWhileHeld",
            {Down(kUp, Qt::Key_Up, 0), Down(kCtrl, Qt::Key_Control, 100), Up(kCtrl, 200), Up(kUp, 300)}, "xs"},
        Sequence{"AltDownThenKeyUpThenAltUp",
            {Down(kUp, Qt::Key_Up, 0), Down(kAlt, Qt::Key_Alt, 100), Up(kUp, 200), Up(kAlt, 300)}, "xs"},
        Sequence{"KeyPressedWithCtrlIsNotOurs",
            {Down(kCtrl, Qt::Key_Control, 0), DownWith(kUp, Qt::Key_Up, 100), Up(kCtrl, 200), Up(kUp, 300)}, ""},
        Sequence{"HeldKeyThenAnotherWithCtrl",
            {Down(kUp, Qt::Key_Up, 0), DownWith(kLeft, Qt::Key_Left, 100), Up(kLeft, 150), Up(kUp, 300)}, "xs"},
        // Shift with "=" is "+"; its release after Shift's is "=" again, the same key.
        Sequence{"ShiftedPlusLetGoAfterShift",
            {Down(kShift, Qt::Key_Shift, 0), Down(kEquals, Qt::Key_Plus, 100), Up(kShift, 200), Up(kEquals, 300),
                Down(kShift, Qt::Key_Shift, 400), Down(kEquals, Qt::Key_Plus, 500), Up(kEquals, 600), Up(kShift, 700)},
            "rr"},
        Sequence{"DigitLetGoWithShiftDown",
            {Down(kOne, Qt::Key_1, 0), Down(kShift, Qt::Key_Shift, 100), Up(kOne, 200), Up(kShift, 300),
                Down(kOne, Qt::Key_1, 400), Up(kOne, 500)},
            "00"}));

// Every way the inputs are lost reaches one stop, and only when something was driving.
INSTANTIATE_TEST_SUITE_P(Losses, Sequences,
    ::testing::Values(
        Sequence{"LostWhileDriving", {Down(kUp, Qt::Key_Up, 0), Event(Op::LoseAll, 100), Up(kUp, 200)}, "xs"},
        Sequence{"LostWhileALetGoWaits", {Down(kUp, Qt::Key_Up, 0), Up(kUp, 100), Event(Op::LoseAll, 110)}, "xs"},
        Sequence{"LostWithOnlyAnLedKeyDown", {Down(kOne, Qt::Key_1, 0), Event(Op::LoseAll, 100)}, "0"},
        Sequence{"LostWithNothingHeld", {Event(Op::LoseAll, 100)}, ""},
        // The line has just failed: a stop would fail again.
        Sequence{"LineFailedWhileDriving", {Down(kUp, Qt::Key_Up, 0), Event(Op::Forget, 100), Up(kUp, 200)}, "x"},
        Sequence{"EndedWhileDriving", {Down(kUp, Qt::Key_Up, 0), Event(Op::End, 100)}, "xsE"},
        Sequence{"EndedWithNothingHeld", {Down(kUp, Qt::Key_Up, 0), Up(kUp, 50), Event(Op::End, 200)}, "xsE"},
        Sequence{"EndedAtRest", {Event(Op::End, 0)}, "E"}));

// Space and Enter press a focused 通信開始 or 終了 when let go, as the mouse does; elsewhere Space stops.
INSTANTIATE_TEST_SUITE_P(Buttons, Sequences,
    ::testing::Values(Sequence{"SpaceOnConnect", {Down(kSpace, Qt::Key_Space, 0, "Comm_Start"), Up(kSpace, 100)}, "C"},
        Sequence{"EnterOnConnect", {Down(kReturn, Qt::Key_Return, 0, "Comm_Start"), Up(kReturn, 100)}, "C"},
        Sequence{"ConnectHeld", {Down(kSpace, Qt::Key_Space, 0, "Comm_Start")}, "", {"Comm_Start"}},
        Sequence{"SpaceOnExit", {Down(kSpace, Qt::Key_Space, 0, "END"), Up(kSpace, 100)}, "E"},
        Sequence{"SpaceOnExitWhileDriving",
            {Down(kUp, Qt::Key_Up, 0), Down(kSpace, Qt::Key_Space, 50, "END"), Up(kSpace, 100)}, "xsE"},
        // The Return that closed a message: its press went to the message.
        Sequence{"ReleaseWhosePressWentElsewhere", {Up(kReturn, 100)}, ""},
        Sequence{"RepeatedSpaceOnConnectConnectsOnce",
            {Down(kSpace, Qt::Key_Space, 0, "Comm_Start"), Up(kSpace, 500),
                Down(kSpace, Qt::Key_Space, 500, "Comm_Start"), Up(kSpace, 700)},
            "C"},
        Sequence{"SpaceElsewhereStops", {Down(kSpace, Qt::Key_Space, 0, "GO"), Up(kSpace, 100)}, "s"},
        Sequence{"EnterElsewhereDoesNothing", {Down(kReturn, Qt::Key_Return, 0, "GO"), Up(kReturn, 100)}, ""}));

// A pad's direction counts as let go at once: no window system repeats it.
INSTANTIATE_TEST_SUITE_P(Pad, Sequences,
    ::testing::Values(Sequence{"PadDirectionHeldAndLetGo", {PadDown(1, Qt::Key_Up, 0), PadUp(1, 100)}, "xs"},
        Sequence{"PadAndKeyTogether",
            {PadDown(1, Qt::Key_Up, 0), Down(kLeft, Qt::Key_Left, 50), PadUp(1, 100), Up(kLeft, 300)}, "xas"},
        Sequence{"PadLostWithKeyHeld",
            {Down(kUp, Qt::Key_Up, 0), PadDown(2, Qt::Key_Down, 50), Event(Op::LoseAll, 100)}, "xws"}));

TEST(DriveCore, ReleaseCountsAtOnceWithoutAGrace)
{
    Drive drive(0ms);
    drive.Play({Down(kUp, Qt::Key_Up, 0), Up(kUp, 100)});
    EXPECT_EQ(drive.run().sent, "xs"); // without the clock running on
}

TEST(DriveCore, ReleaseWaitsForTheGraceAndNoLonger)
{
    Drive drive;
    drive.Play({Down(kUp, Qt::Key_Up, 0), Up(kUp, 100)});
    drive.Advance(129);
    EXPECT_EQ(drive.run().sent, "x");
    drive.Advance(130);
    EXPECT_EQ(drive.run().sent, "xs");
}

TEST(DriveCore, EachByteCarriesItsCause)
{
    Drive drive;
    drive.Play({Down(kUp, Qt::Key_Up, 0), Up(kUp, 100), Event(Op::Click, 200), Down(kLeft, Qt::Key_Left, 300),
        Event(Op::LoseAll, 400), PadDown(1, Qt::Key_Up, 500), Event(Op::End, 600)});
    EXPECT_EQ(drive.run().sent, "xsxasxsE");
    using enum SendCause;
    EXPECT_EQ(drive.run().causes, (std::vector<SendCause>{Key, StopOnRelease, Click, Key, StopOnLoss, Pad, Ending}));
}

// Whoever stops the vehicle should the panel die hears of a hold before its byte and of its end after the stop.
TEST(DriveCore, HoldIsToldOnBeforeTheByteAndOffAfterTheStop)
{
    Drive drive;
    drive.Play({Down(kUp, Qt::Key_Up, 0), Down(kLeft, Qt::Key_Left, 50), Up(kUp, 100), Up(kLeft, 200),
        Down(kOne, Qt::Key_1, 300), Down(kUp, Qt::Key_Up, 400), Event(Op::LoseAll, 500)});
    drive.Advance(1000);
    EXPECT_EQ(drive.run().sent, "xas0xs");
    EXPECT_EQ(drive.run().holds, (std::vector<bool>{true, false, true, false}));
}

std::vector<ReplayStep> RecordedDrive()
{
    using std::chrono::microseconds;
    return {{microseconds(0), BoardCommand::Forward}, {microseconds(100'000), BoardCommand::LeftSmall},
        {microseconds(250'000), BoardCommand::SpeedUp}, {microseconds(400'000), BoardCommand::Led2},
        {microseconds(600'000), BoardCommand::Forward}};
}

// Each byte at its own offset from the one start, then a stop, whatever the drive ended on.
TEST(Replay, SendsEachByteAtItsOffsetFromTheStartAndEndsStopped)
{
    Drive drive;
    int ended = 0;
    drive.core().SetReplayListener([&](const ReplaySchedule& replay) {
        ++ended;
        EXPECT_EQ(replay.state(), ReplayState::Finished);
        EXPECT_EQ(replay.report().worst, std::chrono::microseconds::zero());
    });
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::Free, Drive::Time(1000));
    EXPECT_TRUE(drive.core().Holding());
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xar2xs");
    const std::vector<DriveClock::time_point> expected{Drive::Time(1000), Drive::Time(1100), Drive::Time(1250),
        Drive::Time(1400), Drive::Time(1600), Drive::Time(1600)};
    EXPECT_EQ(drive.times(), expected);
    EXPECT_EQ(drive.run().causes, std::vector<SendCause>(6, SendCause::Replay));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(drive.core().Holding());
    EXPECT_EQ(drive.run().holds, (std::vector<bool>{true, false}));
}

struct Interruption {
    const char* name;
    ReplayMode mode;
    std::vector<Step> steps; // at 1150 ms, after "xa"
    std::string sent;
};

void PrintTo(const Interruption& interruption, std::ostream* out)
{
    *out << interruption.name;
}

class Interruptions : public ::testing::TestWithParam<Interruption> { };

// Any input stops a replay with a stop and does nothing else; a stopped replay never goes on.
TEST_P(Interruptions, StopTheReplayForGood)
{
    const Interruption& c = GetParam();
    Drive drive;
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), c.mode, Drive::Time(1000));
    drive.Play(c.steps);
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, c.sent);
    EXPECT_FALSE(drive.core().Replaying());
    EXPECT_FALSE(drive.core().Holding());
}

INSTANTIATE_TEST_SUITE_P(Replay, Interruptions,
    ::testing::Values(Interruption{"KeyPressed", ReplayMode::Free, {Down(kUp, Qt::Key_Up, 1150), Up(kUp, 1300)}, "xas"},
        Interruption{"Clicked", ReplayMode::Free, {Event(Op::Click, 1150)}, "xas"},
        Interruption{"PadPushed", ReplayMode::Free, {PadDown(1, Qt::Key_Down, 1150), PadUp(1, 1200)}, "xas"},
        Interruption{"StopKey", ReplayMode::WhileHeld, {Down(kSpace, Qt::Key_Space, 1150), Up(kSpace, 1200)}, "xas"},
        Interruption{"LetGoOf", ReplayMode::WhileHeld, {Event(Op::LetGoOfReplay, 1150)}, "xas"},
        Interruption{"StoppedByTheWatcher", ReplayMode::WhileHeld, {Event(Op::Watcher, 1150)}, "xas"},
        // The line failed: the stop would fail too.
        Interruption{"LineFailed", ReplayMode::Free, {Event(Op::Forget, 1150)}, "xa"},
        Interruption{"Ended", ReplayMode::Free, {Event(Op::End, 1150)}, "xasE"}));

TEST(Replay, RunsOnWhileHeldAndStopsAtOnceWhenLetGo)
{
    Drive drive;
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::WhileHeld, Drive::Time(1000));
    drive.Advance(1300);
    drive.core().LetGoOfReplay();
    EXPECT_EQ(drive.run().sent, "xars");
    EXPECT_EQ(drive.times().back(), Drive::Time(1300));
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xars");
}

// 再生 is held in 「走行記録」: the panel's keys going there, as its click moves the focus, is no loss of it.
TEST(Replay, HeldReplayOutlivesThePanelsKeys)
{
    Drive drive;
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::WhileHeld, Drive::Time(1000));
    drive.Play({Event(Op::LoseAll, 1050)});
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xar2xs");
}

// A real line's replay whose next byte is long overdue (the panel was stopped, its thread stuck) is over:
// the stop goes, and none of the stale bytes.
TEST(Replay, ALateReplayStopsInsteadOfCatchingUp)
{
    Drive drive;
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::WhileHeld, Drive::Time(1000));
    drive.Advance(1120);
    drive.FireLate(4000);
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xas");
    EXPECT_FALSE(drive.core().Holding());
}

// On the simulated board the inputs may come and go while the replay is watched on the drawn vehicle.
TEST(Replay, FreeReplayOutlivesTheWindowsFocus)
{
    Drive drive;
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::Free, Drive::Time(1000));
    drive.Play({Event(Op::LoseAll, 1150)});
    drive.core().LetGoOfReplay();
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xar2xs");
}

// No two bytes closer than a character at 9600 baud on a real line, each still timed from the start.
TEST(Replay, OnARealLineBytesKeepACharactersTimeApart)
{
    Drive drive;
    using std::chrono::microseconds;
    drive.Advance(1000);
    drive.core().StartReplay({{microseconds(0), BoardCommand::Led0}, {microseconds(0), BoardCommand::Led1},
                                 {microseconds(5000), BoardCommand::Led2}},
        ReplayMode::WhileHeld, Drive::Time(1000));
    const auto start = Drive::Time(1000);
    drive.Advance(1004);
    drive.Advance(1010);
    EXPECT_EQ(drive.run().sent, "012s");
    ASSERT_EQ(drive.times().size(), 4U);
    EXPECT_EQ(drive.times()[1] - start, microseconds(1042));
    EXPECT_EQ(drive.times()[2] - start, microseconds(5000));
}

struct AfterLoss {
    const char* name;
    std::chrono::milliseconds grace; // zero where repeats come as presses alone
    std::vector<Step> steps;
    std::string sent;
};

void PrintTo(const AfterLoss& c, std::ostream* out)
{
    *out << c.name;
}

class KeysAfterLoss : public ::testing::TestWithParam<AfterLoss> { };

// A key still down after a loss drives again only once it has been seen going up and down again: its
// repeats, whichever way the window system sends them, are not new presses.
TEST_P(KeysAfterLoss, DriveOnlyOnANewPress)
{
    const AfterLoss& c = GetParam();
    Drive drive(c.grace);
    drive.Play(c.steps);
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, c.sent);
    EXPECT_FALSE(drive.core().Holding());
}

constexpr auto kPressesAlone = std::chrono::milliseconds::zero();

INSTANTIATE_TEST_SUITE_P(DriveCore, KeysAfterLoss,
    ::testing::Values(AfterLoss{"RepeatsAsPressesAlone", kPressesAlone,
                          {Down(kUp, Qt::Key_Up, 0), Event(Op::LoseAll, 100), Down(kUp, Qt::Key_Up, 140),
                              Down(kUp, Qt::Key_Up, 180), Up(kUp, 300), Down(kUp, Qt::Key_Up, 400), Up(kUp, 500)},
                          "xsxs"},
        AfterLoss{"RepeatsAsReleaseAndPress", DriveCore::kRepeatGrace,
            {Down(kUp, Qt::Key_Up, 0), Event(Op::LoseAll, 100), Up(kUp, 140), Down(kUp, Qt::Key_Up, 140), Up(kUp, 180),
                Down(kUp, Qt::Key_Up, 180), Up(kUp, 300), Down(kUp, Qt::Key_Up, 400), Up(kUp, 500)},
            "xsxs"},
        // The port lost and back: the line failed, so no stop, and the repeats do not drive after it.
        AfterLoss{"LineFailed", kPressesAlone,
            {Down(kUp, Qt::Key_Up, 0), Event(Op::Forget, 100), Down(kUp, Qt::Key_Up, 140), Up(kUp, 300),
                Down(kW, Qt::Key_W, 400), Up(kW, 500)},
            "xxs"},
        // Let go in another window, the key's next press here is a new one.
        AfterLoss{"LetGoElsewhere", kPressesAlone,
            {Down(kUp, Qt::Key_Up, 0), Event(Op::LoseAll, 100), KeysBack(300), Down(kUp, Qt::Key_Up, 400),
                Up(kUp, 500)},
            "xsxs"},
        // Still down when the window has the keys back: its repeats do nothing.
        AfterLoss{"StillDownOnReturn", kPressesAlone,
            {Down(kUp, Qt::Key_Up, 0), Event(Op::LoseAll, 100), KeysBack(300, kUp), Down(kUp, Qt::Key_Up, 340),
                Up(kUp, 500), Down(kUp, Qt::Key_Up, 600), Up(kUp, 700)},
            "xsxs"},
        // Pressed in another window and held into this one.
        AfterLoss{"PressedElsewhere", kPressesAlone,
            {KeysBack(0, kLeft), Down(kLeft, Qt::Key_Left, 40), Down(kLeft, Qt::Key_Left, 80), Up(kLeft, 200),
                Down(kLeft, Qt::Key_Left, 300), Up(kLeft, 400)},
            "as"},
        // The frozen panel's watcher sent the stop: the panel's own follows, and nothing more for the key
        // held through it.
        AfterLoss{"StoppedByTheWatcher", kPressesAlone,
            {Down(kUp, Qt::Key_Up, 0), Event(Op::Watcher, 100), Down(kUp, Qt::Key_Up, 140), Up(kUp, 300)}, "xs"},
        // Every connect stops what drives, on the line it closes, and the key held through it waits for a new press.
        AfterLoss{"Connect", kPressesAlone,
            {Down(kUp, Qt::Key_Up, 0), Event(Op::Connect, 100), Down(kUp, Qt::Key_Up, 140), Up(kUp, 300)}, "xsC"},
        AfterLoss{"ConnectByItsKey", kPressesAlone,
            {Down(kUp, Qt::Key_Up, 0), Down(kReturn, Qt::Key_Return, 50, "Comm_Start"), Up(kReturn, 100),
                Down(kUp, Qt::Key_Up, 140), Up(kUp, 300)},
            "xsC"}));

TEST(DriveCore, KeyThatStopsAReplayDoesNotDriveWhenHeldOn)
{
    Drive drive(kPressesAlone);
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::Free, Drive::Time(1000));
    drive.Play({Down(kUp, Qt::Key_Up, 1050), Down(kUp, Qt::Key_Up, 1090), Down(kUp, Qt::Key_Up, 1130), Up(kUp, 1200),
        Down(kUp, Qt::Key_Up, 1300), Up(kUp, 1400)});
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xsxs");
}

TEST(DriveCore, TheWatchersStopIsJournalledAndHoldsNoMore)
{
    Drive drive(kPressesAlone);
    drive.Play({Down(kUp, Qt::Key_Up, 0), Event(Op::Watcher, 100)});
    EXPECT_EQ(drive.run().sent, "xs");
    EXPECT_EQ(drive.run().causes, (std::vector<SendCause>{SendCause::Key, SendCause::StopByWatcher}));
    EXPECT_EQ(drive.run().holds, (std::vector<bool>{true, false}));
    EXPECT_EQ(drive.outlet().LastDrive(), BoardCommand::Halt);
    EXPECT_TRUE(drive.run().down.empty());
}

// A line that stops taking bytes: a stop lets go of what waits and goes alone; a byte that finds the
// line stalled goes as a stop instead, and whatever drives lets go.
TEST(DriveCore, AStalledLineGetsTheStopAloneAndNothingStale)
{
    Drive drive(kPressesAlone);
    std::size_t waiting = 0;
    std::vector<std::size_t> dropped;
    drive.outlet().SetBacklog({[&] { return waiting; }, [&] { return std::exchange(waiting, 0); }});
    drive.outlet().SetDropListener([&](std::size_t bytes, DriveClock::time_point) { dropped.push_back(bytes); });
    drive.Play({Down(kUp, Qt::Key_Up, 0)});
    waiting = 3; // behind, not yet stalled: a press still goes
    drive.Play({Down(kOne, Qt::Key_1, 50), Up(kOne, 60)});
    EXPECT_EQ(drive.run().sent, "x0");
    drive.Play({Up(kUp, 100)});
    EXPECT_EQ(drive.run().sent, "x0s");
    EXPECT_EQ(dropped, std::vector<std::size_t>{3});

    drive.Play({Down(kUp, Qt::Key_Up, 200)});
    waiting = DriveOutlet::kStalledBytes;
    drive.Play({Down(kLeft, Qt::Key_Left, 250)});
    EXPECT_EQ(drive.run().sent, "x0sxs");
    EXPECT_EQ(drive.run().causes.back(), SendCause::StopOnStall);
    EXPECT_EQ(dropped, (std::vector<std::size_t>{3, DriveOutlet::kStalledBytes}));
    EXPECT_FALSE(drive.core().Holding());
    EXPECT_TRUE(drive.run().down.empty());
    // Held through it, neither key drives again until pressed anew.
    drive.Play({Down(kUp, Qt::Key_Up, 300), Up(kLeft, 350), Up(kUp, 400), Down(kUp, Qt::Key_Up, 500)});
    EXPECT_EQ(drive.run().sent, "x0sxsx");
}

// The same on a replay: the line falling behind ends it with the stop alone.
TEST(Replay, AStalledLineEndsTheReplay)
{
    Drive drive;
    std::size_t waiting = 0;
    drive.outlet().SetBacklog({[&] { return waiting; }, [&] { return std::exchange(waiting, 0); }});
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::WhileHeld, Drive::Time(1000));
    drive.Advance(1120);
    waiting = 40;
    drive.Advance(100'000);
    EXPECT_EQ(drive.run().sent, "xas");
    EXPECT_FALSE(drive.core().Replaying());
    EXPECT_FALSE(drive.core().Holding());
}

struct KeepAliveCase {
    const char* name;
    std::vector<Step> steps;
    int until; // ms the clock runs to after the steps
    std::string sent;
    std::vector<int> at; // ms of each byte sent
};

void PrintTo(const KeepAliveCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeepAlive : public ::testing::TestWithParam<KeepAliveCase> { };

// Every 100 ms of a hold the board hears the drive it has once more, timed from the last drive byte;
// the stop goes at the release as without it, and nothing follows it.
TEST_P(KeepAlive, RepeatsTheDriveTheBoardHasWhileHeld)
{
    const KeepAliveCase& c = GetParam();
    Drive drive(kPressesAlone);
    drive.core().SetKeepAlive(100ms);
    drive.Play(c.steps);
    drive.Advance(c.until);
    EXPECT_EQ(drive.run().sent, c.sent);
    std::vector<int> at;
    for (const DriveClock::time_point time : drive.times()) {
        at.push_back(
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count()));
    }
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(drive.core().Deadline().has_value(), drive.core().Holding());
}

INSTANTIATE_TEST_SUITE_P(DriveCore, KeepAlive,
    ::testing::Values(KeepAliveCase{"HeldThenLetGo", {Down(kUp, Qt::Key_Up, 0), Up(kUp, 350)}, 1000, "xxxxs",
                          {0, 100, 200, 300, 350}},
        // Let go a moment before a repeat was due: the stop, and no repeat after it.
        KeepAliveCase{"LetGoJustBeforeARepeat", {Down(kUp, Qt::Key_Up, 0), Up(kUp, 199)}, 1000, "xxs", {0, 100, 199}},
        KeepAliveCase{"StillHeld", {Down(kUp, Qt::Key_Up, 0)}, 450, "xxxxx", {0, 100, 200, 300, 400}},
        // A hand-over restarts the count: the repeat is of the command that went last.
        KeepAliveCase{"HandedOver", {Down(kUp, Qt::Key_Up, 0), Down(kLeft, Qt::Key_Left, 150), Up(kLeft, 220)}, 330,
            "xxaxx", {0, 100, 150, 220, 320}},
        // Bytes of other kinds meanwhile are no drive: the board is kept on what it drives.
        KeepAliveCase{"SpeedAndLedMeanwhile",
            {Down(kUp, Qt::Key_Up, 0), Down(kEquals, Qt::Key_Plus, 50), Up(kEquals, 60), Down(kOne, Qt::Key_1, 150),
                Up(kOne, 160), Up(kUp, 250)},
            1000, "xrx0xs", {0, 50, 100, 150, 200, 250}},
        KeepAliveCase{"Pad", {PadDown(1, Qt::Key_Down, 0), PadUp(1, 120)}, 1000, "wws", {0, 100, 120}},
        // Nothing held, nothing repeated: a click or an LED is one byte, and the board stopped is left so.
        KeepAliveCase{"NothingHeld",
            {Event(Op::Click, 0), Down(kOne, Qt::Key_1, 10), Up(kOne, 20), Down(kSpace, Qt::Key_Space, 30)}, 1000,
            "x0s", {0, 10, 30}},
        KeepAliveCase{"LostAndEnded", {Down(kUp, Qt::Key_Up, 0), Event(Op::LoseAll, 150), Event(Op::End, 400)}, 1000,
            "xxsE", {0, 100, 150}}));

// Without a hold there is no deadline, so no timer wakes the panel; with keep-alive off a hold has none either.
TEST(KeepAlive, CostsNoTimerWhileNothingIsHeld)
{
    Drive drive(kPressesAlone);
    drive.core().SetKeepAlive(100ms);
    EXPECT_FALSE(drive.core().Deadline());
    drive.Play({Down(kUp, Qt::Key_Up, 0)});
    EXPECT_EQ(drive.core().Deadline(), Drive::Time(100));
    drive.Play({Up(kUp, 50)});
    EXPECT_FALSE(drive.core().Deadline());

    Drive off(kPressesAlone);
    off.Play({Down(kUp, Qt::Key_Up, 0)});
    EXPECT_FALSE(off.core().Deadline());
    off.Advance(5000);
    EXPECT_EQ(off.run().sent, "x");
}

TEST(KeepAlive, RepeatsHaveTheirOwnCause)
{
    Drive drive(kPressesAlone);
    drive.core().SetKeepAlive(100ms);
    drive.Play({Down(kUp, Qt::Key_Up, 0), Up(kUp, 250)});
    using enum SendCause;
    EXPECT_EQ(drive.run().causes, (std::vector<SendCause>{Key, KeepAlive, KeepAlive, StopOnRelease}));
}

// Between a replay's bytes the board hears the drive it has; the replay's own times stay as recorded.
TEST(KeepAlive, ARunningReplayIsKeptAliveBetweenItsBytes)
{
    Drive drive;
    drive.core().SetKeepAlive(100ms);
    drive.Advance(1000);
    drive.core().StartReplay(RecordedDrive(), ReplayMode::Free, Drive::Time(1000));
    drive.Advance(100'000);
    // x at 0, a at 100 and again at 200, r at 250 (no drive), a at 300, 2 and a at 400, a at 500, then x and
    // the stop at 600.
    EXPECT_EQ(drive.run().sent, "xaara2aaxs");
    EXPECT_FALSE(drive.core().Deadline());
}

// The timer fires long after the repeat was due (the panel was stopped): the board may have stopped on
// its time-out, or the watcher stopped it; the panel stops rather than start the vehicle again, and the
// key held drives only when pressed anew.
TEST(KeepAlive, ARepeatFarOverdueStopsInstead)
{
    Drive drive(kPressesAlone);
    drive.core().SetKeepAlive(100ms);
    drive.Play({Down(kUp, Qt::Key_Up, 0)});
    drive.FireLate(450);
    EXPECT_EQ(drive.run().sent, "xs");
    EXPECT_EQ(drive.run().causes.back(), SendCause::StopOnLoss);
    EXPECT_FALSE(drive.core().Holding());
    drive.Play({Down(kUp, Qt::Key_Up, 500), Up(kUp, 600), Down(kUp, Qt::Key_Up, 700), Up(kUp, 750)});
    EXPECT_EQ(drive.run().sent, "xsxs");
}

// A repeat would only queue behind bytes the line has not taken; they keep the board listening anyway.
TEST(KeepAlive, NoRepeatQueuesBehindBytesStillOnTheirWay)
{
    Drive drive(kPressesAlone);
    drive.core().SetKeepAlive(100ms);
    std::size_t waiting = 0;
    drive.outlet().SetBacklog({[&] { return waiting; }, [&] { return std::exchange(waiting, 0); }});
    drive.Play({Down(kUp, Qt::Key_Up, 0)});
    waiting = 2;
    drive.Advance(150);
    EXPECT_EQ(drive.run().sent, "x");
    waiting = 0;
    drive.Advance(250);
    EXPECT_EQ(drive.run().sent, "xx");
}

TEST(PhysicalKey, ScanCodeThenVirtualKeyThenToolkitKey)
{
    EXPECT_EQ(PhysicalKey(21, 0x3D, Qt::Key_Plus), PhysicalKey(21, 0xBB, Qt::Key_Equal));
    EXPECT_EQ(PhysicalKey(0, 0xBB, Qt::Key_Plus), PhysicalKey(0, 0xBB, Qt::Key_Equal));
    EXPECT_NE(PhysicalKey(0, 0, Qt::Key_Plus), PhysicalKey(0, 0, Qt::Key_Equal));
    EXPECT_NE(PhysicalKey(65, 0, 0), PhysicalKey(0, 65, 0));
    EXPECT_NE(PhysicalKey(0, 65, 0), PhysicalKey(0, 0, 65));
}

} // namespace
} // namespace vorelin
