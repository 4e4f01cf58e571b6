// Reading the registration directory: which entries register a number, and where they point.
#include "PortRegistry.h"

#include "PtyFixture.h"
#include "RuntimeDir.h"
#include "TestTables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

[[nodiscard]] std::vector<std::pair<int, std::string>> Read(const QString& directory)
{
    std::vector<std::pair<int, std::string>> found;
    for (const auto& registration : ReadRegistrations(directory)) {
        found.emplace_back(registration.number, registration.device.toStdString());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(RegistrationNames, FollowTheRuntimeDirectory)
{
    {
        const vorelin::testing::RuntimeDir runtime;
        EXPECT_EQ(RegistrationDirectory(), runtime.path() + QStringLiteral("/vorelin"));
    }

    EXPECT_EQ(RegistrationLinkName(7), QStringLiteral("COM7"));
    EXPECT_EQ(RegistrationLockName(255), QStringLiteral("COM255.lock"));
}

struct Entry {
    QString name;
    QString linkTarget; // empty: a plain file
};

struct DirectoryCase {
    std::string_view name;
    std::vector<Entry> entries;
    std::vector<std::pair<int, std::string>> expected; // "@" stands for the directory
};

class RegistrationDirectoryContents : public ::testing::TestWithParam<DirectoryCase> { };

TEST_P(RegistrationDirectoryContents, RegisterOnlyCOMnLinks)
{
    const QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QDir dir(directory.path());
    for (const auto& entry : GetParam().entries) {
        if (entry.linkTarget.isEmpty()) {
            QFile file(dir.filePath(entry.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QFile::link(entry.linkTarget, dir.filePath(entry.name)));
        }
    }
    auto expected = GetParam().expected;
    for (auto& [number, device] : expected) {
        if (device.starts_with('@')) {
            device = directory.path().toStdString() + device.substr(1);
        }
    }
    EXPECT_EQ(Read(directory.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistrationDirectoryContents,
    ::testing::Values(DirectoryCase{"Empty", {}, {}},
        DirectoryCase{"BareLinks",
            {{QStringLiteral("COM4"), QStringLiteral("/dev/pts/3")},
                {QStringLiteral("COM12"), QStringLiteral("/dev/ttyUSB0")}},
            {{4, "/dev/pts/3"}, {12, "/dev/ttyUSB0"}}},
        // A dangling link still registers its number; opening it is where the missing device shows.
        DirectoryCase{"DanglingLink", {{QStringLiteral("COM9"), QStringLiteral("/dev/pts/vorelin-none")}},
            {{9, "/dev/pts/vorelin-none"}}},
        DirectoryCase{"RelativeLinkIsTakenFromTheDirectory", {{QStringLiteral("COM2"), QStringLiteral("dev/../tty2")}},
            {{2, "@/tty2"}}},
        DirectoryCase{"NotCOMn",
            {{QStringLiteral("TTY1"), QStringLiteral("/dev/pts/1")},
                {QStringLiteral("COM"), QStringLiteral("/dev/pts/1")},
                {QStringLiteral("COM3x"), QStringLiteral("/dev/pts/1")},
                {QStringLiteral("COM-3"), QStringLiteral("/dev/pts/1")}},
            {}},
        DirectoryCase{
            "PlainFilesAreNoRegistration", {{QStringLiteral("COM5"), {}}, {QStringLiteral("COM6.lock"), {}}}, {}}),
    vorelin::testing::RowName());

// The owner's lock marks the link as live for as long as it is held, however old the lock file is.
TEST(OwnedRegistration, CountsWhileItsLockIsHeld)
{
    testing::TestApp(); // the lock file names its owner by the application
    const QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QDir dir(directory.path());
    QLockFile owner(dir.filePath(RegistrationLockName(8)));
    ASSERT_TRUE(owner.tryLock(0));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/8"), dir.filePath(RegistrationLinkName(8))));
    // Older than QLockFile's default stale time: age alone must not make a live owner's lock stale.
    QFile lockFile(dir.filePath(RegistrationLockName(8)));
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    lockFile.close();

    for (int look = 0; look < 2; ++look) { // looking must not disturb it
        EXPECT_EQ(Read(directory.path()), (std::vector<std::pair<int, std::string>>{{8, "/dev/pts/8"}}));
        EXPECT_TRUE(QFile::exists(dir.filePath(RegistrationLockName(8))));
        EXPECT_TRUE(QFileInfo(dir.filePath(RegistrationLinkName(8))).isSymLink());
    }
}

} // namespace
} // namespace vorelin
