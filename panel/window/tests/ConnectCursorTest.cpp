// What the window shows while a connect runs: the new status line painted before the open starts,
// and the wait cursor for as long as the connect holds the panel, never over a message.
#include "WindowHarness.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <optional>

namespace vorelin {

// Records the status line's text and the application's cursor at every paint of the line.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QLabel& label)
        : label_(label)
    {
        // Qt drops the filter when either object goes, so neither the watch nor the label has to
        // outlive the other for this call.
        label_.installEventFilter(this);
    }

    struct Seen {
        QString text;
        bool waitCursor;
    };
    QList<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the label handles the event, so what is recorded is the text
        // about to be drawn and the cursor at that moment.
        if (watched == &label_ && event->type() == QEvent::Paint) {
            seen.append({label_.text(), IsWaitCursor()});
        }
        // False passes the event on; true would swallow the paint and the label would never be
        // drawn.
        return false;
    }

private:
    static bool IsWaitCursor()
    {
        // Null when no override is set, so it has to be tested before the shape is read.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    }

    QLabel& label_;
};

class ConnectCursorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusLineIsPaintedUnderTheWaitCursorBeforeTheOpen_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("opens");
        QTest::newRow("registered pty") << QStringLiteral("4") << true;
        QTest::newRow("no device") << QStringLiteral("200") << false;
    }

    void statusLineIsPaintedUnderTheWaitCursorBeforeTheOpen()
    {
        QFETCH(QString, number);
        QFETCH(bool, opens);
        testing::Registry registry;
        testing::WindowHarness panel(registry);
        // Stays empty unless a failure is reported, which tells "no message" apart from "a message
        // without the cursor".
        std::optional<bool> waitCursorOverMessage;
        panel.window->SetFailureSink([&](const QString&, const QString&) {
            waitCursorOverMessage = QGuiApplication::overrideCursor() != nullptr;
        });
        panel.Control<QLineEdit>("Port_No_box")->setText(number);
        PaintWatch watch(*panel.Control<QLabel>("Label12"));

        panel.Click("Comm_Start");

        const QString line = QStringLiteral("Now Comm Port:COM") + number;
        QVERIFY(!watch.seen.isEmpty());
        QCOMPARE(watch.seen.front().text, line);
        QVERIFY(watch.seen.front().waitCursor);
        QCOMPARE(panel.link->IsOpen(), opens);
        // A message is due exactly when the open fails: for 4 the optional stays empty, for 200 it
        // holds a value.
        QCOMPARE(waitCursorOverMessage.has_value(), !opens);
        if (waitCursorOverMessage) {
            QVERIFY2(!*waitCursorOverMessage, "the wait cursor stayed over the message");
        }
        // Override cursors stack in Qt, so null here means that every one set was also restored,
        // after a failed open too.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void quickClicksLeaveNoCursorBehind()
    {
        testing::Registry registry;
        testing::WindowHarness panel(registry);
        // A single set without its restore in any of the 50 rounds would leave an entry on the
        // stack for the check below to find.
        for (int i = 0; i < 50; ++i) {
            panel.Click("Comm_Start");
        }
        QVERIFY(panel.link->IsOpen());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(panel.failures.isEmpty());
    }
};

} // namespace vorelin

QTEST_MAIN(vorelin::ConnectCursorTest)
#include "ConnectCursorTest.moc"
