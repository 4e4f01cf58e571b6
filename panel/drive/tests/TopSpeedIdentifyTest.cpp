// The top speed, 「識別」 and 「初期状態に戻す」 in the drive core, on a fake clock: every input source
// (click, key, pad, replay) meets the same cap, and the blink drives nothing.
#include "Controls.h"
#include "DriveCore.h"
#include "DriveOutlet.h"
#include "IdentifyBlink.h"
#include "PadRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vorelin {
namespace {

using namespace std::chrono_literals;

// Press and Release name a key by its source and this code, so both calls for one key must use the
// same constant.
constexpr std::uint32_t kPlusScan = 21;
constexpr std::uint32_t kUpScan = 111;

// The drive core wired to a fake line and a fake clock. The members are declared in order of need:
// the core is built on the outlet, and the pad rules on the core. Their lambdas hold this object's
// address, so it is passed by reference and must not be moved.
class Core {
public:
    Core() { core.SetReleaseGrace(0ms); }

    // Runs the clock to `ms` from now, expiring what falls due as the window's timer would.
    void Advance(std::chrono::milliseconds by)
    {
        const DriveClock::time_point until = now + by;
        // The deadline is read again after each expiry, since handling one may set the next. The
        // clock stops at each deadline in turn, so Expire() sees the exact time and not the end of
        // the span. A deadline that falls right on the end still runs.
        while (const auto deadline = core.Deadline()) {
            if (*deadline > until) {
                break;
            }
            now = *deadline;
            core.Expire(now);
        }
        now = until;
    }

    // The bytes the line accepted, one letter each, in sending order.
    std::string sent;
    std::vector<SendCause> causes;
    std::vector<std::pair<BoardCommand, SendCause>> withheld;
    DriveClock::time_point now{1s};
    // Cleared to make the line refuse: the outlet's sender then returns false and nothing is added
    // to sent.
    bool lineWorks = true;
    DriveOutlet outlet{[this](const Does& does) {
                           if (!lineWorks) {
                               return false;
                           }
                           // Connecting and exiting succeed here but leave no letter, so sent
                           // holds board commands alone.
                           if (does.role != Role::Connect && does.role != Role::Exit) {
                               sent += CommandByte(does.command);
                           }
                           return true;
                       },
        [this] { return now; }};
    DriveCore core{outlet, [](const Control&, bool) {}};
    PadRules pad{core, [this] { return now; }};

    // Until this is called, causes and withheld stay empty, so a test that checks them must call
    // it before the first input.
    void Listen()
    {
        outlet.SetListener([this](const SentCommand& each) { causes.push_back(each.cause); });
        core.SetWithheldListener(
            [this](BoardCommand command, SendCause cause) { withheld.emplace_back(command, cause); });
    }
};

// Ten presses of 「SpeedUp」 by one input source.
struct Source {
    const char* name;
    SendCause cause;
    // Takes the whole harness, because the pad presses go through pad and the others through core,
    // and some need the clock moved between presses.
    std::function<void(Core&)> tenPresses;
};

void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

class TopSpeedBySource : public ::testing::TestWithParam<Source> { };

TEST_P(TopSpeedBySource, TenSpeedUpsSendExactlyTheThreeStepsAllowed)
{
    Core drive;
    drive.Listen();
    drive.core.SetTopSpeedSteps(3);
    GetParam().tenPresses(drive);
    // The replay source only queues its steps, so the clock must run before they are sent; 10 s is
    // ample for steps that span 180 ms.
    drive.Advance(10s);
    // An s is let through as well as r, because a replay can close with a stop, as the "ws"
    // expected of the interrupting replay below shows.
    EXPECT_EQ(drive.sent.find_first_not_of("rs"), std::string::npos) << drive.sent;
    EXPECT_EQ(std::count(drive.sent.begin(), drive.sent.end(), 'r'), 3) << drive.sent;
    // Ten presses less the three allowed: each press over the cap is reported, not silently
    // dropped.
    ASSERT_EQ(drive.withheld.size(), 7U);
    for (const auto& [command, cause] : drive.withheld) {
        EXPECT_EQ(command, BoardCommand::SpeedUp);
        // The report names the input that asked, not the cap that refused.
        EXPECT_EQ(cause, GetParam().cause);
    }
    EXPECT_TRUE(drive.core.speedCap().AtCap());
}

// Each source presses in its own way. The key is released between presses, since a key still down
// does not count again. Its stamps rise by 100 a press, in step with the 100 ms the clock moves.
// The pad must be added before its buttons count, and its shoulder button stays down while North
// is pressed ten times.
INSTANTIATE_TEST_SUITE_P(EveryInput, TopSpeedBySource,
    ::testing::Values(Source{"Click", SendCause::Click,
                          [](Core& drive) {
                              for (int i = 0; i < 10; ++i) {
                                  drive.core.Click(Speeds(BoardCommand::SpeedUp));
                              }
                          }},
        Source{"Key", SendCause::Key,
            [](Core& drive) {
                for (int i = 0; i < 10; ++i) {
                    const auto stamp = static_cast<std::uint64_t>(i * 100);
                    drive.core.Press(
                        {{InputSource::Key, kPlusScan}, &ControlNamed("Speed_Up"), stamp, false}, drive.now);
                    drive.core.Release({InputSource::Key, kPlusScan}, stamp + 50, drive.now);
                    drive.Advance(100ms);
                }
            }},
        Source{"Pad", SendCause::Pad,
            [](Core& drive) {
                drive.pad.Added(1);
                drive.pad.Button(1, PadButton::LeftShoulder, true);
                for (int i = 0; i < 10; ++i) {
                    drive.pad.Button(1, PadButton::North, true);
                    drive.pad.Button(1, PadButton::North, false);
                    drive.Advance(100ms);
                }
            }},
        Source{"Replay", SendCause::Replay,
            [](Core& drive) {
                std::vector<ReplayStep> steps;
                for (int i = 0; i < 10; ++i) {
                    steps.push_back({std::chrono::milliseconds(i * 20), BoardCommand::SpeedUp});
                }
                drive.core.StartReplay(std::move(steps), ReplayMode::Free, drive.now);
            }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TopSpeed, CountsFromTheStartAndNeverBelowIt)
{
    Core drive;
    drive.core.SetTopSpeedSteps(2);
    const auto click = [&](BoardCommand command) { drive.core.Click(Speeds(command)); };
    // Down below the start earns nothing: two ups from there are all the cap allows.
    click(BoardCommand::SpeedDown);
    click(BoardCommand::SpeedDown);
    click(BoardCommand::SpeedUp);
    click(BoardCommand::SpeedUp);
    click(BoardCommand::SpeedUp);
    // Had the two downs been counted below zero, the third up would have gone out too.
    EXPECT_EQ(drive.sent, "vvrr");
    // One down at the cap makes room for one up again.
    click(BoardCommand::SpeedDown);
    click(BoardCommand::SpeedUp);
    click(BoardCommand::SpeedUp);
    EXPECT_EQ(drive.sent, "vvrrvr");
}

TEST(TopSpeed, ABytheLineRefusedIsNoStep)
{
    Core drive;
    drive.core.SetTopSpeedSteps(1);
    drive.lineWorks = false;
    drive.core.Click(Speeds(BoardCommand::SpeedUp));
    // The refused up must leave the count at zero: of the next two ups the first takes the single
    // step allowed and the second is withheld. Had the refusal used up the step, nothing would be
    // sent.
    drive.lineWorks = true;
    drive.core.Click(Speeds(BoardCommand::SpeedUp));
    drive.core.Click(Speeds(BoardCommand::SpeedUp));
    EXPECT_EQ(drive.sent, "r");
}

TEST(TopSpeed, ZeroStepsKeepsTheStartSpeedAndSpeedDownStillGoes)
{
    Core drive;
    // Zero is a real cap, not a way of saying there is none.
    drive.core.SetTopSpeedSteps(0);
    drive.core.Click(Speeds(BoardCommand::SpeedUp));
    drive.core.Click(Speeds(BoardCommand::SpeedDown));
    EXPECT_EQ(drive.sent, "v");
}

// Turns commands into the letters the line would carry, so that patterns compare, and fail, as
// readable strings.
std::string Bytes(const std::vector<BoardCommand>& commands)
{
    std::string bytes;
    for (const BoardCommand command : commands) {
        bytes += CommandByte(command);
    }
    return bytes;
}

TEST(IdentifyPattern, RunsOneToEightAndBackTwiceThenTheLitLed)
{
    // One sweep up and back is 14 bytes, because 7 and 0 are not repeated at the turns. Two sweeps
    // make 28, a closing 0 makes 29, and the lit LED is the thirtieth.
    EXPECT_EQ(Bytes(IdentifyBlink::Pattern(BoardCommand::Led3)),
        "0123456765432101234567654321"
        "0"
        "3");
    EXPECT_EQ(Bytes(IdentifyBlink::Pattern(std::nullopt)), "01234567654321012345676543210");
    // Lit on LED 1, where the pattern ends anyway: no byte more.
    EXPECT_EQ(Bytes(IdentifyBlink::Pattern(BoardCommand::Led0)), "01234567654321012345676543210");
}

TEST(Identify, BlinksOnTheClockWithLedBytesAloneAndRelightsTheLitLed)
{
    Core drive;
    drive.Listen();
    drive.core.Click(Lights(5));
    // Drops the byte that lit the LED, and its cause, so that what follows holds the blink alone.
    drive.sent.clear();
    drive.causes.clear();
    const DriveClock::time_point start = drive.now;
    drive.core.Identify(drive.now);
    EXPECT_EQ(drive.sent, "0") << "the first at once";
    EXPECT_TRUE(drive.core.Identifying());
    EXPECT_EQ(drive.core.Deadline(), start + IdentifyBlink::kStep);
    // The first byte went at once, so seven steps later eight are out, the eighth falling exactly
    // on the end of the span.
    drive.Advance(IdentifyBlink::kStep * 7);
    EXPECT_EQ(drive.sent, "01234567");
    // Leaves time for the remaining 22 of the 30 bytes, the last of them relighting LED 5.
    drive.Advance(10s);
    EXPECT_EQ(drive.sent, Bytes(IdentifyBlink::Pattern(BoardCommand::Led5)));
    EXPECT_EQ(drive.sent.back(), '5');
    EXPECT_FALSE(drive.core.Identifying());
    EXPECT_FALSE(drive.core.Holding()) << "a blink is no drive";
    EXPECT_EQ(drive.core.Deadline(), std::nullopt);
    for (const SendCause cause : drive.causes) {
        EXPECT_EQ(cause, SendCause::Identify);
    }
}

// An input that cuts a blink short. The expected text holds no LED digit in any row, so the lit
// LED is not restored either.
struct Interruption {
    const char* name;
    std::function<void(Core&)> act;
    std::string after; // what went once the blink's first bytes were out
};

void PrintTo(const Interruption& interruption, std::ostream* out)
{
    *out << interruption.name;
}

class IdentifyEndedBy : public ::testing::TestWithParam<Interruption> { };

TEST_P(IdentifyEndedBy, TheInputGoesAtOnceAndNoBlinkFollows)
{
    Core drive;
    drive.core.Identify(drive.now);
    // Stops in mid-pattern, with the first byte and two more sent, so there is still a blink to
    // cut off.
    drive.Advance(IdentifyBlink::kStep * 2);
    ASSERT_EQ(drive.sent, "012");
    GetParam().act(drive);
    // Gives a leftover blink time to show itself; a deadline not cleared would add digits here.
    drive.Advance(10s);
    EXPECT_EQ(drive.sent, "012" + GetParam().after);
    EXPECT_FALSE(drive.core.Identifying());
}

// Losing the keys sends nothing, as none is held here, and connecting leaves no letter in sent;
// both must still end the blink.
INSTANTIATE_TEST_SUITE_P(EveryInput, IdentifyEndedBy,
    ::testing::Values(Interruption{"DriveKey",
                          [](Core& drive) {
                              drive.core.Press({{InputSource::Key, kUpScan}, &ControlNamed("GO"), 1, false}, drive.now);
                          },
                          "x"},
        Interruption{"Click", [](Core& drive) { drive.core.Click(Drives(BoardCommand::Halt)); }, "s"},
        Interruption{"PadStop",
            [](Core& drive) {
                drive.pad.Added(1);
                drive.pad.Button(1, PadButton::East, true);
            },
            "s"},
        Interruption{"KeysLost", [](Core& drive) { drive.core.LoseAll(); }, ""},
        Interruption{"Connect", [](Core& drive) { drive.core.Click(kConnects); }, ""},
        Interruption{"Replay",
            [](Core& drive) {
                drive.core.StartReplay({{0ms, BoardCommand::Reverse}}, ReplayMode::Free, drive.now);
            },
            "ws"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Identify, DoesNotStartWhileADriveIsHeld)
{
    Core drive;
    drive.core.Press({{InputSource::Key, kUpScan}, &ControlNamed("GO"), 1, false}, drive.now);
    drive.core.Identify(drive.now);
    // The request is dropped, not put off: no LED byte comes later.
    drive.Advance(10s);
    EXPECT_EQ(drive.sent, "x");
}

TEST(ReplaySetting, TurnedOffNoReplayStarts)
{
    Core drive;
    drive.core.SetReplayAllowed(false);
    drive.core.StartReplay({{0ms, BoardCommand::Forward}, {10ms, BoardCommand::LeftBig}}, ReplayMode::Free, drive.now);
    // Refused as a whole: neither the step due at once nor a closing stop is sent.
    drive.Advance(1s);
    EXPECT_EQ(drive.sent, "");
    EXPECT_FALSE(drive.core.Replaying());
}

TEST(BackToStart, StopsAndTakesTheSpeedBackDownToTheStart)
{
    Core drive;
    drive.Listen();
    for (int i = 0; i < 4; ++i) {
        drive.core.Click(Speeds(BoardCommand::SpeedUp));
    }
    // Four ups and one down leave the speed three steps above the start, which is where the three
    // v below come from.
    drive.core.Click(Speeds(BoardCommand::SpeedDown));
    drive.core.Press({{InputSource::Key, kUpScan}, &ControlNamed("GO"), 1, false}, drive.now);
    drive.sent.clear();
    drive.causes.clear();
    drive.core.BackToStart();
    // The stop goes first, so the drive has ended before the speed is changed.
    EXPECT_EQ(drive.sent, "svvv");
    EXPECT_FALSE(drive.core.Holding());
    EXPECT_EQ(drive.core.speedCap().Steps(), 0);
    // All four bytes carry this cause, the stop included.
    EXPECT_EQ(drive.causes, std::vector<SendCause>(4, SendCause::BackToStart));
    // The key still down drives again only once pressed anew.
    drive.core.Press({{InputSource::Key, kUpScan}, &ControlNamed("GO"), 1, false}, drive.now);
    // No release came between the two presses, so the second is taken as the same key still down
    // and sends no x.
    EXPECT_EQ(drive.sent, "svvv");
}

} // namespace
} // namespace vorelin
