// The board link on real pseudo-terminals: settings on the line, bytes off the master, failures.
#include "BoardLink.h"
#include "OpenFailure.h"
#include "PtyFixture.h"
#include "QtPrinting.h"
#include "SerialControl.h"
#include "TestTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <chrono>

#include <vector>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

using testing::Pty;
using testing::Registry;

// Drives a BoardLink over a SerialControl against the slave end of a pseudo-terminal while the
// test plays the board at the master end: what the link sends is read there, and what the test
// writes there must come back through ReadPending. The fixture registers the slave path under one
// port number before a test body runs, and Connect then closes, selects and opens, in that order.
// Failures travel as LinkError, whose failure code and facts the tests compare. Table-driven tests
// further down work without a link and call the functions that classify open errors, choose the
// ports to offer and tell the kind of a port.
constexpr PortNumber kPort = 4;

class BoardLinkTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this call is repeated within one
    // process and has to tolerate that.
    BoardLinkTest() { testing::TestApp(); }

    // Maps kPort to this test's own slave path, so that opening number 4 reaches the
    // pseudo-terminal. The port is still closed when a test body starts; a test that needs it open
    // calls Connect itself.
    void SetUp() override
    {
        registry_.Register(kPort, pty_.slavePath());
        link_.Configure();
    }

    // Closing first lets this serve as a reconnect too: on a closed link it changes nothing, and
    // on an open one OpenPort alone would keep the port as it is. A LinkError thrown here is not
    // caught, so it fails the test.
    void Connect(PortNumber number = kPort)
    {
        link_.ClosePort();
        link_.SelectPort(number);
        link_.OpenPort();
    }

    // The failure that an operation raised, or nothing if it succeeded.
    template <typename Operation> static std::optional<LinkFailure> FailureOf(Operation operation)
    {
        // Only LinkError becomes a value. Another exception passes through and fails the test
        // instead of being taken for a refusal.
        try {
            operation();
        } catch (const LinkError& error) {
            return error.failure();
        }
        // An empty optional equals no LinkFailure, so a test that expects a failure also fails
        // when nothing was thrown.
        return std::nullopt;
    }

    // The error that opening port `number` raised; a test that expects one fails if it opened.
    LinkError OpenFailureAt(PortNumber number)
    {
        // Stays outside the try block, so that a refused number escapes as an exception and is not
        // returned as if the open had failed.
        link_.SelectPort(number);
        try {
            link_.OpenPort();
        } catch (const LinkError& error) {
            return error;
        }
        // ADD_FAILURE records the failure and goes on; the fatal ASSERT_ and FAIL macros need a
        // function returning void. The error returned below only satisfies the return type.
        ADD_FAILURE() << "COM" << number << " opened";
        return LinkError(LinkFailure::Other);
    }

    // The order of these members matters. C++ destroys them in reverse, so the link goes first,
    // then the control it was built on, and only then the terminal and the registry.
    Registry registry_;
    Pty pty_;
    SerialControl control_;
    BoardLink link_{control_};
};

TEST_F(BoardLinkTest, ConfigureLeavesThePortClosedAndSendsNothing)
{
    EXPECT_FALSE(link_.IsOpen());
    // Configure leaves the settings in the control while the port is closed. That they reach the
    // line on opening is checked in the next test.
    EXPECT_EQ(control_.Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(control_.RThreshold(), 1);
    EXPECT_EQ(control_.SThreshold(), 1);
    EXPECT_EQ(pty_.ReadRest(), "");
}

TEST_F(BoardLinkTest, OpenPortPutsTheLineAt9600EightNoneOneRaw)
{
    Connect();
    ASSERT_TRUE(link_.IsOpen());
    // Asks the terminal itself and not the control, so a setting that was stored but never applied
    // would show.
    const termios t = pty_.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    // CSIZE covers more than one bit, so the masked field is compared as a whole; a test for a
    // nonzero result would accept other character sizes.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Any of these flags would change or swallow input: ICRNL turns a carriage return into a
    // newline, ISTRIP cuts the eighth bit that UTF-8 text needs, and IXON takes two control bytes
    // out of the stream.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // ICANON would hold input back until a line ends, so a bare "110" could not be read. ECHO
    // would send received bytes back to the master, where ReadRest would find them.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(pty_.ReadRest(), "");
}

// One row per command: the byte that must appear on the wire, and the answer ReadsBack must give,
// which is true just for the two speed commands.
struct CommandCase {
    BoardCommand command;
    char byte;
    bool readsBack;
};

// BoardLinkTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CommandOnTheWire : public BoardLinkTest, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(CommandOnTheWire, LeavesAsExactlyItsOneByte)
{
    const auto& c = GetParam();
    EXPECT_EQ(CommandByte(c.command), c.byte);
    EXPECT_EQ(ReadsBack(c.command), c.readsBack);
    Connect();
    link_.Send(c.command);
    // Takes the expected byte first; the ReadRest that follows then shows that no terminator or
    // second copy came after it.
    EXPECT_EQ(pty_.Read(1), std::string(1, c.byte));
    EXPECT_EQ(pty_.ReadRest(), "");
}

// Test names may hold only letters, digits and underscores and must be unique, so a row is named
// by the number of its byte: 'x' gives byte_120 and '0' gives byte_48. A new row needs a byte of
// its own.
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
        // C++ guarantees that the digits '0' to '9' are consecutive, so n = 3 expects '0' + 3 =
        // '3'.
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
    // Reads the four bytes as one string, which checks order as well as count; a link that dropped
    // repeats would give "xs".
    EXPECT_EQ(pty_.Read(4), "xxss");
}

TEST_F(BoardLinkTest, ReadPendingGivesEverythingSoFarInOrderAndNeverWaits)
{
    Connect();
    // Nothing has been written yet, so this must return at once with an empty string rather than
    // wait or fail.
    EXPECT_EQ(link_.ReadPending(), QString());
    pty_.Write("110");
    QCoreApplication::processEvents(); // some of it reaches Qt's buffer, some may still be in the kernel
    pty_.Write("120");
    // No event loop turn lies between the second Write and this call, so ReadPending has to fetch
    // "120" from the terminal itself and put it after whatever Qt had already buffered.
    EXPECT_EQ(link_.ReadPending(), QStringLiteral("110120"));
    EXPECT_EQ(link_.ReadPending(), QString());
}

// Every byte is told of once, in order, as it comes: by the event loop, or by a read that finds it first;
// the read still gets it all.
TEST_F(BoardLinkTest, EveryArrivalIsToldOnceWhetherTheEventLoopOrAReadSeesItFirst)
{
    std::string told;
    std::vector<std::chrono::steady_clock::time_point> times;
    // Set before Connect, so that no byte can arrive unheard. The bytes come as a view, and
    // appending to `told` copies them before the call returns.
    link_.SetArrivalListener([&](std::string_view bytes, std::chrono::steady_clock::time_point at) {
        EXPECT_FALSE(bytes.empty());
        told += bytes;
        times.push_back(at);
    });
    Connect();
    // Taken before the first write, so no arrival may carry an earlier time.
    const auto start = std::chrono::steady_clock::now();
    pty_.Write("110");
    const auto deadline = start + std::chrono::seconds(2);
    // The three bytes may come in several pieces, so the loop counts what was told instead of
    // expecting one call. The deadline ends it after two seconds if they never come.
    while (told.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(told, "110"); // before anyone read
    pty_.Write("120");
    // "120" has had no event loop turn, so this read sees it first and must tell the listener. It
    // also returns "110", told earlier: telling takes nothing away from the reader.
    EXPECT_EQ(link_.ReadPending(), QStringLiteral("110120"));
    EXPECT_EQ(told, "110120");
    pty_.Write("\r\n");
    // Here either side may see the line end first. The read and the further turn after it would
    // bring out a second telling of the same bytes.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
    (void)link_.ReadPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, "110120\r\n");
    // Equal times pass, since two arrivals may fall on the same clock tick.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(times.front(), start);
}

TEST_F(BoardLinkTest, ReceivedTextIsDecodedAcrossReads)
{
    Connect();
    pty_.Write("\xe9\x80"); // the first two bytes of 速
    // An incomplete character gives no text yet; its two bytes must be kept for the next read and
    // not turned into replacement characters.
    EXPECT_EQ(link_.ReadPending(), QString());
    // The length is given because the text contains a zero byte, which would end a plain C string
    // after four bytes.
    pty_.Write(std::string_view("\x9f=1\xff\x00!", 6));
    // Ten bytes of UTF-8: three for the joined character, two for "=1", three for U+FFFD in place
    // of the invalid 0xff, one for the zero byte and one for "!".
    EXPECT_EQ(link_.ReadPending(), QString::fromUtf8("速=1\xef\xbf\xbd\0!", 10));
}

TEST_F(BoardLinkTest, CloseOnClosedAndOpenOnOpenChangeNothing)
{
    link_.ClosePort();
    EXPECT_FALSE(link_.IsOpen());
    Connect();
    pty_.Write("ab");
    // Gives Qt the chance to take "ab" off the terminal before the second open.
    QCoreApplication::processEvents();
    link_.OpenPort(); // a reopen would drop what Qt has buffered
    EXPECT_TRUE(link_.IsOpen());
    EXPECT_EQ(link_.ReadPending(), QStringLiteral("ab"));
}

TEST_F(BoardLinkTest, ReconnectingToTheSameNumberClosesAndReopens)
{
    Connect();
    link_.ClosePort();
    {
        // Released: another program can take the device now.
        QSerialPort other(QString::fromStdString(pty_.slavePath()));
        // This open succeeds only if the link let go of its lock. `other` closes at the end of the
        // block; if it lived on, the Connect below would find the device busy.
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
    // Closing the master hangs up the slave side, which is how an unplugged device is played here.
    pty_.CloseMaster();
    QCoreApplication::processEvents();
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(failure, LinkFailure::Lost);
    // A dead descriptor can go on reporting errors; the extra turns would show a handler that is
    // called again for the same loss.
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lost, 1);
    // After the loss the link is simply closed: Send answers NotOpen, and Lost is reported through
    // the handler.
    EXPECT_EQ(FailureOf([&] { link_.Send(BoardCommand::Forward); }), LinkFailure::NotOpen);
}

TEST_F(BoardLinkTest, SendAndReadOnAClosedPortFail)
{
    EXPECT_EQ(FailureOf([&] { link_.Send(BoardCommand::Forward); }), LinkFailure::NotOpen);
    EXPECT_EQ(FailureOf([&] { (void)link_.ReadPending(); }), LinkFailure::NotOpen);
}

TEST_F(BoardLinkTest, SelectPortAcceptsOneTo255Only)
{
    // 0 and 256 lie just outside the range on either side; -32768 and 32767 are the ends of a
    // signed 16-bit number.
    for (const PortNumber refused :
        {PortNumber{0}, PortNumber{-1}, PortNumber{256}, PortNumber{-32768}, PortNumber{32767}}) {
        EXPECT_EQ(FailureOf([&] { link_.SelectPort(refused); }), LinkFailure::NumberRefused) << refused;
    }
    for (const PortNumber accepted : {PortNumber{1}, PortNumber{255}}) {
        // Neither number is registered here. Selecting does not look for a device; a missing one
        // comes up on opening.
        EXPECT_EQ(FailureOf([&] { link_.SelectPort(accepted); }), std::nullopt) << accepted;
    }
}

// The list offers only ports that would open by their number: not the device just missed, not a
// registration whose device does not exist.
TEST_F(BoardLinkTest, MissingDeviceIsNamedAndOnlyPortsThatWouldOpenListed)
{
    // Number 7 is the one tried and 8 is never tried, so the absence of 8 shows that the list
    // checks for existence and does not merely leave out the port that failed.
    registry_.Register(7, "/dev/pts/999999");
    registry_.Register(8, "/dev/pts/999998");
    const LinkError error = OpenFailureAt(7);
    EXPECT_EQ(error.failure(), LinkFailure::DeviceMissing);
    EXPECT_EQ(error.facts().port, 7);
    EXPECT_EQ(error.facts().device, QStringLiteral("/dev/pts/999999"));
    EXPECT_EQ(error.facts().cause, SystemCause::NoSuchFile) << error.facts().reason.toStdString();
    bool listsOurs = false;
    for (const auto& port : error.facts().ports) {
        EXPECT_NE(port.number, 7) << port.device.toStdString();
        EXPECT_NE(port.number, 8) << port.device.toStdString();
        EXPECT_TRUE(QFile::exists(port.device)) << port.device.toStdString();
        // The machine may have serial ports of its own, so the list is searched for the fixture's
        // port instead of being compared as a whole.
        listsOurs = listsOurs || (port.number == kPort && port.device == QString::fromStdString(pty_.slavePath()));
    }
    EXPECT_TRUE(listsOurs) << "COM4 = " << pty_.slavePath() << " is missing from the list";
    EXPECT_FALSE(link_.IsOpen());
}

TEST_F(BoardLinkTest, NumberWithNoDeviceIsMissingAndStillListsTheOthers)
{
    const LinkError error = OpenFailureAt(255);
    EXPECT_EQ(error.failure(), LinkFailure::DeviceMissing);
    EXPECT_EQ(error.facts().port, 255);
    // No registration gives this number a path, so there is no device to name, unlike number 7
    // above with its dead path. The list still holds the port that SetUp registered.
    EXPECT_TRUE(error.facts().device.isEmpty());
    EXPECT_FALSE(error.facts().ports.empty());
}

// A registration may point at anything; what is not a terminal is refused as such, not with the
// errno of the terminal call that Qt would fail on.
enum class NonTerminal { PlainFile, Directory, DevNull };

class NotATerminal : public BoardLinkTest, public ::testing::WithParamInterface<NonTerminal> { };

TEST_P(NotATerminal, IsRefusedAsNotASerialPort)
{
    // Must outlive the open below, because its destructor deletes the folder and the target in it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString target = QStringLiteral("/dev/null");
    if (GetParam() == NonTerminal::PlainFile) {
        target = dir.filePath(QStringLiteral("plain-file"));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a terminal\n");
    } else if (GetParam() == NonTerminal::Directory) {
        target = dir.path();
    }
    registry_.Register(9, target.toStdString());
    const LinkError error = OpenFailureAt(9);
    EXPECT_EQ(error.failure(), LinkFailure::NotATerminal) << error.what();
    EXPECT_EQ(error.facts().device, target);
    if (GetParam() == NonTerminal::DevNull) {
        // A character device: only Qt's open finds out, and its errno is kept as the reason.
        EXPECT_EQ(error.facts().cause, SystemCause::NotATerminal) << error.facts().reason.toStdString();
    }
    EXPECT_FALSE(link_.IsOpen());
    // The failed attempt left number 9 selected, so the good port has to be selected again before
    // opening.
    link_.SelectPort(kPort);
    link_.OpenPort();
    EXPECT_TRUE(link_.IsOpen()) << "a refused registration must leave the link usable";
}

INSTANTIATE_TEST_SUITE_P(Targets, NotATerminal,
    ::testing::Values(NonTerminal::PlainFile, NonTerminal::Directory, NonTerminal::DevNull), [](const auto& param) {
        switch (param.param) {
        case NonTerminal::PlainFile:
            // Spelled as std::string in each return, since the lambda deduces one return type from
            // them and a mix with literals would not compile.
            return std::string("plain_file");
        case NonTerminal::Directory:
            return std::string("directory");
        case NonTerminal::DevNull:
            break;
        }
        return std::string("dev_null");
    });

TEST_F(BoardLinkTest, DeviceHeldByAnotherProgramIsBusy)
{
    // Opened through QSerialPort directly, past the link, and kept open to the end of the test, so
    // its lock stands in for another program's.
    QSerialPort holder(QString::fromStdString(pty_.slavePath()));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    const LinkError error = OpenFailureAt(kPort);
    EXPECT_EQ(error.failure(), LinkFailure::Busy);
    EXPECT_EQ(error.facts().device, QString::fromStdString(pty_.slavePath()));
    EXPECT_FALSE(error.facts().reason.isEmpty());
    EXPECT_FALSE(link_.IsOpen());
}

// Qt's text for an errno is the C library's in the running locale; rows name the errno.
QString SystemText(int error)
{
    // strerror answers in the C locale's own encoding, hence fromLocal8Bit and not fromUtf8. The
    // QString is a copy, so a later strerror call cannot change it.
    return QString::fromLocal8Bit(std::strerror(error));
}

struct OpenErrorCase {
    Platform platform;
    QSerialPort::SerialPortError error;
    int errnoReason; // 0: the reason is `reason`
    const char* reason;
    LinkFailure failure;
    SystemCause cause;
};

// A row with ENOENT gets the system's text for it, and its own `reason` is ignored; a row with 0
// gets `reason` as written.
QString ReasonOf(const OpenErrorCase& c)
{
    return c.errnoReason != 0 ? SystemText(c.errnoReason) : QString::fromUtf8(c.reason);
}

class OpenErrorClassification : public ::testing::TestWithParam<OpenErrorCase> { };

TEST_P(OpenErrorClassification, TellsTheOperatorWhatHappened)
{
    const auto& c = GetParam();
    EXPECT_EQ(ClassifyOpenError(c.platform, c.error, ReasonOf(c)), c.failure);
    EXPECT_EQ(CauseOf(c.error, ReasonOf(c)), c.cause);
    // A round trip: ReasonOf turned EIO into text, and SystemErrorOf must find EIO again from that
    // text. Rows with a literal text must give 0, as no errno belongs to it.
    EXPECT_EQ(SystemErrorOf(ReasonOf(c)), c.errnoReason);
}

constexpr auto kLinux = Platform::Linux;
constexpr auto kWindows = Platform::Windows;
// Qt reports PermissionError both for missing rights and for a lock, so the text has to decide:
// with EACCES the row expects PermissionDenied, with this text Busy.
constexpr const char* kLockText = "Permission error while locking the device";

// The failure depends on the platform but the cause does not: ENOTTY is NotATerminal on Linux and
// Other on Windows, with the same cause in both rows.
INSTANTIATE_TEST_SUITE_P(QtReports, OpenErrorClassification,
    ::testing::Values(OpenErrorCase{kLinux, QSerialPort::DeviceNotFoundError, ENOENT, "", LinkFailure::DeviceMissing,
                          SystemCause::NoSuchFile},
        OpenErrorCase{kLinux, QSerialPort::PermissionError, EACCES, "", LinkFailure::PermissionDenied,
            SystemCause::PermissionDenied},
        OpenErrorCase{kLinux, QSerialPort::PermissionError, 0, kLockText, LinkFailure::Busy, SystemCause::Locked},
        OpenErrorCase{kLinux, QSerialPort::PermissionError, EBUSY, "", LinkFailure::Busy, SystemCause::DeviceBusy},
        OpenErrorCase{
            kLinux, QSerialPort::OpenError, 0, "Device is already open", LinkFailure::Busy, SystemCause::Unknown},
        OpenErrorCase{
            kLinux, QSerialPort::UnknownError, ENOTTY, "", LinkFailure::NotATerminal, SystemCause::NotATerminal},
        OpenErrorCase{kLinux, QSerialPort::ResourceError, EIO, "", LinkFailure::Other, SystemCause::IoError},
        OpenErrorCase{kLinux, QSerialPort::UnsupportedOperationError, EINVAL, "", LinkFailure::Other,
            SystemCause::InvalidArgument},
        OpenErrorCase{
            kLinux, QSerialPort::DeviceNotFoundError, ENXIO, "", LinkFailure::DeviceMissing, SystemCause::NoSuchDevice},
        // An rfcomm tty before (or after) its radio link is up.
        OpenErrorCase{
            kLinux, QSerialPort::UnknownError, ENOTCONN, "", LinkFailure::RadioLinkDown, SystemCause::LinkNotUp},
        OpenErrorCase{
            kLinux, QSerialPort::UnknownError, EHOSTDOWN, "", LinkFailure::RadioLinkDown, SystemCause::LinkNotUp},
        OpenErrorCase{
            kLinux, QSerialPort::UnknownError, ECONNREFUSED, "", LinkFailure::RadioLinkDown, SystemCause::LinkRefused},
        // A system error we have no words for is still told by its number, never by its English text.
        OpenErrorCase{kLinux, QSerialPort::UnknownError, ENOSPC, "", LinkFailure::Other, SystemCause::Other},
        OpenErrorCase{kLinux, QSerialPort::UnknownError, 0, "Unknown error", LinkFailure::Other, SystemCause::Unknown},
        // Windows answers a port another program holds with access denied.
        OpenErrorCase{kWindows, QSerialPort::PermissionError, 0, "Access is denied.", LinkFailure::Busy,
            SystemCause::PermissionDenied},
        OpenErrorCase{kWindows, QSerialPort::DeviceNotFoundError, 0, "The system cannot find the file specified.",
            LinkFailure::DeviceMissing, SystemCause::NoSuchFile},
        OpenErrorCase{kWindows, QSerialPort::UnknownError, ENOTTY, "", LinkFailure::Other, SystemCause::NotATerminal}));

struct Numbered {
    int number;
    const char* device;
};

// Used for the input and for the expected list alike. Vectors compare element by element, so the
// order of the offer is checked too.
std::vector<NumberedPort> NumberedOf(const std::vector<Numbered>& table)
{
    std::vector<NumberedPort> ports;
    for (const auto& [number, device] : table) {
        ports.push_back({number, QString::fromUtf8(device)});
    }
    return ports;
}

// An empty `missing` stands for a number that had no device, so no path is left out on that
// account.
struct OfferCase {
    const char* name;
    Platform platform;
    const char* missing;
    std::vector<Numbered> offered;
};

class PortsToOffer : public ::testing::TestWithParam<OfferCase> { };

// What each device of the list is, as the checks would read it.
OfferFacts FactsOf(const QString& device)
{
    // Each fact singles out a different device, so a port that is dropped on Linux by these facts
    // is dropped for exactly one reason.
    OfferFacts facts;
    facts.exists = device != QStringLiteral("/dev/pts/999999");
    facts.mayOpen = device != QStringLiteral("/dev/ttyS1"); // root's, mode 0600
    facts.heldByLiveProgram = device == QStringLiteral("/dev/ttyUSB0"); // another panel has it
    facts.terminal = device != QStringLiteral("/tmp/not-a-tty");
    facts.builtInWithoutUart = device == QStringLiteral("/dev/ttyS2");
    return facts;
}

TEST_P(PortsToOffer, AreOnlyThoseThisUserCouldOpenNow)
{
    const auto& c = GetParam();
    const std::vector<Numbered> all{{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyS2"}, {4, "/dev/pts/3"},
        {5, "/dev/ttyUSB0"}, {6, "/tmp/not-a-tty"}, {7, "/dev/pts/999999"}, {12, "COM12"}};
    // With /dev/pts/3 missing on Linux, 1 and 12 remain: 2 may not be opened, 3 has no UART, 4 is
    // the missing one, 5 is held, 6 is no terminal and 7 does not exist. FactsOf answers in place
    // of the real devices.
    EXPECT_EQ(
        PortsThatWouldOpen(c.platform, NumberedOf(all), QString::fromUtf8(c.missing), FactsOf), NumberedOf(c.offered));
}

// In the Windows row the facts remove nothing, not even the path that FactsOf says does not exist;
// only the missing COM12 is left out.
INSTANTIATE_TEST_SUITE_P(Lists, PortsToOffer,
    ::testing::Values(OfferCase{"linux_missing_device", kLinux, "/dev/pts/3", {{1, "/dev/ttyS0"}, {12, "COM12"}}},
        OfferCase{"linux_number_unknown", kLinux, "", {{1, "/dev/ttyS0"}, {4, "/dev/pts/3"}, {12, "COM12"}}},
        OfferCase{"windows_every_listed_port_exists", kWindows, "COM12",
            {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyS2"}, {4, "/dev/pts/3"}, {5, "/dev/ttyUSB0"},
                {6, "/tmp/not-a-tty"}, {7, "/dev/pts/999999"}}}),
    vorelin::testing::RowName());

// Read from this machine's devices, never by opening them.
TEST(OfferFactsOnThisMachine, TellTerminalsFromOtherFilesAndSeeWhoHoldsThem)
{
    // This test does not use the fixture, so it makes this call itself.
    testing::TestApp();
    testing::Pty pty;
    const OfferFacts tty = ReadOfferFacts(kLinux, QString::fromStdString(pty.slavePath()));
    EXPECT_TRUE(WorthOffering(tty));

    const OfferFacts null = ReadOfferFacts(kLinux, QStringLiteral("/dev/null"));
    EXPECT_TRUE(null.exists);
    EXPECT_FALSE(null.terminal);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("file"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(ReadOfferFacts(kLinux, plain).terminal);
    EXPECT_FALSE(ReadOfferFacts(kLinux, dir.filePath(QStringLiteral("gone"))).exists);

    // A port this panel holds itself (its own lock) is still worth offering; the open says busy.
    testing::Registry registry;
    registry.Register(4, pty.slavePath());
    SerialControl control;
    control.SetSettings(QStringLiteral("9600,n,8,1"));
    control.SetCommPort(4);
    // Opened through the control, so that the lock on the device belongs to this very process.
    control.SetPortOpen(true);
    EXPECT_FALSE(ReadOfferFacts(kLinux, QString::fromStdString(pty.slavePath())).heldByLiveProgram);
}

struct KindCase {
    const char* device;
    Platform platform;
    bool registered;
    const char* description;
    PortKind kind;
};

class PortKindRule : public ::testing::TestWithParam<KindCase> { };

TEST_P(PortKindRule, SaysWhyAPortIsWorthTrying)
{
    const auto& c = GetParam();
    // The other identity fields keep their defaults, so a result can come only from the platform,
    // the path, the registration and the description.
    DeviceIdentity identity;
    identity.description = QString::fromUtf8(c.description);
    EXPECT_EQ(PortKindOf(c.platform, QString::fromUtf8(c.device), c.registered, identity), c.kind);
}

// The Linux rows have no description, so the path decides: ttyUSB0 is Usb, while ttyXRUSB0, which
// merely contains "USB", is Other. A COM name says nothing of the kind, so on Windows the
// description decides.
INSTANTIATE_TEST_SUITE_P(Ports, PortKindRule,
    ::testing::Values(KindCase{"/dev/pts/3", kLinux, true, "", PortKind::Registered},
        KindCase{"/dev/ttyUSB0", kLinux, false, "", PortKind::Usb},
        KindCase{"/dev/ttyACM1", kLinux, false, "", PortKind::Usb},
        KindCase{"/dev/ttyS0", kLinux, false, "", PortKind::BuiltIn},
        KindCase{"/dev/rfcomm0", kLinux, false, "", PortKind::Bluetooth},
        KindCase{"/dev/ttyXRUSB0", kLinux, false, "", PortKind::Other},
        KindCase{"COM5", kWindows, false, "USB-SERIAL CH340", PortKind::Usb},
        KindCase{"COM7", kWindows, false, "Standard Serial over Bluetooth link", PortKind::Bluetooth},
        KindCase{"COM1", kWindows, false, "Communications Port", PortKind::Other}));

} // namespace
} // namespace vorelin
