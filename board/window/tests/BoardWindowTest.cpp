// The board window as a real Qt window on a clock the test sets: what it draws, says and animates.
#include "BoardWindow.h"
#include "FloorView.h"
#include "LiveBoard.h"

#include <QAccessible>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using vorelin::board::BoardWindow;
using vorelin::board::FloorView;
using vorelin::board::LiveBoard;
using vorelin::board::Point;
using vorelin::board::Seconds;

namespace {

// How many pixels of `colour` lie within `radius` of `centre`.
int CountNear(const QImage& image, QPointF centre, int radius, QRgb colour)
{
    int count = 0;
    // The area is a square with a side of 2 * radius + 1: radius 6 looks at 169 pixels.
    for (int y = int(centre.y()) - radius; y <= int(centre.y()) + radius; ++y) {
        for (int x = int(centre.x()) - radius; x <= int(centre.x()) + radius; ++x) {
            // Outside the image there is no pixel to read, so the bounds are checked first. Only
            // the exact colour counts, which leaves out the blended pixels along smoothed edges.
            if (image.rect().contains(x, y) && image.pixel(x, y) == colour) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

// Qt Test finds the slots by name and runs init and cleanup round each of them, and round each row
// of those with a _data slot. So every test and row has a new board and window at time zero.
class BoardWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void titleAndStartState();
    void vehicleTrailAndLedInThePicture();
    void describesTheStateWhileMoving();
    void animatesOnlyWhileTheVehicleMoves_data();
    void animatesOnlyWhileTheVehicleMoves();
    void buttonsPutTheVehicleBack_data();
    void buttonsPutTheVehicleBack();
    void logListsEveryByte();
    void logShowsWholeLinesBesideItsScrollBar();
    void floorScalesWithTheWindow();

private:
    // The painted picture; floor(), with a small letter, is the widget itself.
    [[nodiscard]] QImage Floor() const;
    [[nodiscard]] FloorView* floor() const { return window_->findChild<FloorView*>(QStringLiteral("Floor")); }

    // The board's clock in seconds. Setting it tells nobody: the window shows the new time only at
    // a byte, a timer frame or a call to Refresh.
    double now_ = 0.0;
    std::unique_ptr<LiveBoard> board_;
    // Declared after the board so that it is destroyed before it, since the window keeps a
    // reference to the board.
    std::unique_ptr<BoardWindow> window_;
};

void BoardWindowTest::init()
{
    now_ = 0.0;
    // The clock reads now_ at each call, so later changes to the member reach the board.
    board_ = std::make_unique<LiveBoard>([this] { return Seconds{now_}; });
    window_ = std::make_unique<BoardWindow>(*board_);
    window_->resize(900, 480);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void BoardWindowTest::cleanup()
{
    // The window goes first, as it refers to the board and is connected to its signals.
    window_.reset();
    board_.reset();
}

QImage BoardWindowTest::Floor() const
{
    // grab paints the widget on the spot, at the time now_ holds, so no event loop has to run. The
    // conversion gives pixels with full alpha, as the colour constants have.
    return floor()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void BoardWindowTest::titleAndStartState()
{
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Vorelin 模擬ボード")));
    QCOMPARE(floor()->accessibleDescription(), QStringLiteral("停止 速度 100 LED なし x 0 cm y 0 cm 向き 0°"));
    // As assistive technology reads it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(floor());
    // The pointer is used in the next line, so a missing interface must end the test here.
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Description), floor()->accessibleDescription());
    QVERIFY(!window_->Animating());
    const QImage image = Floor();
    // A low bar on purpose: the arrow covers part of the body, and its edges are blended.
    QVERIFY(CountNear(image, floor()->ToView({0, 0}), 6, FloorView::kBodyColour) > 10);
    QCOMPARE(CountNear(image, floor()->ToView({0, 40}), 10, FloorView::kBodyColour), 0);
}

void BoardWindowTest::vehicleTrailAndLedInThePicture()
{
    // Forward 2 s at 20 cm/s, a quarter turn to the right on the spot, forward 1.5 s: (30, 40).
    board_->Receive('3');
    // Each byte is stamped with the clock at its arrival, so now_ has to be moved before the next
    // byte is sent, not after.
    board_->Receive('x');
    now_ = 2.0;
    board_->Receive('e');
    now_ = 2.0 + 0.5890486225480862;
    board_->Receive('x');
    now_ += 1.5;
    window_->Refresh();
    // Byte 3 lights the lamp shown as 4: bytes count from 0, the display from 1.
    QCOMPARE(floor()->accessibleDescription(), QStringLiteral("前進 速度 100 LED 4 x 30 cm y 40 cm 向き 90°"));

    const QImage image = Floor();
    QVERIFY(CountNear(image, floor()->ToView({30, 40}), 6, FloorView::kBodyColour) > 10);
    // The vehicle has left the start, and the kept background holds no copy of it there.
    QCOMPARE(CountNear(image, floor()->ToView({0, 0}), 8, FloorView::kBodyColour), 0);
    // The trail along both legs, and nowhere off the path.
    QVERIFY(CountNear(image, floor()->ToView({0, 20}), 2, FloorView::kTrailColour) > 0);
    // Halfway along the second leg, which was still being driven when the picture was taken.
    QVERIFY(CountNear(image, floor()->ToView({15, 40}), 2, FloorView::kTrailColour) > 0);
    QCOMPARE(CountNear(image, floor()->ToView({-40, -40}), 10, FloorView::kTrailColour), 0);

    // The fourth lamp lit, every other dark.
    auto* leds = window_->findChild<QWidget*>(QStringLiteral("Leds"));
    QVERIFY(leds);
    const QImage lamps = leds->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double cell = lamps.width() / 8.0;
    for (int i = 0; i < 8; ++i) {
        // Lamp centres lie at half the diameter plus 3: y 13 for a lamp of 20, y 14 for one of 22.
        // Row 14 is inside the lamp either way.
        const QRgb centre = lamps.pixel(int(cell * (i + 0.5)), 14);
        // Green is 230 in a lit lamp and 58 in a dark one. Comparing with i == 3 checks both that
        // the fourth is lit and that the others are not.
        QVERIFY2((qGreen(centre) > 200) == (i == 3), qPrintable(QStringLiteral("lamp %1").arg(i + 1)));
    }
}

void BoardWindowTest::describesTheStateWhileMoving()
{
    board_->Receive('x');
    // True without waiting, because the board's signal reaches Refresh within Receive.
    QVERIFY(window_->Animating());
    // The window's own frames renew the line: time moves on the test's clock, the timer does the rest.
    now_ = 1.6;
    // 1.6 s at 20 cm/s is 32 cm. Refresh is not called by hand, so only the running timer can
    // bring the text up to date; two seconds leave it more than sixty frames.
    QTRY_COMPARE_WITH_TIMEOUT(
        floor()->accessibleDescription(), QStringLiteral("前進 速度 100 LED なし x 0 cm y 32 cm 向き 0°"), 2000);
    board_->Receive('r');
    // The clock has not moved, so the place stays at 32 while the speed is already the new one.
    QCOMPARE(floor()->accessibleDescription(), QStringLiteral("前進 速度 110 LED なし x 0 cm y 32 cm 向き 0°"));
}

void BoardWindowTest::animatesOnlyWhileTheVehicleMoves_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("later");
    QTest::addColumn<bool>("animating");
    QTest::newRow("halted") << QByteArray("s") << 1.0 << false;
    QTest::newRow("only LEDs and speed") << QByteArray("5rv") << 1.0 << false;
    QTest::newRow("forward") << QByteArray("x") << 1.0 << true;
    // No wall ends a turn on the spot, so it goes on however late the check comes.
    QTest::newRow("turning on the spot") << QByteArray("q") << 100.0 << true;
    // The wall is met at 88 cm, after 4.4 s, so by 10 s the vehicle is at rest although the
    // command still stands.
    QTest::newRow("held by the wall") << QByteArray("x") << 10.0 << false;
    QTest::newRow("stopped") << QByteArray("xs") << 1.0 << false;
    // The presses of v bring 100 down to 0 before the x, which then moves nothing.
    QTest::newRow("speed zero") << QByteArray("vvvvvvvvvvx") << 1.0 << false;
}

void BoardWindowTest::animatesOnlyWhileTheVehicleMoves()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, later);
    QFETCH(bool, animating);
    // All bytes arrive at time zero; only then does the clock move on.
    for (const char byte : bytes) {
        board_->Receive(static_cast<unsigned char>(byte));
    }
    now_ = later;
    // For the row held by the wall this call has to stop a timer that the x had started.
    window_->Refresh();
    QCOMPARE(window_->Animating(), animating);
}

void BoardWindowTest::buttonsPutTheVehicleBack_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("vehicleY");
    // Two seconds forward end at y 40. Clearing the trail leaves the vehicle there, the reset
    // takes it to 0.
    QTest::newRow("軌跡を消す") << QStringLiteral("ClearTrail") << 40.0;
    QTest::newRow("スタートに戻す") << QStringLiteral("Reset") << 0.0;
}

void BoardWindowTest::buttonsPutTheVehicleBack()
{
    QFETCH(QString, button);
    QFETCH(double, vehicleY);
    board_->Receive('x');
    now_ = 2.0;
    board_->Receive('s');
    // Shows that the trail was there, without which finding none after the click would prove
    // nothing.
    QVERIFY(CountNear(Floor(), floor()->ToView({0, 20}), 2, FloorView::kTrailColour) > 0);

    auto* push = window_->findChild<QPushButton*>(button);
    QVERIFY(push);
    QTest::mouseClick(push, Qt::LeftButton);
    const QImage image = Floor();
    QCOMPARE(CountNear(image, floor()->ToView({0, 20}), 2, FloorView::kTrailColour), 0);
    QVERIFY(CountNear(image, floor()->ToView({0, vehicleY}), 6, FloorView::kBodyColour) > 10);
    QCOMPARE(floor()->accessibleDescription(),
        QStringLiteral("停止 速度 100 LED なし x 0 cm y %1 cm 向き 0°").arg(int(vehicleY)));
}

void BoardWindowTest::logListsEveryByte()
{
    // A QByteArray runs over its four bytes; looping over the bare literal would also send its
    // closing zero.
    for (const char byte : QByteArray("xr3z")) {
        board_->Receive(static_cast<unsigned char>(byte));
    }
    auto* log = window_->findChild<QListWidget*>(QStringLiteral("Log"));
    QVERIFY(log);
    QCOMPARE(log->count(), 4);
    // Searched for inside the line, because the rest of it depends on the time of arrival.
    QVERIFY(log->item(0)->text().contains(QStringLiteral("'x'  0x78  前進")));
    QVERIFY(log->item(1)->text().contains(QStringLiteral("スピードを上げる  (speed 110)")));
    QVERIFY(log->item(2)->text().contains(QStringLiteral("LED 4")));
    QVERIFY(log->item(3)->text().contains(QStringLiteral("unknown")));
    // With the four above this makes 1014 bytes, so the oldest 14 must have been dropped.
    for (int i = 0; i < BoardWindow::kLogLines + 10; ++i) {
        board_->Receive('s');
    }
    QCOMPARE(log->count(), BoardWindow::kLogLines);
}

// Once the list is longer than its page the scroll bar shows; the longest line still ends in its bracket.
void BoardWindowTest::logShowsWholeLinesBesideItsScrollBar()
{
    // The narrowest the layout allows, where a line too long for the list would show.
    window_->resize(window_->minimumSizeHint());
    // Fifteen presses reach the top speed of 250 and the rest repeat it; the 40 that follow go
    // down to 0. The 60 lines hold speeds of three, two and one digits and overfill the page.
    for (int i = 0; i < 20; ++i) {
        board_->Receive('r');
    }
    for (int i = 0; i < 40; ++i) {
        board_->Receive('v');
    }
    auto* log = window_->findChild<QListWidget*>(QStringLiteral("Log"));
    QVERIFY(log);
    QTRY_VERIFY(log->verticalScrollBar()->isVisible());
    int widest = 0;
    for (int i = 0; i < log->count(); ++i) {
        widest = std::max(widest, log->fontMetrics().horizontalAdvance(log->item(i)->text()));
    }
    QVERIFY(log->item(0)->text().endsWith(QStringLiteral("(speed 110)")));
    // The viewport is what remains beside the frame and the scroll bar, so text that fits it is
    // not covered by either.
    QVERIFY2(widest <= log->viewport()->width(),
        qPrintable(QStringLiteral("%1 px of text in %2 px").arg(widest).arg(log->viewport()->width())));
    // Nothing to scroll sideways, so the list itself also finds every line short enough.
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);
}

void BoardWindowTest::floorScalesWithTheWindow()
{
    // From the lower left corner of the floor to the upper right. The y part is negative because
    // the widget counts downwards.
    const QPointF small = floor()->ToView({150, 100}) - floor()->ToView({-150, -100});
    const int floorBefore = floor()->width();
    const int growth = 1400 - window_->width();
    // The side column keeps its width (that of the byte list's longest line, which depends on the
    // fonts at hand); the floor takes what the window gains.
    window_->resize(1400, 900);
    // The new layout may need the event loop, hence the retries. From 900 to 1400 the window gains
    // 500 pixels, of which the floor must get at least 450.
    QTRY_VERIFY(floor()->width() >= floorBefore + growth * 9 / 10);
    const QPointF large = floor()->ToView({150, 100}) - floor()->ToView({-150, -100});
    // The window was made taller as well, since the floor's scale is the smaller of the fits in
    // width and height.
    QVERIFY(large.x() > small.x() * 1.4);
    // The whole floor inside the view, and 3 : 2 kept.
    QVERIFY(floor()->rect().contains(floor()->ToView({-150, 100}).toPoint()));
    QVERIFY(floor()->rect().contains(floor()->ToView({150, -100}).toPoint()));
    // 300 by 200 cm under one scale for both axes gives 1.5 at any size; the minus undoes the
    // downward y.
    QVERIFY(std::abs(large.x() / -large.y() - 1.5) < 1e-9);
}

QTEST_MAIN(BoardWindowTest)
#include "BoardWindowTest.moc"
