// The one-line state of the simulated board.
#include "StateText.h"

#include <cmath>

namespace vorelin::board {
namespace {

// Rounded to whole numbers, and never "-0".
[[nodiscard]] long Whole(double value)
{
    // Halves round away from zero: -0.5 gives -1.
    const long rounded = std::lround(value);
    return rounded == 0 ? 0 : rounded;
}

} // namespace

// `now` must be on the clock the board was driven with. The motion word follows the last command,
// even while a wall holds the vehicle.
QString StateText(const SimulatedBoard& board, Seconds now)
{
    const Pose pose = board.vehicle().PoseAt(now);
    const std::string_view word = MotionWord(board.vehicle().CurrentMotion());
    const auto led = board.LitLed();
    // The heading is wrapped after rounding: 359.6 becomes 360, then 0.
    return QStringLiteral("%1 速度 %2 LED %3 x %4 cm y %5 cm 向き %6°")
        .arg(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())))
        .arg(board.Speed())
        .arg(led ? QString::number(*led + 1) : QStringLiteral("なし"))
        .arg(Whole(pose.x))
        .arg(Whole(pose.y))
        .arg(Whole(pose.heading) % 360);
}

// Zero and below both read as none, matching LiveBoard's test before it starts its timer.
QString CommandTimeoutText(qint64 timeout)
{
    return timeout > 0 ? QStringLiteral("タイムアウト %1 ms").arg(timeout) : QStringLiteral("タイムアウトなし");
}

} // namespace vorelin::board
