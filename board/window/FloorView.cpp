// Drawing of the floor.
#include "FloorView.h"

#include "LiveBoard.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace vorelin::board {
namespace {

// Room round the floor for the numbers on the lines, in pixels.
constexpr int kMargin = 32;
// The drawn vehicle, in cm in its own frame (x right, y forward): inside its 12 cm outline.
constexpr double kBodyHalfWidth = 6.0;
constexpr double kBodyHalfLength = 8.0;
constexpr double kWheelHalfLength = 4.0;
constexpr double kWheelWidth = 3.0;

} // namespace

FloorView::FloorView(const LiveBoard& board, QWidget* parent)
    : QWidget(parent)
    , board_(board)
{
    setMinimumSize(300 + 2 * kMargin, 200 + 2 * kMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

double FloorView::Scale() const
{
    return std::max(0.1, std::min((width() - 2.0 * kMargin) / kFloorWidth, (height() - 2.0 * kMargin) / kFloorHeight));
}

QPointF FloorView::ToView(Point floor) const
{
    const double s = Scale();
    return {width() / 2.0 + floor.x * s, height() / 2.0 - floor.y * s};
}

void FloorView::DrawFloor(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().window());
    const QRectF floor(ToView({-kFloorWidth / 2, kFloorHeight / 2}), ToView({kFloorWidth / 2, -kFloorHeight / 2}));
    painter.fillRect(floor, QColor::fromRgb(kFloorColour));

    // Every 10 cm a thin line, every 50 cm a darker one with its distance from the centre.
    QFont numbers = font();
    numbers.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.8));
    painter.setFont(numbers);
    for (int x = -150; x <= 150; x += 10) {
        const bool major = x % 50 == 0;
        painter.setPen(QPen(major ? QColor(150, 150, 150) : QColor(215, 212, 202), major ? 1.2 : 0.8));
        painter.drawLine(ToView({double(x), kFloorHeight / 2}), ToView({double(x), -kFloorHeight / 2}));
        if (major) {
            const QPointF at = ToView({double(x), -kFloorHeight / 2});
            painter.setPen(palette().windowText().color());
            painter.drawText(
                QRectF(at.x() - 30, at.y() + 8, 60, kMargin - 8), Qt::AlignHCenter | Qt::AlignTop, QString::number(x));
        }
    }
    for (int y = -100; y <= 100; y += 10) {
        const bool major = y % 50 == 0;
        painter.setPen(QPen(major ? QColor(150, 150, 150) : QColor(215, 212, 202), major ? 1.2 : 0.8));
        painter.drawLine(ToView({-kFloorWidth / 2, double(y)}), ToView({kFloorWidth / 2, double(y)}));
        if (major) {
            const QPointF at = ToView({-kFloorWidth / 2, double(y)});
            painter.setPen(palette().windowText().color());
            painter.drawText(QRectF(at.x() - kMargin, at.y() - 10, kMargin - 3, 20), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(y));
        }
    }
    painter.setPen(QPen(QColor(60, 60, 60), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(floor);
}

QPen FloorView::TrailPen() const
{
    return QPen(
        QColor::fromRgb(kTrailColour), std::max(2.0, 0.8 * Scale()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void FloorView::DrawTrail(QPainter& painter, const std::vector<Point>& points) const
{
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points) {
        line << ToView(p);
    }
    painter.setPen(TrailPen());
    painter.drawPolyline(line);
}

void FloorView::paintEvent(QPaintEvent* /*event*/)
{
    const Seconds now = board_.Now();
    const Vehicle& vehicle = board_.board().vehicle();
    // The floor, its grid and the trail's ended stretches change only with the size or when the trail
    // is cleared: kept in a picture, each frame adds the stretches that ended since and draws the one
    // running and the vehicle, so that a long trail costs a frame no more than a short one.
    const qreal ratio = devicePixelRatioF();
    if (still_.size() != size() * ratio || stillGeneration_ != vehicle.TrailGeneration()) {
        still_ = QPixmap(size() * ratio);
        still_.setDevicePixelRatio(ratio);
        QPainter floor(&still_);
        DrawFloor(floor);
        stillStretches_ = 0;
        stillGeneration_ = vehicle.TrailGeneration();
    }
    if (stillStretches_ < vehicle.EndedStretches()) {
        QPainter trail(&still_);
        trail.setRenderHint(QPainter::Antialiasing);
        DrawTrail(trail, vehicle.EndedTrail(stillStretches_));
        stillStretches_ = vehicle.EndedStretches();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, still_);
    DrawTrail(painter, vehicle.CurrentTrail(now));
    const double s = Scale();

    const Pose pose = vehicle.PoseAt(now);
    painter.save();
    painter.translate(ToView({pose.x, pose.y}));
    painter.rotate(pose.heading); // clockwise on screen, as the heading is
    painter.scale(s, -s); // the vehicle's own frame: cm, forward up
    painter.setPen(QPen(QColor(30, 30, 30), 0.6));
    painter.setBrush(QColor(40, 40, 40));
    for (const double side : {-1.0, 1.0}) {
        painter.drawRect(
            QRectF(side * kWheelBase / 2 - kWheelWidth / 2, -kWheelHalfLength, kWheelWidth, 2 * kWheelHalfLength));
    }
    painter.setBrush(QColor::fromRgb(kBodyColour));
    painter.drawRoundedRect(
        QRectF(-kBodyHalfWidth, -kBodyHalfLength, 2 * kBodyHalfWidth, 2 * kBodyHalfLength), 1.5, 1.5);
    QPainterPath arrow;
    arrow.moveTo(0, kBodyHalfLength + 4);
    arrow.lineTo(-4, kBodyHalfLength - 2);
    arrow.lineTo(-1.4, kBodyHalfLength - 2);
    arrow.lineTo(-1.4, -kBodyHalfLength + 3);
    arrow.lineTo(1.4, -kBodyHalfLength + 3);
    arrow.lineTo(1.4, kBodyHalfLength - 2);
    arrow.lineTo(4, kBodyHalfLength - 2);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(90, 20, 20), 0.5));
    painter.setBrush(QColor(255, 236, 120));
    painter.drawPath(arrow);
    painter.restore();
}

} // namespace vorelin::board
