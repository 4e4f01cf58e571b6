// A held key as a real X server repeats it to a real Qt window, before and after asking for
// detectable auto-repeat; X input through XTEST (xdotool), on a server of the test's own.
#include "KeyRepeat.h"

#include "Xdotool.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kHeldKey = Qt::Key_A;
constexpr int kMarkerKey = Qt::Key_B;
// Past the server's repeat delay (660 ms on Xvfb) with repeats to spare.
constexpr int kRepeatsWanted = 3;
constexpr int kTimeoutMs = 10'000;

struct KeySeen {
    QEvent::Type type;
    int key;
    bool autoRepeat;
    quint64 timestamp;
};

class KeyLog : public QWidget {
public:
    KeyLog()
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 100);
    }

    std::vector<KeySeen> seen;

    [[nodiscard]] long Count(QEvent::Type type, int key) const
    {
        return std::count_if(
            seen.begin(), seen.end(), [&](const KeySeen& k) { return k.type == type && k.key == key; });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { Log(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { Log(*event); }

private:
    void Log(const QKeyEvent& event)
    {
        seen.push_back({event.type(), event.key(), event.isAutoRepeat(), event.timestamp()});
    }
};

using vorelin::testing::Xdotool;

} // namespace

class KeyRepeatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void detectableRepeatLeavesPressesAndOneRelease();

private:
    // Holds the key until the server has repeated it, lets it go, and returns what the window saw
    // of it; the marker key typed after it arrives only once everything before it has.
    std::vector<KeySeen> Hold();

    KeyLog log_;
};

void KeyRepeatTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QFAIL("this test needs a real X server (QT_QPA_PLATFORM=xcb under xvfb-run)");
    }
    log_.show();
    log_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log_));
    log_.setFocus();
}

std::vector<KeySeen> KeyRepeatTest::Hold()
{
    log_.seen.clear();
    if (!Xdotool({QStringLiteral("keydown"), QStringLiteral("a")})) {
        qWarning("xdotool keydown failed");
        return {};
    }
    const bool repeated =
        QTest::qWaitFor([this] { return log_.Count(QEvent::KeyPress, kHeldKey) > kRepeatsWanted; }, kTimeoutMs);
    const bool letGo = Xdotool({QStringLiteral("keyup"), QStringLiteral("a")});
    const bool marked = Xdotool({QStringLiteral("key"), QStringLiteral("b")})
        && QTest::qWaitFor([this] { return log_.Count(QEvent::KeyRelease, kMarkerKey) == 1; }, kTimeoutMs);
    if (!repeated || !letGo || !marked) {
        qWarning(
            "the held key was not repeated (%d), let go (%d) or followed by the marker (%d)", repeated, letGo, marked);
        return {};
    }
    std::vector<KeySeen> held;
    std::copy_if(log_.seen.begin(), log_.seen.end(), std::back_inserter(held),
        [](const KeySeen& k) { return k.key == kHeldKey; });
    return held;
}

void KeyRepeatTest::detectableRepeatLeavesPressesAndOneRelease()
{
    // As Qt leaves the connection: each repeat a release and a press of one time stamp. Seen first,
    // so that the second hold proves the request changed it.
    const std::vector<KeySeen> before = Hold();
    QVERIFY(!before.empty());
    const auto pair =
        std::adjacent_find(before.begin(), before.end(), [](const KeySeen& release, const KeySeen& press) {
            return release.type == QEvent::KeyRelease && press.type == QEvent::KeyPress
                && release.timestamp == press.timestamp;
        });
    QVERIFY2(pair != before.end(), "without detectable auto-repeat the server sent no release/press pair");

    QVERIFY(vorelin::AskForDetectableAutoRepeat());

    const std::vector<KeySeen> after = Hold();
    QVERIFY(!after.empty());
    QCOMPARE(
        std::count_if(after.begin(), after.end(), [](const KeySeen& k) { return k.type == QEvent::KeyRelease; }), 1L);
    QCOMPARE(after.back().type, QEvent::KeyRelease);
    QVERIFY(!after.back().autoRepeat);
    QVERIFY(after.size() > static_cast<std::size_t>(kRepeatsWanted) + 1);
    // Qt's xcb plugin marks a press as a repeat only when it pairs it with a release, so the repeated
    // presses now come unmarked: a press of a key already held is the repeat.
    QVERIFY(std::none_of(after.begin(), after.end(), [](const KeySeen& k) { return k.autoRepeat; }));
}

QTEST_MAIN(KeyRepeatTest)
#include "KeyRepeatTest.moc"
