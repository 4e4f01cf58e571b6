// The board window, built in code; it only shows the board and puts the vehicle back on request.
#include "BoardWindow.h"

#include "FloorView.h"
#include "LiveBoard.h"
#include "LogLine.h"
#include "Platform.h"
#include "StateText.h"
#include "WindowFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace vorelin::board {

// Eight lamps numbered 1 to 8 as on the panel, the lit one bright.
class LedRow : public QWidget {
public:
    static constexpr QRgb kLitColour = 0xff2ee62e;
    static constexpr QRgb kDarkColour = 0xff2a3a2a;

    explicit LedRow(QWidget* parent)
        : QWidget(parent)
    {
        // At this least width each lamp has a cell 26 pixels wide. The row may grow wider, but its
        // height stays fixed.
        setMinimumSize(8 * 26, 44);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void SetLit(std::optional<int> lit)
    {
        // The window calls this on every refresh, so a repaint is asked for only on a real change.
        // Going from no lamp to lamp 0 counts as one, since an empty optional differs from 0.
        if (lit != lit_) {
            lit_ = lit;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double cell = width() / double(kLedCount);
        // Leaves 6 pixels between lamps and stops growing at 22: a cell of 26 gives a lamp of 20,
        // a cell of 50 one of 22.
        const double d = std::min(cell - 6.0, 22.0);
        for (int i = 0; i < kLedCount; ++i) {
            const QPointF centre(cell * (i + 0.5), d / 2 + 3);
            // An empty optional equals no index, so all lamps are drawn dark when none is lit.
            const bool lit = lit_ == i;
            painter.setPen(QPen(QColor(20, 20, 20), 1));
            painter.setBrush(QColor::fromRgb(lit ? kLitColour : kDarkColour));
            painter.drawEllipse(centre, d / 2, d / 2);
            // The pen still has the lamp's outline colour; the number needs the palette's text
            // colour.
            painter.setPen(palette().windowText().color());
            painter.drawText(QRectF(centre.x() - cell / 2, d + 5, cell, height() - d - 5),
                Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
        }
    }

private:
    // Counts from 0, while the painted numbers count from 1; empty means that no lamp is lit.
    std::optional<int> lit_;
};

namespace {

// The log's width for its widest line: every command at the highest speed, at the widest time.
int LogWidthFor(const QListWidget& log)
{
    int widest = 0;
    for (const CommandEntry& entry : kCommandTable) {
        Reaction reaction;
        reaction.command = &entry;
        // Only these commands carry a speed in their line, so only they are measured with one.
        if (entry.readsBack) {
            reaction.speed = SpeedSetting::kMax;
        }
        // Uses the formatter that writes the real lines, so the width follows a change in their
        // layout.
        const QString line = FormatLogLine(QTime(23, 59, 59, 999), static_cast<unsigned char>(entry.byte), reaction);
        widest = std::max(widest, log.fontMetrics().horizontalAdvance(line));
    }
    // The item's own text margins, the frame and the bar.
    const int margins = 2 * log.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &log) + 8;
    return widest + margins + 2 * log.frameWidth()
        + log.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &log);
}

} // namespace

// The window keeps a reference to the board and does not own it, so the board must outlive the
// window. The widgets are children of the window and go with it.
BoardWindow::BoardWindow(LiveBoard& board, const QString& suffix, QWidget* parent)
    : QWidget(parent)
    , board_(board)
    , floor_(new FloorView(board, this))
    , leds_(new LedRow(this))
    , speed_(new QLabel(this))
    , motion_(new QLabel(this))
    , timeout_(new QLabel(this))
    , log_(new QListWidget(this))
    , frames_(new QTimer(this))
{
    // Fonts come first: the window's font passes down to the log, and LogWidthFor below measures
    // in it. Measured earlier, the width would belong to another font.
    InstallPanelFontSubstitutes();
    QFont font(QString::fromUtf8(kPanelFontFamily));
    font.setPointSizeF(10.5);
    setFont(font);
    setObjectName(QStringLiteral("BoardWindow"));
    setWindowTitle(QString::fromUtf8(kBoardWindowTitle) + suffix);
    floor_->setObjectName(QStringLiteral("Floor"));
    floor_->setAccessibleName(QStringLiteral("床と車両"));
    leds_->setObjectName(QStringLiteral("Leds"));
    speed_->setObjectName(QStringLiteral("Speed"));
    motion_->setObjectName(QStringLiteral("Motion"));
    log_->setObjectName(QStringLiteral("Log"));
    log_->setAccessibleName(QStringLiteral("受信したバイト"));
    log_->setUniformItemSizes(true);
    log_->setTextElideMode(Qt::ElideNone);
    // Room for the longest line beside the scroll bar, which is always there: a bar that came with
    // the list's first full page took its width from the lines and cut their ends.
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setMinimumWidth(LogWidthFor(*log_));
    auto* clear = new QPushButton(QStringLiteral("軌跡を消す"), this);
    clear->setObjectName(QStringLiteral("ClearTrail"));
    auto* reset = new QPushButton(QStringLiteral("スタートに戻す"), this);
    reset->setObjectName(QStringLiteral("Reset"));

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("LED"), this));
    side->addWidget(leds_);
    side->addWidget(speed_);
    timeout_->setObjectName(QStringLiteral("CommandTimeout"));
    side->addWidget(timeout_);
    side->addWidget(motion_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(reset);
    side->addLayout(buttons);
    side->addWidget(new QLabel(QStringLiteral("受信したバイト"), this));
    // The log takes the spare height of the side column, as the floor takes the spare width of the
    // window.
    side->addWidget(log_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(floor_, 1);
    layout->addLayout(side);

    frames_->setInterval(kFrameMs);
    frames_->setTimerType(Qt::PreciseTimer);
    connect(frames_, &QTimer::timeout, this, &BoardWindow::Refresh);
    // A change on the board refreshes at once and can start the frame timer; the timer then calls
    // the same Refresh until the vehicle rests.
    connect(&board_, &LiveBoard::changed, this, &BoardWindow::Refresh);
    connect(&board_, &LiveBoard::logged, this, &BoardWindow::AddLogLine);
    connect(clear, &QPushButton::clicked, &board_, &LiveBoard::ClearTrail);
    connect(reset, &QPushButton::clicked, &board_, &LiveBoard::ResetVehicle);
    resize(1040, 480);
    // Fills the labels before the first signal arrives, and starts the timer if the board is
    // already moving.
    Refresh();
}

void BoardWindow::Refresh()
{
    // Read once, so that the state text and the decision about the timer refer to the same moment.
    const Seconds now = board_.Now();
    const SimulatedBoard& state = board_.board();
    const QString line = StateText(state, now);
    // Setting a description notifies accessibility clients, so an unchanged line is not set again
    // on every frame.
    if (floor_->accessibleDescription() != line) {
        floor_->setAccessibleDescription(line);
    }
    leds_->SetLit(state.LitLed());
    speed_->setText(QStringLiteral("速度 %1").arg(state.Speed()));
    timeout_->setText(CommandTimeoutText(board_.CommandTimeout().count()));
    const std::string_view word = MotionWord(state.vehicle().CurrentMotion());
    // A string_view need not end in NUL, so its length is passed along.
    motion_->setText(
        QStringLiteral("動き %1").arg(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()))));
    // Comes before the timer may stop, so the frame that finds the vehicle at rest, for example at
    // a wall, still draws its final place.
    floor_->update();
    // No timer while nothing moves: a stopped vehicle costs no wake-ups.
    if (state.vehicle().MovingAt(now)) {
        // Starting a running timer begins its interval again, so changes arriving faster than a
        // frame would keep putting the next frame off.
        if (!frames_->isActive()) {
            frames_->start();
        }
    } else {
        frames_->stop();
    }
}

bool BoardWindow::Animating() const
{
    return frames_->isActive();
}

void BoardWindow::AddLogLine(const QString& line)
{
    if (log_->count() >= kLogLines) {
        // takeItem hands the item over to the caller, so it must be deleted here. Row 0 is the
        // oldest line, and removing it before adding keeps the list within kLogLines.
        delete log_->takeItem(0);
    }
    log_->addItem(line);
    log_->scrollToBottom();
}

} // namespace vorelin::board
