// The panel with the simulated board's window and the journal beside it, as the program opens them:
// on the screen the test is run with, neither covers the panel, and the panel keeps the keys.
#include "BoardLink.h"
#include "DriveCore.h"
#include "InProcessBoard.h"
#include "JournalWindow.h"
#include "MainWindow.h"
#include "PanelAssembly.h"
#include "RuntimeDir.h"
#include "SerialControl.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace vorelin {

// Each test runs on a freshly assembled panel joined to a board in the same process, and checks
// where the windows stand and whether the panel stays active. init() builds, shows and connects
// the panel, and cleanup() destroys it, so no window outlives its test. The test object itself
// lasts for the whole run, which is why cleanup() also resets the deactivation count. Failures the
// panel reports are gathered along the way and fail the test at its end.
class WindowPlacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        panel_ = std::make_unique<PanelAssembly>([this](SerialControl& ports) {
            auto board = std::make_shared<board::InProcessBoard>(ports, false);
            board_ = board.get();
            // Shares ownership of the whole board while pointing at its router, so the board and
            // its window live as long as the router is held.
            return std::shared_ptr<CommControl>(board, &board->router);
        });
        window_ = &panel_->window();
        // Set before StartUp(), so that a failure reported during start-up is collected too.
        window_->SetFailureSink([this](const QString&, const QString& message) { failures_ << message; });
        panel_->StartUp();
        panel_->SetBoardWindow(board_->window);
        window_->show();
        // Without a window manager no one activates a window that shows.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("Comm_Start")), Qt::LeftButton);
        QVERIFY(panel_->link().IsOpen());
        // Installed only now, so activation changes during set-up are not counted.
        window_->installEventFilter(&deactivations_);
    }

    void cleanup()
    {
        // Removed before the panel goes, so that its closing does not count as a loss.
        window_->removeEventFilter(&deactivations_);
        deactivations_.count = 0;
        // Destroyed before the check below, so a failure reported during teardown still counts.
        panel_.reset();
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(u'\n')));
        failures_.clear();
    }

    void neitherWindowCoversThePanel()
    {
        panel_->ShowBoardWindow();
        JournalWindow& journal = panel_->ShowJournal();
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window));
        QVERIFY(QTest::qWaitForWindowExposed(&journal));
        const QRect panel = window_->frameGeometry();
        const QRect screen = window_->screen()->availableGeometry();
        QCOMPARE(panel.topLeft(), screen.topLeft());
        for (const QWidget* other : {static_cast<QWidget*>(&board_->window), static_cast<QWidget*>(&journal)}) {
            const QRect frame = other->frameGeometry();
            // Frames that only touch do not intersect: with a panel 400 wide at x 0, covering 0 to
            // 399, a window at x 400 passes.
            QVERIFY2(!frame.intersects(panel), qPrintable(Describe(*other)));
            QVERIFY2(screen.contains(frame), qPrintable(Describe(*other)));
        }
        QVERIFY2(!journal.frameGeometry().intersects(board_->window.frameGeometry()), qPrintable(Describe(journal)));
        QTRY_VERIFY(window_->isActiveWindow());
    }

    // A drive key held while F2 opens the journal and F4 brings back the board's window drives on:
    // the panel never lost the keys.
    void f2AndF4OpenWithoutTakingTheKeys()
    {
        if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            QSKIP("the offscreen platform activates every window it shows; run on X11 (window_places_test_x11)");
        }
        panel_->ShowBoardWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window));
        const QRect boardPlace = board_->window.frameGeometry();
        board_->window.close();
        QTRY_VERIFY(!board_->window.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(window_));
        // Closing the board's window may have moved activation about; the count starts once the
        // panel is active again.
        deactivations_.count = 0;

        // Pressed without a release, so the drive has to last through both openings below.
        QTest::keyPress(window_, Qt::Key_Up);
        QVERIFY(panel_->core().Holding());
        QTest::keyClick(window_, Qt::Key_F2);
        QVERIFY(panel_->journalWindow() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(panel_->journalWindow()));
        QTest::keyClick(window_, Qt::Key_F4);
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window));
        // The reopened window must return to exactly the place it had before closing.
        QCOMPARE(board_->window.frameGeometry(), boardPlace);
        QVERIFY(!board_->window.frameGeometry().intersects(window_->frameGeometry()));
        QVERIFY(!panel_->journalWindow()->frameGeometry().intersects(window_->frameGeometry()));
        // Activation the window system would hand another window arrives after the show.
        QTest::qWait(200);
        QVERIFY(window_->isActiveWindow());
        // Catches a loss the panel has since regained, which isActiveWindow() alone would miss.
        QCOMPARE(deactivations_.count, 0);
        QVERIFY(panel_->core().Holding());
        QTest::keyRelease(window_, Qt::Key_Up);
    }

    // Alt+F4 closes windows; it must not open one.
    void altF4OpensNothing()
    {
        QTest::keyClick(window_, Qt::Key_F4, Qt::AltModifier);
        // Gives a show that was only queued time to happen before the check.
        QTest::qWait(50);
        QVERIFY(!board_->window.isVisible());
    }

    void theBackgroundMenuBringsTheBoardBack()
    {
        QStringList entries;
        // Queued before the event is sent, because entries is compared as soon as sendEvent()
        // returns: this has to run inside the menu's own event loop.
        QTimer::singleShot(0, window_, [&entries] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            for (QAction* action : menu->actions()) {
                entries << action->text();
                if (action->text() == QStringLiteral("模擬ボードを開く")) {
                    // Return triggers the active action, so the entry is made active first.
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), window_->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(window_, &event);
        // Only the first two entries and their order are fixed; others may follow.
        QCOMPARE(
            entries.mid(0, 2), QStringList({QStringLiteral("走行記録を開く"), QStringLiteral("模擬ボードを開く")}));
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window));
        QVERIFY(!board_->window.frameGeometry().intersects(window_->frameGeometry()));
        QTRY_VERIFY(window_->isActiveWindow());
    }

private:
    // Counts the panel's losses of activation: each would have stopped a drive.
    struct Deactivations : QObject {
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::WindowDeactivate) {
                ++count;
            }
            // The base returns false, so the event still reaches the panel after being counted.
            return QObject::eventFilter(watched, event);
        }
    };

    [[nodiscard]] QString Describe(const QWidget& other) const
    {
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // One arg() call fills all four places in a single pass, so a percent sign in a title is
        // not taken for a place marker. A rectangle at 0,0 sized 400 by 300 reads "0,0 400x300".
        return QStringLiteral("%1 at %2, the panel at %3, the screen %4")
            .arg(other.windowTitle(), text(other.frameGeometry()), text(window_->frameGeometry()),
                text(window_->screen()->availableGeometry()));
    }

    // Declared ahead of panel_, so it outlives every panel.
    testing::RuntimeDir runtime_;
    std::unique_ptr<PanelAssembly> panel_;
    // This and window_ point into what panel_ keeps alive; they are valid only from init() until
    // cleanup() resets it.
    board::InProcessBoard* board_ = nullptr;
    MainWindow* window_ = nullptr;
    Deactivations deactivations_;
    QStringList failures_;
};

} // namespace vorelin

QTEST_MAIN(vorelin::WindowPlacesTest)
#include "WindowPlacesTest.moc"
