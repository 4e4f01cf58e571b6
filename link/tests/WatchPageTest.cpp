// The watcher's rules on a fake clock, and the Windows watcher's command line, on every platform.
#include "WatchPage.h"
#include "TestTables.h"

#include <gtest/gtest.h>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;
using namespace std::chrono_literals;

// The look and NextWatchStep take times as plain nanosecond counts; this lets the rows be written
// as durations, so Ns(1s) is 1000000000.
constexpr std::int64_t Ns(std::chrono::nanoseconds at)
{
    return at.count();
}

struct StepCase {
    const char* name;
    WatchLook look;
    std::chrono::nanoseconds now;
    bool stop;
    // How long the watcher may sleep before it has to look again; nullopt means without limit,
    // until something wakes it.
    std::optional<std::chrono::nanoseconds> wait;
    bool stopsAtEnd;
};

class WatcherStep : public ::testing::TestWithParam<StepCase> { };

TEST_P(WatcherStep, SleepsUntilAMarkWouldBeTooOldAndStopsOnceItIs)
{
    const StepCase& c = GetParam();
    const WatchStep step = NextWatchStep(c.look, Ns(c.now));
    EXPECT_EQ(step.stop, c.stop);
    EXPECT_EQ(step.wait, c.wait);
    // Asked of the same look but without a clock: the panel's end calls for a stop during a hold
    // however fresh the mark is, unless the stop was sent already.
    EXPECT_EQ(StopsAtPanelEnd(c.look), c.stopsAtEnd);
}

// The wait is what is left of kFrozenAfter. A mark at 1 s seen at 1.05 s leaves 200 ms, so the
// limit is 250 ms. The limit itself counts as too old: one nanosecond before it the watcher still
// waits 1 ns, and exactly on it the watcher stops.
INSTANTIATE_TEST_SUITE_P(Looks, WatcherStep,
    ::testing::Values(
        StepCase{"NothingHeldSleepsWithoutLimit", {false, Ns(1s), false}, 10s, false, std::nullopt, false},
        StepCase{"AFreshMarkWaitsOutTheRest", {true, Ns(1s), false}, 1s + 50ms, false, 200ms, true},
        StepCase{"AMarkJustYoungEnough", {true, Ns(1s), false}, 1s + kFrozenAfter - 1ns, false, 1ns, true},
        StepCase{"AMarkJustTooOldStops", {true, Ns(1s), false}, 1s + kFrozenAfter, true, std::nullopt, true},
        StepCase{"AMarkLongAgoStops", {true, Ns(1s), false}, 1h, true, std::nullopt, true},
        // The panel marked after the watcher read the clock: not a freeze.
        StepCase{"AMarkFromAfterTheLook", {true, Ns(2s), false}, 1s, false, 1s + kFrozenAfter, true},
        StepCase{"StoppedAndNotYetHeardSleepsWithoutLimit", {true, Ns(1s), true}, 1h, false, std::nullopt, false},
        StepCase{"StoppedAndTheHoldEnded", {false, Ns(1s), true}, 1h, false, std::nullopt, false}),
    vorelin::testing::RowName());

TEST(WatcherArguments, ComeBackAsTheHandlesTheyName)
{
    // The values are written out in decimal: 0x1a4 is 420 and 0x7f0 is 2032. The page handle is
    // the largest 64-bit number, so a parser that went through a signed or narrower type would
    // fail here.
    const WatcherHandles handles{0x1a4, 0x7f0, 18446744073709551615u, 12};
    const std::string arguments = WatcherArguments(handles);
    EXPECT_EQ(arguments, "port=420 panel=2032 page=18446744073709551615 wake=12");
    EXPECT_EQ(ParseWatcherArguments(arguments), handles);
    // The order is not part of it.
    EXPECT_EQ(ParseWatcherArguments("wake=12 page=18446744073709551615 panel=2032 port=420"), handles);
}

struct RefusedCase {
    const char* name;
    const char* arguments;
};

class WatcherArgumentsRefused : public ::testing::TestWithParam<RefusedCase> { };

// A line must hold the four names exactly once, each with a nonzero decimal number; otherwise the
// result is nullopt, not a partly filled set of handles.
TEST_P(WatcherArgumentsRefused, StartNoWatcher)
{
    EXPECT_EQ(ParseWatcherArguments(GetParam().arguments), std::nullopt) << GetParam().arguments;
}

// TooLarge is one above the largest 64-bit value, so it must be refused and not wrap round to 0.
// OneTwice has all four names and fails only for the repeated port.
INSTANTIATE_TEST_SUITE_P(Lines, WatcherArgumentsRefused,
    ::testing::Values(RefusedCase{"Nothing", ""}, RefusedCase{"OneMissing", "port=1 panel=2 page=3"},
        RefusedCase{"OneTwice", "port=1 panel=2 page=3 wake=4 port=5"},
        RefusedCase{"AnUnknownName", "port=1 panel=2 page=3 wake=4 more=5"},
        RefusedCase{"NoNumber", "port= panel=2 page=3 wake=4"},
        RefusedCase{"NotANumber", "port=1x panel=2 page=3 wake=4"},
        RefusedCase{"Negative", "port=-1 panel=2 page=3 wake=4"},
        RefusedCase{"ZeroIsNoHandle", "port=0 panel=2 page=3 wake=4"},
        RefusedCase{"TooLarge", "port=18446744073709551616 panel=2 page=3 wake=4"},
        RefusedCase{"NoEquals", "port 1 panel=2 page=3 wake=4"}),
    vorelin::testing::RowName());

TEST(WatcherName, IsWhatEachSystemListsIt)
{
    EXPECT_EQ(WatcherName(Platform::Linux), "vorelin-lock");
    // Beside vorelin.exe in the packages.
    EXPECT_EQ(WatcherName(Platform::Windows), "vorelin-watch.exe");
}

} // namespace
} // namespace vorelin
