// The vehicle model through the board's own bytes: sequences of presses at set times, and where they leave it.
#include "SimulatedBoard.h"
#include "StateText.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace vorelin::board {
namespace {

using vorelin::testing::PrintTo;

// Plays timed bytes into a SimulatedBoard and checks where the vehicle is, what trail it leaves,
// which LED is lit and how the state reads as text. Time is only a number passed with each call,
// so an hour of driving needs no waiting. Presses are listed in time order and the board is asked
// at or after the last one. Positions are centimetres from the centre of the floor with y upwards,
// and headings are degrees clockwise from straight up.
struct Press {
    double at; // seconds on the test's clock
    char byte;
};

// Moving is false both for a halted vehicle and for one held by a wall; againstWall tells the two
// apart.
struct PoseCase {
    const char* name;
    std::vector<Press> presses;
    double when;
    Pose expected;
    bool moving;
    bool againstWall;
};

// Headings compared round the circle, so that 359.99° and 0° are neighbours.
[[nodiscard]] double HeadingGap(double a, double b)
{
    // For 359.99 and 0 the difference is 359.99, and the shorter way round is 0.01. The fmod folds
    // away whole turns first.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// The expected wall poses can be worked out by hand. In AnArcIntoTheWallStopsThere, 4 s forward
// reach y 80, and the left arc then runs round (-22.5, 80). It meets y 88 where the sine of the
// turned angle is 8/22.5, at 20.83°, which gives heading 339.17 and x = -22.5 * (1 - 0.9347) =
// -1.47.
class PosesAfterPresses : public ::testing::TestWithParam<PoseCase> { };

TEST_P(PosesAfterPresses, AreExact)
{
    const PoseCase& c = GetParam();
    SimulatedBoard board;
    for (const Press& press : c.presses) {
        (void)board.Receive(press.byte, Seconds{press.at});
    }
    // The pose is asked for once, at the end; nothing has to step the vehicle between the presses
    // and this moment.
    const Pose pose = board.vehicle().PoseAt(Seconds{c.when});
    EXPECT_NEAR(pose.x, c.expected.x, 1e-6);
    EXPECT_NEAR(pose.y, c.expected.y, 1e-6);
    EXPECT_NEAR(HeadingGap(pose.heading, c.expected.heading), 0.0, 1e-6) << pose.heading;
    // HeadingGap would accept -90 for 270 or 360 for 0, so the range from 0 up to but not
    // including 360 is checked separately.
    EXPECT_GE(pose.heading, 0.0);
    EXPECT_LT(pose.heading, 360.0);
    EXPECT_EQ(board.vehicle().MovingAt(Seconds{c.when}), c.moving);
    EXPECT_EQ(board.vehicle().AgainstWallAt(Seconds{c.when}), c.againstWall);
}

// 100 units of speed are 20 cm/s a wheel. A turn on the spot at 100 turns 40/15 rad/s, so a quarter
// turn takes 0.58905 s; the narrow turns run on a circle of 22.5 cm at 2/3 rad/s (a quarter in 2.35619 s).
// The centre stops 12 cm (the outline) short of a wall: y 88 at the top, x 138 at the sides.
INSTANTIATE_TEST_SUITE_P(Sequences, PosesAfterPresses,
    ::testing::Values(PoseCase{"StartsAtTheCentreFacingUp", {}, 5.0, {0, 0, 0}, false, false},
        PoseCase{"ForwardAtTwentyCmPerSecond", {{1.0, 'x'}}, 3.0, {0, 40, 0}, true, false},
        PoseCase{"ReverseGoesDown", {{0.0, 'w'}}, 1.5, {0, -30, 0}, true, false},
        PoseCase{"HaltKeepsThePose", {{0.0, 'x'}, {1.0, 's'}}, 9.0, {0, 20, 0}, false, false},
        PoseCase{"BigRightTurnsOnTheSpot", {{0.0, 'e'}}, 0.5890486225480862, {0, 0, 90}, true, false},
        PoseCase{"BigLeftTurnsOnTheSpot", {{0.0, 'q'}}, 0.5890486225480862, {0, 0, 270}, true, false},
        PoseCase{"SmallLeftIsAnArc", {{0.0, 'a'}}, 2.356194490192345, {-22.5, 22.5, 270}, true, false},
        PoseCase{"SmallRightIsTheMirror", {{0.0, 'd'}}, 2.356194490192345, {22.5, 22.5, 90}, true, false},
        PoseCase{"SmallLeftComesRoundToTheStart", {{0.0, 'a'}}, 4 * 2.356194490192345, {0, 0, 0}, true, false},
        PoseCase{"FasterAt250",
            {{0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'},
                {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {0.0, 'r'}, {1.0, 'x'}},
            2.0, {0, 50, 0}, true, false},
        PoseCase{"SpeedChangeAppliesAtOnce", {{0.0, 'x'}, {1.0, 'r'}}, 2.0, {0, 42, 0}, true, false},
        PoseCase{"SpeedZeroStandsStill",
            {{0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'}, {0.0, 'v'},
                {0.0, 'v'}, {0.0, 'x'}},
            5.0, {0, 0, 0}, false, false},
        // Faster on the same circle: 22/15 * 0.5 rad/s after the change, a quarter in 2.14199 s.
        PoseCase{"SpeedChangeMidArcKeepsTheCircle", {{0.0, 'a'}, {2.356194490192345, 'r'}},
            2.356194490192345 + 2.14199499108395, {-45, 0, 180}, true, false},
        PoseCase{"ForwardStopsAtTheTopWall", {{0.0, 'x'}}, 10.0, {0, 88, 0}, false, true},
        PoseCase{"ReverseLeavesTheWall", {{0.0, 'x'}, {10.0, 'w'}}, 11.0, {0, 68, 0}, true, false},
        PoseCase{
            "TurnOnTheSpotAtTheWall", {{0.0, 'x'}, {10.0, 'e'}}, 10.0 + 0.5890486225480862, {0, 88, 90}, true, false},
        PoseCase{"ThenAlongTheWallToTheCorner", {{0.0, 'x'}, {10.0, 'e'}, {10.5890486225480862, 'x'}}, 30.0,
            {138, 88, 90}, false, true},
        PoseCase{"AnArcIntoTheWallStopsThere", {{0.0, 'x'}, {4.0, 'a'}}, 7.0,
            {-1.4702591551869106, 88, 339.17250306798786}, false, true},
        PoseCase{"AnArcOutOfTheWallIsNotHeld", {{0.0, 'x'}, {10.0, 'e'}, {10.5890486225480862, 'd'}},
            10.5890486225480862 + 2.356194490192345, {22.5, 88 - 22.5, 180}, true, false},
        PoseCase{"AnArcThatWouldLeaveThroughTheWallIsHeld", {{0.0, 'x'}, {10.0, 'd'}}, 12.0, {0, 88, 0}, false, true},
        PoseCase{"AnUnknownByteChangesNothing", {{0.0, 'x'}, {1.0, 'z'}}, 2.0, {0, 40, 0}, true, false}),
    vorelin::testing::RowName());

TEST(Vehicle, ResetGoesBackToTheStartAndClearsTheTrail)
{
    SimulatedBoard board;
    (void)board.Receive('x', Seconds{0});
    (void)board.Receive('e', Seconds{1});
    // Reset comes in the middle of a turn, after 1 s forward, so position, heading and trail all
    // have something to lose.
    board.vehicle().Reset(Seconds{2});
    const Pose pose = board.vehicle().PoseAt(Seconds{2});
    // Exact comparison is possible because the pose is asked for at the very moment of the reset,
    // before any movement is added.
    EXPECT_EQ(pose.x, 0.0);
    EXPECT_EQ(pose.y, 0.0);
    EXPECT_EQ(pose.heading, 0.0);
    const auto trail = board.vehicle().Trail(Seconds{2});
    // The one point left is the start itself; the 20 cm driven before the reset are gone.
    ASSERT_EQ(trail.size(), 1u);
    // The wheels run on: the board was told to turn and has not been told otherwise.
    EXPECT_TRUE(board.vehicle().MovingAt(Seconds{2}));
}

TEST(Vehicle, TrailFollowsLinesAndArcs)
{
    SimulatedBoard board;
    (void)board.Receive('x', Seconds{0});
    (void)board.Receive('d', Seconds{1});
    // The second argument is the greatest spacing in centimetres between points on an arc. The
    // quarter circle is about 35.3 cm long, so it needs many points, while the straight needs only
    // its two ends.
    const auto trail = board.vehicle().Trail(Seconds{1 + 2.356194490192345}, 1.0);
    // Must stop the test when it fails, because trail[1] is read below.
    ASSERT_GE(trail.size(), 3u);
    EXPECT_NEAR(trail.front().x, 0.0, 1e-9);
    EXPECT_NEAR(trail.front().y, 0.0, 1e-9);
    EXPECT_NEAR(trail[1].y, 20.0, 1e-9);
    // Every point of the arc on its circle round (22.5, 20), no two more than 1 cm apart.
    for (std::size_t i = 1; i < trail.size(); ++i) {
        EXPECT_NEAR(std::hypot(trail[i].x - 22.5, trail[i].y - 20.0), 22.5, 1e-6);
        // The step from point 0 to point 1 is the 20 cm straight, so the spacing limit starts with
        // the next pair.
        if (i > 1) {
            EXPECT_LE(std::hypot(trail[i].x - trail[i - 1].x, trail[i].y - trail[i - 1].y), 1.0 + 1e-9);
        }
    }
    // A quarter turn to the right round (22.5, 20) ends directly above that centre, at y 20 +
    // 22.5.
    EXPECT_NEAR(trail.back().x, 22.5, 1e-6);
    EXPECT_NEAR(trail.back().y, 42.5, 1e-6);
}

TEST(Vehicle, CirclingForAnHourDrawsTheCircleOnce)
{
    SimulatedBoard board;
    (void)board.Receive('a', Seconds{0});
    // A full circle at 2/3 rad/s takes 9.42 s, so 9.5 s is just over one turn; an hour is about
    // 382.
    const std::size_t afterOneTurn = board.vehicle().Trail(Seconds{9.5}).size();
    const std::size_t afterAnHour = board.vehicle().Trail(Seconds{3600}).size();
    // The bound is tied to the length of one turn, so a trail that grew with every turn would
    // fail.
    EXPECT_LE(afterAnHour, 2 * afterOneTurn + 2);
    const Pose pose = board.vehicle().PoseAt(Seconds{3600});
    const auto trail = board.vehicle().Trail(Seconds{3600});
    // Limiting the trail must not freeze it: its last point still has to be where the vehicle is
    // now.
    EXPECT_NEAR(trail.back().x, pose.x, 1e-6);
    EXPECT_NEAR(trail.back().y, pose.y, 1e-6);
}

TEST(Leds, NoneLitAtStartThenOneAtATime)
{
    SimulatedBoard board;
    EXPECT_FALSE(board.LitLed().has_value());
    // The second '7' shows that a repeated press keeps the LED lit and does not toggle it. LitLed
    // counts from 0, like the digits sent.
    for (const auto& [byte, lit] : std::vector<std::pair<char, int>>{{'3', 3}, {'0', 0}, {'7', 7}, {'7', 7}}) {
        (void)board.Receive(byte, Seconds{0});
        EXPECT_EQ(board.LitLed(), lit) << byte;
    }
    (void)board.Receive('x', Seconds{0});
    (void)board.Receive('r', Seconds{0});
    EXPECT_EQ(board.LitLed(), 7) << "drive and speed commands leave the LEDs alone";
}

struct TextCase {
    const char* name;
    std::vector<Press> presses;
    double when;
    const char* expected;
};

class StateLine : public ::testing::TestWithParam<TextCase> { };

// Compares the whole line, so wording, order and rounding are all fixed. After 1 s of 'd' the
// vehicle has turned 2/3 rad, or 38.2°, and stands at x 4.82, y 13.91, which must read 5, 14 and
// 38.
TEST_P(StateLine, SaysTheStateInWholeNumbers)
{
    const TextCase& c = GetParam();
    SimulatedBoard board;
    for (const Press& press : c.presses) {
        (void)board.Receive(press.byte, Seconds{press.at});
    }
    EXPECT_EQ(StateText(board, Seconds{c.when}).toStdString(), c.expected);
}

// In Forward, 32/22 s at 22 cm/s make 32 cm. In NoMinusZero, 0.01 s in reverse leave y at -0.2,
// which must read 0 and not -0.
INSTANTIATE_TEST_SUITE_P(Cases, StateLine,
    ::testing::Values(TextCase{"AtStart", {}, 0.0, "停止 速度 100 LED なし x 0 cm y 0 cm 向き 0°"},
        TextCase{
            "Forward", {{0.0, 'r'}, {0.0, '3'}, {0.0, 'x'}}, 32.0 / 22.0, "前進 速度 110 LED 4 x 0 cm y 32 cm 向き 0°"},
        TextCase{"TrailingSpaceOfTheCaptionDropped", {{0.0, 'd'}}, 1.0,
            "小さく右 速度 100 LED なし x 5 cm y 14 cm 向き 38°"},
        TextCase{"NoMinusZero", {{0.0, 'w'}, {0.01, 's'}}, 1.0, "停止 速度 100 LED なし x 0 cm y 0 cm 向き 0°"},
        TextCase{"HeadingJustUnderAFullTurnIsZero", {{0.0, 'q'}, {0.0, '0'}}, 4 * 0.5890486225480862 - 0.001,
            "大きく左 速度 100 LED 1 x 0 cm y 0 cm 向き 0°"}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin::board
