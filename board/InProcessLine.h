// A line from the panel to a simulated board in the same process, under the serial control's operations.
#pragma once

#include "CommControl.h"
#include "ReplyQueue.h"
#include "SimulatedBoard.h"

#include <QTimer>

#include <chrono>
#include <string>
#include <utility>

namespace vorelin::board {

class LiveBoard;

// Carries the same bytes as a pty would, and the board's replies after the same delay and at the same
// pace; what has come by the board's clock is what Input returns, so a reply, or the rest of one, not
// yet due waits for a later read.
class InProcessLine : public CommControl {
public:
    explicit InProcessLine(
        LiveBoard& board, std::chrono::milliseconds replyDelay = kDefaultReplyDelay, ReplyEnd end = ReplyEnd::None);

    // Bytes in memory have no baud rate; the real ports get the settings beside this line.
    void SetSettings(const QString&) override { }
    void SetRThreshold(std::int16_t) override { }
    void SetSThreshold(std::int16_t) override { }
    void SetCommPort(int number) override { number_ = number; }
    void SetPortOpen(bool open) override;
    [[nodiscard]] bool PortOpen() const override { return open_; }
    void SetOutput(const QString& text) override;
    [[nodiscard]] QString Input() override;
    // The line is never lost: the board lives as long as the panel.
    void SetPortLostHandler(std::function<void(const LinkError&)>) override { }
    void SetPortBackHandler(std::function<void(int)>) override { }
    // Told of each character of a reply when it falls due, as a port's reader would see it arrive; a
    // timer runs only while a reply is on its way and someone listens.
    void SetArrivalListener(ArrivalListener listener) override;

private:
    // Takes what has fallen due off the queue, tells the listener, and keeps it for the next read.
    void TakeArrivals();
    void ArmArrivals();

    LiveBoard& board_;
    int number_ = 1;
    bool open_ = false;
    ReplyQueue replies_;
    ArrivalListener arrivalListener_;
    QTimer arrivals_;
    std::string arrived_; // due, told of, not yet read
};

} // namespace vorelin::board
