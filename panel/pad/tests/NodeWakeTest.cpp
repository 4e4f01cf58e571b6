// A pad's node waking the reader, with a FIFO standing in for the node: a report wakes it, a chatty
// node no sooner than the spacing, a node gone once and never again.
#include "NodeWake.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

// Drives WakeOnNode through a FIFO and records when each wake comes. init sets up the FIFO, the
// watcher and then the writing end; the tests write single bytes or close that end, and
// QTest::qWaitFor runs the event loop while they wait. wakes_ holds the times, so its size counts
// the wakes and its differences give their spacing.
class NodeWakeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void reportWakesAndAChattyNodeWaitsForTheSpacing();
    void nodeGoneWakesOnceAndNoMore();
    void noNodeNoWake();

private:
    [[nodiscard]] bool WaitWakes(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return wakes_.size() >= count; });
    }
    // A failed QCOMPARE returns from this helper only; the calling test goes on.
    void Write() const { QCOMPARE(::write(writer_, "r", 1), ssize_t{1}); }

    QTemporaryDir dir_;
    QByteArray path_;
    int writer_ = -1;
    std::unique_ptr<vorelin::NodeWake> wake_;
    std::vector<qint64> wakes_; // ms since the start
    QElapsedTimer clock_;
};

void NodeWakeTest::init()
{
    QVERIFY(dir_.isValid());
    path_ = QFile::encodeName(dir_.filePath(QStringLiteral("event0")));
    ::unlink(path_.constData());
    // dir_ is shared by all the tests, and mkfifo fails on a name that exists, hence the unlink
    // before it.
    QCOMPARE(::mkfifo(path_.constData(), 0600), 0);
    wakes_.clear();
    clock_.start();
    wake_ = vorelin::WakeOnNode(
        path_.constData(), [this] { wakes_.push_back(clock_.elapsed()); }, [] { return 50ms; });
    QVERIFY(wake_ != nullptr);
    // A non-blocking open for writing fails with ENXIO while nobody reads the FIFO, so the watcher
    // has to come first.
    writer_ = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer_ >= 0);
}

void NodeWakeTest::cleanup()
{
    // The watcher goes before the writer closes, so that it does not see that hang-up.
    wake_.reset();
    if (writer_ >= 0) {
        ::close(writer_);
        writer_ = -1;
    }
}

void NodeWakeTest::reportWakesAndAChattyNodeWaitsForTheSpacing()
{
    QVERIFY(!QTest::qWaitFor([&] { return !wakes_.empty(); }, 100));
    Write();
    QVERIFY(WaitWakes(1));
    Write();
    Write();
    QVERIFY(WaitWakes(2));
    QVERIFY2(wakes_[1] - wakes_[0] >= 50, qPrintable(QString::number(wakes_[1] - wakes_[0])));
    // Both reports read in the one wake.
    QVERIFY(!QTest::qWaitFor([&] { return wakes_.size() > 2; }, 150));
}

void NodeWakeTest::nodeGoneWakesOnceAndNoMore()
{
    ::close(writer_);
    // Tells cleanup that the descriptor is closed already; its number may have been reused by
    // then.
    writer_ = -1;
    QVERIFY(WaitWakes(1));
    QVERIFY(!QTest::qWaitFor([&] { return wakes_.size() > 1; }, 200));
}

void NodeWakeTest::noNodeNoWake()
{
    const auto nothing = [] {};
    const auto spacing = [] { return 2ms; };
    QVERIFY(vorelin::WakeOnNode(nullptr, nothing, spacing) == nullptr);
    QVERIFY(vorelin::WakeOnNode("", nothing, spacing) == nullptr);
    QVERIFY(
        vorelin::WakeOnNode(dir_.filePath(QStringLiteral("gone")).toUtf8().constData(), nothing, spacing) == nullptr);
}

QTEST_GUILESS_MAIN(NodeWakeTest)
#include "NodeWakeTest.moc"
