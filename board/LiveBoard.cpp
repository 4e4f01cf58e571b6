// The running simulated board.
#include "LiveBoard.h"

#include "LogLine.h"

#include <QTime>

#include <chrono>

namespace vorelin::board {

// Runs a simulated board on a real clock: each byte or reset is applied at the clock's current
// time, then told through changed(). After each byte the single-shot timer is started afresh or
// stopped, and its expiry halts the vehicle. SteadyClock's start is captured once, so its readings
// count from that call.
BoardClock SteadyClock()
{
    return [start = std::chrono::steady_clock::now()] { return Seconds{std::chrono::steady_clock::now() - start}; };
}

// board_ is built from clock_(), which works because clock_ is declared first.
LiveBoard::LiveBoard(BoardClock clock, QObject* parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , board_(clock_())
{
    quiet_.setSingleShot(true);
    quiet_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_, &QTimer::timeout, this, &LiveBoard::TimedOut);
}

void LiveBoard::SetCommandTimeout(std::chrono::milliseconds timeout)
{
    timeout_ = timeout;
    // A count under way is dropped; the new time-out first applies at the next byte.
    quiet_.stop();
    Q_EMIT changed();
}

void LiveBoard::TimedOut()
{
    board_.vehicle().Drive(Motion::Halt, board_.Speed(), Now());
    Q_EMIT logged(FormatTimeoutLine(QTime::currentTime(), timeout_));
    Q_EMIT changed();
}

Reaction LiveBoard::Receive(unsigned char byte)
{
    // Handled before the timer is decided, so CurrentMotion() below already reflects this byte.
    const Reaction reaction = board_.Receive(static_cast<char>(byte), Now());
    // Any byte restarts the count, as on a board; a vehicle at rest needs none.
    if (timeout_ > std::chrono::milliseconds::zero() && board_.vehicle().CurrentMotion() != Motion::Halt) {
        quiet_.start(timeout_);
    } else {
        quiet_.stop();
    }
    Q_EMIT logged(FormatLogLine(QTime::currentTime(), byte, reaction));
    Q_EMIT changed();
    return reaction;
}

void LiveBoard::ResetVehicle()
{
    board_.vehicle().Reset(Now());
    Q_EMIT changed();
}

void LiveBoard::StartOver(std::optional<int> speed)
{
    const Seconds now = Now();
    // Halt comes before Reset, which would keep the wheels running.
    board_.vehicle().Drive(Motion::Halt, board_.Speed(), now);
    board_.vehicle().Reset(now);
    if (speed) {
        board_.SetSpeed(*speed, now);
    }
    Q_EMIT changed();
}

void LiveBoard::ClearTrail()
{
    board_.vehicle().ClearTrail(Now());
    Q_EMIT changed();
}

} // namespace vorelin::board
