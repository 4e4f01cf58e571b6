// The simulated board running: its state on a clock, each byte logged and told to whoever shows it.
#pragma once

#include "SimulatedBoard.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

#include <functional>
#include <optional>

namespace vorelin::board {

// Where the board's time comes from: the steady clock in the programs, a clock set by hand in tests.
using BoardClock = std::function<Seconds()>;

// Seconds on the steady clock since this was called.
[[nodiscard]] BoardClock SteadyClock();

class LiveBoard : public QObject {
    Q_OBJECT

public:
    explicit LiveBoard(BoardClock clock, QObject* parent = nullptr);

    // Logs the byte and tells of it; the reaction says what the board owes in reply.
    Reaction Receive(unsigned char byte);

    [[nodiscard]] Seconds Now() const { return clock_(); }
    [[nodiscard]] const SimulatedBoard& board() const noexcept { return board_; }

    // The vehicle stops by itself when no byte has come for `timeout` while it moves, as a board
    // built with a command time-out does; zero (the default) never.
    void SetCommandTimeout(std::chrono::milliseconds timeout);
    [[nodiscard]] std::chrono::milliseconds CommandTimeout() const { return timeout_; }

    // Back to the start pose, trail cleared; the wheels keep running as the last command set them.
    void ResetVehicle();
    void ClearTrail();
    // Where a drive to be replayed began: the vehicle halted at the start, its trail cleared, and the
    // speed setting the drive began at, where that is known.
    void StartOver(std::optional<int> speed);

Q_SIGNALS:
    // One line of the byte log, as vorelin-board prints it.
    void logged(const QString& line);
    // The state may have changed: a byte came, or the vehicle was put back.
    void changed();

private:
    void TimedOut();

    BoardClock clock_;
    SimulatedBoard board_;
    std::chrono::milliseconds timeout_{0};
    QTimer quiet_; // runs only while the vehicle moves with a time-out set
};

} // namespace vorelin::board
