// Driving from the keyboard: real key events on the real window, the bytes read off a pty.
#include "WindowHarness.h"

#include "DriveJournal.h"
#include "LockWatch.h"
#include "SerialControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

// Drives the real panel window with synthetic key events and checks three things after each step:
// the bytes at the pty, the pressed look of the buttons and the label texts. Each case gets a
// fresh harness from init(), and most then call Connect() to open the port and put the focus on
// GO. Press() and Release() go in through the window, while SendStamped() and SendNative() go
// straight to the focused control, because those cases must choose the time stamp or scan code.
// Sent() waits out a pending release before reading, so an empty result means that nothing was
// sent.
class KeyDriveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keyDoesWhatAClickOnItsButtonDoes_data();
    void keyDoesWhatAClickOnItsButtonDoes();
    void holdingDrivesAndRepeatsSendNothing_data();
    void holdingDrivesAndRepeatsSendNothing();
    void repeatSeenAsReleaseAndPressSendsNothing();
    void twoHeldKeysHandOverToTheOneStillHeld_data();
    void twoHeldKeysHandOverToTheOneStillHeld();
    void losingTheFocusStopsAtOnce();
    void minimisingStopsAtOnce();
    void focusInThePortBoxStopsAndNoKeyDrivesThere();
    void keysWithCtrlOrAltAreNotThePanels();
    void modifiersAroundAHeldKeyLoseNoStop_data();
    void modifiersAroundAHeldKeyLoseNoStop();
    void noKeyButTabMovesTheFocus_data();
    void noKeyButTabMovesTheFocus();
    void keyboardAloneConnectsAndEnds();
    void endingWithADriveKeyHeldStopsFirst_data();
    void endingWithADriveKeyHeldStopsFirst();
    void spaceOnAFocusedButtonStopsInsteadOfClickingIt();
    void heldKeyWithThePortClosedFailsOnce();
    void frozenWithAKeyHeldTheWatcherStopsAndTheKeyDrivesNoMore();
    void mouseStillSendsOnePerClickAndNothingOnRelease();
    void tooltipNamesTheKeys_data();
    void tooltipNamesTheKeys();

private:
    // The event enters at the window handle, so Qt picks the receiving control by focus, as it
    // does for a real key. `repeat` sets the auto-repeat mark on the event.
    void Press(int key, const QString& text, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) const
    {
        QTest::simulateEvent(h_->window->windowHandle(), true, key, modifiers, text, repeat);
    }
    void Release(int key, const QString& text, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) const
    {
        QTest::simulateEvent(h_->window->windowHandle(), false, key, modifiers, text, repeat);
    }
    void Connect() const
    {
        h_->Click("Comm_Start");
        QVERIFY(h_->link->IsOpen());
        h_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h_->window));
        // Keys are tested from a control where they drive. With the focus in Port_No_box they
        // would be typed into the box instead.
        h_->Control("GO")->setFocus();
    }
    // What reached the line once every key let go has counted (under X a release counts only after a
    // grace, unless the server reports repeats as presses alone).
    [[nodiscard]] std::string Sent() const
    {
        // The core has a deadline pending while a release is still in its grace. Reading before it
        // has passed could miss the stop, or pass a check for silence too early. A timeout here
        // only warns; the caller's comparison of bytes then decides.
        if (!QTest::qWaitFor([this] { return !h_->panel->core().Deadline(); })) {
            qWarning("a key let go never counted");
        }
        return h_->pty->ReadRest();
    }
    // A key event as Qt's X11 plugin hands it on, with the server's time stamp, to the focused control.
    static void SendStamped(QEvent::Type type, int key, quint64 timestamp)
    {
        // Built by hand because QTest::simulateEvent offers no way to choose the time stamp.
        // sendEvent() handles the event before it returns and takes no ownership, so a local
        // object is enough.
        QKeyEvent event(type, key, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &event);
    }
    [[nodiscard]] QString Direction() const { return h_->LabelText("Houkou"); }
    // A key as the platform hands it on: where it sits (its scan code) beside what it types.
    void SendNative(QEvent::Type type, int key, quint32 scanCode, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(type, key, modifiers, scanCode, 0, 0);
        event.setTimestamp(stamp_ += 50); // a hand's pace: no two events are one repeat
        QCoreApplication::sendEvent(QApplication::focusWidget(), &event);
    }

    // Declared before h_, and so destroyed after it: the harness is built from a reference to this
    // registry, which lasts for the whole run.
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
    // Not reset between cases. One test object runs them all, so the stamps keep rising: the first
    // event carries 5'000'050, the next 5'000'100.
    quint64 stamp_ = 5'000'000;
};

void KeyDriveTest::initTestCase()
{
    registry_ = std::make_unique<Registry>();
}

void KeyDriveTest::init()
{
    h_ = std::make_unique<WindowHarness>(*registry_);
    h_->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h_->window));
}

void KeyDriveTest::cleanup()
{
    // A new harness for each case means that no held key, open port or recorded failure carries
    // over into the next one.
    h_.reset();
}

void KeyDriveTest::keyDoesWhatAClickOnItsButtonDoes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("onRelease");

    // An empty `text` is a key that types nothing, and an empty `onRelease` says that letting the
    // key go must send nothing. Only the drive keys expect "s" there.
    const auto row = [](const char* tag, int key, const char* text, const char* button, const char* byte,
                         const char* label, const char* shown, const char* onRelease) {
        QTest::newRow(tag) << key << QString::fromUtf8(text) << QString::fromUtf8(button) << QByteArray(byte)
                           << QString::fromUtf8(label) << QString::fromUtf8(shown) << QByteArray(onRelease);
    };
    // Written out from what the keys must do, not taken from the control table.
    row("Up", Qt::Key_Up, "", "GO", "x", "Houkou", "前進", "s");
    row("W", Qt::Key_W, "w", "GO", "x", "Houkou", "前進", "s");
    row("Down", Qt::Key_Down, "", "Back", "w", "Houkou", "後進", "s");
    row("S", Qt::Key_S, "s", "Back", "w", "Houkou", "後進", "s");
    row("Left", Qt::Key_Left, "", "Left_Small", "a", "Houkou", "小さく左", "s");
    row("A", Qt::Key_A, "a", "Left_Small", "a", "Houkou", "小さく左", "s");
    // The space at the end belongs to the label's text and is compared with it.
    row("Right", Qt::Key_Right, "", "Right_Small", "d", "Houkou", "小さく右 ", "s");
    row("D", Qt::Key_D, "d", "Right_Small", "d", "Houkou", "小さく右 ", "s");
    row("Q", Qt::Key_Q, "q", "Left_Big", "q", "Houkou", "大きく左", "s");
    row("E", Qt::Key_E, "e", "Right_Big", "e", "Houkou", "大きく右", "s");
    row("Space", Qt::Key_Space, " ", "Stop", "s", "Houkou", "停止", "");
    row("Esc", Qt::Key_Escape, "\x1b", "Stop", "s", "Houkou", "停止", "");
    // The speed label is expected to stay empty: the test writes no reply to the pty, and sending
    // the command alone fills in no figure.
    row("Plus", Qt::Key_Plus, "+", "Speed_Up", "r", "PWM_Value", "", "");
    row("PageUp", Qt::Key_PageUp, "", "Speed_Up", "r", "PWM_Value", "", "");
    row("Minus", Qt::Key_Minus, "-", "Speed_Down", "v", "PWM_Value", "", "");
    row("PageDown", Qt::Key_PageDown, "", "Speed_Down", "v", "PWM_Value", "", "");
    // Keys and the label count from 1, buttons and bytes from 0. For n = 2 the row is key 3,
    // button LED2, byte "2" and label "3".
    for (int n = 0; n < 8; ++n) {
        const std::string digit = std::to_string(n + 1);
        const std::string tag = "digit " + digit;
        const std::string button = "LED" + std::to_string(n);
        const std::string byte = std::to_string(n);
        row(tag.c_str(), Qt::Key_1 + n, digit.c_str(), button.c_str(), byte.c_str(), "LEDNumber", digit.c_str(), "");
    }
}

void KeyDriveTest::keyDoesWhatAClickOnItsButtonDoes()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QByteArray, byte);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(QByteArray, onRelease);
    Connect();

    const auto* pressed = h_->Control<QPushButton>(button.toUtf8().constData());
    Press(key, text);
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), byte);
    // Read(1) took the first byte; this shows that no second one followed it while the key is
    // still down.
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QCOMPARE(h_->LabelText(label.toUtf8().constData()), shown);
    QVERIFY2(pressed->isDown(), "the button shows pressed while its key is down");

    Release(key, text);
    QCOMPARE(QByteArray::fromStdString(Sent()), onRelease);
    QVERIFY(!pressed->isDown());
    if (!onRelease.isEmpty()) {
        QCOMPARE(Direction(), QStringLiteral("停止"));
    }
    QVERIFY2(h_->failures.isEmpty(), qPrintable(h_->failures.join(QLatin1Char('\n'))));
}

void KeyDriveTest::holdingDrivesAndRepeatsSendNothing_data()
{
    // `whilePressed` is everything expected from the first press to the last, all the repeats
    // included; `whenReleased` is what the one real release adds.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("whilePressed");
    QTest::addColumn<QByteArray>("whenReleased");
    QTest::newRow("drive key") << int(Qt::Key_Up) << QString() << QByteArray("x") << QByteArray("s");
    QTest::newRow("speed key") << int(Qt::Key_Plus) << QStringLiteral("+") << QByteArray("r") << QByteArray();
    QTest::newRow("LED key") << int(Qt::Key_3) << QStringLiteral("3") << QByteArray("2") << QByteArray();
    QTest::newRow("stop key") << int(Qt::Key_Space) << QStringLiteral(" ") << QByteArray("s") << QByteArray();
}

// A held key repeats as the window system sees fit: each repeat a press and (on X11) a release, both
// marked as repeats. Only the first press and the last release count.
void KeyDriveTest::holdingDrivesAndRepeatsSendNothing()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QByteArray, whilePressed);
    QFETCH(QByteArray, whenReleased);
    Connect();

    Press(key, text);
    for (int repeat = 0; repeat < 20; ++repeat) {
        Release(key, text, {}, true);
        Press(key, text, {}, true);
    }
    // And a second press without a release between, as a platform that does not mark its repeats sends.
    Press(key, text);
    // One press, twenty repeat pairs and one more unmarked press come to 42 events, and exactly
    // one byte may come of them.
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), whilePressed);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    Release(key, text);
    QCOMPARE(QByteArray::fromStdString(Sent()), whenReleased);
}

// On a busy machine Qt's X11 plugin may read a repeat's release before the press that X sent with it,
// and hand both on as real; they carry one time stamp. A real let-go and press again carry two.
void KeyDriveTest::repeatSeenAsReleaseAndPressSendsNothing()
{
    // As on an X server that refused detectable auto-repeat.
    h_->panel->core().SetReleaseGrace(vorelin::DriveCore::kRepeatGrace);
    Connect();
    // Only the distances between stamps matter here. The ten repeat pairs run from 1'000'033 to
    // 1'000'330, both halves of a pair carrying the same stamp.
    quint64 time = 1'000'000;
    SendStamped(QEvent::KeyPress, Qt::Key_Up, time);
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    for (int repeat = 0; repeat < 10; ++repeat) {
        time += 33;
        SendStamped(QEvent::KeyRelease, Qt::Key_Up, time);
        // Even rounds let the event loop run between the two halves, odd rounds do not, so the
        // pair must be joined in both orders of work. If the release counted at once, an "s" and a
        // new "x" would show up below.
        if (repeat % 2 == 0) {
            QCoreApplication::processEvents(); // the press may come a loop later
        }
        SendStamped(QEvent::KeyPress, Qt::Key_Up, time);
    }
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    // GO still down shows that the hold went on through the repeats, not merely that the line was
    // quiet.
    QVERIFY(h_->Control<QPushButton>("GO")->isDown());

    // Here the stamps differ, 1'000'830 against 1'000'850, so this is a real let-go and a new
    // press: the stop goes out first, then the drive again.
    SendStamped(QEvent::KeyRelease, Qt::Key_Up, time + 500);
    SendStamped(QEvent::KeyPress, Qt::Key_Up, time + 520);
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(2)), QByteArray("sx"));
    SendStamped(QEvent::KeyRelease, Qt::Key_Up, time + 900);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
}

void KeyDriveTest::twoHeldKeysHandOverToTheOneStillHeld_data()
{
    QTest::addColumn<int>("letGoFirst");
    QTest::addColumn<QByteArray>("afterFirst");
    QTest::addColumn<QString>("shownAfterFirst");
    // With ↑ and then ← held, letting ← go falls back to ↑, whose byte must be sent again because
    // the board was last told "a".
    QTest::newRow("the later key first") << int(Qt::Key_Left) << QByteArray("x") << QStringLiteral("前進");
    // The board already does what the key still held asks: nothing to send again.
    QTest::newRow("the earlier key first") << int(Qt::Key_Up) << QByteArray() << QStringLiteral("小さく左");
}

void KeyDriveTest::twoHeldKeysHandOverToTheOneStillHeld()
{
    QFETCH(int, letGoFirst);
    QFETCH(QByteArray, afterFirst);
    QFETCH(QString, shownAfterFirst);
    Connect();

    // The order of the presses matters: the later key takes over, so the line carries "x" and then
    // "a" with no stop between them.
    Press(Qt::Key_Up, {});
    Press(Qt::Key_Left, {});
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(2)), QByteArray("xa"));
    QCOMPARE(Direction(), QStringLiteral("小さく左"));

    Release(letGoFirst, {});
    QCOMPARE(QByteArray::fromStdString(Sent()), afterFirst);
    QCOMPARE(Direction(), shownAfterFirst);
    QVERIFY(!h_->Control<QPushButton>(letGoFirst == Qt::Key_Up ? "GO" : "Left_Small")->isDown());

    // The other key of the two goes last. Only when no drive key is held any more may the single
    // stop go out.
    Release(letGoFirst == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Up, {});
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
}

void KeyDriveTest::losingTheFocusStopsAtOnce()
{
    Connect();
    Press(Qt::Key_W, QStringLiteral("w"));
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));

    // A second top-level window takes the activation away, as another program would. W gets no
    // release before the stop is checked, so that stop can only come from the loss of focus.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());

    // The key let go elsewhere, or back here: nothing more either way.
    h_->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h_->window));
    // The hold ended when the focus went, so this late release belongs to nothing and must not
    // send a second stop.
    Release(Qt::Key_W, QStringLiteral("w"));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
}

void KeyDriveTest::minimisingStopsAtOnce()
{
    Connect();
    Press(Qt::Key_Down, {});
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("w"));
    // No release is sent in this case either: the stop has to come from the window being
    // minimised.
    h_->window->showMinimized();
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
}

void KeyDriveTest::focusInThePortBoxStopsAndNoKeyDrivesThere()
{
    Connect();
    Press(Qt::Key_D, QStringLiteral("d"));
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("d"));

    h_->Click("Port_No_box");
    auto* box = h_->Control<QLineEdit>("Port_No_box");
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
    // This release reaches the port box, after the stop has already gone out. The check for
    // silence further down covers it too.
    Release(Qt::Key_D, QStringLiteral("d"));

    // The box's own rule: digits typed, letters dropped, arrows move the cursor; nothing on the line.
    box->end(false);
    // Starting from "4" with the cursor at the end: "w" is dropped, "1" gives "41", ↑, Space and
    // "+" change nothing, ← puts the cursor before the 1, and "2" lands there, giving "421". The
    // order of the keys is what proves that ← moved the cursor.
    for (const auto& [key, text] :
        std::initializer_list<std::pair<int, const char*>>{{Qt::Key_W, "w"}, {Qt::Key_1, "1"}, {Qt::Key_Up, ""},
            {Qt::Key_Space, " "}, {Qt::Key_Plus, "+"}, {Qt::Key_Left, ""}, {Qt::Key_2, "2"}}) {
        Press(key, QString::fromUtf8(text));
        Release(key, QString::fromUtf8(text));
    }
    QCOMPARE(box->text(), QStringLiteral("421"));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    // The digits 1 and 2 would have chosen LEDs anywhere else on the panel; the label still shows
    // its starting mark.
    QCOMPARE(h_->LabelText("LEDNumber"), QStringLiteral("？"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
}

void KeyDriveTest::keysWithCtrlOrAltAreNotThePanels()
{
    Connect();
    // W and 1 are keys that do send a byte when pressed plainly, so silence here is due to the
    // modifier alone.
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
        Press(Qt::Key_W, {}, modifier);
        Release(Qt::Key_W, {}, modifier);
        Press(Qt::Key_1, {}, modifier);
        Release(Qt::Key_1, {}, modifier);
    }
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    // Shift and the keypad still count: "+" comes with Shift on many layouts.
    Press(Qt::Key_Plus, QStringLiteral("+"), Qt::ShiftModifier);
    Release(Qt::Key_Plus, QStringLiteral("+"), Qt::ShiftModifier);
    Press(Qt::Key_Minus, QStringLiteral("-"), Qt::KeypadModifier);
    Release(Qt::Key_Minus, QStringLiteral("-"), Qt::KeypadModifier);
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(2)), QByteArray("rv"));
}

void KeyDriveTest::spaceOnAFocusedButtonStopsInsteadOfClickingIt()
{
    Connect();
    // A focused Qt button is normally clicked by Space. These three would then send "x", "0" and
    // "r", so the lone "s" tells the stop apart from a click. The focus must stay where it was as
    // well.
    for (const char* focused : {"GO", "LED0", "Speed_Up"}) {
        h_->Control(focused)->setFocus();
        Press(Qt::Key_Space, QStringLiteral(" "));
        Release(Qt::Key_Space, QStringLiteral(" "));
        QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
        QCOMPARE(QApplication::focusWidget(), h_->Control(focused));
    }
    QVERIFY(h_->link->IsOpen());
    QVERIFY(h_->window->isVisible());
}

// Connect() is left out on purpose, so the port is closed. The press reports one failure and still
// sets the direction label; the release must neither report a second failure nor change the label
// to 停止.
void KeyDriveTest::heldKeyWithThePortClosedFailsOnce()
{
    Press(Qt::Key_Up, {});
    QCOMPARE(Direction(), QStringLiteral("前進"));
    QCOMPARE(h_->failures.size(), 1);
    Release(Qt::Key_Up, {});
    // Wait until the release has counted. Looking at the failures earlier could miss one that
    // comes only with the end of the grace.
    QVERIFY(QTest::qWaitFor([this] { return !h_->panel->core().Deadline(); }));
    QCOMPARE(h_->failures.size(), 1);
    QCOMPARE(Direction(), QStringLiteral("前進"));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
}

// One step of a key sequence for SendNative(). `key` is what the key types under the modifiers of
// that moment and `scanCode` is the physical key, so a press and its release may differ in the
// first but share the second.
struct NativeKey {
    QEvent::Type type;
    int key;
    quint32 scanCode;
    Qt::KeyboardModifiers modifiers;
};
// Lets a whole sequence travel as one column of test data through addColumn() and QFETCH.
Q_DECLARE_METATYPE(QList<NativeKey>)

// This very process stopped (as a debugger or SIGSTOP would) with W held: its watcher stops the board,
// and once it runs again the panel lets go of everything and sends its own stop after the watcher's.
void KeyDriveTest::frozenWithAKeyHeldTheWatcherStopsAndTheKeyDrivesNoMore()
{
    Connect();
    // The watcher is a process of its own, which is why it can still act while this one is
    // stopped. Without it nobody would send the first stop, so the case is skipped.
    const auto* watch = h_->panel->serialControl().findChild<vorelin::LockWatch*>();
    if (watch == nullptr || watch->WatcherProcess() == 0) {
        QSKIP("no lock file here, so no watcher for the port");
    }
    Press(Qt::Key_W, QStringLiteral("w"));
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    // Taken before the fork: in the child, getpid() would return the child's own number.
    const pid_t self = ::getpid();
    // A stopped process cannot wake itself, so a child does both: it stops this process, waits 0.6
    // s and continues it.
    const pid_t thaw = ::fork();
    QVERIFY(thaw >= 0);
    // The child keeps to plain system calls and leaves by _exit(), so the destructors and exit
    // handlers of the copied test program do not run in it.
    if (thaw == 0) {
        (void)::kill(self, SIGSTOP);
        ::usleep(600'000);
        (void)::kill(self, SIGCONT);
        ::_exit(0);
    }
    // The child exits only after sending SIGCONT, so once it has been collected the freeze is
    // over.
    QVERIFY(::waitpid(thaw, nullptr, 0) == thaw);
    QTRY_VERIFY_WITH_TIMEOUT(!h_->panel->core().Holding(), 2000);
    // Two stops and nothing else: the watcher's, sent during the freeze, and the panel's own after
    // it.
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray("ss"));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
    const vorelin::JournalRow last = h_->panel->journal().at(h_->panel->journal().size() - 1);
    QCOMPARE(last.cause, vorelin::SendCause::StopByWatcher);

    // Held through the freeze, W drives again only once let go and pressed anew.
    Press(Qt::Key_W, QStringLiteral("w"));
    // The press before this one counts as the old hold going on, so it sends nothing. This release
    // ends that hold, and only the next press drives.
    Release(Qt::Key_W, QStringLiteral("w"));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    Press(Qt::Key_W, QStringLiteral("w"));
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    Release(Qt::Key_W, QStringLiteral("w"));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
}

void KeyDriveTest::modifiersAroundAHeldKeyLoseNoStop_data()
{
    // Press and release of one physical key must use the same code here, since that is all that
    // ties "+" to "=" or "1" to "!" once Shift has changed.
    constexpr quint32 kUp = 111, kCtrl = 37, kAlt = 64, kShift = 50, kEquals = 21, kOne = 10;
    constexpr auto kDown = QEvent::KeyPress;
    constexpr auto kLetGo = QEvent::KeyRelease;
    QTest::addColumn<QList<NativeKey>>("keys");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("direction");
    // The release of ↑ arrives marked with Ctrl. Keys pressed with Ctrl are not the panel's, but
    // this one was pressed without it, so its release must still stop the board.
    QTest::newRow("Ctrl let go after ↑") << QList<NativeKey>{{kDown, Qt::Key_Up, kUp, {}},
        {kDown, Qt::Key_Control, kCtrl, Qt::ControlModifier}, {kLetGo, Qt::Key_Up, kUp, Qt::ControlModifier},
        {kLetGo, Qt::Key_Control, kCtrl, {}}}
                                         << QByteArray("xs") << QStringLiteral("停止");
    QTest::newRow("Alt let go after ↑") << QList<NativeKey>{{kDown, Qt::Key_Up, kUp, {}},
        {kDown, Qt::Key_Alt, kAlt, Qt::AltModifier}, {kLetGo, Qt::Key_Up, kUp, Qt::AltModifier},
        {kLetGo, Qt::Key_Alt, kAlt, {}}} << QByteArray("xs")
                                        << QStringLiteral("停止");
    // Shift with "=" types "+"; let go after Shift it is "=" again, the same key.
    QTest::newRow("shifted + let go after Shift")
        << QList<NativeKey>{{kDown, Qt::Key_Shift, kShift, {}}, {kDown, Qt::Key_Plus, kEquals, Qt::ShiftModifier},
               {kLetGo, Qt::Key_Shift, kShift, {}}, {kLetGo, Qt::Key_Equal, kEquals, {}},
               {kDown, Qt::Key_Shift, kShift, {}}, {kDown, Qt::Key_Plus, kEquals, Qt::ShiftModifier},
               {kLetGo, Qt::Key_Plus, kEquals, Qt::ShiftModifier}, {kLetGo, Qt::Key_Shift, kShift, {}}}
        << QByteArray("rr") << QStringLiteral("？");
    // The first release comes as "!" with the scan code of 1. If it were not matched to the held
    // key, the second press would pass for a repeat and only one "0" would be sent; "00" shows
    // that the key was free again.
    QTest::newRow("1 let go with Shift down") << QList<NativeKey>{{kDown, Qt::Key_1, kOne, {}},
        {kDown, Qt::Key_Shift, kShift, {}}, {kLetGo, Qt::Key_Exclam, kOne, Qt::ShiftModifier},
        {kLetGo, Qt::Key_Shift, kShift, {}}, {kDown, Qt::Key_1, kOne, {}}, {kLetGo, Qt::Key_1, kOne, {}}}
                                              << QByteArray("00") << QStringLiteral("？");
}

void KeyDriveTest::modifiersAroundAHeldKeyLoseNoStop()
{
    QFETCH(QList<NativeKey>, keys);
    QFETCH(QByteArray, sent);
    QFETCH(QString, direction);
    Connect();
    for (const NativeKey& key : keys) {
        SendNative(key.type, key.key, key.scanCode, key.modifiers);
    }
    QCOMPARE(QByteArray::fromStdString(Sent()), sent);
    QCOMPARE(Direction(), direction);
    // These are the buttons belonging to the keys in the rows. One still down would mean that a
    // release had been lost.
    for (const char* button : {"GO", "Speed_Up", "LED0"}) {
        QVERIFY2(!h_->Control<QPushButton>(button)->isDown(), button);
    }
}

void KeyDriveTest::noKeyButTabMovesTheFocus_data()
{
    // The modifiers travel as an int and are turned back into Qt's flags when the events are made.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt+↑") << int(Qt::Key_Up) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+→") << int(Qt::Key_Right) << int(Qt::ControlModifier);
    QTest::newRow("Meta+↓") << int(Qt::Key_Down) << int(Qt::MetaModifier);
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
}

void KeyDriveTest::noKeyButTabMovesTheFocus()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Connect();
    // Arrow keys normally move the focus between Qt buttons, so each key is tried from three
    // different places.
    for (const char* focused : {"GO", "Speed_Down", "END"}) {
        h_->Control(focused)->setFocus();
        Press(key, {}, Qt::KeyboardModifiers(modifiers));
        Release(key, {}, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget(), h_->Control(focused));
    }
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
}

// Tab to 通信開始 and Space connects; Tab to 終了 and Enter ends; no mouse.
void KeyDriveTest::keyboardAloneConnectsAndEnds()
{
    // Set up before any key is sent, so that the signal cannot be missed.
    QSignalSpy ended(h_->window, &vorelin::MainWindow::programEnded);
    QCOMPARE(QApplication::focusWidget(), h_->Control("GO"));
    while (QApplication::focusWidget() != h_->Control("Comm_Start")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Keeps the loop finite: coming round to GO again without having met Comm_Start fails the
        // case.
        QVERIFY(QApplication::focusWidget() != h_->Control("GO"));
    }
    // On Comm_Start Space is an ordinary button press: it acts when let go, so after the press the
    // button is down and the port still closed.
    Press(Qt::Key_Space, QStringLiteral(" "));
    QVERIFY(!h_->link->IsOpen());
    QVERIFY(h_->Control<QPushButton>("Comm_Start")->isDown());
    Release(Qt::Key_Space, QStringLiteral(" "));
    QTRY_VERIFY(h_->link->IsOpen());
    QCOMPARE(h_->LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), h_->Control("END"));
    Press(Qt::Key_Return, QStringLiteral("\r"));
    Release(Qt::Key_Return, QStringLiteral("\r"));
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!h_->link->IsOpen());
    // No drive key was held, so ending the program sends no stop.
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
}

void KeyDriveTest::endingWithADriveKeyHeldStopsFirst_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("終了 clicked") << false;
    QTest::newRow("Space on a focused 終了") << true;
}

void KeyDriveTest::endingWithADriveKeyHeldStopsFirst()
{
    QFETCH(bool, byKey);
    QSignalSpy ended(h_->window, &vorelin::MainWindow::programEnded);
    Connect();
    Press(Qt::Key_Up, {});
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    if (byKey) {
        // Moving the focus to END may not add a stop of its own to the one from ending: the line
        // must carry a single "s" in total.
        h_->Control("END")->setFocus();
        Press(Qt::Key_Space, QStringLiteral(" "));
        Release(Qt::Key_Space, QStringLiteral(" "));
        QTRY_COMPARE(ended.size(), 1);
    } else {
        h_->Click("END");
        // The click has done its work by the time it returns, so the signal is counted at once;
        // the way by key is given time in the event loop.
        QCOMPARE(ended.size(), 1);
    }
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray("s"));
    QVERIFY(!h_->link->IsOpen());
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
}

void KeyDriveTest::mouseStillSendsOnePerClickAndNothingOnRelease()
{
    Connect();
    // geometry() is relative to the parent, while the events below take window coordinates. The
    // point fits as long as GO lies directly in the window.
    const QPoint centre = h_->Control("GO")->geometry().center();
    QTest::mousePress(h_->window->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QTest::mouseRelease(h_->window->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
    // Unlike a key, a mouse click is not a hold: letting the button go sends the drive byte and no
    // stop follows, so the direction stays at 前進.
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QCOMPARE(Direction(), QStringLiteral("前進"));
}

void KeyDriveTest::tooltipNamesTheKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    // The button's name doubles as the row's tag, and the test looks the control up by that tag.
    // An empty list says that the control must have no tooltip at all.
    const auto row = [](const char* button, QStringList keys) { QTest::newRow(button) << keys; };
    row("GO", {QStringLiteral("↑"), QStringLiteral("W")});
    row("Back", {QStringLiteral("↓"), QStringLiteral("S")});
    row("Left_Small", {QStringLiteral("←"), QStringLiteral("A")});
    row("Right_Small", {QStringLiteral("→"), QStringLiteral("D")});
    row("Left_Big", {QStringLiteral("Q")});
    row("Right_Big", {QStringLiteral("E")});
    row("Stop", {QStringLiteral("Space"), QStringLiteral("Esc")});
    row("Speed_Up", {QStringLiteral("+"), QStringLiteral("PageUp")});
    row("Speed_Down", {QStringLiteral("-"), QStringLiteral("PageDown")});
    row("LED0", {QStringLiteral("1")});
    row("LED7", {QStringLiteral("8")});
    row("Comm_Start", {});
    row("END", {});
}

void KeyDriveTest::tooltipNamesTheKeys()
{
    QFETCH(QStringList, keys);
    const QString tip = h_->Control(QTest::currentDataTag())->toolTip();
    // Checked both ways: a button with keys needs a tooltip, and one without keys must not have
    // one.
    QCOMPARE(tip.isEmpty(), keys.isEmpty());
    for (const QString& key : keys) {
        QVERIFY2(tip.contains(key), qPrintable(tip));
    }
}

QTEST_MAIN(KeyDriveTest)
#include "KeyDriveTest.moc"
