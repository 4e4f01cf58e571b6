// Fault drills on the real window: each fault ends in one clear message, nothing lost or extra,
// the status line honest, and the panel carrying on.
#include "WindowHarness.h"

#include "MasterReader.h"
#include "PanelButtons.h"
#include "SerialControl.h"
#include "TimedRead.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSerialPort>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using vorelin::testing::kSendingButtons;
using vorelin::testing::MasterReader;
using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

// The first two are looked for inside a failure message, which may say more around them; kNoPort
// is compared with the whole of the status label.
const QString kLost = QStringLiteral("接続が切れました");
const QString kNotOpen = QStringLiteral("ポートが開いていません");
const QString kNoPort = QStringLiteral("COM Port not Found...");

} // namespace

// Each test gets a new window harness from init, on a registry shared by the whole run. A test
// makes its fault at the pty or in the registration, then checks three things against each other:
// the list of failure messages, the status label Label12 and the bytes on the line. The exact
// number of messages matters as much as their text, since one too many means the same loss was
// reported twice.
class FaultDrillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registry_ = std::make_unique<Registry>(); }
    void init() { h_ = std::make_unique<WindowHarness>(*registry_); }
    void cleanup() { h_.reset(); }

    void burstOfClicksArrivesExactlyInOrder();
    void deviceVanishingWhileIdle();
    void deviceVanishingMidBurst();
    void deviceComingBackReconnects();
    void deviceComingBackIsReopenedByItself();
    void busyDevice();
    void missingDevice();
    void floodBetweenPressesStaysBoundedAndResponsive();
    void invalidTextFromTheBoard();
    void pastedPortText_data();
    void pastedPortText();

private:
    void Connect() const
    {
        h_->Click("Comm_Start");
        QVERIFY(h_->link->IsOpen());
    }
    // Counts messages, not occurrences: a message holding the text twice adds one.
    [[nodiscard]] int FailuresContaining(const QString& text) const
    {
        return static_cast<int>(h_->failures.filter(text).size());
    }

    // Declared before h_, so that it is destroyed after the harness that was built on it.
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
};

void FaultDrillTest::burstOfClicksArrivesExactlyInOrder()
{
    Connect();
    MasterReader reader(h_->pty->master());
    constexpr int kCycles = 200;
    std::string expected;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (const auto& button : kSendingButtons) {
            h_->Click(button.name);
            // The expected string grows in the same loop as the clicks, so a swap between two
            // buttons shows up just as a lost byte does.
            expected += button.byte;
        }
    }
    const std::string received = reader.WaitFor(expected.size());
    // The lengths go first, so that a lost byte is reported as two numbers and not as two long
    // strings.
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QVERIFY(h_->failures.isEmpty());
}

void FaultDrillTest::deviceVanishingWhileIdle()
{
    Connect();
    const QString device = QString::fromStdString(h_->pty->slavePath());
    h_->pty->CloseMaster();
    // Nothing is written here, so only the event loop can notice the loss; one turn must be
    // enough.
    QCoreApplication::processEvents();
    QCOMPARE(h_->LabelText("Label12"), kNoPort);
    QVERIFY(!h_->link->IsOpen());
    QCOMPARE(h_->failures.size(), 1);
    QVERIFY(h_->failures.front().contains(kLost));
    QVERIFY2(h_->failures.front().contains(device), qPrintable(h_->failures.front()));

    QTest::qWait(100); // a vanished device that kept firing would pile up messages here
    QCOMPARE(h_->failures.size(), 1);
    // The press after the loss must fail as a press on a closed port, not as a second loss.
    h_->Click("GO");
    QCOMPARE(h_->failures.size(), 2);
    QVERIFY(h_->failures.back().contains(kNotOpen));
}

// The presses come one after another without the event loop turning in between, as a queue of
// clicks does, so that the loss is met by a write and not by the idle watch.
void FaultDrillTest::deviceVanishingMidBurst()
{
    Connect();
    constexpr std::size_t kBefore = 40;
    constexpr std::size_t kAfter = 10;
    std::string expected;
    for (std::size_t i = 0; i < kBefore; ++i) {
        h_->controller->LightLed(static_cast<int>(i % 8));
        // The byte is the LED's own digit: i = 10 lights LED 2 and expects '2'.
        expected += static_cast<char>('0' + i % 8);
    }
    // Reading all forty back before the master closes pins the failures below to the later presses
    // alone.
    QCOMPARE(h_->pty->Read(kBefore), expected);
    h_->pty->CloseMaster();
    for (std::size_t i = 0; i < kAfter; ++i) {
        h_->controller->Drive(vorelin::BoardCommand::Forward);
    }
    QCoreApplication::processEvents();

    // Ten presses, ten messages: the first meets the loss, the other nine find the port closed.
    // The loop turn above must not add an eleventh.
    QCOMPARE(h_->failures.size(), static_cast<qsizetype>(kAfter));
    QVERIFY(h_->failures.front().contains(kLost));
    QCOMPARE(FailuresContaining(kNotOpen), static_cast<int>(kAfter - 1));
    QCOMPARE(h_->LabelText("Label12"), kNoPort);
}

void FaultDrillTest::deviceComingBackReconnects()
{
    Connect();
    h_->pty->CloseMaster();
    QCoreApplication::processEvents();
    QCOMPARE(h_->LabelText("Label12"), kNoPort);

    h_->ReplaceDevice();
    h_->Click("Comm_Start");
    QCOMPARE(h_->LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"));
    h_->Click("GO");
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    // Still the one message of the loss: neither reconnecting nor the press after it adds any.
    QCOMPARE(h_->failures.size(), 1);
}

// Without a click: the same registration back, and the status line says so within a second.
void FaultDrillTest::deviceComingBackIsReopenedByItself()
{
    Connect();
    h_->pty->CloseMaster();
    QTRY_COMPARE_WITH_TIMEOUT(h_->LabelText("Label12"), kNoPort, 1000);
    QCOMPARE(h_->failures.size(), 1);
    QVERIFY2(h_->failures.front().contains(QStringLiteral("自分でつなぎ直します")), qPrintable(h_->failures.front()));

    h_->ReplaceDevice();
    QTRY_COMPARE_WITH_TIMEOUT(h_->LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"), 1000);
    QVERIFY(h_->link->IsOpen());
    // Reopening must send nothing of its own, so the line is checked before the click puts its "x"
    // there.
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
    h_->Click("GO");
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    QCOMPARE(h_->failures.size(), 1);
}

void FaultDrillTest::busyDevice()
{
    // QSerialPort takes the device for itself alone, so the panel's own open is refused while this
    // one lasts.
    QSerialPort holder(QString::fromStdString(h_->pty->slavePath()));
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    h_->Click("Comm_Start");
    QCOMPARE(h_->LabelText("Label12"), kNoPort);
    QCOMPARE(h_->failures.size(), 1);
    QVERIFY2(h_->failures.front().contains(QStringLiteral("他のプログラム")), qPrintable(h_->failures.front()));

    holder.close();
    h_->Click("Comm_Start");
    QVERIFY(h_->link->IsOpen());
}

void FaultDrillTest::missingDevice()
{
    // Points COM4, the port the click opens, at a path with no device behind it.
    registry_->Register(4, "/dev/pts/999999");
    h_->Click("Comm_Start");
    QCOMPARE(h_->LabelText("Label12"), kNoPort);
    QCOMPARE(h_->failures.size(), 1);
    QVERIFY(h_->failures.front().contains(QStringLiteral("/dev/pts/999999")));
    QVERIFY(h_->failures.front().contains(QStringLiteral("使えるポート")));
}

// The newest text is kept and everything older than the bound dropped.
void FaultDrillTest::floodBetweenPressesStaysBoundedAndResponsive()
{
    Connect();
    constexpr std::size_t kFlood = 4 * 1024 * 1024;
    std::atomic<bool> flooded{false};
    // The flood needs its own thread because the clicks run on this one. The flag is set after
    // "END", so the press loop ends only once the whole flood is written.
    std::thread flooder([&] {
        const std::string block(4096, '7');
        for (std::size_t sent = 0; sent < kFlood; sent += block.size()) {
            h_->pty->Write(block);
        }
        h_->pty->Write("END");
        flooded = true;
    });
    MasterReader reader(h_->pty->master());

    int presses = 0;
    while (!flooded) {
        h_->Click("GO"); // the window keeps taking presses while the board floods
        ++presses;
    }
    flooder.join();
    h_->Click("Speed_Up");

    const QString shown = h_->LabelText("PWM_Value");
    // The flood is plain ASCII, one character to a byte, so the label's length can be held against
    // a bound in bytes.
    QVERIFY2(shown.size() <= vorelin::SerialControl::kMaxPendingBytes, qPrintable(QString::number(shown.size())));
    // The last "7" directly before "END" shows that what was dropped came from the old end.
    QVERIFY(shown.endsWith(QStringLiteral("7END")));
    const std::string sent = reader.WaitFor(static_cast<std::size_t>(presses) + 1);
    // The number of presses depends on timing, so the expected bytes are built from the count:
    // three presses give "xxxr".
    QCOMPARE(sent, std::string(static_cast<std::size_t>(presses), 'x') + "r");
    QVERIFY(h_->failures.isEmpty());
}

void FaultDrillTest::invalidTextFromTheBoard()
{
    Connect();
    // Invalid UTF-8, a NUL, markup, and the first two bytes of a character.
    constexpr char kReply[] = "\xff\x00<b>x</b><img src=\"file:///etc/passwd\">\xe9\x80";
    // The length is given because the text holds a NUL, where a view made from the pointer alone
    // would end. The minus one leaves out the closing NUL.
    h_->pty->Write(std::string_view(kReply, sizeof kReply - 1));
    h_->Click("Speed_Up");
    QCOMPARE(h_->LabelText("PWM_Value"),
        QString(QChar(0xFFFD)) + QChar(0) + QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">"));
    // The third byte completes the two held back from the reply before: e9 80 9f is 速. Undecoded
    // bytes must therefore outlive a label update.
    h_->pty->Write("\x9f");
    h_->Click("Speed_Down");
    QCOMPARE(h_->LabelText("PWM_Value"), QStringLiteral("速"));
    QVERIFY(h_->failures.isEmpty());
}

void FaultDrillTest::pastedPortText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("connects");
    QTest::newRow("10,000 digits") << QString(10000, QLatin1Char('9')) << false;
    QTest::newRow("10,000 letters") << QString(10000, QLatin1Char('a')) << false;
    QTest::newRow("control characters") << QStringLiteral("\x01\x1b\x7f") << false;
    QTest::newRow("full-width digit") << QStringLiteral("４") << false;
    QTest::newRow("tabs around") << QStringLiteral("\t4\t") << true;
    QTest::newRow("leading zeros") << QStringLiteral("0000000004") << true;
}

void FaultDrillTest::pastedPortText()
{
    QFETCH(QString, text);
    QFETCH(bool, connects);

    h_->Paste(text);
    h_->Click("Comm_Start");
    QCOMPARE(h_->link->IsOpen(), connects);
    QCOMPARE(h_->LabelText("Label12"), connects ? QStringLiteral("Now Comm Port:COM4") : kNoPort);
    QCOMPARE(h_->failures.size(), connects ? 0 : 1);
    if (!connects) {
        // A refused text of 10,000 characters must not be quoted whole in the message.
        QVERIFY2(h_->failures.front().size() < 300, qPrintable(h_->failures.front()));
    }
    h_->Click("GO"); // the panel carries on either way
    // The direction label follows the press, not the send, so it changes with no port open too.
    QCOMPARE(h_->LabelText("Houkou"), QStringLiteral("前進"));
}

QTEST_MAIN(FaultDrillTest)
#include "FaultDrillTest.moc"
