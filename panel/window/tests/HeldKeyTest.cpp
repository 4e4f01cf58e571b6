// A drive key held through a loss, as a real X server repeats it: XTEST input (xdotool) with the
// server's auto-repeat on, on a server of the test's own; the bytes read off a pty.
#include "WindowHarness.h"

#include "Xdotool.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

// Past the server's repeat delay (660 ms on Xvfb), with repeats to spare at its 25 a second.
constexpr int kRepeatingMs = 1200;

using vorelin::testing::Xdotool;

} // namespace

class HeldKeyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void focusBackWithTheKeyStillDownSendsNothing();
    void portBackWithTheKeyStillDownSendsNothing();
    void keyLetGoUnderTheOpenMenuStops();

private:
    void Connect() const
    {
        h_->Click("Comm_Start");
        QVERIFY(h_->link->IsOpen());
        Activate(h_->window);
        h_->Control("GO")->setFocus();
    }
    static void Activate(QWidget* window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // Whatever the line carried while the server repeated the key, with events handled meanwhile.
    [[nodiscard]] QByteArray WhileRepeating() const
    {
        QTest::qWait(kRepeatingMs);
        return QByteArray::fromStdString(h_->pty->ReadRest());
    }
    // The next `count` bytes, events handled while they come: X input reaches the window through its loop.
    [[nodiscard]] QByteArray Next(qsizetype count) const
    {
        QByteArray seen;
        (void)QTest::qWaitFor(
            [&] {
                seen += QByteArray::fromStdString(h_->pty->ReadRest());
                return seen.size() >= count;
            },
            5000);
        return seen;
    }
    // Pressed anew: the key drives again, and its release stops.
    void PressAnew() const
    {
        QVERIFY(Xdotool({QStringLiteral("keydown"), QStringLiteral("Up")}));
        QCOMPARE(Next(1), QByteArray("x"));
        QVERIFY(Xdotool({QStringLiteral("keyup"), QStringLiteral("Up")}));
        QCOMPARE(Next(1), QByteArray("s"));
    }

    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
};

void HeldKeyTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QFAIL("this test needs a real X server (QT_QPA_PLATFORM=xcb under xvfb-run)");
    }
    registry_ = std::make_unique<Registry>();
}

void HeldKeyTest::init()
{
    h_ = std::make_unique<WindowHarness>(*registry_);
    Activate(h_->window);
}

void HeldKeyTest::cleanup()
{
    // A key left down by a failed case would go on repeating into the next.
    (void)Xdotool({QStringLiteral("keyup"), QStringLiteral("Up")});
    h_.reset();
}

void HeldKeyTest::focusBackWithTheKeyStillDownSendsNothing()
{
    Connect();
    QVERIFY(Xdotool({QStringLiteral("keydown"), QStringLiteral("Up")}));
    QCOMPARE(Next(1), QByteArray("x"));

    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.resize(100, 100);
    other.show();
    Activate(&other);
    QCOMPARE(Next(1), QByteArray("s"));

    Activate(h_->window);
    QCOMPARE(WhileRepeating(), QByteArray());
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
    QCOMPARE(h_->LabelText("Houkou"), QStringLiteral("停止"));
    QVERIFY(Xdotool({QStringLiteral("keyup"), QStringLiteral("Up")}));
    QCOMPARE(WhileRepeating(), QByteArray());
    PressAnew();
}

void HeldKeyTest::portBackWithTheKeyStillDownSendsNothing()
{
    Connect();
    QVERIFY(Xdotool({QStringLiteral("keydown"), QStringLiteral("Up")}));
    QCOMPARE(Next(1), QByteArray("x"));
    h_->pty->CloseMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!h_->failures.isEmpty(), 2000);

    h_->ReplaceDevice();
    QTRY_COMPARE_WITH_TIMEOUT(h_->LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"), 2000);
    QCOMPARE(WhileRepeating(), QByteArray());
    QVERIFY(Xdotool({QStringLiteral("keyup"), QStringLiteral("Up")}));
    QCOMPARE(WhileRepeating(), QByteArray());
    PressAnew();
}

void HeldKeyTest::keyLetGoUnderTheOpenMenuStops()
{
    Connect();
    QVERIFY(Xdotool({QStringLiteral("keydown"), QStringLiteral("Up")}));
    QCOMPARE(Next(1), QByteArray("x"));

    // The menu runs an event loop of its own until it closes: what happens under it is done from a timer.
    QByteArray underTheMenu;
    bool menuWasUp = false;
    QTimer::singleShot(300, this, [&] {
        menuWasUp = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        (void)Xdotool({QStringLiteral("keyup"), QStringLiteral("Up")});
        QTest::qWait(200);
        underTheMenu = QByteArray::fromStdString(h_->pty->ReadRest());
        (void)Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    });
    // The window's background, clear of every control: below 大→ and 小→, left of the speed buttons.
    const QPoint background = h_->window->mapToGlobal(QPoint(140, 430));
    QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(background.x()), QString::number(background.y()),
        QStringLiteral("click"), QStringLiteral("3")}));
    QTRY_VERIFY_WITH_TIMEOUT(menuWasUp && QApplication::activePopupWidget() == nullptr, 5000);
    QCOMPARE(underTheMenu, QByteArray("s"));
    QVERIFY(!h_->Control<QPushButton>("GO")->isDown());
    QCOMPARE(h_->LabelText("Houkou"), QStringLiteral("停止"));
    QCOMPARE(WhileRepeating(), QByteArray());
    PressAnew();
}

QTEST_MAIN(HeldKeyTest)
#include "HeldKeyTest.moc"
