// A room full of boards, through the real window over ptys: the top speed against every input,
// 「識別」 on the line, 「初期状態に戻す」, a panel kept to its own board, and two panels side by side.
#include "BoardList.h"
#include "DriveCore.h"
#include "DriveJournal.h"
#include "IdentifyBlink.h"
#include "JournalWindow.h"
#include "Messages.h"
#include "PadReader.h"
#include "PadRules.h"
#include "PanelSettings.h"
#include "SerialControl.h"
#include "VirtualPad.h"
#include "WindowHarness.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#ifndef VORELIN_PANEL
#error "VORELIN_PANEL must name the vorelin executable"
#endif

using vorelin::testing::Registry;
using vorelin::testing::VirtualPad;
using vorelin::testing::WindowHarness;

// Works a real panel window over ptys and judges it by the bytes that come out of the line, along
// with its labels, tooltips, journal and failure messages. `init()` builds a new harness before
// each test row and `cleanup()` drops it, while the registry and the temporary directory serve the
// whole run. A test usually applies settings, calls `Connect()`, acts through clicks, keys, a
// virtual pad or the core, and then compares what `Collect()` gathers. Settings go in before the
// port is opened. Two tests assemble a further `PanelAssembly` by hand, one to set it up before it
// starts and one to run it beside the first.
class RoomTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its table by the `_data` suffix: the table is filled first, then
    // the test runs once for each row, with `init()` and `cleanup()` around every run.
    void topSpeedHoldsAgainstEveryInput_data();
    void topSpeedHoldsAgainstEveryInput();
    void identifyBlinksTheLedsAndLightsTheLitOneAgain();
    void theBackgroundsMenuOffersIdentifyAndBackToStart_data();
    void theBackgroundsMenuOffersIdentifyAndBackToStart();
    void backToStartStopsSlowsDownAndClearsTheJournal();
    void aPortTheSystemSetOpensOnlyItsOwnBoard();
    void padTurnedOffIsNeverRead();
    void twoPanelsEachWithItsOwnBoard();

private:
    // The settings a teacher's system file gives, read the way the program reads them.
    vorelin::PanelSettings SystemSettings(const QByteArray& text)
    {
        // The same path is written anew by each test that needs settings; opening it for writing
        // only empties it first, so nothing of an earlier text remains.
        const QString path = dir_.filePath(QStringLiteral("system.conf"));
        QFile file(path);
        // `qFatal` and not `QVERIFY`, whose bare `return` would not compile in a method that
        // returns a value. A short write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        // Closed before the settings are read, as the text may still sit in the file's buffer
        // until then.
        file.close();
        // The user layer is pointed at a file this class never writes, so that the settings of
        // whoever runs the tests do not mix into the result.
        return vorelin::ReadPanelSettings({{vorelin::SettingOrigin::System, path, QSettings::IniFormat},
            {vorelin::SettingOrigin::User, dir_.filePath(QStringLiteral("none.conf")), QSettings::IniFormat}});
    }
    // Opens the port as the operator would, then makes the window active and moves the focus to a
    // drive button, so that the keys sent later do not land in a text box.
    void Connect() const
    {
        h_->Click("Comm_Start");
        QVERIFY(h_->link->IsOpen());
        h_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h_->window));
        h_->Control("GO")->setFocus();
    }
    // Everything that reaches the line within `span`, the event loop running meanwhile.
    [[nodiscard]] static QByteArray Collect(vorelin::testing::TestLine& line, std::chrono::milliseconds span)
    {
        // Always runs for the whole `span` and does not stop at the expected count, so a byte too
        // many shows up in the comparison just as a missing one does. Both the event loop and the
        // pty get short turns, because the panel's timers must run for it to send anything.
        QByteArray got;
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            got += QByteArray::fromStdString(line.Read(16, std::chrono::milliseconds(1)));
        }
        return got;
    }
    // One whole press and release, handed to the native window so that Qt dispatches it as real
    // input. The last argument marks it as no auto-repeat: ten calls are ten separate presses. It
    // needs a shown window, since `windowHandle()` is null before that.
    void Key(int key, const QString& text) const
    {
        QTest::simulateEvent(h_->window->windowHandle(), true, key, {}, text, false);
        QTest::simulateEvent(h_->window->windowHandle(), false, key, {}, text, false);
    }

    // Declared before the harness, which is built on a reference to it: members are destroyed in
    // reverse order, so the registry goes last.
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
    QTemporaryDir dir_;
};

void RoomTest::initTestCase()
{
    // Set ahead of the first SDL initialisation, where the hint is read; otherwise SDL would put
    // in its own handlers for interrupt and terminate signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts its subsystem holds, so this one keeps the joysticks up between panels, and also
    // for the test whose panel never starts its reader. The matching release is in
    // `cleanupTestCase()`.
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
    registry_ = std::make_unique<Registry>();
    QVERIFY(dir_.isValid());
}

void RoomTest::cleanupTestCase()
{
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void RoomTest::init()
{
    h_ = std::make_unique<WindowHarness>(*registry_);
}

void RoomTest::cleanup()
{
    // Runs after a failed row as well, so the next one does not meet a window or a line left over.
    h_.reset();
}

void RoomTest::topSpeedHoldsAgainstEveryInput_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("click") << QStringLiteral("click");
    QTest::newRow("key") << QStringLiteral("key");
    QTest::newRow("pad") << QStringLiteral("pad");
    QTest::newRow("replay") << QStringLiteral("replay");
}

// With the system's top speed at 3 steps, ten presses of 「SpeedUp」 send three `r`, whatever presses them.
void RoomTest::topSpeedHoldsAgainstEveryInput()
{
    // The row's text picks the branch below; whatever is not click, key or pad falls through to
    // the replay.
    QFETCH(QString, source);
    h_->panel->ApplySettings(SystemSettings("[panel]\ntop_speed_steps=3\n"));
    Connect();
    QByteArray extra; // what the source sends besides, by its own rules
    if (source == u"click") {
        for (int i = 0; i < 10; ++i) {
            h_->Click("Speed_Up");
        }
    } else if (source == u"key") {
        for (int i = 0; i < 10; ++i) {
            Key(Qt::Key_Plus, QStringLiteral("+"));
        }
    } else if (source == u"pad") {
        QVERIFY(QTest::qWaitFor([this] { return h_->panel->padReader().Started(); }));
        VirtualPad pad;
        QVERIFY(QTest::qWaitFor([this] { return h_->panel->padRules().Shown().present; }));
        pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
        QVERIFY(QTest::qWaitFor([this] { return h_->panel->padRules().Shown().armed; }));
        for (int i = 0; i < 10; ++i) {
            // The reader polls, so a press and release between two reads would go unnoticed. The
            // count is taken before the button changes and must grow before the next change, which
            // makes each of the ten presses and releases seen.
            const auto reads = h_->panel->padReader().Reads();
            pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
            QVERIFY(QTest::qWaitFor([&] { return h_->panel->padReader().Reads() > reads; }));
            const auto released = h_->panel->padReader().Reads();
            pad.Button(SDL_CONTROLLER_BUTTON_Y, false);
            QVERIFY(QTest::qWaitFor([&] { return h_->panel->padReader().Reads() > released; }));
        }
        pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    } else {
        // Builds a recorded drive of ten speed-up bytes (0x72 is `r`), 20 ms apart: the times run
        // from 0.000 to 180.000.
        QByteArray drive = "time_ms,event,cause,byte,command,port,text\r\n";
        for (int i = 0; i < 10; ++i) {
            drive += QByteArray::number(i * 20) + ".000,sent,click,0x72,スピードを上げる,,\r\n";
        }
        const QString path = dir_.filePath(QStringLiteral("ten-ups.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(drive);
        file.close();
        vorelin::JournalWindow& journal = h_->panel->ShowJournal();
        QVERIFY(journal.OpenDrive(path));
        // The journal opens without the keys; the operator gives it them, as a click on it would.
        journal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&journal));
        auto* replay = journal.findChild<QPushButton*>(QStringLiteral("JournalReplay"));
        // Pressed and kept down, not clicked: the button is let go only after the core reports the
        // replay over. The recording spans 180 ms, so 3000 ms leaves ample room.
        QTest::mousePress(replay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !h_->panel->core().Replaying(); }, 3000));
        QTest::mouseRelease(replay, Qt::LeftButton);
        extra = "s"; // a replay always ends stopped
    }
    // For the pad `extra` stays empty, so letting go of LB without having driven must add no stop.
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(200)), QByteArray("rrr") + extra);
    QVERIFY(h_->panel->core().speedCap().AtCap());
    const QString tip = h_->Control<QLabel>("Label12")->toolTip();
    QVERIFY2(tip.contains(QStringLiteral("最高速度")) && tip.contains(QStringLiteral("いま 3 段")), qPrintable(tip));
    int notes = 0;
    const vorelin::DriveJournal& journal = h_->panel->journal();
    // Walks the whole journal, so a note about anything other than the top speed fails here as
    // well.
    for (std::size_t i = 0; i < journal.size(); ++i) {
        if (journal.at(i).event == vorelin::JournalEvent::Note) {
            ++notes;
            QVERIFY2(journal.at(i).text.contains(QStringLiteral("最高速度")), qPrintable(journal.at(i).text));
        }
    }
    // Ten presses less the three that were sent leaves seven held back, with one note for each.
    QCOMPARE(notes, 7);
}

// F3: LED 1 to 8 and back, twice, on the ordinary LED bytes, then the LED lit before; no motor byte.
void RoomTest::identifyBlinksTheLedsAndLightsTheLitOneAgain()
{
    Connect();
    h_->Click("LED2");
    // Takes the LED's own byte off the line first, so that it is not counted as part of the blink.
    QCOMPARE(h_->pty->Read(1), "2");
    Key(Qt::Key_F3, {});
    QVERIFY(h_->panel->core().Identifying());
    QByteArray expected;
    // The expected bytes come from the pattern itself, given the LED that is lit; what is tested
    // is that the line carries exactly that sequence.
    for (const vorelin::BoardCommand led : vorelin::IdentifyBlink::Pattern(vorelin::BoardCommand::Led2)) {
        expected += vorelin::CommandByte(led);
    }
    // One step for each byte and five to spare, so a blink that ran on past its pattern would be
    // caught.
    QCOMPARE(Collect(*h_->pty, vorelin::IdentifyBlink::kStep * static_cast<int>(expected.size() + 5)), expected);
    QVERIFY(!h_->panel->core().Identifying());
    // The bytes count from 0 and the label from 1: LED byte `2` is shown as 3, and the blink's
    // first byte `0` is LED 1.
    QCOMPARE(h_->LabelText("LEDNumber"), QStringLiteral("3"));
    QVERIFY(h_->failures.isEmpty());

    // A drive key during the blink ends it: the drive byte goes at once and no blink follows.
    Key(Qt::Key_F3, {});
    // Waiting for the first blink byte makes sure the blink is under way before the drive key
    // interrupts it. After that only the key's `x` and its release's `s` may follow, not even the
    // byte that lights the earlier LED again.
    QCOMPARE(h_->pty->Read(1), "0");
    QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
    QTest::simulateEvent(h_->window->windowHandle(), false, Qt::Key_Up, {}, {}, false);
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(400)), QByteArray("xs"));
}

void RoomTest::theBackgroundsMenuOffersIdentifyAndBackToStart_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("first");
    // `first` is the byte each action opens with: the blink starts at the first LED, the return to
    // start with a stop.
    QTest::newRow("identify") << QStringLiteral("IdentifyAction") << QStringLiteral("識別（F3）") << QByteArray("0");
    QTest::newRow("back to start") << QStringLiteral("BackToStartAction") << QStringLiteral("初期状態に戻す")
                                   << QByteArray("s");
}

// Chosen from the menu of the window's background, as the operator would.
void RoomTest::theBackgroundsMenuOffersIdentifyAndBackToStart()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QByteArray, first);
    Connect();
    QString shown;
    // Set up before the event is sent, because the menu runs its own event loop and `sendEvent`
    // does not return until it closes. The timer fires inside that loop, while the locals captured
    // by reference are still alive.
    QTimer::singleShot(100, h_->window, [&] {
        QMenu* menu = nullptr;
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<QMenu*>(each); open != nullptr && open->isVisible()) {
                menu = open;
            }
        }
        QAction* chosen = nullptr;
        // With no menu found the list is empty, and the missing action is dealt with below.
        for (QAction* each : menu == nullptr ? QList<QAction*>{} : menu->actions()) {
            if (each->objectName() == action) {
                chosen = each;
            }
        }
        // Without the action the menu is closed, so that its loop ends; `shown` stays empty and
        // the comparison after the event fails instead of the test hanging.
        if (chosen == nullptr) {
            if (menu != nullptr) {
                menu->close();
            }
            return;
        }
        shown = chosen->text();
        // Chosen as a hand chooses it, so that the menu's own loop ends with it.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, h_->window->mapToGlobal(at));
    QCoreApplication::sendEvent(h_->window, &event);
    QCOMPARE(shown, text);
    // Only the first byte is compared, since the blink goes on sending while the line is being
    // read.
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(50)).left(1), first);
}

void RoomTest::backToStartStopsSlowsDownAndClearsTheJournal()
{
    Connect();
    h_->Click("Speed_Up");
    h_->Click("Speed_Up");
    h_->Click("Speed_Up");
    h_->Click("Speed_Down");
    h_->Click("LED5");
    h_->Click("GO");
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(200)), QByteArray("rrrv5x"));
    QVERIFY(h_->panel->journal().size() > 0);
    h_->panel->BackToStart();
    // The stop comes first, then one `v` for each step still held: three up and one down leave
    // two. The LED gets no byte, though its label is cleared below.
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(200)), QByteArray("svv"));
    // Checked after the bytes have gone out, so the stop and the two steps down must leave no
    // entries behind either.
    QCOMPARE(h_->panel->journal().size(), std::size_t{0});
    QCOMPARE(h_->panel->core().speedCap().Steps(), 0);
    QCOMPARE(h_->LabelText("LEDNumber"), QString());
    QVERIFY(h_->link->IsOpen());
}

// The system set this PC's port: after a replug, another board on that number is refused, and nothing
// reaches it.
void RoomTest::aPortTheSystemSetOpensOnlyItsOwnBoard()
{
    h_->panel->ApplySettings(SystemSettings("[panel]\nport=4\nport_locked=true\n"));
    QVERIFY(h_->Control<QLineEdit>("Port_No_box")->isReadOnly());
    Connect();
    h_->Click("GO");
    QCOMPARE(h_->pty->Read(1), "x");
    // Remembered while the link is open, to be looked for later in the refusal, which has to name
    // the panel's own board.
    const QString first = h_->panel->serialControl().OpenDevice();

    h_->ReplaceDevice(); // a neighbour's board now answers to COM4
    // The panel notices the lost device only through its event loop, so the test waits for the
    // link to drop before it tries again.
    QVERIFY(QTest::qWaitFor([this] { return !h_->link->IsOpen(); }));
    // Whatever the lost line reported is cleared away, so that the single failure counted below is
    // the refusal.
    h_->failures.clear();
    h_->Click("Comm_Start");
    QVERIFY(!h_->link->IsOpen());
    QCOMPARE(h_->failures.size(), 1);
    QVERIFY2(h_->failures.constFirst().contains(QStringLiteral("このパネルのボードではありません"))
            && h_->failures.constFirst().contains(first),
        qPrintable(h_->failures.constFirst()));
    h_->Click("GO");
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(100)), QByteArray(""));
}

// With gamepad=false the pads are not looked for at all: a pad attached drives nothing.
void RoomTest::padTurnedOffIsNeverRead()
{
    // Gives up the window from `init()`, which holds the same port number. The panel is then put
    // together by hand, so that `gamepad=false` is in force before `StartUp()`.
    h_.reset();
    auto line = vorelin::testing::OpenLine(*registry_, WindowHarness::kPort);
    vorelin::PanelAssembly panel;
    panel.ApplySettings(SystemSettings("[panel]\ngamepad=false\n"));
    panel.StartUp();
    panel.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window()));
    panel.core().Click(vorelin::kConnects);
    QVERIFY(panel.link().IsOpen());
    VirtualPad pad;
    // The wait has to run out: the reader must stay unstarted for the full 300 ms with a pad
    // attached.
    QVERIFY(!QTest::qWaitFor([&] { return panel.padReader().Started(); }, 300));
    // The same LB and Y that send `r` in the pad row of the top speed test; here the line must
    // stay silent.
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    QCOMPARE(Collect(*line, std::chrono::milliseconds(200)), QByteArray());
    QVERIFY(!panel.padRules().Shown().present);
}

// Two panels in one process, each on its own pty: no byte crosses, the second cannot take the first's
// port, each status tooltip names its own board, and --list-boards says which panel holds which.
void RoomTest::twoPanelsEachWithItsOwnBoard()
{
    auto line5 = vorelin::testing::OpenLine(*registry_, 5);
    vorelin::PanelAssembly second;
    QStringList secondFailures;
    second.window().SetFailureSink([&](const QString&, const QString& message) { secondFailures << message; });
    second.StartUp();
    second.window().SetPortText(QStringLiteral("5"));
    second.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&second.window()));
    second.core().Click(vorelin::kConnects);
    QVERIFY(second.link().IsOpen());
    Connect();

    h_->Click("GO");
    // The commands to the two panels alternate, and each uses bytes the other does not, so a byte
    // on the wrong line would spoil both comparisons.
    second.core().Click(vorelin::Drives(vorelin::BoardCommand::Reverse));
    second.core().Click(vorelin::Lights(6));
    h_->Click("LED1");
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(100)), QByteArray("x1"));
    QCOMPARE(Collect(*line5, std::chrono::milliseconds(100)), QByteArray("w6"));

    const QString firstTip = h_->Control<QLabel>("Label12")->toolTip();
    const QString secondTip = second.window().findChild<QLabel*>(QStringLiteral("Label12"))->toolTip();
    const QString firstDevice = h_->panel->serialControl().OpenDevice();
    const QString secondDevice = second.serialControl().OpenDevice();
    QVERIFY(firstDevice != secondDevice);
    QVERIFY2(firstTip.contains(QStringLiteral("COM4 = ") + firstDevice), qPrintable(firstTip));
    QVERIFY2(secondTip.contains(QStringLiteral("COM5 = ") + secondDevice), qPrintable(secondTip));

    // Which panel holds which board, as another program sees it.
    QProcess list;
    // `waitForFinished` blocks this thread without running the panels' event loops, so the listing
    // has to come out without an answer from them.
    list.start(QStringLiteral(VORELIN_PANEL), {QStringLiteral("--list-boards")});
    QVERIFY(list.waitForFinished(10000));
    QCOMPARE(list.exitCode(), 0);
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    // Both panels live in this process, so both rows must show the same process number.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString& device : {firstDevice, secondDevice}) {
        const qsizetype at = listed.indexOf(device);
        QVERIFY2(at >= 0, qPrintable(listed));
        // Cut from the device name to the end of its line, so that the process number is looked
        // for in that board's row and not in the whole listing.
        const QString row = listed.mid(at, listed.indexOf(u'\n', at) - at);
        QVERIFY2(row.contains(QStringLiteral("プロセス ") + pid), qPrintable(listed));
    }

    // The second panel asked for the first one's number: refused, and the first drives on.
    second.window().SetPortText(QStringLiteral("4"));
    second.core().Click(vorelin::kConnects);
    // The refused attempt also leaves the second panel without its former line: its link is closed
    // afterwards, while the first panel's stays open.
    QVERIFY(!second.link().IsOpen());
    QCOMPARE(secondFailures.size(), 1);
    h_->Click("Back");
    QCOMPARE(Collect(*h_->pty, std::chrono::milliseconds(100)), QByteArray("w"));
    QCOMPARE(Collect(*line5, std::chrono::milliseconds(100)), QByteArray(""));
    QVERIFY(h_->link->IsOpen());
}

// Supplies `main` with a `QApplication`. The moc output is included after it because a class with
// `Q_OBJECT` is defined in this source file and not in a header.
QTEST_MAIN(RoomTest)
#include "RoomTest.moc"
