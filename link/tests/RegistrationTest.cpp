// Claiming COMn in a private directory: the link, the lock that marks it taken, stale ones replaced.
#include "PortRegistry.h"

#include "PtyFixture.h"
#include "TestTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <ostream>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

[[nodiscard]] std::string Text(const QString& text)
{
    return text.toStdString();
}

// Streamed into the assertions, so that a claim that fails unexpectedly shows its failure number,
// path and reason.
[[nodiscard]] std::string Text(const ClaimResult& claim)
{
    return "failure " + std::to_string(static_cast<int>(claim.failure)) + " at " + Text(claim.path) + ": "
        + Text(claim.reason);
}

// Each test gets its own temporary directory, removed with the fixture, so claims in one test
// cannot meet the links or locks of another.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp(); // the lock file names the owner by its application
        ASSERT_TRUE(runtime.isValid());
    }

    [[nodiscard]] QString PathOf(const QString& name) const { return QDir(directory).filePath(name); }
    [[nodiscard]] bool Exists(const QString& name) const
    {
        // exists() follows a link and is false when the target is missing, so isSymLink() is asked
        // too: a dangling link still counts as present.
        const QFileInfo info(PathOf(name));
        return info.exists() || info.isSymLink();
    }

    QTemporaryDir runtime;
    // Its initializer reads `runtime`, so it must stay declared after it. Only the path is set
    // here; the folder itself does not exist until a claim or the test makes it.
    QString directory = runtime.path() + QStringLiteral("/vorelin");
};

TEST_F(RegistrationTest, LinksTheNumberToTheDeviceUntilReleased)
{
    {
        // The claim owns the registration, so the end of this block is the release that the checks
        // below it look at.
        const ClaimResult claim = Registration::Claim(directory, 4, QStringLiteral("/dev/null"));
        ASSERT_TRUE(claim.registration) << Text(claim);
        EXPECT_FALSE(claim.replaced) << Text(claim.replacedTarget);

        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &st), 0);
        // The claim had to create the folder, and it must be open to its owner only: 0700 has no
        // bits for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(QFile::symLinkTarget(PathOf(QStringLiteral("COM4"))), QStringLiteral("/dev/null"));
        EXPECT_TRUE(Exists(QStringLiteral("COM4.lock")));
        // The lock is taken before the link is made, and the panel judges the link by it.
        const auto seen = ReadRegistrations(directory);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen.front().number, 4);
        EXPECT_EQ(seen.front().device, QStringLiteral("/dev/null"));
    }
    EXPECT_FALSE(Exists(QStringLiteral("COM4")));
    EXPECT_FALSE(Exists(QStringLiteral("COM4.lock")));
    // Releasing takes away the link and the lock but leaves the folder.
    EXPECT_TRUE(QFileInfo(directory).isDir());
}

TEST_F(RegistrationTest, HeldNumberIsRefusedAndFreedOnRelease)
{
    // Held in an optional so that reset() can release it in the middle of the test, while `second`
    // and `other` are still in scope.
    std::optional<ClaimResult> first = Registration::Claim(directory, 7, QStringLiteral("/dev/null"));
    ASSERT_TRUE(first->registration) << Text(*first);

    const ClaimResult second = Registration::Claim(directory, 7, QStringLiteral("/dev/zero"));
    EXPECT_FALSE(second.registration);
    EXPECT_EQ(second.failure, ClaimFailure::Taken);
    // Both claims come from this process, so the owner read back for the refusal is the test's own
    // pid.
    EXPECT_EQ(second.owner, QCoreApplication::applicationPid());
    EXPECT_EQ(second.name, QStringLiteral("COM7"));
    EXPECT_EQ(QFile::symLinkTarget(PathOf(QStringLiteral("COM7"))), QStringLiteral("/dev/null"));
    // A refused claim must not take the holder's files with it.
    EXPECT_TRUE(Exists(QStringLiteral("COM7.lock")));

    // Locks are per number: holding 7 does not stand in the way of 8.
    const ClaimResult other = Registration::Claim(directory, 8, QStringLiteral("/dev/zero"));
    EXPECT_TRUE(other.registration) << "another number is free: " << Text(other);

    first.reset();
    // The same claim that was refused above succeeds once the first holder is gone, and the link
    // now points to the new device.
    const ClaimResult third = Registration::Claim(directory, 7, QStringLiteral("/dev/zero"));
    ASSERT_TRUE(third.registration) << Text(third);
    EXPECT_EQ(QFile::symLinkTarget(PathOf(QStringLiteral("COM7"))), QStringLiteral("/dev/zero"));
}

struct StaleCase {
    std::string_view name;
    QString target; // where the leftover COM3 points
    StaleBecause because;
};

// RegistrationTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class StaleRegistration : public RegistrationTest, public ::testing::WithParamInterface<StaleCase> { };

// A leftover link without a lock is replaced; a dead owner's lock is covered by the process tests.
TEST_P(StaleRegistration, IsReplacedAndSaysWhy)
{
    const auto& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(directory));
    // Only the link is made, with no COM3.lock beside it, which is what makes it a leftover. The
    // folder has to be made first, as no claim has run yet.
    ASSERT_TRUE(QFile::link(c.target, PathOf(QStringLiteral("COM3"))));

    const ClaimResult claim = Registration::Claim(directory, 3, QStringLiteral("/dev/zero"));
    ASSERT_TRUE(claim.registration) << Text(claim);
    EXPECT_EQ(QFile::symLinkTarget(PathOf(QStringLiteral("COM3"))), QStringLiteral("/dev/zero"));
    EXPECT_EQ(claim.name, QStringLiteral("COM3"));
    // The old target must be reported as it was before the link was replaced, even where it names
    // a device that no longer exists.
    EXPECT_EQ(claim.replacedTarget, c.target);
    EXPECT_EQ(claim.replaced, c.because);
}

// Both links lack a lock, and the target decides the reason: /dev/pts/vorelin-none does not exist
// and gives DeviceGone, while /dev/null exists and gives NoOwner.
INSTANTIATE_TEST_SUITE_P(Cases, StaleRegistration,
    ::testing::Values(StaleCase{"DeviceGone", QStringLiteral("/dev/pts/vorelin-none"), StaleBecause::DeviceGone},
        StaleCase{"DevicePresentNoOwner", QStringLiteral("/dev/null"), StaleBecause::NoOwner}),
    vorelin::testing::RowName());

TEST_F(RegistrationTest, LeavesAFileThatIsNoLinkAlone)
{
    ASSERT_TRUE(QDir().mkpath(directory));
    {
        // The block closes the file, which flushes "mine" to disk before the claim looks at it.
        QFile mine(PathOf(QStringLiteral("COM5")));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }

    const ClaimResult claim = Registration::Claim(directory, 5, QStringLiteral("/dev/null"));
    EXPECT_FALSE(claim.registration);
    EXPECT_EQ(claim.failure, ClaimFailure::NotALink);
    QFile mine(PathOf(QStringLiteral("COM5")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
    // A refused claim must not leave its lock behind either.
    EXPECT_FALSE(Exists(QStringLiteral("COM5.lock")));
}

// --link's path: the same link and lock, where the caller says, and nothing made where it should not be.
TEST_F(RegistrationTest, AGivenPathIsServedLockedAndLeftAsFound)
{
    ASSERT_TRUE(QDir().mkpath(directory));
    // ClaimPath takes the file name as given, so it need not have the form COMn; the lock is that
    // name with ".lock" added.
    const QString link = PathOf(QStringLiteral("com4"));
    {
        const ClaimResult claim = Registration::ClaimPath(link, QStringLiteral("/dev/null"));
        ASSERT_TRUE(claim.registration) << Text(claim);
        EXPECT_EQ(QFile::symLinkTarget(link), QStringLiteral("/dev/null"));
        EXPECT_TRUE(Exists(QStringLiteral("com4.lock")));
        const ClaimResult second = Registration::ClaimPath(link, QStringLiteral("/dev/zero"));
        EXPECT_FALSE(second.registration);
        EXPECT_EQ(second.failure, ClaimFailure::Taken);
        // The refusal names the last part of the path, not the whole path.
        EXPECT_EQ(second.name, QStringLiteral("com4"));
    }
    EXPECT_FALSE(Exists(QStringLiteral("com4")));
    EXPECT_FALSE(Exists(QStringLiteral("com4.lock")));

    QFile plain(PathOf(QStringLiteral("com5")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const ClaimResult refused = Registration::ClaimPath(plain.fileName(), QStringLiteral("/dev/null"));
    EXPECT_FALSE(refused.registration);
    EXPECT_EQ(refused.failure, ClaimFailure::NotALink);
    EXPECT_TRUE(QFileInfo(plain.fileName()).isFile()) << "somebody's file is left alone";

    // Neither "no" nor "no/such" exists. The claim must report NoFolder and not create the missing
    // parents, which the last check sees from "no" still being absent.
    const ClaimResult nowhere =
        Registration::ClaimPath(PathOf(QStringLiteral("no/such/com6")), QStringLiteral("/dev/null"));
    EXPECT_FALSE(nowhere.registration);
    EXPECT_EQ(nowhere.failure, ClaimFailure::NoFolder);
    EXPECT_FALSE(Exists(QStringLiteral("no")));
}

} // namespace
} // namespace vorelin
