// The floor seen from above: the grid, the walls, the vehicle and its trail, scaled to fit.
#pragma once

#include "Vehicle.h"

#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <vector>

class QPainter;

namespace vorelin::board {

class LiveBoard;

class FloorView : public QWidget {
    Q_OBJECT

public:
    // Colours the tests look for in the picture.
    static constexpr QRgb kBodyColour = 0xffc83232;
    static constexpr QRgb kTrailColour = 0xff1e5ad2;
    static constexpr QRgb kFloorColour = 0xfff4f1e8;

    explicit FloorView(const LiveBoard& board, QWidget* parent = nullptr);

    // Where a point of the floor (cm from its centre, y up) lands in the widget, at its present size.
    [[nodiscard]] QPointF ToView(Point floor) const;

    [[nodiscard]] QSize sizeHint() const override { return {640, 440}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double Scale() const;
    void DrawFloor(QPainter& painter) const;
    void DrawTrail(QPainter& painter, const std::vector<Point>& points) const;
    [[nodiscard]] QPen TrailPen() const;

    const LiveBoard& board_;
    // The floor with the trail's ended stretches, at the widget's present size.
    QPixmap still_;
    std::size_t stillStretches_ = 0;
    unsigned stillGeneration_ = 0;
};

} // namespace vorelin::board
