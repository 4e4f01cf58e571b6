// Which board is which: the mark a panel keeps to, and the list `vorelin --list-boards` prints, on
// ports with fake device facts (two alike CH340 adapters without serial numbers among them).
#include "BoardList.h"
#include "BoardMark.h"
#include "DriveJournal.h"
#include "JournalFile.h"
#include "JournalWords.h"
#include "Messages.h"

#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorelin {
namespace {

// Checks how boards are named, listed and recorded, with made-up identities in place of hardware.
// Ch340 builds an adapter without a serial number, so that only the USB port tells two of them
// apart, and Ftdi builds one that has a serial number. The Marks suite hands such identities to
// BoardMarkOf and BoardAnswersTo, the ListBoards tests carry them into the listing and into a
// failure message, and the journal test writes board lines out as text and reads them back.
DeviceIdentity Ch340(const char* usbPort)
{
    DeviceIdentity identity;
    identity.description = QStringLiteral("USB Serial");
    identity.usb = UsbId{0x1a86, 0x7523};
    identity.usbPort = QString::fromLatin1(usbPort);
    return identity;
}

// Has a serial number, a by-id name and a USB port at once, so a test can show which one wins: the
// mark expected is the serial number, and the listing leaves the USB port out.
DeviceIdentity Ftdi()
{
    DeviceIdentity identity;
    identity.description = QStringLiteral("FT232R USB UART");
    identity.manufacturer = QStringLiteral("FTDI");
    identity.serialNumber = QStringLiteral("A50285BI");
    identity.byIdName = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    identity.usb = UsbId{0x0403, 0x6001};
    identity.usbPort = QStringLiteral("1-3");
    return identity;
}

// One board with the mark expected of it, names it must answer to and names it must not. The near
// misses count: "A50285B" is the serial number without its last character, so matching by prefix
// would fail.
struct MarkCase {
    const char* name;
    DeviceIdentity identity;
    const char* device;
    const char* mark;
    std::vector<const char*> answersTo;
    std::vector<const char*> notTo;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// the bytes of the struct.
void PrintTo(const MarkCase& c, std::ostream* out)
{
    *out << c.name;
}

class Marks : public ::testing::TestWithParam<MarkCase> { };

TEST_P(Marks, NameTheBoardByTheStrongestFactThereIs)
{
    const MarkCase& c = GetParam();
    const QString device = QString::fromLatin1(c.device);
    EXPECT_EQ(BoardMarkOf(c.identity, device), QString::fromLatin1(c.mark));
    // Each row repeats its own mark in answersTo, so whatever BoardMarkOf gives out is also proved
    // to be accepted back.
    for (const char* name : c.answersTo) {
        EXPECT_TRUE(BoardAnswersTo(QString::fromLatin1(name), c.identity, device)) << name;
    }
    // The empty name is the edge case here: the pty's identity has an empty serial number and USB
    // port, which a bare comparison would take for a match.
    for (const char* name : c.notTo) {
        EXPECT_FALSE(BoardAnswersTo(QString::fromLatin1(name), c.identity, device)) << name;
    }
}

// The rows step down through the facts: the serial number wins over the USB port, the USB port
// over the device, and the device path is what remains when the identity is empty. The first row
// also accepts the serial number with blanks around it, and the by-id name both bare and as a full
// path.
INSTANTIATE_TEST_SUITE_P(Boards, Marks,
    ::testing::Values(MarkCase{"SerialNumberFirst", Ftdi(), "/dev/ttyUSB0", "A50285BI",
                          {"A50285BI", " A50285BI ", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "1-3", "/dev/ttyUSB0"},
                          {"A50285B", "1-2", "", "/dev/ttyUSB1"}},
        MarkCase{"NoSerialNumberTheUsbPort", Ch340("1-1.4"), "/dev/ttyUSB1", "usb-port 1-1.4",
            {"1-1.4", "usb-port 1-1.4"}, {"1-1.3", "usb-port 1-1.3", "A50285BI"}},
        MarkCase{"ARegisteredPtyByItsDevice", DeviceIdentity{}, "/dev/pts/7", "/dev/pts/7", {"/dev/pts/7"},
            {"/dev/pts/8", ""}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ListBoards, TellsAlikeBoardsApartAndSaysWhoHoldsEach)
{
    const std::vector<NumberedPort> ports{{1, QStringLiteral("/dev/ttyUSB0")}, {2, QStringLiteral("/dev/ttyUSB1")},
        {3, QStringLiteral("/dev/ttyUSB2")}, {4, QStringLiteral("/dev/pts/5")}};
    const std::vector<PortRegistration> registrations{{4, QStringLiteral("/dev/pts/5")}};
    // There is no entry for /dev/pts/5, so at() would throw if ListBoards asked for the identity
    // of the registered port.
    const std::map<QString, DeviceIdentity> facts{{QStringLiteral("/dev/ttyUSB0"), Ch340("1-1.2")},
        {QStringLiteral("/dev/ttyUSB1"), Ch340("1-1.3")}, {QStringLiteral("/dev/ttyUSB2"), Ftdi()}};
    QStringList asked;
    const auto boards = ListBoards(
        Platform::Linux, ports, registrations,
        [&](const QString& device) {
            asked << device;
            return facts.at(device);
        },
        [](const QString& device) -> std::optional<PortHolder> {
            // One port of the four has a holder, so the listing must show both wordings: the
            // process that uses COM2, and COM1 as free.
            if (device == u"/dev/ttyUSB1") {
                return PortHolder{4242, QStringLiteral("vorelin")};
            }
            return std::nullopt;
        });
    ASSERT_EQ(boards.size(), 4U);
    EXPECT_EQ(boards[3].port.kind, PortKind::Registered);
    EXPECT_FALSE(asked.contains(QStringLiteral("/dev/pts/5"))) << "a registration has no sysfs entry to read";

    const QStringList lines = BoardsListing(boards, Platform::Linux).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Number, device, kind, product, and the USB port where there is no serial number.
    for (const char* part : {"COM1 = /dev/ttyUSB0", "USB シリアル", "USB Serial", "USB ポート 1-1.2", "空いています"}) {
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(part))) << part << " in " << lines[0].toStdString();
    }
    for (const char* part : {"COM2 = /dev/ttyUSB1", "USB ポート 1-1.3", "vorelin（プロセス 4242）が使っています"}) {
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(part))) << part << " in " << lines[1].toStdString();
    }
    for (const char* part : {"COM3 = /dev/ttyUSB2", "シリアル番号 A50285BI"}) {
        EXPECT_TRUE(lines[2].contains(QString::fromUtf8(part))) << part << " in " << lines[2].toStdString();
    }
    EXPECT_FALSE(lines[2].contains(QStringLiteral("USB ポート"))) << "the serial number tells it already";
    EXPECT_TRUE(lines[3].contains(QStringLiteral("COM4 = /dev/pts/5（登録された番号"))) << lines[3].toStdString();
}

// A missing port's message lists the ports as --list-boards does: alike adapters by their USB port.
TEST(ListBoards, AMissingPortsMessageNamesTheUsbPortToo)
{
    // Port 9 is not among the ports given, which are 1 and 2, so the message has to offer those
    // two.
    LinkFacts facts;
    facts.port = 9;
    facts.ports = {{1, QStringLiteral("/dev/ttyUSB0"), Ch340("1-1.2"), PortKind::Usb},
        {2, QStringLiteral("/dev/ttyUSB1"), Ch340("1-1.3"), PortKind::Usb}};
    const QString message = FailureMessage(LinkError(LinkFailure::DeviceMissing, facts), Platform::Linux);
    EXPECT_TRUE(
        message.contains(QStringLiteral("\n  COM1 = /dev/ttyUSB0（USB シリアル、USB Serial、USB ポート 1-1.2）")))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(QStringLiteral("\n  COM2 = /dev/ttyUSB1（USB シリアル、USB Serial、USB ポート 1-1.3）")))
        << message.toStdString();
}

// The journal says which board each connect reached and what the top speed held back, and a saved
// session reads back the same, rows and board included.
TEST(JournalOfTheRoom, KeepsTheBoardAndTheNotesThroughAFile)
{
    using namespace std::chrono_literals;
    DriveJournal journal;
    const DriveJournal::Clock::time_point start{10s};
    const QString board =
        BoardLine({4, QStringLiteral("/dev/ttyUSB0"), Ch340("1-1.2"), PortKind::Usb}, Platform::Linux);
    // Entries are stored in call order and the checks below go by index: 0 and 5 are the connects
    // that name a board, 3 is the note, and 6 is the connect to port 5 without a board.
    journal.recordConnected(4, start, board);
    journal.recordSent(BoardCommand::Led3, SendCause::Identify, start + 1ms);
    journal.recordSent(BoardCommand::Halt, SendCause::BackToStart, start + 2ms);
    journal.recordNote(WithheldNote(BoardCommand::SpeedUp, SendCause::Pad, 3), start + 3ms);
    journal.recordLost(4, start + 4ms);
    journal.recordReconnected(4, start + 5ms, board);
    journal.recordConnected(5, start + 6ms);

    const JournalReading reading = ReadJournal(JournalText(journal));
    // The streamed part is evaluated only when the assertion fails, which is when refusal has a
    // value to dereference.
    ASSERT_FALSE(reading.refusal) << reading.refusal->line;
    ASSERT_EQ(reading.journal.size(), journal.size());
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(reading.journal.at(i), journal.at(i)) << i;
    }
    EXPECT_EQ(journal.at(0).text, board);
    EXPECT_EQ(journal.at(5).text, board);
    // Port 5 was connected without a board line, so the board of port 4 must not carry over to it.
    EXPECT_TRUE(journal.at(6).text.isEmpty());
    EXPECT_TRUE(journal.at(3).text.contains(QStringLiteral("ゲームパッド"))) << journal.at(3).text.toStdString();
    journal.clear();
    journal.recordConnected(6, start + 7ms);
    EXPECT_TRUE(journal.at(0).text.isEmpty()) << "a cleared journal forgets its boards";
}

} // namespace
} // namespace vorelin
