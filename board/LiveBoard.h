// The simulated board running: its state on a clock, each byte logged and told to whoever shows it.
#pragma once

#include "SimulatedBoard.h"

#include <QObject>
#include <QString>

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
    BoardClock clock_;
    SimulatedBoard board_;
};

} // namespace vorelin::board
