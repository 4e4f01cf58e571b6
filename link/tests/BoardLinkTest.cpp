// The board link on real pseudo-terminals: settings on the line, bytes off the master, failures.
#include "BoardLink.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <memory>

namespace vorelin {
namespace {

using testing::Pty;
using testing::Registry;

constexpr PortNumber kPort = 4;

class BoardLinkTest : public ::testing::Test {
protected:
    BoardLinkTest() { testing::TestApp(); }

    void SetUp() override
    {
        registry_.Register(kPort, pty_.slavePath());
        link_.Configure();
    }

    void Connect(PortNumber number = kPort)
    {
        link_.ClosePort();
        link_.SelectPort(number);
        link_.OpenPort();
    }

    // The failure that an operation raised, or nothing if it succeeded.
    template <typename Operation> static std::optional<LinkFailure> FailureOf(Operation operation)
    {
        try {
            operation();
        } catch (const LinkError& error) {
            return error.failure();
        }
        return std::nullopt;
    }

    Registry registry_;
    Pty pty_;
    SerialControl control_;
    BoardLink link_{control_};
};

TEST_F(BoardLinkTest, ConfigureLeavesThePortClosedAndSendsNothing)
{
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_EQ(control_.Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(control_.RThreshold(), 1);
    EXPECT_EQ(control_.SThreshold(), 1);
    EXPECT_EQ(pty_.ReadRest(), "");
}

TEST_F(BoardLinkTest, OpenPortPutsTheLineAt9600EightNoneOneRaw)
{
    Connect();
    ASSERT_TRUE(link_.IsOpen());
    const termios t = pty_.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(pty_.ReadRest(), "");
}

struct CommandCase {
    BoardCommand command;
    char byte;
    bool readsBack;
};

class CommandOnTheWire : public BoardLinkTest, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(CommandOnTheWire, LeavesAsExactlyItsOneByte)
{
    const auto& c = GetParam();
    EXPECT_EQ(CommandByte(c.command), c.byte);
    EXPECT_EQ(ReadsBack(c.command), c.readsBack);
    Connect();
    link_.Send(c.command);
    EXPECT_EQ(pty_.Read(1), std::string(1, c.byte));
    EXPECT_EQ(pty_.ReadRest(), "");
}

INSTANTIATE_TEST_SUITE_P(AllSeventeen, CommandOnTheWire,
    ::testing::Values(CommandCase{BoardCommand::Forward, 'x', false}, CommandCase{BoardCommand::Reverse, 'w', false},
        CommandCase{BoardCommand::Halt, 's', false}, CommandCase{BoardCommand::LeftBig, 'q', false},
        CommandCase{BoardCommand::LeftSmall, 'a', false}, CommandCase{BoardCommand::RightBig, 'e', false},
        CommandCase{BoardCommand::RightSmall, 'd', false}, CommandCase{BoardCommand::SpeedUp, 'r', true},
        CommandCase{BoardCommand::SpeedDown, 'v', true}, CommandCase{BoardCommand::Led0, '0', false},
        CommandCase{BoardCommand::Led1, '1', false}, CommandCase{BoardCommand::Led2, '2', false},
        CommandCase{BoardCommand::Led3, '3', false}, CommandCase{BoardCommand::Led4, '4', false},
        CommandCase{BoardCommand::Led5, '5', false}, CommandCase{BoardCommand::Led6, '6', false},
        CommandCase{BoardCommand::Led7, '7', false}),
    [](const auto& param) { return "byte_" + std::to_string(static_cast<int>(param.param.byte)); });

TEST(LedCommand, IsLed0PlusN)
{
    for (int n = 0; n < kLedCount; ++n) {
        EXPECT_EQ(CommandByte(LedCommand(n)), static_cast<char>('0' + n)) << "LED " << n;
    }
}

TEST_F(BoardLinkTest, RepeatsAreNotSuppressed)
{
    Connect();
    link_.Send(BoardCommand::Forward);
    link_.Send(BoardCommand::Forward);
    link_.Send(BoardCommand::Halt);
    link_.Send(BoardCommand::Halt);
    EXPECT_EQ(pty_.Read(4), "xxss");
}

TEST_F(BoardLinkTest, ReadPendingGivesEverythingSoFarInOrderAndNeverWaits)
{
    Connect();
    EXPECT_EQ(link_.ReadPending(), "");
    pty_.Write("110");
    QCoreApplication::processEvents(); // some of it reaches Qt's buffer, some may still be in the kernel
    pty_.Write("120");
    EXPECT_EQ(link_.ReadPending(), "110120");
    EXPECT_EQ(link_.ReadPending(), "");
}

TEST_F(BoardLinkTest, ReceivedTextIsDecodedAcrossReads)
{
    Connect();
    pty_.Write("\xe9\x80"); // the first two bytes of 速
    EXPECT_EQ(link_.ReadPending(), "");
    pty_.Write(std::string_view("\x9f=1\xff\x00!", 6));
    EXPECT_EQ(link_.ReadPending(), std::string("速=1\xef\xbf\xbd\0!", 10));
}

TEST_F(BoardLinkTest, CloseOnClosedAndOpenOnOpenChangeNothing)
{
    link_.ClosePort();
    EXPECT_FALSE(link_.IsOpen());
    Connect();
    pty_.Write("ab");
    QCoreApplication::processEvents();
    link_.OpenPort(); // a reopen would drop what Qt has buffered
    EXPECT_TRUE(link_.IsOpen());
    EXPECT_EQ(link_.ReadPending(), "ab");
}

TEST_F(BoardLinkTest, ReconnectingToTheSameNumberClosesAndReopens)
{
    Connect();
    link_.ClosePort();
    {
        // Released: another program can take the device now.
        QSerialPort other(QString::fromStdString(pty_.slavePath()));
        ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    }
    Connect();
    link_.Send(BoardCommand::Led3);
    EXPECT_EQ(pty_.Read(1), "3");
}

TEST_F(BoardLinkTest, DeviceVanishingClosesThePortOnceWithinOneTurn)
{
    Connect();
    int lost = 0;
    std::optional<LinkFailure> failure;
    link_.SetPortLostHandler([&](const LinkError& error) {
        ++lost;
        failure = error.failure();
    });
    pty_.CloseMaster();
    QCoreApplication::processEvents();
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(failure, LinkFailure::Lost);
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(FailureOf([&] { link_.Send(BoardCommand::Forward); }), LinkFailure::NotOpen);
}

TEST_F(BoardLinkTest, SendAndReadOnAClosedPortFail)
{
    EXPECT_EQ(FailureOf([&] { link_.Send(BoardCommand::Forward); }), LinkFailure::NotOpen);
    EXPECT_EQ(FailureOf([&] { (void)link_.ReadPending(); }), LinkFailure::NotOpen);
}

TEST_F(BoardLinkTest, SelectPortAcceptsOneTo255Only)
{
    for (const PortNumber refused :
        {PortNumber{0}, PortNumber{-1}, PortNumber{256}, PortNumber{-32768}, PortNumber{32767}}) {
        EXPECT_EQ(FailureOf([&] { link_.SelectPort(refused); }), LinkFailure::NumberRefused) << refused;
    }
    for (const PortNumber accepted : {PortNumber{1}, PortNumber{255}}) {
        EXPECT_EQ(FailureOf([&] { link_.SelectPort(accepted); }), std::nullopt) << accepted;
    }
}

TEST_F(BoardLinkTest, MissingDeviceIsNamedAndTheExistingPortsListed)
{
    registry_.Register(7, "/dev/pts/999999");
    link_.SelectPort(7);
    try {
        link_.OpenPort();
        FAIL() << "opened a device that does not exist";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.failure(), LinkFailure::DeviceMissing);
        const std::string message = error.what();
        EXPECT_NE(message.find("/dev/pts/999999"), std::string::npos) << message;
        EXPECT_NE(message.find("COM4 = " + pty_.slavePath()), std::string::npos) << message;
    }
    EXPECT_FALSE(link_.IsOpen());
}

TEST_F(BoardLinkTest, NumberWithNoDeviceIsMissing)
{
    link_.SelectPort(255);
    EXPECT_EQ(FailureOf([&] { link_.OpenPort(); }), LinkFailure::DeviceMissing);
}

TEST_F(BoardLinkTest, DeviceHeldByAnotherProgramIsBusy)
{
    QSerialPort holder(QString::fromStdString(pty_.slavePath()));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    link_.SelectPort(kPort);
    EXPECT_EQ(FailureOf([&] { link_.OpenPort(); }), LinkFailure::Busy);
    EXPECT_FALSE(link_.IsOpen());
}

struct OpenErrorCase {
    QSerialPort::SerialPortError error;
    const char* reason;
    LinkFailure failure;
};

class OpenErrorClassification : public ::testing::TestWithParam<OpenErrorCase> { };

TEST_P(OpenErrorClassification, TellsTheOperatorWhatHappened)
{
    const auto& c = GetParam();
    EXPECT_EQ(ClassifyOpenError(c.error, QString::fromUtf8(c.reason)), c.failure);
}

INSTANTIATE_TEST_SUITE_P(QtReports, OpenErrorClassification,
    ::testing::Values(
        OpenErrorCase{QSerialPort::DeviceNotFoundError, "No such file or directory", LinkFailure::DeviceMissing},
        OpenErrorCase{QSerialPort::PermissionError, "Permission denied", LinkFailure::PermissionDenied},
        OpenErrorCase{QSerialPort::PermissionError, "Permission error while locking the device", LinkFailure::Busy},
        OpenErrorCase{QSerialPort::PermissionError, "Device or resource busy", LinkFailure::Busy},
        OpenErrorCase{QSerialPort::OpenError, "Device is already open", LinkFailure::Busy},
        OpenErrorCase{QSerialPort::UnsupportedOperationError, "Invalid argument", LinkFailure::Other}));

} // namespace
} // namespace vorelin
