// The panel and the simulated board in one process, wired as `vorelin --simulated-board` wires them:
// every button reaches the board through the in-process line, and the speed replies reach PWM_Value.
// Built for every platform; the Windows build runs it under Wine, where a pty's replies never arrive.
#include "BoardLink.h"
#include "DriveJournal.h"
#include "FloorView.h"
#include "InProcessBoard.h"
#include "JournalWindow.h"
#include "MainWindow.h"
#include "PanelAssembly.h"
#include "PanelButtons.h"
#include "PanelController.h"
#include "RuntimeDir.h"
#include "SerialControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace vorelin {

using testing::kSendingButtons;

class SimulatedPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        panel_ = std::make_unique<PanelAssembly>([this](SerialControl& ports) {
            auto board = std::make_shared<board::InProcessBoard>(ports, false);
            board_ = board.get();
            return std::shared_ptr<CommControl>(board, &board->router);
        });
        panel_->SetBoardStartOver([this](std::optional<int> speed) { board_->live.StartOver(speed); });
        window_ = &panel_->window();
        link_ = &panel_->link();
        controller_ = &panel_->controller();
        window_->SetFailureSink([this](const QString&, const QString& message) { failures_ << message; });
        panel_->StartUp();
        window_->show();
        board_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window));
    }

    void cleanup()
    {
        panel_.reset();
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(u'\n')));
        failures_.clear();
    }

    void everyButtonReachesTheBoard()
    {
        QCOMPARE(window_->findChild<QLineEdit*>(QStringLiteral("Port_No_box"))->text(), QStringLiteral("4"));
        Click("Comm_Start");
        QCOMPARE(Label("Label12"), QStringLiteral("Now Comm Port:COM4"));
        QVERIFY(link_->IsOpen());

        QSignalSpy logged(&board_->live, &board::LiveBoard::logged);
        for (const auto& button : kSendingButtons) {
            Click(button.name);
            QCOMPARE(logged.size(), 1);
            const QString line = logged.takeFirst().at(0).toString();
            const QString hex = QStringLiteral("0x%1").arg(
                static_cast<uint>(static_cast<unsigned char>(button.byte)), 2, 16, QLatin1Char('0'));
            QVERIFY2(line.contains(hex), qPrintable(line));
        }
        // The last of the table lit LED 8, and every drive and speed press before it reached the board.
        const QString state =
            board_->window.findChild<board::FloorView*>(QStringLiteral("Floor"))->accessibleDescription();
        QVERIFY2(state.contains(QStringLiteral("速度 100 LED 8")), qPrintable(state));
        QVERIFY2(state.startsWith(QStringLiteral("小さく右 ")), qPrintable(state));
    }

    // Driven by hand with clicks and keys, saved, opened and replayed on the drawn vehicle without
    // holding 再生: the vehicle ends where the hand drive left it.
    void replayPreviewEndsWhereTheHandDriveEnded()
    {
        Click("Comm_Start");
        const auto start = std::chrono::steady_clock::now();
        const auto until = [&](std::chrono::milliseconds offset) {
            QVERIFY(QTest::qWaitFor([&] { return std::chrono::steady_clock::now() >= start + offset; }, 5000));
        };
        using namespace std::chrono_literals;
        Click("GO");
        until(400ms);
        Click("Left_Small");
        until(700ms);
        QTest::keyPress(window_, Qt::Key_Right);
        until(1000ms);
        QTest::keyRelease(window_, Qt::Key_Right);
        until(1300ms);
        Click("Back");
        until(1500ms);
        Click("Stop");
        until(1700ms);
        const Place byHand = Where();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        JournalWindow& journal = panel_->ShowJournal();
        const QString path = dir.filePath(QStringLiteral("drive.csv"));
        QVERIFY(journal.SaveTo(path));
        QVERIFY(journal.OpenDrive(path));
        board_->live.ResetVehicle();
        QCOMPARE(Where().x, 0.0);
        QTest::mouseClick(journal.findChild<QPushButton*>(QStringLiteral("JournalReplay")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!panel_->core().Replaying(), 5000);
        ExpectNear(Where(), byHand);
    }

    // A hand drive that raises the speed twice, saved; the vehicle put back with 「スタートに戻す」, which
    // leaves the board at the speed the drive ended with; the replay on the drawn vehicle begins at the
    // speed and the place the hand drive began at, and ends where it ended.
    void replayAfterStartOverBeginsAtTheDrivesSpeed()
    {
        Click("Comm_Start");
        const auto start = std::chrono::steady_clock::now();
        const auto until = [&](std::chrono::milliseconds offset) {
            QVERIFY(QTest::qWaitFor([&] { return std::chrono::steady_clock::now() >= start + offset; }, 5000));
        };
        using namespace std::chrono_literals;
        Click("GO");
        until(300ms);
        Click("Speed_Up");
        until(600ms);
        Click("Left_Small");
        until(900ms);
        Click("Speed_Up");
        until(1200ms);
        Click("GO");
        until(1500ms);
        Click("Stop");
        until(1600ms);
        QCOMPARE(board_->live.board().Speed(), 120);
        const Place byHand = Where();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        JournalWindow& journal = panel_->ShowJournal();
        const QString path = dir.filePath(QStringLiteral("drive.csv"));
        QVERIFY(journal.SaveTo(path));
        QVERIFY(journal.OpenDrive(path));
        QTest::mouseClick(board_->window.findChild<QPushButton*>(QStringLiteral("Reset")), Qt::LeftButton);
        QCOMPARE(Where().x, 0.0);
        QTest::mouseClick(journal.findChild<QPushButton*>(QStringLiteral("JournalReplay")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!panel_->core().Replaying(), 5000);
        QCOMPARE(board_->live.board().Speed(), 120);
        ExpectNear(Where(), byHand);
    }

    // The board answers after its delay, as through a port: a press reads what has come by then, and
    // an answer not yet there shows at the next speed press.
    void speedRepliesAppearInPwmValue()
    {
        Click("Comm_Start");
        Click("Speed_Up");
        QTest::qWait(50);
        Click("Speed_Up");
        QCOMPARE(Label("PWM_Value"), QStringLiteral("110"));
        QTest::qWait(50);
        Click("Speed_Down");
        QCOMPARE(Label("PWM_Value"), QStringLiteral("120"));
        QTest::qWait(50);
        Click("Speed_Down");
        QCOMPARE(Label("PWM_Value"), QStringLiteral("110"));
        QCOMPARE(board_->live.board().Speed(), 100);
    }

    // Another number is a real port as usual; 4 again is the board again, through a fresh connect.
    void reconnectingMovesBetweenTheBoardAndRealPorts()
    {
        Click("Comm_Start");
        Click("GO");
        auto* box = window_->findChild<QLineEdit*>(QStringLiteral("Port_No_box"));
        box->setText(QStringLiteral("200"));
        Click("Comm_Start");
        QCOMPARE(failures_.size(), 1);
        QVERIFY2(failures_.front().contains(QStringLiteral("COM200")), qPrintable(failures_.front()));
        failures_.clear();
        QVERIFY(!link_->IsOpen());

        box->setText(QStringLiteral("4"));
        Click("Comm_Start");
        QVERIFY(link_->IsOpen());
        Click("Back");
        QCOMPARE(board_->live.board().vehicle().CurrentMotion(), board::Motion::Reverse);
    }

    // 「識別」 on the drawn board: every LED in turn and back, twice, and the lit one again; then
    // 「初期状態に戻す」 stops the vehicle, brings the speed back down and clears its trail.
    void identifyShowsOnTheDrawnBoardAndBackToStartClearsItsTrail()
    {
        Click("Comm_Start");
        Click("LED2");
        Click("Speed_Up");
        Click("GO");
        QTest::qWait(200);
        Click("Stop");
        QSignalSpy changed(&board_->live, &board::LiveBoard::changed);
        QStringList litSeen;
        const auto note = [this, &litSeen] {
            const std::optional<int> lit = board_->live.board().LitLed();
            const QString shown = lit ? QString::number(*lit + 1) : QStringLiteral("-");
            if (litSeen.isEmpty() || litSeen.constLast() != shown) {
                litSeen << shown;
            }
        };
        const QMetaObject::Connection watch = connect(&board_->live, &board::LiveBoard::changed, this, note);
        panel_->core().Identify(std::chrono::steady_clock::now());
        QVERIFY(QTest::qWaitFor([this] { return !panel_->core().Identifying(); }, 5000));
        disconnect(watch);
        QCOMPARE(litSeen.join(QString()), QStringLiteral("12345678765432123456787654321") + QStringLiteral("3"));
        const QString state =
            board_->window.findChild<board::FloorView*>(QStringLiteral("Floor"))->accessibleDescription();
        QVERIFY2(state.contains(QStringLiteral("速度 110 LED 3")) && state.startsWith(QStringLiteral("停止 ")),
            qPrintable(state));

        QVERIFY(board_->live.board().vehicle().EndedStretches() > 0);
        panel_->SetBackToStartListener([this] { board_->live.ClearTrail(); });
        panel_->BackToStart();
        QVERIFY(QTest::qWaitFor([this] { return board_->live.board().Speed() == 100; }));
        QCOMPARE(board_->live.board().vehicle().EndedStretches(), std::size_t{0});
        QCOMPARE(panel_->journal().size(), std::size_t{0});
    }

    void endClosesTheLineAndEndsTheProgram()
    {
        Click("Comm_Start");
        QSignalSpy ended(window_, &MainWindow::programEnded);
        Click("END");
        QCOMPARE(ended.size(), 1);
        QVERIFY(!link_->IsOpen());
    }

private:
    void Click(const char* name) const
    {
        auto* button = window_->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    struct Place {
        double x;
        double y;
        double heading;
    };
    // Where the board window says the vehicle is, in its words: "x 30 cm y 40 cm 向き 90°".
    [[nodiscard]] Place Where() const
    {
        const QString state =
            board_->window.findChild<board::FloorView*>(QStringLiteral("Floor"))->accessibleDescription();
        static const QRegularExpression pattern(QStringLiteral("x (-?[0-9.]+) cm y (-?[0-9.]+) cm 向き (-?[0-9.]+)°"));
        const QRegularExpressionMatch match = pattern.match(state);
        if (!match.hasMatch()) {
            qWarning("no place in %s", qPrintable(state));
            return {1e9, 1e9, 1e9};
        }
        return {match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble()};
    }

    // Within a centimetre and a degree, and away from the start, so that a drive that went nowhere proves nothing.
    static void ExpectNear(const Place& replayed, const Place& byHand)
    {
        // Headings either side of north (359.6° and 0.3°) are less than a degree apart.
        const double turnedApart = std::abs(std::remainder(replayed.heading - byHand.heading, 360.0));
        QVERIFY2(std::abs(replayed.x - byHand.x) <= 1 && std::abs(replayed.y - byHand.y) <= 1 && turnedApart <= 1,
            qPrintable(QStringLiteral("by hand x %1 y %2 %3°, replayed x %4 y %5 %6°")
                           .arg(byHand.x)
                           .arg(byHand.y)
                           .arg(byHand.heading)
                           .arg(replayed.x)
                           .arg(replayed.y)
                           .arg(replayed.heading)));
        QVERIFY(byHand.x != 0 || byHand.y != 0);
    }

    [[nodiscard]] QString Label(const char* name) const
    {
        auto* label = window_->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(no label %1)").arg(QString::fromLatin1(name));
    }

    // No registration of another run's (or a real board's) can answer as COM200 here.
    testing::RuntimeDir runtime_;
    std::unique_ptr<PanelAssembly> panel_;
    MainWindow* window_ = nullptr;
    board::InProcessBoard* board_ = nullptr;
    BoardLink* link_ = nullptr;
    PanelController* controller_ = nullptr;
    QStringList failures_;
};

} // namespace vorelin

QTEST_MAIN(vorelin::SimulatedPanelTest)
#include "SimulatedPanelTest.moc"
