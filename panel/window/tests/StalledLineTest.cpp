// A line whose far end stops taking bytes (a radio link out of range, an adapter that stops draining)
// while a replay runs: the panel's thread never waits on it, and once the line moves again the board
// gets the stop behind at most a few stale bytes, and nothing after it. The far end is a pty whose
// output is suspended (tcflow), as a driver that cannot pass bytes on holds them.
#include "WindowHarness.h"

#include "DriveJournal.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>

using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

using namespace std::chrono_literals;

// What the replay may leave in front of the stop: its bytes the line had taken before it stalled.
constexpr qsizetype kMostBeforeTheStop = 64;

// Ten seconds of a drive, a byte every 5 ms: far more than the line could hold while it stands still.
std::vector<vorelin::ReplayStep> LongDrive()
{
    std::vector<vorelin::ReplayStep> steps;
    for (int i = 0; i < 2000; ++i) {
        steps.push_back({std::chrono::microseconds(i * 5000),
            i % 2 == 0 ? vorelin::BoardCommand::Forward : vorelin::BoardCommand::LeftSmall});
    }
    return steps;
}

bool IsDrive(char byte)
{
    return byte == 'x' || byte == 'w' || byte == 'q' || byte == 'a' || byte == 'e' || byte == 'd';
}

} // namespace

class StalledLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replayOnAStalledLineEndsWithTheStopAlone();
};

void StalledLineTest::replayOnAStalledLineEndsWithTheStopAlone()
{
    Registry registry;
    WindowHarness h(registry);
    h.Click("Comm_Start");
    QVERIFY(h.link->IsOpen());

    // The same tty as the panel's: its output suspended for everyone who writes to it.
    const int far = ::open(h.pty->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(far >= 0);

    h.panel->core().StartReplay(LongDrive(), vorelin::ReplayMode::WhileHeld, vorelin::DriveClock::now());
    QTest::qWait(200);
    const QByteArray before = QByteArray::fromStdString(h.pty->ReadRest(0ms));
    QVERIFY(!before.isEmpty());
    QVERIFY(h.panel->core().Replaying());

    QVERIFY(::tcflow(far, TCOOFF) == 0);
    // The panel's thread goes on turning all the while: no write waits for the line.
    QElapsedTimer turn;
    qint64 longestTurn = 0;
    QTimer ticks;
    ticks.setInterval(10);
    turn.start();
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] { longestTurn = std::max(longestTurn, turn.restart()); });
    ticks.start();
    QTest::qWait(6000);
    ticks.stop();
    QVERIFY(!h.panel->core().Replaying());
    QVERIFY(!h.panel->core().Holding());
    QVERIFY2(longestTurn < 200, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestTurn)));
    // The journal says what was let go, and that the stop went after it.
    const vorelin::DriveJournal& journal = h.panel->journal();
    QVERIFY(journal.size() >= 2);
    const vorelin::JournalRow unsent = journal.at(journal.size() - 2);
    const vorelin::JournalRow last = journal.at(journal.size() - 1);
    QCOMPARE(unsent.event, vorelin::JournalEvent::Unsent);
    QVERIFY(unsent.count >= vorelin::DriveOutlet::kStalledBytes);
    QCOMPARE(last.event, vorelin::JournalEvent::Sent);
    QCOMPARE(last.command, vorelin::BoardCommand::Halt);

    QVERIFY(::tcflow(far, TCOON) == 0);
    QByteArray after;
    QVERIFY(QTest::qWaitFor(
        [&] {
            after += QByteArray::fromStdString(h.pty->ReadRest(0ms));
            return after.contains('s');
        },
        3000));
    QTest::qWait(300);
    after += QByteArray::fromStdString(h.pty->ReadRest(0ms));
    ::close(far);

    const qsizetype stop = after.indexOf('s');
    QVERIFY2(stop <= kMostBeforeTheStop, qPrintable(QStringLiteral("%1 bytes before the stop").arg(stop)));
    const QByteArray rest = after.mid(stop + 1);
    QVERIFY2(std::none_of(rest.begin(), rest.end(), IsDrive), rest.constData());
    qInfo("before the stall %lld bytes; after it %lld before the stop, %lld after it; longest turn %lld ms",
        static_cast<long long>(before.size()), static_cast<long long>(stop), static_cast<long long>(rest.size()),
        static_cast<long long>(longestTurn));
}

QTEST_MAIN(StalledLineTest)
#include "StalledLineTest.moc"
