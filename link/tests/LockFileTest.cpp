// Lock files as the panel reads them: whom they name, whether that owner runs, and the one decimal parser under both.
#include "LockFile.h"
#include "Decimal.h"
#include "QtPrinting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace vorelin {
namespace {

// Checks run from the bare number parser outwards: text to number, file head to pid, lock file
// plus process directory to a live or dead owner, and device path to lock file name. Most checks
// are tables whose rows pair an input with the expected optional, where nullopt means refused. The
// owner and held-lock tests build their files in temporary directories, so locks on the machine
// cannot change the result, while the process test uses a real child.
struct DecimalCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// Googletest prints a parameter through this operator and would otherwise dump the struct's bytes.
// The quotes keep rows such as the empty text and " 1" readable.
std::ostream& operator<<(std::ostream& out, const DecimalCase& c)
{
    return out << '"' << c.text << '"';
}

class DecimalRule : public ::testing::TestWithParam<DecimalCase> { };

TEST_P(DecimalRule, TakesDigitsAloneAndRefusesWhatTheTypeCannotHold)
{
    EXPECT_EQ(ParseDecimal<std::int32_t>(GetParam().text), GetParam().value);
}

// No name generator is passed, so these tests are named by row index: a row inserted in the middle
// renumbers those after it. 2147483647 and 2147483648 sit on either side of the 32-bit limit.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalRule,
    ::testing::Values(DecimalCase{"0", 0}, DecimalCase{"4242", 4242}, DecimalCase{"007", 7},
        DecimalCase{"2147483647", 2147483647}, DecimalCase{"2147483648", std::nullopt},
        // Wraps round to 1 in 32 bits and to 42 in 64: neither may come out as a number.
        DecimalCase{"4294967297", std::nullopt}, DecimalCase{"18446744073709551658", std::nullopt},
        DecimalCase{"", std::nullopt}, DecimalCase{"-1", std::nullopt}, DecimalCase{"+1", std::nullopt},
        DecimalCase{" 1", std::nullopt}, DecimalCase{"1 ", std::nullopt}, DecimalCase{"12a", std::nullopt},
        DecimalCase{"0x10", std::nullopt}, DecimalCase{"1.5", std::nullopt}, DecimalCase{"\xd9\xa3", std::nullopt}));

// Each type is tried at its maximum and one past it, so a limit fixed for one width fails here:
// 255 fits eight bits, 256 must give nullopt and not 0.
TEST(Decimal, ReachesTheTopOfEachType)
{
    EXPECT_EQ(ParseDecimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(ParseDecimal<std::uint64_t>("18446744073709551616"), std::nullopt);
    EXPECT_EQ(ParseDecimal<std::uint8_t>("255"), 255);
    EXPECT_EQ(ParseDecimal<std::uint8_t>("256"), std::nullopt);
    static_assert(ParseDecimal<int>("255") == 255, "usable where a constant is needed");
}

struct HeadCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* head;
    std::optional<qint64> owner;
};

std::ostream& operator<<(std::ostream& out, const HeadCase& c)
{
    return out << c.name;
}

class LockOwnerPidRule : public ::testing::TestWithParam<HeadCase> { };

TEST_P(LockOwnerPidRule, IsThePositivePidAloneOnTheFirstLine)
{
    const HeadCase& c = GetParam();
    EXPECT_EQ(LockOwnerPid(c.head), c.owner);
    // An empty optional never equals 4242, so refused heads must also name nobody. The rows 424
    // and 42420 catch a comparison by prefix: both are valid pids, yet neither is 4242.
    EXPECT_EQ(LockNames(c.head, 4242), c.owner == 4242);
}

INSTANTIATE_TEST_SUITE_P(Heads, LockOwnerPidRule,
    ::testing::Values(HeadCase{"Qt", "4242\nvorelin\nhost\n", 4242}, HeadCase{"PidOnly", "4242\n", 4242},
        HeadCase{"NoNewline", "4242", 4242}, HeadCase{"OtherPid", "424\nvorelin\n", 424},
        HeadCase{"LongerPid", "42420\n", 42420},
        // The older locks of minicom and uucp: the pid right-aligned in ten columns.
        HeadCase{"HdbPadded", "      4242\n", 4242}, HeadCase{"PaddedBothSides", "  4242  \nvorelin\n", 4242},
        HeadCase{"CarriageReturn", "4242\r\n", 4242}, HeadCase{"Empty", "", std::nullopt},
        HeadCase{"BlankFirstLine", "\n4242\n", std::nullopt}, HeadCase{"NameFirst", "vorelin\n4242\n", std::nullopt},
        HeadCase{"Signed", "+4242\n", std::nullopt}, HeadCase{"Negative", "-4242\n", std::nullopt},
        HeadCase{"Zero", "0\n", std::nullopt}, HeadCase{"TrailingGarbage", "4242x\n", std::nullopt},
        HeadCase{"TwoNumbers", "42 42\n", std::nullopt}, HeadCase{"Binary", "\x01\x02\x03\n", std::nullopt},
        HeadCase{"PastAnyPid", "2147483648\n", std::nullopt},
        // Wrapped round in 64 bits this is 4242, and in 32 bits 4242 too: a pid that may well run.
        HeadCase{"Overflow64", "18446744073709555858\n", std::nullopt},
        HeadCase{"Overflow32", "4294971538\n", std::nullopt}),
    [](const ::testing::TestParamInfo<HeadCase>& row) { return std::string(row.param.name); });

// A lock file and a process tree of the test's own, where only pid 4242 runs.
struct OwnerCase {
    const char* name;
    const char* content; // nullptr: no lock file
    // At most one of the two is set in a row. Both stay empty when the file is absent or yields no
    // pid, because then there is no owner to call live or dead.
    std::optional<qint64> live;
    std::optional<qint64> dead;
};

std::ostream& operator<<(std::ostream& out, const OwnerCase& c)
{
    return out << c.name;
}

class LockOwnerRule : public ::testing::TestWithParam<OwnerCase> { };

TEST_P(LockOwnerRule, IsLiveOrDeadAsTheProcessTreeShows)
{
    const OwnerCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    // The empty directory proc/4242 is all that marks 4242 as running; 4243 has none and so counts
    // as dead.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("lock")) && dir.mkpath(QStringLiteral("proc/4242")));
    const QString lockFile = dir.filePath(QStringLiteral("lock/LCK..ttyUSB0"));
    // A null content leaves the file out, while "" creates an empty one; the rows NoFile and
    // EmptyFile depend on that difference.
    if (c.content != nullptr) {
        // The QFile lives only in this block: its destructor flushes and closes it before the
        // lookups below read the file.
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
    }
    const QString proc = dir.filePath(QStringLiteral("proc"));
    EXPECT_EQ(LiveLockOwner(lockFile, proc), c.live);
    EXPECT_EQ(DeadLockOwner(lockFile, proc), c.dead);
}

INSTANTIATE_TEST_SUITE_P(LockFiles, LockOwnerRule,
    ::testing::Values(OwnerCase{"OwnerRuns", "4242\nvorelin\nhost\n", 4242, std::nullopt},
        OwnerCase{"StaleLock", "4243\nvorelin\nhost\n", std::nullopt, 4243},
        OwnerCase{"StaleHdbLock", "      4243\n", std::nullopt, 4243},
        OwnerCase{"NoFile", nullptr, std::nullopt, std::nullopt},
        OwnerCase{"EmptyFile", "", std::nullopt, std::nullopt},
        OwnerCase{"Garbage", "vorelin\n4242\n", std::nullopt, std::nullopt},
        OwnerCase{"Zero", "0\n", std::nullopt, std::nullopt},
        OwnerCase{"Negative", "-4242\n", std::nullopt, std::nullopt},
        // Read as a wrapped number this would name the running 4242 and keep the port from the list.
        OwnerCase{"Overflow", "18446744073709555858\n", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<OwnerCase>& row) { return std::string(row.param.name); });

TEST(ProcessRuns, IsTrueForThisProcessAndFalseOnceAChildIsReaped)
{
    EXPECT_TRUE(ProcessRuns(::getpid()));
    const pid_t child = ::fork();
    // The child must end here at once, or it would carry on as a second copy of the test run.
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // Reaping has to come before the next check, since an ended child keeps its process entry
    // until its parent waits for it.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ProcessRuns(child));
    // Neither is the pid of a single process: kill() takes 0 as the caller's group and -1 as every
    // process it may signal.
    EXPECT_FALSE(ProcessRuns(0));
    EXPECT_FALSE(ProcessRuns(-1));
}

struct LockPathCase {
    const char* device;
    const char* lockFile;
};

class LockFilePathRule : public ::testing::TestWithParam<LockPathCase> { };

TEST_P(LockFilePathRule, IsWhereQtLocksTheDevice)
{
    EXPECT_EQ(LockFilePath(QString::fromUtf8(GetParam().device)), QString::fromUtf8(GetParam().lockFile));
}

// A leading /dev/ is dropped and each remaining slash becomes an underscore, so /dev/pts/7 gives
// pts_7. A path outside /dev keeps its leading slash as an underscore, as in _tmp_drill_tty.
INSTANTIATE_TEST_SUITE_P(Devices, LockFilePathRule,
    ::testing::Values(LockPathCase{"/dev/ttyUSB0", "/run/lock/LCK..ttyUSB0"},
        LockPathCase{"/dev/pts/7", "/run/lock/LCK..pts_7"},
        LockPathCase{"/tmp/drill/tty", "/run/lock/LCK.._tmp_drill_tty"}));

TEST(HeldLockFile, IsTheFirstLockOfTheDeviceThatNamesThisProcess)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QString device = QStringLiteral("/dev/ttyUSB0");
    const auto write = [&](const QTemporaryDir& dir, const QByteArray& pid) {
        QFile file(dir.filePath(QStringLiteral("LCK..ttyUSB0")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pid + "\nvorelin\nhost\n");
    };
    const QStringList both{first.path(), second.path()};
    EXPECT_EQ(HeldLockFile(device, both), QString());
    // The first directory now has a lock for the right device but with another pid, so the search
    // must go on to the second instead of stopping at the first file found.
    write(first, "1");
    write(second, QByteArray::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(HeldLockFile(device, both), second.filePath(QStringLiteral("LCK..ttyUSB0")));
    EXPECT_EQ(HeldLockFile(QStringLiteral("/dev/ttyUSB1"), both), QString());
    EXPECT_TRUE(LockDirectories(Platform::Windows).isEmpty());
    EXPECT_TRUE(LockDirectories(Platform::Linux).contains(QStringLiteral("/run/lock")));
}

} // namespace
} // namespace vorelin
