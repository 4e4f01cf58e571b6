// The replay's timetable on a made-up clock: each byte at its offset from the start, however late the
// timer, lateness told right, and a stopped replay that never runs again.
#include "ReplaySchedule.h"
#include "JournalFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Well away from the clock's epoch, so an offset mistaken for an absolute time would miss each
// expectation by 5000 hours.
const Clock::time_point kStart = Clock::time_point{} + 5000h;

// Builds a drive whose commands alternate, so two neighbouring steps handed out in the wrong order
// compare unequal. The parity is read before the push: {0, 10, 20} gives Forward, Halt, Forward.
std::vector<ReplayStep> EveryMs(std::initializer_list<int> offsets)
{
    std::vector<ReplayStep> steps;
    for (const int ms : offsets) {
        steps.push_back({std::chrono::milliseconds{ms}, steps.size() % 2 ? BoardCommand::Halt : BoardCommand::Forward});
    }
    return steps;
}

// A timer owner as Qt's precise timer behaves on a loaded machine: it fires on the whole millisecond
// at or after the time asked, and then some late.
struct Owner {
    // Held by reference: the schedule must outlive the owner and be started first, since
    // nextDueAt() gives nothing before the start and the run would end without a byte.
    ReplaySchedule& schedule;
    microseconds lag;
    std::vector<Clock::time_point> sentAt;

    void runToTheEnd()
    {
        // Asks afresh after each hand-out, because taking a byte moves the due time on; an empty
        // answer ends the run.
        while (const auto due = schedule.nextDueAt()) {
            // Rounds up and never down, so a call is not made before its byte is due: a byte at
            // 37.3 ms is called for at 38 ms, plus the lag.
            const auto sinceStart = std::chrono::ceil<std::chrono::milliseconds>(*due - kStart);
            const Clock::time_point now = kStart + sinceStart + lag;
            for (std::size_t i = 0; i < schedule.takeDue(now).size(); ++i) {
                sentAt.push_back(now);
            }
        }
    }
};

TEST(ReplaySchedule, ALongDriveDoesNotDriftHoweverLateEachTimerIs)
{
    // An hour of presses every 37.3 ms, each timer 700 µs late: were each byte timed from the one
    // before, the end would be more than a minute late.
    std::vector<ReplayStep> steps;
    // The last offset is 96514 × 37300 = 3,599,972,200 µs. That is beyond a 32-bit int, hence the
    // LL.
    for (int i = 0; i < 96515; ++i) {
        steps.push_back({microseconds{i * 37300LL}, i % 2 ? BoardCommand::Halt : BoardCommand::Forward});
    }
    ReplaySchedule schedule(steps);
    schedule.start(kStart);
    Owner owner{schedule, 700us, {}};
    owner.runToTheEnd();

    // Fatal, because the loop below indexes sentAt and lateness() by step.
    ASSERT_EQ(owner.sentAt.size(), steps.size());
    EXPECT_EQ(schedule.state(), ReplayState::Finished);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto late = owner.sentAt[i] - (kStart + steps[i].offset);
        // The rounding adds from nothing to just under 1 ms, and the lag 700 µs more. Byte 1, at
        // 37.3 ms, goes at 38.7 ms and is 1.4 ms late; byte 10, at 373 ms exactly, is 700 µs late.
        // The same bounds hold for the last byte, so no error adds up along the way.
        ASSERT_GE(late, 700us) << "byte " << i;
        ASSERT_LT(late, 1700us) << "byte " << i;
        ASSERT_EQ(schedule.lateness()[i], late) << "byte " << i;
    }
    const LatenessReport report = schedule.report();
    EXPECT_EQ(report.count, steps.size());
    EXPECT_LT(report.worst, 1700us);
    EXPECT_LT(owner.sentAt.back() - (kStart + steps.back().offset), 1700us);
}

// One row of the table: takeAtMs and handedOut run in parallel, one entry for each call to
// takeDue().
struct LatenessCase {
    const char* name;
    std::vector<ReplayStep> steps;
    std::vector<int> takeAtMs; // the owner's calls, from the start
    std::vector<std::size_t> handedOut; // how many each call gave
    // One entry for each byte handed out, not for each step, so its length is the sum of
    // handedOut.
    std::vector<microseconds> lateness;
    // The median: for EachLateByItsOwn the sorted values 0, 0, 1, 2, 5 ms give 1 ms.
    microseconds p50;
    microseconds worst;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LatenessCase; a failure then shows the row's name and not its raw bytes.
void PrintTo(const LatenessCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReplayLateness : public ::testing::TestWithParam<LatenessCase> { };

TEST_P(ReplayLateness, IsTakenWhenEachByteIsHandedOut)
{
    const LatenessCase& c = GetParam();
    ReplaySchedule schedule(c.steps);
    schedule.start(kStart);
    std::vector<std::size_t> handedOut;
    std::vector<ReplayStep> sent;
    for (const int ms : c.takeAtMs) {
        const auto due = schedule.takeDue(kStart + std::chrono::milliseconds{ms});
        handedOut.push_back(due.size());
        sent.insert(sent.end(), due.begin(), due.end());
    }
    EXPECT_EQ(handedOut, c.handedOut);
    // What went out must be the first steps of the drive, in order. Comparing with a prefix lets a
    // row stop before the end, as NothingTakenYet does.
    EXPECT_EQ(sent, std::vector<ReplayStep>(c.steps.begin(), c.steps.begin() + static_cast<long>(sent.size())));
    EXPECT_EQ(schedule.lateness(), c.lateness);
    const LatenessReport report = schedule.report();
    EXPECT_EQ(report.count, c.lateness.size());
    EXPECT_EQ(report.p50, c.p50);
    EXPECT_EQ(report.worst, c.worst);
}

// In ATimerLateByThreeBytes the call at 31 ms gives the bytes of 10, 20 and 30 ms, late by 21, 11
// and 1 ms: each is measured from its own offset, not from the call before. In CalledEarly the
// calls at 5 and 9 ms give nothing and leave no lateness entry.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayLateness,
    ::testing::Values(LatenessCase{"OnTime", EveryMs({0, 10, 20}), {0, 10, 20}, {1, 1, 1}, {0us, 0us, 0us}, 0us, 0us},
        LatenessCase{"EachLateByItsOwn", EveryMs({0, 10, 20, 30, 40}), {0, 12, 20, 35, 41}, {1, 1, 1, 1, 1},
            {0us, 2ms, 0us, 5ms, 1ms}, 1ms, 5ms},
        LatenessCase{"ATimerLateByThreeBytes", EveryMs({0, 10, 20, 30, 40}), {0, 31, 40}, {1, 3, 1},
            {0us, 21ms, 11ms, 1ms, 0us}, 1ms, 21ms},
        LatenessCase{"CalledEarly", EveryMs({0, 10}), {0, 5, 9, 10}, {1, 0, 0, 1}, {0us, 0us}, 0us, 0us},
        LatenessCase{"BytesOfTheSameInstant", EveryMs({0, 0, 0, 7}), {1, 7}, {3, 1}, {1ms, 1ms, 1ms, 0us}, 1ms, 1ms},
        LatenessCase{"NothingTakenYet", EveryMs({5}), {4}, {0}, {}, 0us, 0us}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReplaySchedule, ABurstFasterThanTheLineIsHandedOutAtTheLinesPaceAndTheDriveKeepsItsTime)
{
    // Fifty presses recorded in the same instant, then one more a second later, on a 9600-baud line.
    constexpr microseconds kCharacter{1042};
    std::vector<ReplayStep> steps(50, ReplayStep{0us, BoardCommand::Forward});
    steps.push_back({1s, BoardCommand::Halt});
    // Ten bits at 9600 baud last 1041.67 µs, which the pace rounds up to 1042.
    ReplaySchedule schedule(steps, kCharacter);
    schedule.start(kStart);
    Owner owner{schedule, 0us, {}};
    owner.runToTheEnd();

    ASSERT_EQ(owner.sentAt.size(), steps.size());
    // With no lag the owner calls on whole milliseconds, so a gap of at least 1.042 ms is really 2
    // ms or more. The fiftieth byte can thus go no sooner than 49 × 2 = 98 ms, inside the 150 ms
    // allowed below.
    for (std::size_t i = 1; i < 50; ++i) {
        ASSERT_GE(owner.sentAt[i] - owner.sentAt[i - 1], kCharacter) << "byte " << i;
    }
    EXPECT_LT(owner.sentAt[49] - kStart, 150ms);
    // The wait inside the burst must not be passed on to later bytes: this one keeps its recorded
    // second.
    EXPECT_EQ(owner.sentAt.back(), kStart + 1s);
    EXPECT_EQ(schedule.lateness().back(), 0us);
    // All fifty were recorded at offset zero, so the last one's lateness is its whole wait since
    // the start.
    EXPECT_EQ(schedule.report().worst, owner.sentAt[49] - kStart);
}

TEST(ReplaySchedule, WithoutALinePaceABurstIsHandedOutAtOnce)
{
    ReplaySchedule schedule(std::vector<ReplayStep>(50, ReplayStep{0us, BoardCommand::Forward}));
    schedule.start(kStart);
    EXPECT_EQ(schedule.takeDue(kStart).size(), 50u);
}

TEST(ReplaySchedule, AStopMidWayLeavesNothingDueAndNeverResumes)
{
    ReplaySchedule schedule(EveryMs({0, 10, 20, 30}));
    schedule.start(kStart);
    EXPECT_EQ(schedule.takeDue(kStart + 10ms).size(), 2u);
    EXPECT_EQ(schedule.nextDueAt(), kStart + 20ms);

    schedule.stop();
    EXPECT_EQ(schedule.state(), ReplayState::Stopped);
    EXPECT_TRUE(schedule.ended());
    EXPECT_FALSE(schedule.nextDueAt());
    EXPECT_TRUE(schedule.takeDue(kStart + 1h).empty());

    // A stop is final. Three hours in, the bytes of 20 and 30 ms would be overdue counted from
    // either start, so an empty answer shows that the second start changed nothing.
    schedule.start(kStart + 2h);
    EXPECT_EQ(schedule.state(), ReplayState::Stopped);
    EXPECT_TRUE(schedule.takeDue(kStart + 3h).empty());
    EXPECT_EQ(schedule.sentCount(), 2u);
    EXPECT_EQ(schedule.report().count, 2u);
}

TEST(ReplaySchedule, AStopBeforeTheStartSendsNothing)
{
    ReplaySchedule schedule(EveryMs({0, 10}));
    schedule.stop();
    schedule.start(kStart);
    EXPECT_EQ(schedule.state(), ReplayState::Stopped);
    EXPECT_TRUE(schedule.takeDue(kStart + 1s).empty());
}

TEST(ReplaySchedule, NothingIsDueBeforeTheStart)
{
    ReplaySchedule schedule(EveryMs({0}));
    EXPECT_EQ(schedule.state(), ReplayState::Ready);
    // No due time does not by itself mean the end: a schedule that is not yet started has none
    // either, and ended() tells the two apart.
    EXPECT_FALSE(schedule.ended());
    EXPECT_FALSE(schedule.nextDueAt());
    EXPECT_TRUE(schedule.takeDue(kStart).empty());
}

TEST(ReplaySchedule, FinishesWithTheLastByteAndStaysFinished)
{
    ReplaySchedule schedule(EveryMs({0, 10}));
    schedule.start(kStart);
    EXPECT_EQ(schedule.takeDue(kStart).size(), 1u);
    EXPECT_EQ(schedule.state(), ReplayState::Running);
    // The call that hands out the last byte also finishes the schedule; no further call is needed.
    EXPECT_EQ(schedule.takeDue(kStart + 10ms).size(), 1u);
    EXPECT_EQ(schedule.state(), ReplayState::Finished);
    EXPECT_TRUE(schedule.ended());
    EXPECT_FALSE(schedule.nextDueAt());
    // Stopping a finished schedule must not turn it into a stopped one.
    schedule.stop();
    EXPECT_EQ(schedule.state(), ReplayState::Finished);
}

TEST(ReplaySchedule, AnEmptyDriveIsFinishedAtOnce)
{
    ReplaySchedule schedule({});
    // With no byte to take, no later call could finish it, so start() has to.
    schedule.start(kStart);
    EXPECT_EQ(schedule.state(), ReplayState::Finished);
    EXPECT_EQ(schedule.report().count, 0u);
}

TEST(ReplaySchedule, AnOpenedFileIsReplayedAtItsOffsetsFromItsFirstByte)
{
    const JournalReading reading = ReadJournal(QByteArray(
        "\xEF\xBB\xBFtime_ms,event,cause,byte,command,port,text\r\n"
        "0.000,connected,,,,4,\r\n"
        "2000.000,sent,click,0x72,"
        "\xE3\x82\xB9\xE3\x83\x94\xE3\x83\xBC\xE3\x83\x89\xE3\x82\x92\xE4\xB8\x8A\xE3\x81\x92\xE3\x82\x8B,,\r\n"
        "2003.500,received,,0x31,,,\"1\"\r\n"
        "2500.250,sent,key,0x78,\xE5\x89\x8D\xE9\x80\xB2,,\r\n"
        "4000.000,sent,stop-on-release,0x73,\xE5\x81\x9C\xE6\xAD\xA2,,\r\n"));
    ASSERT_FALSE(reading.refusal);
    // Only the three sent rows become steps, and offsets count from the first of them, not from
    // the connection 2000 ms earlier.
    ReplaySchedule schedule(ReplayStepsOf(reading.journal));
    schedule.start(kStart);
    Owner owner{schedule, 0us, {}};
    owner.runToTheEnd();
    // The second byte lies at 2500.250 - 2000 = 500.25 ms. The owner calls at 501 ms, which makes
    // the 750 µs expected as the worst lateness.
    const std::vector<Clock::time_point> expected{kStart, kStart + 501ms, kStart + 2000ms};
    EXPECT_EQ(owner.sentAt, expected);
    EXPECT_EQ(schedule.report().worst, 750us);
}

} // namespace
} // namespace vorelin
