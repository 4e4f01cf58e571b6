// The timed read on a real pty: each way it ends, what it hands back, and what it leaves unread.
#include "TimedRead.h"
#include "Pty.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorelin::testing::PrintTo;

using namespace std::chrono_literals;
using vorelin::pty::Clock;
using vorelin::pty::ReadEnd;
using vorelin::pty::ReadLimits;

// What the peer does to the line before and during the read.
enum class Peer {
    Writes, // writes `sent` at once and stays
    Trickles, // writes `sent` a byte at a time, with pauses well inside the quiet limit
    HangsUp, // writes `sent`, then every slave descriptor closes
    ClosesReader, // the descriptor being read is closed before the read, as a test closing the master does
};

struct Case {
    const char* name;
    Peer peer;
    std::string sent;
    std::size_t count;
    std::chrono::milliseconds deadline; // from the start of the read; 0 for none
    std::chrono::milliseconds quiet; // 0 for none
    std::string read;
    ReadEnd end;
    std::string leftOver; // still on the line afterwards
};

class TimedReadTest : public ::testing::TestWithParam<Case> { };

void WriteAll(int fd, const std::string& bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST_P(TimedReadTest, EndsAsTheLineSays)
{
    const Case& c = GetParam();
    vorelin::pty::Pty pty = vorelin::pty::OpenPty();
    vorelin::pty::UniqueFd reader(::fcntl(pty.master.Get(), F_DUPFD_CLOEXEC, 0));
    ASSERT_TRUE(reader);
    const int fd = reader.Get();

    std::jthread trickle;
    switch (c.peer) {
    case Peer::Writes:
        WriteAll(pty.slave.Get(), c.sent);
        // Written bytes are readable once the slave's side has passed them on; a short quiet limit
        // must not be met by that hand-over.
        if (!c.sent.empty()) {
            ASSERT_TRUE(vorelin::pty::WaitReadable(fd, Clock::now() + 2s));
        }
        break;
    case Peer::Trickles:
        trickle = std::jthread([&] {
            for (const char byte : c.sent) {
                std::this_thread::sleep_for(20ms); // the pause under test, not a wait for anything
                WriteAll(pty.slave.Get(), std::string(1, byte));
            }
        });
        break;
    case Peer::HangsUp:
        WriteAll(pty.slave.Get(), c.sent);
        ASSERT_TRUE(vorelin::pty::WaitReadable(fd, Clock::now() + 2s));
        pty.slave.Reset();
        break;
    case Peer::ClosesReader:
        reader.Reset();
        break;
    }

    ReadLimits limits{.count = c.count};
    const auto start = Clock::now();
    if (c.deadline > 0ms) {
        limits.deadline = start + c.deadline;
    }
    if (c.quiet > 0ms) {
        limits.quiet = c.quiet;
    }
    std::string bytes = "kept:";
    const ReadEnd end = vorelin::pty::ReadInto(bytes, fd, limits);
    const auto took = Clock::now() - start;
    if (trickle.joinable()) {
        trickle.join();
    }

    EXPECT_EQ(bytes, "kept:" + c.read);
    EXPECT_EQ(end, c.end);
    if (c.end == ReadEnd::Timeout && c.deadline > 0ms) {
        EXPECT_GE(took, c.deadline) << "gave up before the deadline";
    }
    if (c.end == ReadEnd::Closed) {
        EXPECT_LT(took, 1s) << "waited on a line that can say nothing more";
    }
    if (reader && c.end != ReadEnd::Closed) {
        EXPECT_EQ(vorelin::pty::ReadUntil(reader.Get(), c.leftOver.size() + 1, Clock::now() + 50ms), c.leftOver);
    }
}

// The wait a writer needs when the panel is slow to read: no room until the other side reads.
TEST(WaitWritableTest, WaitsForRoomUntilTheOtherSideReads)
{
    vorelin::pty::Pty pty = vorelin::pty::OpenPty();
    const std::string block(4096, 'w');
    // The kernel moves written bytes on to the slave's side a little later, so one EAGAIN does not
    // yet mean full: the line is full once no room comes within the wait.
    constexpr std::size_t kMost = 64 * 1024 * 1024;
    std::size_t written = 0;
    bool full = false;
    while (!full && written < kMost) {
        const ssize_t n = ::write(pty.master.Get(), block.data(), block.size());
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else {
            ASSERT_EQ(errno, EAGAIN);
            full = !vorelin::pty::WaitWritable(pty.master.Get(), Clock::now() + 100ms);
        }
    }
    ASSERT_TRUE(full) << "no wait ever ran out after " << written << " bytes";

    std::string drained;
    static_cast<void>(vorelin::pty::ReadInto(drained, pty.slave.Get(), {.quiet = 200ms}));
    EXPECT_FALSE(drained.empty());
    EXPECT_TRUE(vorelin::pty::WaitWritable(pty.master.Get(), Clock::now() + 2s)) << "no room after the read";
}

const std::vector<Case> kCases = {
    {"CountReachedLeavesTheRest", Peer::Writes, "abcdef", 3, 2000ms, 0ms, "abc", ReadEnd::Count, "def"},
    {"DeadlineWithPartOfTheCount", Peer::Writes, "ab", 5, 100ms, 0ms, "ab", ReadEnd::Timeout, ""},
    {"DeadlineWithNothing", Peer::Writes, "", 1, 50ms, 0ms, "", ReadEnd::Timeout, ""},
    {"QuietAfterEverything", Peer::Writes, "xyz", SIZE_MAX, 0ms, 100ms, "xyz", ReadEnd::Timeout, ""},
    // Each byte restarts the quiet limit: the whole trickle takes twice one quiet spell.
    {"QuietCountsFromTheLastByte", Peer::Trickles, "0123456789abcde", SIZE_MAX, 0ms, 150ms, "0123456789abcde",
        ReadEnd::Timeout, ""},
    {"CountBeforeQuiet", Peer::Trickles, "0123", 4, 0ms, 500ms, "0123", ReadEnd::Count, ""},
    {"HangUpEndsTheReadAtOnce", Peer::HangsUp, "last", SIZE_MAX, 0ms, 0ms, "last", ReadEnd::Closed, ""},
    {"ClosedDescriptorEndsTheReadAtOnce", Peer::ClosesReader, "", SIZE_MAX, 0ms, 0ms, "", ReadEnd::Closed, ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, TimedReadTest, ::testing::ValuesIn(kCases), vorelin::testing::RowName());

} // namespace
