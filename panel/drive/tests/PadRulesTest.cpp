// A gamepad's rules as tables of event sequences, through the real drive core and outlet: what goes out,
// why, what shows pressed and whether the pad shows armed.
#include "PadRules.h"
#include "Controls.h"
#include "DriveCore.h"
#include "DriveOutlet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorelin {
namespace {

using enum PadButton;

enum class Op { Add, Remove, Button, Axis, Disarm, LoseKeys, KeyDown, KeyUp, Wait };

struct Step {
    Op op;
    PadId pad = 1;
    PadHeld held = {};
    PadButton button = LeftShoulder;
    bool down = false;
    PadAxis axis = PadAxis::LeftX;
    int value = 0;
};

constexpr int kFull = 32'767;
constexpr int kKeyUp = 111; // where the up arrow sits

Step Add(PadId pad = 1)
{
    return {Op::Add, pad};
}
Step AddHolding(PadHeld held)
{
    return {Op::Add, 1, held};
}
Step Remove(PadId pad = 1)
{
    return {Op::Remove, pad};
}
Step Down(PadButton button, PadId pad = 1)
{
    return {Op::Button, pad, {}, button, true};
}
Step Up(PadButton button, PadId pad = 1)
{
    return {Op::Button, pad, {}, button, false};
}
Step X(int value, PadId pad = 1)
{
    return {Op::Axis, pad, {}, LeftShoulder, false, PadAxis::LeftX, value};
}
Step Y(int value, PadId pad = 1)
{
    return {Op::Axis, pad, {}, LeftShoulder, false, PadAxis::LeftY, value};
}
Step Event(Op op)
{
    return {op};
}
// Nothing happens for this long (in milliseconds) beyond the step's own 10.
Step Wait(int ms)
{
    return {Op::Wait, 1, {}, LeftShoulder, false, PadAxis::LeftX, ms};
}

struct Outcome {
    std::string sent;
    std::vector<SendCause> causes;
    std::set<std::string_view> down;
    std::vector<PadShown> shown;
};

class Drive {
public:
    Drive()
    {
        outlet_.SetListener([this](const SentCommand& sent) { run_.causes.push_back(sent.cause); });
        rules_.SetListener([this](PadShown shown) { run_.shown.push_back(shown); });
    }

    const Outcome& Play(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            now_ += std::chrono::milliseconds(10);
            switch (step.op) {
            case Op::Add:
                rules_.Added(step.pad, step.held);
                break;
            case Op::Remove:
                rules_.Removed(step.pad);
                break;
            case Op::Button:
                rules_.Button(step.pad, step.button, step.down);
                break;
            case Op::Axis:
                rules_.Axis(step.pad, step.axis, step.value);
                break;
            case Op::Disarm:
                rules_.Disarm();
                break;
            case Op::LoseKeys:
                // As the window does: the core first, then the pad.
                core_.LoseAll();
                rules_.Disarm();
                break;
            case Op::KeyDown:
                core_.Press({{InputSource::Key, kKeyUp}, &ControlNamed("GO"), 1, false}, now_);
                break;
            case Op::KeyUp:
                core_.Release({InputSource::Key, kKeyUp}, 2, now_);
                break;
            case Op::Wait:
                now_ += std::chrono::milliseconds(step.value);
                core_.Expire(now_);
                break;
            }
        }
        // Let a key's release grace run out.
        now_ += std::chrono::seconds(1);
        core_.Expire(now_);
        return run_;
    }

    [[nodiscard]] const PadRules& rules() const { return rules_; }

private:
    DriveClock::time_point now_{};
    Outcome run_;
    DriveOutlet outlet_{[this](const Does& does) {
                            run_.sent += CommandByte(does.command);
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
    PadRules rules_{core_, [this] { return now_; }};
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::string sent;
    std::set<std::string_view> downAtEnd = {};
    bool armedAtEnd = false;
};

void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class Sequences : public ::testing::TestWithParam<Sequence> { };

TEST_P(Sequences, SendWhatTheArmedPadSaysAndNothingElse)
{
    const Sequence& c = GetParam();
    Drive drive;
    const Outcome& run = drive.Play(c.steps);
    EXPECT_EQ(run.sent, c.sent);
    EXPECT_EQ(run.down, c.downAtEnd);
    EXPECT_EQ(drive.rules().Shown().armed, c.armedAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Mapping, Sequences,
    ::testing::Values(Sequence{"StickUpWhileArmed", {Add(), Down(LeftShoulder), Y(-kFull)}, "x", {"GO"}, true},
        Sequence{"StickUpAndBack", {Add(), Down(LeftShoulder), Y(-kFull), Y(0)}, "xs", {}, true},
        Sequence{"StickDown", {Add(), Down(LeftShoulder), Y(kFull), Y(0)}, "ws", {}, true},
        Sequence{"StickLeftAndRight", {Add(), Down(LeftShoulder), X(-kFull), X(0), X(kFull), X(0)}, "asds", {}, true},
        Sequence{"BigTurnsWithRightShoulder",
            {Add(), Down(LeftShoulder), Down(RightShoulder), X(-kFull), X(kFull), X(0)}, "qes", {}, true},
        // RB pressed or let go mid-turn changes the turn with one byte.
        Sequence{"RightShoulderMidTurn",
            {Add(), Down(LeftShoulder), X(-kFull), Down(RightShoulder), Up(RightShoulder), X(0)}, "aqas", {}, true},
        // RB makes no straight drive bigger.
        Sequence{
            "RightShoulderWhileGoing", {Add(), Down(LeftShoulder), Y(-kFull), Down(RightShoulder)}, "x", {"GO"}, true},
        Sequence{"DpadDrives",
            {Add(), Down(LeftShoulder), Down(DpadUp), Up(DpadUp), Down(DpadRight), Up(DpadRight), Down(DpadDown),
                Up(DpadDown), Down(DpadLeft), Up(DpadLeft)},
            "xsdswsas", {}, true},
        Sequence{"StickStraightThroughToTheOtherSide", {Add(), Down(LeftShoulder), Y(-kFull), Y(kFull), Y(0)}, "xws",
            {}, true},
        Sequence{"SpeedOnePerPress",
            {Add(), Down(LeftShoulder), Down(North), Up(North), Down(North), Up(North), Down(South), Up(South)}, "rrv",
            {}, true},
        Sequence{"SpeedNeedsTheShoulder", {Add(), Down(North), Up(North), Down(South), Up(South)}, ""},
        Sequence{"NothingWithoutTheShoulder", {Add(), Y(-kFull), Y(0), Down(DpadUp), Up(DpadUp)}, ""}));

INSTANTIATE_TEST_SUITE_P(Safety, Sequences,
    ::testing::Values(
        // The dead-man let go with the stick pushed: a stop at once, and nothing again until the stick has
        // been neutral and LB is pressed anew.
        Sequence{"ShoulderLetGoWithTheStickPushed", {Add(), Down(LeftShoulder), Y(-kFull), Up(LeftShoulder)}, "xs"},
        Sequence{"ShoulderAgainWithTheStickStillPushed",
            {Add(), Down(LeftShoulder), Y(-kFull), Up(LeftShoulder), Down(LeftShoulder), X(kFull), Y(0), X(0)}, "xs",
            {}, false},
        Sequence{"NeutralThenShoulderDrivesAgain",
            {Add(), Down(LeftShoulder), Y(-kFull), Up(LeftShoulder), Y(0), Down(LeftShoulder), Y(-kFull)}, "xsx",
            {"GO"}, true},
        // Held through the let-go and back to neutral: the press must be a new one.
        Sequence{"NeutralWhileStillHeldAfterALossDoesNotArm",
            {Add(), Down(LeftShoulder), Y(-kFull), Event(Op::LoseKeys), Y(0), Y(-kFull)}, "xs"},
        Sequence{"ShoulderLetGoAtRestSendsNothing", {Add(), Down(LeftShoulder), Up(LeftShoulder)}, ""},
        // The pad as it is when first seen, and a pad seen only through its events: its shoulder was held
        // before the panel knew it.
        Sequence{"AttachedWithTheStickPushed", {Add(), Y(-kFull), Down(LeftShoulder), Y(0), Y(-kFull)}, ""},
        Sequence{
            "StickAtRestFirstThenShoulder", {Add(), Y(-kFull), Y(0), Down(LeftShoulder), Y(-kFull)}, "x", {"GO"}, true},
        Sequence{"DpadHeldAtTheShoulderPress", {Add(), Down(DpadUp), Down(LeftShoulder), Up(DpadUp), Down(DpadUp)}, ""},
        Sequence{"RemovedWhileDriving", {Add(), Down(LeftShoulder), X(kFull), Remove()}, "ds"},
        Sequence{"RemovedAtRest", {Add(), Down(LeftShoulder), Remove()}, ""},
        Sequence{"BackAfterRemovalWithTheStickHeld",
            {Add(), Down(LeftShoulder), X(kFull), Remove(), AddHolding({.x = kFull}), Down(LeftShoulder), X(kFull - 1)},
            "ds"},
        Sequence{"BackAfterRemovalNeutralAndShoulder",
            {Add(), Down(LeftShoulder), X(kFull), Remove(), AddHolding({.x = kFull}), X(0), Down(LeftShoulder),
                X(kFull)},
            "dsd", {"Right_Small"}, true},
        Sequence{"AttachedWithTheShoulderHeld",
            {AddHolding({.leftShoulder = true}), Y(-kFull), Y(0), Up(LeftShoulder), Down(LeftShoulder), Y(-kFull)}, "x",
            {"GO"}, true},
        Sequence{"AttachedHoldingEverything",
            {AddHolding({.leftShoulder = true, .up = true, .y = -kFull}), Up(DpadUp), Y(0), Y(-kFull)}, ""},
        Sequence{
            "WindowLostWhileDriving", {Add(), Down(LeftShoulder), Y(kFull), Event(Op::LoseKeys), Y(0), Y(kFull)}, "ws"},
        Sequence{"WindowLostThenShoulderAnew",
            {Add(), Down(LeftShoulder), Y(kFull), Event(Op::LoseKeys), Y(0), Up(LeftShoulder), Down(LeftShoulder),
                Y(kFull)},
            "wsw", {"Back"}, true},
        // The port (re)connected: a held direction stops, and the pad is disarmed.
        Sequence{"PortConnectedWhileDriving",
            {Add(), Down(LeftShoulder), Y(-kFull), Event(Op::Disarm), Y(0), Y(-kFull)}, "xs"},
        Sequence{"StopAtRest", {Add(), Down(East), Up(East)}, "s"},
        // B while driving is one change: one stop, not the direction's and then the stop's own.
        Sequence{"StopWhileDriving", {Add(), Down(LeftShoulder), Y(-kFull), Down(East), Up(East), X(-kFull)}, "xs"},
        // The system may tell of one press twice; the second is no press of its own.
        Sequence{"StopWhileDrivingToldTwice",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), Down(East), Down(East), Up(East), Up(East)},
            "xas"},
        Sequence{
            "StopWhileDrivingOnTheDpad", {Add(), Down(LeftShoulder), Down(DpadLeft), Down(East), Up(DpadLeft)}, "as"},
        Sequence{"StopWhileDrivingThenNeutralAndShoulderAnew",
            {Add(), Down(LeftShoulder), Y(-kFull), Down(East), Up(East), Y(0), Up(LeftShoulder), Down(LeftShoulder),
                Y(kFull)},
            "xsw", {"Back"}, true},
        Sequence{"StopUnarmedWhileAKeyDrives", {Add(), Event(Op::KeyDown), Down(East), Up(East)}, "xs", {"GO"}}));

// Keys and pad feed one core: the loss of either stops the vehicle; the other drives again only on a new press.
INSTANTIATE_TEST_SUITE_P(KeysAndPad, Sequences,
    ::testing::Values(
        Sequence{"PadThenKeyHandOver",
            {Add(), Down(LeftShoulder), X(-kFull), Event(Op::KeyDown), X(0), Event(Op::KeyUp)}, "axs", {}, true},
        Sequence{"PadBackToNeutralHandsOverToTheKey", {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), X(0)},
            "xax", {"GO"}, true},
        Sequence{"DeadManWithAKeyHeldStopsBoth",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), Up(LeftShoulder), Event(Op::KeyUp)}, "xas"},
        Sequence{"RemovedWithAKeyHeldStopsBoth",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), Remove(), Event(Op::KeyUp)}, "xas"},
        // The system centred the stick and let go of LB a read before it told of the removal: the key took
        // over for that moment, and the removal still stops it.
        Sequence{"RemovedJustAfterItsCentringStopsTheKeyToo",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), X(0), Up(LeftShoulder), Remove()}, "xaxs"},
        Sequence{"KeyDrivesAgainOnlyOnANewPressAfterTheRemoval",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), X(0), Remove(), Event(Op::KeyUp), Wait(100),
                Event(Op::KeyDown)},
            "xaxsx", {"GO"}},
        Sequence{"RemovedWellAfterItsLetGoLeavesTheKeyDriving",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), X(0),
                Wait(static_cast<int>(PadRules::kGoneAfterLetGo.count())), Remove()},
            "xax", {"GO"}},
        Sequence{"RemovedJustAfterItsLetGoAloneSendsNoSecondStop",
            {Add(), Down(LeftShoulder), X(-kFull), X(0), Remove()}, "as"},
        // B while the pad drives over a held key: one stop, and the key counts again only on a new press.
        Sequence{"StopWhileDrivingOverAKey",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), Down(East), Up(East), Event(Op::KeyUp)}, "xas"},
        Sequence{"KeyAgainAfterTheStop",
            {Add(), Event(Op::KeyDown), Down(LeftShoulder), X(-kFull), Down(East), Event(Op::KeyUp), Wait(100),
                Event(Op::KeyDown)},
            "xasx", {"GO"}},
        Sequence{"KeyLostStopsThePadToo",
            {Add(), Down(LeftShoulder), X(-kFull), Event(Op::KeyDown), Event(Op::LoseKeys), X(0), X(-kFull)}, "axs"}));

// Two pads drive each on its own shoulder; the one that drove going away stops both.
INSTANTIATE_TEST_SUITE_P(TwoPads, Sequences,
    ::testing::Values(
        Sequence{"SecondPadArmsOnItsOwnShoulder",
            {Add(1), Add(2), Down(LeftShoulder, 1), Y(-kFull, 2), Y(0, 2), Y(-kFull, 1)}, "x", {"GO"}, true},
        Sequence{"OtherPadRemovedAtRestChangesNothing",
            {Add(1), Add(2), Down(LeftShoulder, 1), Y(-kFull, 1), Remove(2)}, "x", {"GO"}, true},
        Sequence{"DrivingPadRemovedDisarmsTheOther",
            {Add(1), Add(2), Down(LeftShoulder, 1), Down(LeftShoulder, 2), Y(-kFull, 1), Remove(1), Y(kFull, 2)},
            "xs"}));

// The stick enters past half its travel and leaves below a third; the larger axis wins.
struct Threshold {
    const char* name;
    std::vector<std::pair<int, int>> path; // x, y
    std::vector<StickDirection> seen;
};

void PrintTo(const Threshold& threshold, std::ostream* out)
{
    *out << threshold.name;
}

class Hysteresis : public ::testing::TestWithParam<Threshold> { };

TEST_P(Hysteresis, StickEntersPastHalfAndLeavesBelowAThird)
{
    StickDirection now = StickDirection::None;
    std::vector<StickDirection> seen;
    for (const auto& [x, y] : GetParam().path) {
        now = NextDirection(now, x, y);
        seen.push_back(now);
    }
    EXPECT_EQ(seen, GetParam().seen);
}

constexpr int kHalf = PadRules::kEnter;
constexpr int kThird = PadRules::kLeave;

INSTANTIATE_TEST_SUITE_P(Stick, Hysteresis,
    ::testing::Values(
        Threshold{"AtHalfIsNotIn", {{0, -kHalf}, {0, -kHalf - 1}}, {StickDirection::None, StickDirection::Up}},
        Threshold{"RestingAroundHalfStaysIn",
            {{0, -kHalf - 1}, {0, -kHalf + 200}, {0, -kHalf - 200}, {0, -kHalf + 300}},
            {StickDirection::Up, StickDirection::Up, StickDirection::Up, StickDirection::Up}},
        Threshold{"LeavesOnlyBelowAThird", {{kHalf + 1, 0}, {kThird, 0}, {kThird - 1, 0}, {kHalf, 0}},
            {StickDirection::Right, StickDirection::Right, StickDirection::None, StickDirection::None}},
        Threshold{"RestingAroundAThirdDoesNotReenter", {{0, kFull}, {0, kThird - 1}, {0, kThird + 1}, {0, kThird - 1}},
            {StickDirection::Down, StickDirection::None, StickDirection::None, StickDirection::None}},
        Threshold{
            "LargerAxisWins", {{-20'000, 25'000}, {-25'000, 20'000}}, {StickDirection::Down, StickDirection::Left}},
        Threshold{"LargerAxisWinsFromRest", {{-25'000, 20'000}}, {StickDirection::Left}},
        // Over a diagonal the held direction gives way only to an axis clearly the larger.
        Threshold{"DiagonalDoesNotFlicker", {{23'000, -22'000}, {22'000, -23'000}, {23'000, -22'500}},
            {StickDirection::Right, StickDirection::Right, StickDirection::Right}},
        Threshold{"ClearlyLargerTakesOver", {{23'000, -10'000}, {15'000, -kFull}},
            {StickDirection::Right, StickDirection::Up}},
        Threshold{"SnapToTheOtherSide", {{0, -kFull}, {0, kFull}}, {StickDirection::Up, StickDirection::Down}},
        Threshold{"ExtremesOfTheRange", {{-32'768, 0}, {0, -32'768}}, {StickDirection::Left, StickDirection::Up}}));

// One byte per change of direction: a stick resting near a threshold sends nothing more.
TEST(PadRules, StickRestingNearAThresholdSendsOneByte)
{
    std::vector<Step> steps{Add(), Down(LeftShoulder)};
    for (int jitter = 0; jitter < 50; ++jitter) {
        steps.push_back(Y(-kHalf + (jitter % 2 == 0 ? 300 : -300)));
    }
    for (int jitter = 0; jitter < 50; ++jitter) {
        steps.push_back(Y(-kThird + (jitter % 2 == 0 ? 300 : -300)));
    }
    Drive drive;
    EXPECT_EQ(drive.Play(steps).sent, "xs");
}

TEST(PadRules, EachByteCarriesItsCause)
{
    Drive drive;
    const Outcome& run =
        drive.Play({Add(), Down(LeftShoulder), Y(-kFull), Y(0), Down(North), Y(kFull), Up(LeftShoulder), Down(East),
            Y(0), Down(LeftShoulder), X(kFull), Remove(), Add(2), Down(LeftShoulder, 2), X(-kFull, 2), Down(East, 2)});
    EXPECT_EQ(run.sent, "xsrwssdsas");
    using enum SendCause;
    EXPECT_EQ(run.causes,
        (std::vector<SendCause>{Pad, StopOnRelease, Pad, Pad, StopOnLoss, Pad, Pad, StopOnLoss, Pad, StopOnLoss}));
}

TEST(PadRules, ShowsWhetherAPadIsThereAndArmed)
{
    Drive drive;
    const Outcome& run = drive.Play({Add(), Down(LeftShoulder), Y(-kFull), Up(LeftShoulder), Y(0), Down(LeftShoulder),
        Event(Op::LoseKeys), Remove()});
    EXPECT_EQ(run.shown,
        (std::vector<PadShown>{
            {true, false}, {true, true}, {true, false}, {true, true}, {true, false}, {false, false}}));
}

} // namespace
} // namespace vorelin
