// The board's replies on a clock set by hand: paced a character at a time, in order, never early.
#include "ReplyQueue.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vorelin::board {
namespace {

using vorelin::testing::PrintTo;

constexpr Seconds Ms(double ms)
{
    return Seconds{ms / 1000.0};
}

struct Owed {
    double at; // ms
    std::string reply;
};

struct Read {
    double at; // ms
    std::string_view seen; // what a read at that moment takes
};

struct PaceCase {
    std::string_view name;
    ReplyEnd end;
    std::vector<Owed> owed;
    std::vector<Read> reads;
};

class Pacing : public ::testing::TestWithParam<PaceCase> { };

// With a 5 ms reply delay and 1 ms a character, so that the table reads in whole milliseconds.
TEST_P(Pacing, ReadsSeeWhatTheLineHasCarriedSoFar)
{
    const PaceCase& c = GetParam();
    ReplyQueue queue(Ms(5), c.end, Ms(1));
    std::size_t next = 0;
    for (const Read& read : c.reads) {
        while (next < c.owed.size() && c.owed[next].at <= read.at) {
            queue.Add(Ms(c.owed[next].at), c.owed[next].reply);
            ++next;
        }
        EXPECT_EQ(queue.TakeDue(Ms(read.at)), read.seen) << "read at " << read.at << " ms";
    }
    EXPECT_FALSE(queue.NextDue()) << "everything owed was read";
}

INSTANTIATE_TEST_SUITE_P(Replies, Pacing,
    ::testing::Values(PaceCase{"WholeAfterItsLength", ReplyEnd::None, {{0, "110"}}, {{4.9, ""}, {7, "110"}}},
        PaceCase{"FirstCharacterAtTheDelay", ReplyEnd::None, {{0, "110"}}, {{5, "1"}, {5.9, ""}, {6, "1"}, {7, "0"}}},
        PaceCase{"ReadMidReplySeesAFragment", ReplyEnd::None, {{0, "150"}}, {{6.5, "15"}, {9, "0"}}},
        PaceCase{
            "SecondWaitsForTheFirst", ReplyEnd::None, {{0, "110"}, {1, "120"}}, {{7, "110"}, {8, "1"}, {10, "20"}}},
        PaceCase{"LaterReplyAfterItsOwnDelay", ReplyEnd::None, {{0, "110"}, {20, "120"}},
            {{10, "110"}, {24.9, ""}, {27, "120"}}},
        PaceCase{
            "CrLfEndsEachReply", ReplyEnd::CrLf, {{0, "110"}, {0, "120"}}, {{8, "110\r"}, {9, "\n"}, {14, "120\r\n"}}}),
    vorelin::testing::RowName());

// At 9600 8N1 a three-character reply takes about 3.1 ms on the wire, not nothing.
TEST(ReplyQueue, KeepsThePaceOfTheLine)
{
    ReplyQueue queue(Seconds{0});
    queue.Add(Seconds{0}, "110");
    EXPECT_EQ(queue.TakeDue(Seconds{0}), "1");
    EXPECT_EQ(queue.TakeDue(Ms(1.0)), "");
    EXPECT_EQ(queue.TakeDue(Ms(1.05)), "1");
    EXPECT_EQ(queue.TakeDue(Ms(2.09)), "0");
    EXPECT_NEAR(kCharacterTime.count() * 1000.0, 1.0417, 0.0001);
}

TEST(ReplyQueue, ClearDropsWhatIsOwed)
{
    ReplyQueue queue(Ms(5), ReplyEnd::None, Ms(1));
    queue.Add(Seconds{0}, "110");
    EXPECT_EQ(queue.TakeDue(Ms(5)), "1");
    queue.Clear();
    EXPECT_FALSE(queue.NextDue());
    EXPECT_EQ(queue.TakeDue(Ms(100)), "");
}

} // namespace
} // namespace vorelin::board
