// Claiming COMn in a private directory: the link, the lock that marks it taken, stale ones replaced.
#include "Registration.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <ostream>

namespace vorelin::board {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs Registration::Claim in throwaway directories and judges it by what lands on disk, the COMn
// link and the COMn.pid file beside it, and by the message or failure in the ClaimResult. A
// successful result holds the registration, so ending its lifetime is how the tests release a
// number. The parameterized cases plant leftovers before claiming and expect them to be taken over
// with a note.
[[nodiscard]] std::string ReadText(const fs::path& path)
{
    // A file that can't be opened reads as empty text, so a missing one shows up as a failed
    // comparison, not an exception.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegistrationTest : public ::testing::Test {
protected:
    TempDir runtime;
    // Must stay below runtime, whose path it reads. The subdirectory is not created here, so Claim
    // has to make it unless the test does.
    fs::path directory = runtime.Path() / "vorelin";
};

TEST_F(RegistrationTest, LinksTheNumberToTheDeviceUntilReleased)
{
    {
        ClaimResult claim = Registration::Claim(directory, 4, "/dev/null");
        ASSERT_TRUE(claim.registration) << claim.message;
        EXPECT_TRUE(claim.message.empty()) << claim.message;

        struct stat st { };
        ASSERT_EQ(::stat(directory.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(fs::read_symlink(directory / "COM4"), "/dev/null");
        EXPECT_EQ(ReadText(directory / "COM4.pid"), std::to_string(::getpid()) + "\n");
    }
    // symlink_status looks at the link itself; a plain exists() would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(directory / "COM4")));
    EXPECT_FALSE(fs::exists(directory / "COM4.pid"));
    EXPECT_TRUE(fs::is_directory(directory));
}

TEST_F(RegistrationTest, HeldNumberIsRefusedAndFreedOnRelease)
{
    // Held in an optional so that reset() can release the number in mid-test.
    std::optional<ClaimResult> first = Registration::Claim(directory, 7, "/dev/null");
    ASSERT_TRUE(first->registration) << first->message;

    // Both claims come from this one process, so the refusal must work within a process too, and
    // the pid it names is our own.
    const ClaimResult second = Registration::Claim(directory, 7, "/dev/zero");
    EXPECT_FALSE(second.registration);
    EXPECT_EQ(second.failure, ClaimFailure::Taken);
    EXPECT_NE(second.message.find("pid " + std::to_string(::getpid())), std::string::npos) << second.message;
    EXPECT_EQ(fs::read_symlink(directory / "COM7"), "/dev/null");

    // A refused claim must not take the holder's files with it.
    ASSERT_TRUE(fs::exists(directory / "COM7.pid"));

    const ClaimResult other = Registration::Claim(directory, 8, "/dev/zero");
    EXPECT_TRUE(other.registration) << "another number is free: " << other.message;

    first.reset();
    const ClaimResult third = Registration::Claim(directory, 7, "/dev/zero");
    ASSERT_TRUE(third.registration) << third.message;
    EXPECT_EQ(fs::read_symlink(directory / "COM7"), "/dev/zero");
}

struct StaleCase {
    std::string_view name;
    std::string target; // where the leftover COM3 points
    // nullopt means no pid file is written at all.
    std::optional<std::string> pidFile; // leftover COM3.pid contents, unlocked
    std::string_view reason; // what the note must say
};

void PrintTo(const StaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaleRegistration : public ::testing::TestWithParam<StaleCase> { };

TEST_P(StaleRegistration, IsReplacedWithANote)
{
    const auto& c = GetParam();
    TempDir runtime;
    const fs::path directory = runtime.Path() / "vorelin";
    fs::create_directory(directory);
    fs::create_symlink(c.target, directory / "COM3");
    if (c.pidFile) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Claim runs.
        std::ofstream(directory / "COM3.pid") << *c.pidFile;
    }

    const ClaimResult claim = Registration::Claim(directory, 3, "/dev/zero");
    ASSERT_TRUE(claim.registration) << claim.message;
    EXPECT_EQ(fs::read_symlink(directory / "COM3"), "/dev/zero");
    EXPECT_EQ(ReadText(directory / "COM3.pid"), std::to_string(::getpid()) + "\n");
    EXPECT_NE(claim.message.find("replacing stale COM3 -> " + c.target), std::string::npos) << claim.message;
    EXPECT_NE(claim.message.find(c.reason), std::string::npos) << claim.message;
}

// A missing target gives "device is gone" with or without a pid file. With /dev/null as an
// existing target, the pid file decides the wording.
INSTANTIATE_TEST_SUITE_P(Cases, StaleRegistration,
    ::testing::Values(StaleCase{"DeviceGoneNoPidFile", "/dev/pts/vorelin-none", std::nullopt, "device is gone"},
        StaleCase{"DeviceGoneOwnerDead", "/dev/pts/vorelin-none", "999999999\n", "device is gone"},
        // The pid may well be alive (it is ours); only the lock says who owns the number.
        StaleCase{"DevicePresentLockFree", "/dev/null", std::to_string(::getpid()) + "\n", "is no longer running"},
        StaleCase{"DevicePresentNoOwner", "/dev/null", std::nullopt, "no running simulator"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RegistrationTest, LeavesAFileThatIsNoLinkAlone)
{
    fs::create_directory(directory);
    std::ofstream(directory / "COM5") << "mine";

    const ClaimResult claim = Registration::Claim(directory, 5, "/dev/null");
    EXPECT_FALSE(claim.registration);
    EXPECT_EQ(claim.failure, ClaimFailure::NotALink);
    EXPECT_EQ(ReadText(directory / "COM5"), "mine");
    // The refused claim must not leave a pid file of its own behind.
    EXPECT_FALSE(fs::exists(directory / "COM5.pid"));
}

} // namespace
} // namespace vorelin::board
