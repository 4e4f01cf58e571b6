// Driving with a gamepad: SDL virtual controllers read by the real panel, the bytes read off a pty, the
// labels and the window's pad mark looked at.
#include "PadReader.h"
#include "PadRules.h"
#include "VirtualPad.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using vorelin::testing::Registry;
using vorelin::testing::VirtualPad;
using vorelin::testing::WindowHarness;

namespace {
constexpr Sint16 kFull = VirtualPad::kFull;

// Relative luminance as contrast ratios are reckoned for reading (sRGB, 0 black to 1 white).
double Luminance(QColor colour)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(double lighter, double darker)
{
    return (std::max(lighter, darker) + 0.05) / (std::min(lighter, darker) + 0.05);
}

// The luminance of the label's ink as drawn: its darkest pixel, the full colour inside a stroke.
double InkOf(QWidget* label)
{
    const QImage picture = label->grab().toImage();
    double darkest = 1.0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            darkest = std::min(darkest, Luminance(picture.pixelColor(x, y)));
        }
    }
    return darkest;
}
} // namespace

class PadDriveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noPadNoMarkAndNoReading();
    void markReadsInGreyUntilArmed();
    void shoulderArmsAndTheStickDrivesLikeItsKey_data();
    void shoulderArmsAndTheStickDrivesLikeItsKey();
    void shoulderLetGoWithTheStickHeldStopsAtOnce();
    void removedWhileDrivingStopsAndBackWithTheStickHeldDrivesNothing();
    void removedWithAKeyHeldStopsTheKeyToo_data();
    void removedWithAKeyHeldStopsTheKeyToo();
    void attachedAtStartWithEverythingHeldDrivesNothing();
    void losingTheFocusStopsAndDisarms();
    void reconnectingThePortDisarms();
    void failureMessageDisarms();
    void stickRestingAtAThresholdSendsOneByte();
    void eastStopsArmedOrNot();
    void eastWhileThePadDrivesSendsOneStop_data();
    void eastWhileThePadDrivesSendsOneStop();
    void keysAndPadTogether();

private:
    void Connect() const
    {
        h_->Click("Comm_Start");
        QVERIFY(h_->link->IsOpen());
        h_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h_->window));
        h_->Control("GO")->setFocus();
    }
    [[nodiscard]] vorelin::PadReader& Reader() const { return h_->panel->padReader(); }
    [[nodiscard]] QLabel* Mark() const { return h_->Control<QLabel>("PadMark"); }
    // Once the reader has read after the change, whatever it made the panel send is on the line.
    void Settle() const
    {
        const auto reads = Reader().Reads();
        QVERIFY(QTest::qWaitFor([&] { return Reader().Reads() > reads; }));
    }
    // The next bytes on the line, the event loop running meanwhile: the reader reads on a timer.
    [[nodiscard]] std::string Next(std::size_t count) const
    {
        std::string got;
        static_cast<void>(QTest::qWaitFor([&] {
            got += h_->pty->Read(count - got.size(), std::chrono::milliseconds(1));
            return got.size() >= count;
        }));
        return got;
    }
    [[nodiscard]] std::string Sent() const
    {
        Settle();
        return h_->pty->ReadRest();
    }
    [[nodiscard]] bool WaitShown(bool present, bool armed) const
    {
        return QTest::qWaitFor([&] {
            const vorelin::PadShown shown = h_->panel->padRules().Shown();
            return shown.present == present && shown.armed == armed && Mark()->isVisible() == present;
        });
    }
    void Arm(const VirtualPad& pad) const
    {
        pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
        QVERIFY(WaitShown(true, true));
    }
    [[nodiscard]] QString Direction() const { return h_->LabelText("Houkou"); }

    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
};

void PadDriveTest::initTestCase()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The test's own hold on SDL's joysticks: a virtual pad outlives the panels made and ended around it.
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
    registry_ = std::make_unique<Registry>();
}

void PadDriveTest::cleanupTestCase()
{
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void PadDriveTest::init()
{
    h_ = std::make_unique<WindowHarness>(*registry_);
    h_->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h_->window));
    QVERIFY(QTest::qWaitFor([this] { return Reader().Started(); }));
}

void PadDriveTest::cleanup()
{
    h_.reset();
}

// Without a pad the window is as it always was, and nothing reads.
void PadDriveTest::noPadNoMarkAndNoReading()
{
    QVERIFY(!Mark()->isVisible());
    const auto reads = Reader().Reads();
    QVERIFY(!QTest::qWaitFor([&] { return Reader().Reads() != reads; }, 100));
    {
        VirtualPad pad;
        QVERIFY(WaitShown(true, false));
        QCOMPARE(Mark()->text(), QStringLiteral("パッド"));
        QVERIFY(!Mark()->toolTip().isEmpty());
        Arm(pad);
        QCOMPARE(Mark()->text(), QStringLiteral("パッド\n操作中"));
    }
    QVERIFY(WaitShown(false, false));
    const auto after = Reader().Reads();
    QVERIFY(!QTest::qWaitFor([&] { return Reader().Reads() != after; }, 100));
}

// Disarmed, the mark is grey but reads (4.5:1 at least on the window's background, where a disabled
// label's grey was about 1.6:1); armed, it is clearly darker.
void PadDriveTest::markReadsInGreyUntilArmed()
{
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    const double background = Luminance(h_->window->palette().color(QPalette::Window));
    const double disarmed = InkOf(Mark());
    QVERIFY2(Contrast(background, disarmed) >= 4.5,
        qPrintable(QStringLiteral("disarmed mark at %1:1").arg(Contrast(background, disarmed))));
    QVERIFY2(disarmed > 0.05, "the disarmed mark is black");
    Arm(pad);
    const double armed = InkOf(Mark());
    QVERIFY2(Contrast(disarmed, armed) >= 2.0,
        qPrintable(QStringLiteral("armed and disarmed marks differ only %1:1").arg(Contrast(disarmed, armed))));
}

void PadDriveTest::shoulderArmsAndTheStickDrivesLikeItsKey_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("dpad");
    QTest::addColumn<bool>("big");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* tag, int x, int y, int dpad, bool big, const char* button, const char* byte,
                         const char* shown) {
        QTest::newRow(tag) << x << y << dpad << big << QString::fromUtf8(button) << QByteArray(byte)
                           << QString::fromUtf8(shown);
    };
    constexpr int kNone = SDL_CONTROLLER_BUTTON_INVALID;
    row("stick up", 0, -kFull, kNone, false, "GO", "x", "前進");
    row("stick down", 0, kFull, kNone, false, "Back", "w", "後進");
    row("stick left", -kFull, 0, kNone, false, "Left_Small", "a", "小さく左");
    row("stick right", kFull, 0, kNone, false, "Right_Small", "d", "小さく右 ");
    row("stick left with RB", -kFull, 0, kNone, true, "Left_Big", "q", "大きく左");
    row("stick right with RB", kFull, 0, kNone, true, "Right_Big", "e", "大きく右");
    row("d-pad up", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_UP, false, "GO", "x", "前進");
    row("d-pad left with RB", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, "Left_Big", "q", "大きく左");
}

// The same label first, then the same byte, the button shown pressed while held; back to neutral, 停止.
void PadDriveTest::shoulderArmsAndTheStickDrivesLikeItsKey()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, dpad);
    QFETCH(bool, big);
    QFETCH(QString, button);
    QFETCH(QByteArray, byte);
    QFETCH(QString, shown);
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    pad.Stick(static_cast<Sint16>(x), static_cast<Sint16>(y));
    if (dpad != SDL_CONTROLLER_BUTTON_INVALID) {
        pad.Button(static_cast<SDL_GameControllerButton>(dpad), true);
    }
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, big);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray()); // not armed
    pad.Stick(0, 0);
    if (dpad != SDL_CONTROLLER_BUTTON_INVALID) {
        pad.Button(static_cast<SDL_GameControllerButton>(dpad), false);
    }
    Settle();
    Arm(pad);

    pad.Stick(static_cast<Sint16>(x), static_cast<Sint16>(y));
    if (dpad != SDL_CONTROLLER_BUTTON_INVALID) {
        pad.Button(static_cast<SDL_GameControllerButton>(dpad), true);
    }
    QCOMPARE(QByteArray::fromStdString(Next(1)), byte);
    QCOMPARE(Direction(), shown);
    const auto* pressed = h_->Control<QPushButton>(button.toUtf8().constData());
    QVERIFY2(pressed->isDown(), "the button shows pressed while the pad holds it");
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray()); // nothing while held

    pad.Stick(0, 0);
    if (dpad != SDL_CONTROLLER_BUTTON_INVALID) {
        pad.Button(static_cast<SDL_GameControllerButton>(dpad), false);
    }
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
    QVERIFY(!pressed->isDown());
    QVERIFY2(h_->failures.isEmpty(), qPrintable(h_->failures.join(QLatin1Char('\n'))));
}

void PadDriveTest::shoulderLetGoWithTheStickHeldStopsAtOnce()
{
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
    QVERIFY(WaitShown(true, false));

    // LB again with the stick still pushed, a turn, RB: nothing.
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    pad.Stick(-kFull, 0);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QCOMPARE(Mark()->text(), QStringLiteral("パッド"));

    // Neutral, then a new press.
    pad.Stick(0, 0);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Settle();
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Settle();
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
}

void PadDriveTest::removedWhileDrivingStopsAndBackWithTheStickHeldDrivesNothing()
{
    Connect();
    auto pad = std::make_unique<VirtualPad>();
    QVERIFY(WaitShown(true, false));
    Arm(*pad);
    pad->Stick(kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("d"));
    pad->Detach();
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QCOMPARE(Direction(), QStringLiteral("停止"));
    QVERIFY(!h_->Control<QPushButton>("Right_Small")->isDown());
    QVERIFY(WaitShown(false, false));

    // Back, with LB and the stick held as they were: before the panel reads it.
    pad = std::make_unique<VirtualPad>();
    pad->Stick(kFull, 0);
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(WaitShown(true, false));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Settle();
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    pad->Stick(0, kFull);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());

    pad->Stick(0, 0);
    Settle();
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Settle();
    Arm(*pad);
    pad->Stick(0, kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("w"));
}

void PadDriveTest::removedWithAKeyHeldStopsTheKeyToo_data()
{
    QTest::addColumn<bool>("dpad");
    QTest::newRow("stick") << false;
    QTest::newRow("d-pad") << true;
}

// SDL centres the pad and lets go of its buttons just before it tells of the removal: that let-go must
// not hand the drive to the key. One stop, and the key counts again only on a new press.
void PadDriveTest::removedWithAKeyHeldStopsTheKeyToo()
{
    QFETCH(bool, dpad);
    Connect();
    auto pad = std::make_unique<VirtualPad>();
    QVERIFY(WaitShown(true, false));
    QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    Arm(*pad);
    if (dpad) {
        pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    } else {
        pad->Stick(-kFull, 0);
    }
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("a"));

    pad->Detach();
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QVERIFY(WaitShown(false, false));
    QCOMPARE(Direction(), QStringLiteral("停止"));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
    QVERIFY(!h_->Control<QPushButton>("Left_Small")->isDown());
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());

    QTest::simulateEvent(h_->window->windowHandle(), false, Qt::Key_Up, {}, {}, false);
    QVERIFY(QTest::qWaitFor([this] { return !h_->panel->core().Deadline(); }));
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
    QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
}

// A pad attached before the panel started, LB and the stick already held.
void PadDriveTest::attachedAtStartWithEverythingHeldDrivesNothing()
{
    h_.reset();
    VirtualPad pad;
    pad.Stick(0, -kFull);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    init();
    Connect();
    QVERIFY(WaitShown(true, false));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    pad.Stick(0, 0);
    Settle();
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Settle();
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
}

void PadDriveTest::losingTheFocusStopsAndDisarms()
{
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));

    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QVERIFY(WaitShown(true, false));

    // Back in the window, LB still held: neither the stick held nor a new push drives.
    h_->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h_->window));
    pad.Stick(0, 0);
    Settle();
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    pad.Stick(0, 0);
    Settle();
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Settle();
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));

    // The port box focused is a loss as well.
    h_->Click("Port_No_box");
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QVERIFY(WaitShown(true, false));
}

void PadDriveTest::reconnectingThePortDisarms()
{
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    Connect();
    // The stop goes to the board just connected, the same pty again.
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QVERIFY(WaitShown(true, false));
    pad.Stick(-kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
}

// The line failed under a driving pad: no stop to send (it would fail again), but the pad disarmed, so
// that a board connected again does not drive off with the stick still held.
void PadDriveTest::failureMessageDisarms()
{
    if (vorelin::testing::kHangUpUnheard != nullptr) {
        QSKIP(vorelin::testing::kHangUpUnheard);
    }
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    Arm(pad);
    pad.Stick(0, -kFull);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    h_->pty->CloseMaster();
    QVERIFY(QTest::qWaitFor([this] { return !h_->failures.isEmpty(); }));
    QVERIFY(WaitShown(true, false));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());

    h_->ReplaceDevice();
    Connect();
    pad.Stick(-kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QCOMPARE(h_->failures.size(), 1);
}

// Half the travel in, a third out: a stick resting near either sends nothing more.
void PadDriveTest::stickRestingAtAThresholdSendsOneByte()
{
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    Arm(pad);
    for (const int y : {-16'000, -16'384, -15'000}) {
        pad.Stick(0, static_cast<Sint16>(y));
        QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    }
    pad.Stick(0, -16'500);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("x"));
    for (const int y : {-16'000, -16'600, -12'000, -16'600, -11'000}) {
        pad.Stick(0, static_cast<Sint16>(y));
        QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    }
    pad.Stick(0, -10'800);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray("s"));
    pad.Stick(0, -14'000);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
}

void PadDriveTest::eastStopsArmedOrNot()
{
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    pad.Button(SDL_CONTROLLER_BUTTON_B, false);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
}

void PadDriveTest::eastWhileThePadDrivesSendsOneStop_data()
{
    QTest::addColumn<bool>("keyHeld");
    QTest::newRow("the pad alone") << false;
    QTest::newRow("a key held beneath") << true;
}

// The direction let go and the stop are one change: one stop, and with a key held beneath, no hand-over
// to it between the two; the key counts again only on a new press.
void PadDriveTest::eastWhileThePadDrivesSendsOneStop()
{
    QFETCH(bool, keyHeld);
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    if (keyHeld) {
        QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
        QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    }
    Arm(pad);
    pad.Stick(-kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("a"));
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QCOMPARE(Direction(), QStringLiteral("停止"));
    QVERIFY(!h_->Control<QPushButton>("Left_Small")->isDown());
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
    pad.Button(SDL_CONTROLLER_BUTTON_B, false);
    // Stopped by hand: disarmed, whatever the stick does next.
    QVERIFY(WaitShown(true, false));
    pad.Stick(kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    if (keyHeld) {
        QTest::simulateEvent(h_->window->windowHandle(), false, Qt::Key_Up, {}, {}, false);
        QVERIFY(QTest::qWaitFor([this] { return !h_->panel->core().Deadline(); }));
        QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
        QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
        QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    }
}

// One core for both: a key held while the pad drives takes over when the pad lets go; the pad lost, the
// key drives again only on a new press.
void PadDriveTest::keysAndPadTogether()
{
    Connect();
    VirtualPad pad;
    QVERIFY(WaitShown(true, false));
    Arm(pad);
    pad.Stick(-kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("a"));
    QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
    pad.Stick(0, 0);
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray()); // the key already drives
    pad.Stick(kFull, 0);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("d"));

    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("s"));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
    QTest::simulateEvent(h_->window->windowHandle(), false, Qt::Key_Up, {}, {}, false);
    QVERIFY(QTest::qWaitFor([this] { return !h_->panel->core().Deadline(); }));
    QCOMPARE(QByteArray::fromStdString(Sent()), QByteArray());
    QTest::simulateEvent(h_->window->windowHandle(), true, Qt::Key_Up, {}, {}, false);
    QCOMPARE(QByteArray::fromStdString(Next(1)), QByteArray("x"));
}

QTEST_MAIN(PadDriveTest)
#include "PadDriveTest.moc"
