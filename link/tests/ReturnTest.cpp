// The same board back after a loss: which device counts as the same board, and a registered board
// that goes away and comes back on a new pty, end to end.
#include "BoardLink.h"
#include "PtyFixture.h"
#include "ReturnWatch.h"
#include "SerialControl.h"
#include "TestTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

using namespace std::chrono_literals;

constexpr auto kLinux = Platform::Linux;
constexpr auto kWindows = Platform::Windows;

// Sets the flag and nothing else, so two registered identities compare equal whatever device
// stands behind them.
BoardIdentity Registered()
{
    BoardIdentity identity;
    identity.registered = true;
    return identity;
}

// Leaves registered at its default, which keeps a USB identity apart from what Registered()
// returns.
BoardIdentity Usb(const char* byId, const char* serial, UsbId id)
{
    BoardIdentity identity;
    identity.byIdName = QString::fromUtf8(byId);
    identity.serialNumber = QString::fromUtf8(serial);
    identity.usb = id;
    return identity;
}

const UsbId kCh340{0x1a86, 0x7523};
// AdapterTree writes these same two numbers into idVendor and idProduct as text, and the identity
// read back is compared with this constant, so change both together.
const UsbId kFtdi{0x0403, 0x6001};
// The two names differ only in the serial number part, A9XYZ123 against B7QRS456, as two adapters
// of one model do.
const char* const kBoardA = "usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0";
const char* const kBoardB = "usb-FTDI_FT232R_USB_UART_B7QRS456-if00-port0";

// sameNode says that the candidate sits on the very node that was lost.
ReturnCandidate At(const char* device, BoardIdentity identity, bool sameNode)
{
    return {QString::fromUtf8(device), std::move(identity), sameNode};
}

// One question to SameBoard: the platform, what was lost, what has turned up, and in same the
// answer expected.
struct SameBoardCase {
    const char* name;
    Platform platform;
    BoardIdentity lost;
    ReturnCandidate candidate;
    bool same;
};

class SameBoardRule : public ::testing::TestWithParam<SameBoardCase> { };

TEST_P(SameBoardRule, TakesBackOnlyTheBoardThatWasLost)
{
    const auto& c = GetParam();
    EXPECT_EQ(SameBoard(c.platform, c.lost, c.candidate), c.same);
}

// The rule depends on the platform. A CH340 without a serial number is refused on Linux but taken
// back on Windows, where the same COM number with the same USB ids is enough. A registered number
// is taken back on a new node, yet refused while it still points at the lost one.
INSTANTIATE_TEST_SUITE_P(Boards, SameBoardRule,
    ::testing::Values(SameBoardCase{"RegisteredNumberBackOnANewPty", kLinux, Registered(),
                          At("/dev/pts/9", Registered(), false), true},
        SameBoardCase{
            "RegisteredNumberStillOnTheLostNode", kLinux, Registered(), At("/dev/pts/3", Registered(), true), false},
        SameBoardCase{"SameByIdName", kLinux, Usb(kBoardA, "A9XYZ123", kFtdi),
            At("/dev/serial/by-id/x", Usb(kBoardA, "A9XYZ123", kFtdi), false), true},
        SameBoardCase{"AnotherBoardOfTheSameKind", kLinux, Usb(kBoardA, "A9XYZ123", kFtdi),
            At("/dev/serial/by-id/y", Usb(kBoardB, "B7QRS456", kFtdi), false), false},
        SameBoardCase{"SerialNumberWithoutByIdName", kLinux, Usb("", "A9XYZ123", kFtdi),
            At("/dev/ttyUSB1", Usb("", "A9XYZ123", kFtdi), false), true},
        SameBoardCase{"SameSerialOtherMaker", kLinux, Usb("", "0001", kFtdi),
            At("/dev/ttyUSB1", Usb("", "0001", kCh340), false), false},
        // A CH340 has no serial number: two of them cannot be told apart, so neither is taken back.
        SameBoardCase{
            "NothingToTellItBy", kLinux, Usb("", "", kCh340), At("/dev/ttyUSB0", Usb("", "", kCh340), false), false},
        SameBoardCase{"ARegistrationIsNoUsbBoard", kLinux, Usb(kBoardA, "A9XYZ123", kFtdi),
            At("/dev/pts/4", Registered(), false), false},
        SameBoardCase{
            "WindowsSameComSameIds", kWindows, Usb("", "", kCh340), At("COM5", Usb("", "", kCh340), false), true},
        SameBoardCase{
            "WindowsSameComOtherAdapter", kWindows, Usb("", "", kCh340), At("COM5", Usb("", "", kFtdi), false), false},
        SameBoardCase{"WindowsSameComOtherSerial", kWindows, Usb("", "A9XYZ123", kFtdi),
            At("COM5", Usb("", "B7QRS456", kFtdi), false), false}),
    vorelin::testing::RowName());

// A machine's tree with one FTDI adapter, its by-id name and its USB device in sysfs.
class AdapterTree {
public:
    // Uses EXPECT throughout, because ASSERT returns from the function and cannot be used in a
    // constructor.
    AdapterTree()
    {
        EXPECT_TRUE(dir_.isValid());
        const QDir top(dir_.path());
        const QString usb = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3");
        EXPECT_TRUE(top.mkpath(QStringLiteral("dev/serial/by-id")));
        // The tty lies under the interface 1-3:1.0, while idVendor, idProduct and serial lie in
        // 1-3, two levels above ttyUSB0. A reader that starts at the tty has to climb to find
        // them.
        EXPECT_TRUE(top.mkpath(usb + QStringLiteral("/1-3:1.0/ttyUSB0")));
        EXPECT_TRUE(top.mkpath(QStringLiteral("sys/class/tty/ttyUSB0")));
        Write(QStringLiteral("dev/ttyUSB0"), "");
        // The values end in a newline, as sysfs writes them. The identity expected later has none,
        // so reading must strip it.
        Write(usb + QStringLiteral("/idVendor"), "0403\n");
        Write(usb + QStringLiteral("/idProduct"), "6001\n");
        Write(usb + QStringLiteral("/serial"), "A9XYZ123\n");
        // Ties the by-id name to the node: the link is called kBoardA and points at this tree's
        // dev/ttyUSB0.
        EXPECT_TRUE(QFile::link(top.filePath(QStringLiteral("dev/ttyUSB0")),
            top.filePath(QStringLiteral("dev/serial/by-id/")) + QString::fromUtf8(kBoardA)));
        // The way from the class entry ttyUSB0 to the USB device's place in the tree.
        EXPECT_TRUE(QFile::link(top.filePath(usb + QStringLiteral("/1-3:1.0/ttyUSB0")),
            top.filePath(QStringLiteral("sys/class/tty/ttyUSB0/device"))));
    }

    [[nodiscard]] QString root() const { return dir_.path(); }

private:
    // Creates the file but not its folders, so the mkpath calls have to come first.
    void Write(const QString& path, const char* text)
    {
        QFile file(QDir(dir_.path()).filePath(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir_;
};

TEST(BoardIdentityOnDisk, IsItsByIdNameSerialNumberAndUsbIds)
{
    const AdapterTree tree;
    // The device path is looked up beneath tree.root(), so the machine's own /dev and /sys play no
    // part in the result.
    const DeviceIdentity device = ReadDeviceIdentity(QStringLiteral("/dev/ttyUSB0"), tree.root());
    const BoardIdentity identity = BoardIdentityOf(device, false);
    EXPECT_EQ(identity, Usb(kBoardA, "A9XYZ123", kFtdi));
    EXPECT_TRUE(SameBoard(kLinux, identity, At("/dev/serial/by-id/x", identity, false)));
    // A registered number is known by its registration alone.
    EXPECT_EQ(BoardIdentityOf(device, true), Registered());
}

using testing::RunUntil;

// No timer of the control may run: watching for a return rests on the kernel's notifications.
bool NoTimerRuns(const SerialControl& control)
{
    // findChildren searches all descendants, but a timer without control as an ancestor would not
    // be found.
    const auto timers = control.findChildren<QTimer*>();
    return std::none_of(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); });
}

// The fixture starts with number 4 registered to a first pty and open. The handlers only append to
// lost_ and back_, and the tests run the event loop until those lists change.
class BoardComesBack : public ::testing::Test {
protected:
    // The number is registered before the port is opened, so that the link finds first_'s pty
    // behind it.
    BoardComesBack()
    {
        testing::TestApp();
        registry_.Register(kPort, first_->slavePath());
        link_.Configure();
        link_.SelectPort(kPort);
        link_.OpenPort();
        link_.SetPortLostHandler([this](const LinkError& error) { lost_.push_back(error); });
        link_.SetPortBackHandler([this](PortNumber number) { back_.push_back(number); });
    }

    // The board goes away as a pulled adapter would, and the loss is seen.
    void Unplug()
    {
        // Closing the master end hangs up the slave end that the link holds open.
        first_->CloseMaster();
        // A failed ASSERT leaves only Unplug, not the test that called it.
        ASSERT_TRUE(RunUntil([&] { return !lost_.empty(); }, 1000ms));
        ASSERT_FALSE(link_.IsOpen());
    }

    static constexpr PortNumber kPort = 4;
    testing::Registry registry_;
    std::unique_ptr<testing::Pty> first_ = std::make_unique<testing::Pty>();
    SerialControl control_;
    // Takes control_ by reference, so it is declared after it and destroyed before it.
    BoardLink link_{control_};
    std::vector<LinkError> lost_;
    std::vector<PortNumber> back_;
};

TEST_F(BoardComesBack, OnANewPtyUnderItsNumberIsReopenedWithinASecondAndSendsNothing)
{
    EXPECT_TRUE(NoTimerRuns(control_)) << "a timer runs while nothing is lost";
    Unplug();
    EXPECT_TRUE(lost_.front().facts().awaitingReturn);
    EXPECT_TRUE(NoTimerRuns(control_)) << "a timer polls for the board's return";

    // Opened before the clock starts, so that only the time from registration to reopening is
    // measured.
    testing::Pty second;
    QElapsedTimer clock;
    clock.start();
    registry_.Register(kPort, second.slavePath());
    ASSERT_TRUE(RunUntil([&] { return !back_.empty(); }, 1000ms)) << "not reopened within a second";
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(back_, std::vector<PortNumber>{kPort});
    EXPECT_TRUE(link_.IsOpen());
    // Read before the first Send, so a byte found here could not have come from a command of this
    // test.
    EXPECT_EQ(second.ReadRest(), "") << "the panel sent something on its own";

    link_.Send(BoardCommand::Forward);
    EXPECT_EQ(second.Read(1), "x");
    // The board's replies come through the reopened port as before.
    link_.Send(BoardCommand::SpeedUp);
    EXPECT_EQ(second.Read(1), "r");
    second.Write("110");
    QString reply;
    // The reply may arrive in pieces, such as "1" and then "10", so each pass adds what is pending
    // until the whole "110" is there.
    EXPECT_TRUE(RunUntil(
        [&] {
            reply += link_.ReadPending();
            return reply == QStringLiteral("110");
        },
        1000ms));
    // Still the one loss from Unplug: reopening has not reported another.
    EXPECT_EQ(lost_.size(), 1u);
    EXPECT_TRUE(NoTimerRuns(control_));
}

TEST_F(BoardComesBack, NotWhenTheOperatorClosedOrChoseAnotherNumberMeanwhile)
{
    Unplug();
    // Closing gives up the wait for the board. Selecting the same number again must not bring it
    // back, even when that number is then registered to a new pty.
    link_.ClosePort();
    link_.SelectPort(kPort);
    testing::Pty second;
    registry_.Register(kPort, second.slavePath());
    // Runs the full 300 ms when all is well, which gives an unwanted reopening time to show
    // itself.
    EXPECT_FALSE(RunUntil([&] { return !back_.empty(); }, 300ms));
    EXPECT_FALSE(link_.IsOpen());
}

TEST_F(BoardComesBack, NotWhileItsRegistrationIsGone)
{
    Unplug();
    // The wait itself goes on without a registration: nothing may reopen now, but the Register
    // further down must still lead to a reopening.
    registry_.Unregister(kPort);
    EXPECT_FALSE(RunUntil([&] { return !back_.empty(); }, 300ms));
    EXPECT_FALSE(link_.IsOpen());

    // It counts again the moment a registration of its number is back.
    testing::Pty second;
    registry_.Register(kPort, second.slavePath());
    EXPECT_TRUE(RunUntil([&] { return !back_.empty(); }, 1000ms));
    EXPECT_TRUE(link_.IsOpen());
}

} // namespace
} // namespace vorelin
