// The board window: the floor with the vehicle, the LEDs, the speed, the motion and the bytes received.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QTimer;

namespace vorelin::board {

class FloorView;
class LedRow;
class LiveBoard;

inline constexpr const char* kBoardWindowTitle = "Vorelin 模擬ボード";

class BoardWindow : public QWidget {
    Q_OBJECT

public:
    // Bytes kept in the list; older ones scroll away.
    static constexpr int kLogLines = 1000;
    // While the vehicle moves; its state line is renewed as often, well above four times a second.
    static constexpr int kFrameMs = 30;

    // `suffix` follows the title, e.g. the port the board is reached on.
    explicit BoardWindow(LiveBoard& board, const QString& suffix = {}, QWidget* parent = nullptr);

    // Draws the state at the board's clock now, and runs the animation exactly while the vehicle moves.
    void Refresh();

    [[nodiscard]] bool Animating() const;

private:
    void AddLogLine(const QString& line);

    LiveBoard& board_;
    FloorView* floor_;
    LedRow* leds_;
    QLabel* speed_;
    QLabel* motion_;
    QLabel* timeout_;
    QListWidget* log_;
    QTimer* frames_;
};

} // namespace vorelin::board
