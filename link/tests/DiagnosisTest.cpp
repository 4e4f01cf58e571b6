// Device-trap checks and port identities on fixture trees of sysfs, /proc, the group database and /dev.
#include "Diagnosis.h"
#include "DeviceIdentity.h"
#include "PtyFixture.h"
#include "TestTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace vorelin {

// Checks the functions that say why a device is missing, busy or refused by handing them a root
// folder in which the test has laid out the system files they read. Rows of Entry values describe
// a machine, Tree builds it in a temporary folder, and the tests compare the DeviceTrap that comes
// back or, in the last table, the link name that was found. The rule on groups is tested twice: on
// plain facts without files, and on this process's real user and groups with a group file written
// by the test. PrintTo stands outside the unnamed namespace so that GoogleTest can find it by
// argument-dependent lookup and show names in failures.
void PrintTo(DeviceTrap trap, std::ostream* out)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when DeviceTrap grows.
    switch (trap) {
    case DeviceTrap::None:
        *out << "None";
        return;
    case DeviceTrap::BrlttyTookAdapter:
        *out << "BrlttyTookAdapter";
        return;
    case DeviceTrap::ModemManagerProbing:
        *out << "ModemManagerProbing";
        return;
    case DeviceTrap::GroupNeedsNewLogin:
        *out << "GroupNeedsNewLogin";
        return;
    }
}

namespace {

using vorelin::testing::PrintTo;

// One piece of a fixture tree: a file with its text, or a symbolic link to a target.
struct Entry {
    // Dir rows make an empty folder and ignore `content`.
    enum Kind { File, Link, Dir } kind;
    const char* path;
    const char* content; // the text, or the link's target
};

// A machine's files, made in a private directory that goes away with the test.
class Tree {
public:
    // Two constructors, for a braced list and for a table row's vector; both hand over to the same
    // template.
    explicit Tree(std::initializer_list<Entry> entries) { Add(entries); }
    explicit Tree(const std::vector<Entry>& entries) { Add(entries); }

    [[nodiscard]] QString root() const { return dir_.path(); }

private:
    // The ASSERT_ macros return from the function they stand in, which must return void, so they
    // cannot be used in a constructor. A failed entry ends the building and is recorded, but the
    // test body still runs on the part that was made.
    template <typename Entries> void Add(const Entries& entries)
    {
        for (const Entry& entry : entries) {
            const QString path = dir_.filePath(QString::fromUtf8(entry.path));
            // A Dir row creates its own path, the others just the folder above: ".../1-1/idVendor"
            // makes ".../1-1". mkpath also succeeds when the folder is there, so rows may share
            // folders and come in any order.
            QDir().mkpath(entry.kind == Entry::Dir ? path : QFileInfo(path).path());
            if (entry.kind == Entry::File) {
                // Closed at the end of this block, which writes the text out before a check reads
                // it.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
                file.write(entry.content);
            } else if (entry.kind == Entry::Link) {
                // The target need not exist. The rows here leave their links dangling, so a check
                // has to go by where a link points and cannot open what is there.
                ASSERT_TRUE(QFile::link(QString::fromUtf8(entry.content), path)) << path.toStdString();
            }
        }
    }

    // Deletes the folder on destruction, so a Tree has to live as long as the check that reads it.
    QTemporaryDir dir_;
};

struct MissingCase {
    const char* name;
    std::vector<Entry> tree;
    DeviceTrap expected;
};

// Written out in full so that each row reads as the machine it describes.
const std::vector<MissingCase>& MissingCases()
{
    // A tty below the device clears it: ids 1a86 and 7523 give None with ttyUSB0 and
    // BrlttyTookAdapter when the interface is bound to usbfs. A device counts as an adapter by its
    // ids or by a serial driver on its interface, which is the one thing that marks abcd:0001. The
    // running process is enough by itself, without a USB entry, but it must be found under a
    // numeric proc folder; proc/sys is passed over.
    static const std::vector<MissingCase> cases{
        {"NothingPluggedIn", {{Entry::Dir, "sys/bus/usb/devices", ""}, {Entry::File, "proc/1/comm", "systemd\n"}},
            DeviceTrap::None},
        {"Ch340WithItsTty",
            {{Entry::File, "sys/bus/usb/devices/1-1/idVendor", "1a86\n"},
                {Entry::File, "sys/bus/usb/devices/1-1/idProduct", "7523\n"},
                {Entry::Link, "sys/bus/usb/devices/1-1/1-1:1.0/driver", "../../../bus/usb/drivers/ch341"},
                {Entry::Dir, "sys/bus/usb/devices/1-1/1-1:1.0/ttyUSB0", ""}},
            DeviceTrap::None},
        {"Ch340ClaimedThroughUsbfs",
            {{Entry::File, "sys/bus/usb/devices/1-1/idVendor", "1a86\n"},
                {Entry::File, "sys/bus/usb/devices/1-1/idProduct", "7523\n"},
                {Entry::Link, "sys/bus/usb/devices/1-1/1-1:1.0/driver", "../../../bus/usb/drivers/usbfs"}},
            DeviceTrap::BrlttyTookAdapter},
        {"Ch341WithNoDriver",
            {{Entry::File, "sys/bus/usb/devices/3-2/idVendor", "1a86\n"},
                {Entry::File, "sys/bus/usb/devices/3-2/idProduct", "5523\n"},
                {Entry::Dir, "sys/bus/usb/devices/3-2/3-2:1.0", ""}},
            DeviceTrap::BrlttyTookAdapter},
        {"AnyFtdiProductWithoutTty",
            {{Entry::File, "sys/bus/usb/devices/1-4/idVendor", "0403\n"},
                {Entry::File, "sys/bus/usb/devices/1-4/idProduct", "6015\n"}},
            DeviceTrap::BrlttyTookAdapter},
        {"Cp210xWithoutTty",
            {{Entry::File, "sys/bus/usb/devices/1-4/idVendor", "10c4\n"},
                {Entry::File, "sys/bus/usb/devices/1-4/idProduct", "ea60\n"}},
            DeviceTrap::BrlttyTookAdapter},
        {"UnknownIdsBoundToASerialDriverWithoutTty",
            {{Entry::File, "sys/bus/usb/devices/2-1/idVendor", "abcd\n"},
                {Entry::File, "sys/bus/usb/devices/2-1/idProduct", "0001\n"},
                {Entry::Link, "sys/bus/usb/devices/2-1/2-1:1.0/driver", "../../../bus/usb/drivers/cp210x"}},
            DeviceTrap::BrlttyTookAdapter},
        {"MouseIsNoAdapter",
            {{Entry::File, "sys/bus/usb/devices/1-2/idVendor", "046d\n"},
                {Entry::File, "sys/bus/usb/devices/1-2/idProduct", "c52b\n"},
                {Entry::Link, "sys/bus/usb/devices/1-2/1-2:1.0/driver", "../../../bus/usb/drivers/usbhid"}},
            DeviceTrap::None},
        {"ModemClassBoardWithItsTty",
            {{Entry::File, "sys/bus/usb/devices/1-3/idVendor", "2341\n"},
                {Entry::File, "sys/bus/usb/devices/1-3/idProduct", "0043\n"},
                {Entry::Link, "sys/bus/usb/devices/1-3/1-3:1.0/driver", "../../../bus/usb/drivers/cdc_acm"},
                {Entry::Dir, "sys/bus/usb/devices/1-3/1-3:1.0/tty/ttyACM0", ""}},
            DeviceTrap::None},
        {"InterfaceEntriesAreNotDevices",
            {{Entry::Dir, "sys/bus/usb/devices/1-1:1.0", ""}, {Entry::Dir, "sys/bus/usb/devices/usb1", ""}},
            DeviceTrap::None},
        {"BrlttyRunning", {{Entry::File, "proc/1/comm", "systemd\n"}, {Entry::File, "proc/812/comm", "brltty\n"}},
            DeviceTrap::BrlttyTookAdapter},
        {"BrlttyOnlyInANonProcessEntry", {{Entry::File, "proc/sys/comm", "brltty\n"}}, DeviceTrap::None},
        {"OtherProcessesOnly", {{Entry::File, "proc/1/comm", "systemd\n"}, {Entry::File, "proc/77/comm", "bash\n"}},
            DeviceTrap::None},
    };
    // A function-local static is built on the first call and lasts until the program ends, so the
    // reference stays good.
    return cases;
}

class MissingDevice : public ::testing::TestWithParam<MissingCase> { };

TEST_P(MissingDevice, NamesBrlttyWhenItHasTheAdapter)
{
    // Kept in a named variable so that the folder is still there for both calls below.
    const Tree tree(GetParam().tree);
    EXPECT_EQ(DiagnoseMissing(Platform::Linux, tree.root()), GetParam().expected);
    // The same tree must give None on Windows even in the rows that hold a trap, since these files
    // mean something on Linux only.
    EXPECT_EQ(DiagnoseMissing(Platform::Windows, tree.root()), DeviceTrap::None);
}

// GoogleTest takes only unique names made of letters, digits and underscores, so a new row's name
// has to keep to that.
INSTANTIATE_TEST_SUITE_P(Machines, MissingDevice, ::testing::ValuesIn(MissingCases()), vorelin::testing::RowName());

struct BusyCase {
    const char* name;
    std::vector<Entry> tree;
    DeviceTrap expected;
};

const std::vector<BusyCase>& BusyCases()
{
    // The process name must match as a whole and in its case once the line end is gone:
    // "ModemManager\n" counts, "modemmanager-gui\n" does not. The last row has no proc folder at
    // all, which means no trap and not an error.
    static const std::vector<BusyCase> cases{
        {"ModemManagerRunning",
            {{Entry::File, "proc/1/comm", "systemd\n"}, {Entry::File, "proc/903/comm", "ModemManager\n"}},
            DeviceTrap::ModemManagerProbing},
        {"NoModemManager", {{Entry::File, "proc/1/comm", "systemd\n"}, {Entry::File, "proc/44/comm", "minicom\n"}},
            DeviceTrap::None},
        {"SimilarNameIsNotIt", {{Entry::File, "proc/5/comm", "modemmanager-gui\n"}}, DeviceTrap::None},
        {"NoProcessList", {}, DeviceTrap::None},
    };
    return cases;
}

class BusyDevice : public ::testing::TestWithParam<BusyCase> { };

TEST_P(BusyDevice, NamesModemManagerWhenItRuns)
{
    const Tree tree(GetParam().tree);
    EXPECT_EQ(DiagnoseBusy(Platform::Linux, tree.root()), GetParam().expected);
    EXPECT_EQ(DiagnoseBusy(Platform::Windows, tree.root()), DeviceTrap::None);
}

INSTANTIATE_TEST_SUITE_P(Machines, BusyDevice, ::testing::ValuesIn(BusyCases()), vorelin::testing::RowName());

struct PermissionCase {
    const char* name;
    GroupFacts facts;
    DeviceTrap expected;
};

const std::vector<PermissionCase>& PermissionCases()
{
    // A row gives the device's group, the user's name, the user's primary group on record, the
    // groups the process holds and the lines of the group file. In the first row group 20 is not
    // among 1000 and 27, yet the line for 20 lists the user, so a new login would help. Once 20 is
    // held there is no trap. Names are compared whole between the commas, lines with too few
    // fields are skipped, and blanks at the end of a line do not spoil the last name.
    static const std::vector<PermissionCase> cases{
        {"JoinedButNotLoggedInAgain",
            {20, QStringLiteral("ann"), 1000, {1000, 27}, {QStringLiteral("dialout:x:20:ann")}},
            DeviceTrap::GroupNeedsNewLogin},
        {"JoinedAmongOthers",
            {20, QStringLiteral("ann"), 1000, {1000},
                {QStringLiteral("root:x:0:"), QStringLiteral("dialout:x:20:bob,ann,carl"),
                    QStringLiteral("sudo:x:27:ann")}},
            DeviceTrap::GroupNeedsNewLogin},
        {"ProcessHasTheGroup", {20, QStringLiteral("ann"), 1000, {1000, 20}, {QStringLiteral("dialout:x:20:ann")}},
            DeviceTrap::None},
        {"NeverJoined", {20, QStringLiteral("ann"), 1000, {1000}, {QStringLiteral("dialout:x:20:bob")}},
            DeviceTrap::None},
        {"ANameThatStartsTheSameIsNotTheUser",
            {20, QStringLiteral("ann"), 1000, {1000}, {QStringLiteral("dialout:x:20:anna")}}, DeviceTrap::None},
        {"ListedInAnotherGroupOnly", {20, QStringLiteral("ann"), 1000, {1000}, {QStringLiteral("uucp:x:10:ann")}},
            DeviceTrap::None},
        {"PrimaryGroupChangedSinceLogin", {20, QStringLiteral("ann"), 20, {1000}, {}}, DeviceTrap::GroupNeedsNewLogin},
        {"MalformedLinesAreSkipped",
            {20, QStringLiteral("ann"), 1000, {1000}, {QStringLiteral("dialout:x:ann"), QStringLiteral("x:20:ann")}},
            DeviceTrap::None},
        {"LineWithTrailingSpace", {20, QStringLiteral("ann"), 1000, {1000}, {QStringLiteral("dialout:x:20:ann \r")}},
            DeviceTrap::GroupNeedsNewLogin},
    };
    return cases;
}

class PermissionDenied : public ::testing::TestWithParam<PermissionCase> { };

TEST_P(PermissionDenied, SaysToLogInAgainOnlyWhenTheGroupIsJoinedButNotHeld)
{
    // The facts come straight from the row, so the rule is tested apart from the reading of files
    // and of the real user.
    EXPECT_EQ(JudgePermission(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Users, PermissionDenied, ::testing::ValuesIn(PermissionCases()), vorelin::testing::RowName());

// The same decision on what this process really reads: its own user, its own groups, a device file.
class PermissionOnThisMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Returns null for a user id without an account entry; the ASSERT then ends SetUp, and
        // GoogleTest does not run the test body. The result lies in storage that a later call may
        // overwrite, so the name is copied into user_.
        const passwd* user = ::getpwuid(::geteuid());
        ASSERT_NE(user, nullptr);
        user_ = user->pw_name;
        // A plain file is enough, because the decision looks at the group that owns the device and
        // not at what the device is.
        device_ = dir_.filePath(QStringLiteral("ttyUSB0"));
        QFile file(device_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    void WriteGroups(const std::string& text)
    {
        QDir(dir_.path()).mkpath(QStringLiteral("root/etc"));
        QFile file(dir_.filePath(QStringLiteral("root/etc/group")));
        // WriteOnly empties a file that already exists, so a second call replaces the earlier
        // groups instead of adding to them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }

    // The device file lies beside this folder and not in it: the device is passed by its real
    // path, and the root serves to find etc/group.
    [[nodiscard]] QString root() const { return dir_.filePath(QStringLiteral("root")); }

    QTemporaryDir dir_;
    std::string user_;
    QString device_;
};

TEST_F(PermissionOnThisMachine, AGroupTheProcessHoldsIsNoTrap)
{
    // Lists the user in the group this process is running under, so whichever way the check looks,
    // the group is already held.
    WriteGroups("devices:x:" + std::to_string(::getegid()) + ":" + user_ + "\n");
    EXPECT_EQ(DiagnosePermission(Platform::Linux, device_, root()), DeviceTrap::None);
}

TEST_F(PermissionOnThisMachine, AGroupJoinedSinceLoginIsFound)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving the device a group this process lacks needs root (chown)";
    }
    constexpr gid_t kJoinedLater = 4242;
    // A user id of -1 leaves the owner as it is and changes the group alone.
    ASSERT_EQ(::chown(device_.toLocal8Bit().constData(), static_cast<uid_t>(-1), kJoinedLater), 0);
    // The number in the text has to stay equal to kJoinedLater, since it ties the line to the
    // device's group.
    WriteGroups("root:x:0:\nlab:x:4242:someone," + user_ + "\n");
    EXPECT_EQ(DiagnosePermission(Platform::Linux, device_, root()), DeviceTrap::GroupNeedsNewLogin);
    EXPECT_EQ(DiagnosePermission(Platform::Windows, device_, root()), DeviceTrap::None);
    // Same device and same process, but the user is no longer listed: a new login would not bring
    // the group, so the answer turns to None.
    WriteGroups("lab:x:4242:someone\n");
    EXPECT_EQ(DiagnosePermission(Platform::Linux, device_, root()), DeviceTrap::None);
}

TEST_F(PermissionOnThisMachine, AMissingDeviceIsNoTrap)
{
    WriteGroups("devices:x:" + std::to_string(::getegid()) + ":" + user_ + "\n");
    // ttyUSB9 was never made, so there is no owning group to judge, and the answer is None rather
    // than a failure.
    EXPECT_EQ(DiagnosePermission(Platform::Linux, dir_.filePath(QStringLiteral("ttyUSB9")), root()), DeviceTrap::None);
}

struct ByIdCase {
    const char* name;
    std::vector<Entry> tree;
    const char* device;
    const char* expected;
};

const std::vector<ByIdCase>& ByIdCases()
{
    // From dev/serial/by-id, "../../ttyUSB1" leads up to dev and so to /dev/ttyUSB1. The first row
    // holds two links, so the right one must be picked by its target and not by its place. An
    // absolute target is compared as it stands. Without a matching link, or without the folder,
    // the name is empty.
    static const std::vector<ByIdCase> cases{
        {"RelativeLinkAsUdevMakesIt",
            {{Entry::Link, "dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", "../../ttyUSB0"},
                {Entry::Link, "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB1"}},
            "/dev/ttyUSB1", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {"AbsoluteLink", {{Entry::Link, "dev/serial/by-id/usb-Arduino_Uno_8573-if00", "/dev/ttyACM0"}}, "/dev/ttyACM0",
            "usb-Arduino_Uno_8573-if00"},
        {"NoLinkForThisDevice", {{Entry::Link, "dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", "../../ttyUSB0"}},
            "/dev/ttyS0", ""},
        {"NoByIdDirectory", {{Entry::Dir, "dev", ""}}, "/dev/ttyUSB0", ""},
    };
    return cases;
}

class PortName : public ::testing::TestWithParam<ByIdCase> { };

TEST_P(PortName, IsTheByIdLinkThatPointsAtTheDevice)
{
    const Tree tree(GetParam().tree);
    const QString device = QString::fromUtf8(GetParam().device);
    // The device is named as on a real machine, without the tree's root in front. Converting to
    // std::string makes the comparison with the C string go by content and prints readable text on
    // failure.
    EXPECT_EQ(ReadDeviceIdentity(device, tree.root()).byIdName.toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Links, PortName, ::testing::ValuesIn(ByIdCases()), vorelin::testing::RowName());

} // namespace
} // namespace vorelin
