// What the board link needs of a serial control: the operations it calls, and nothing of how a line is made.
#pragma once

#include "LinkError.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vorelin {

// SerialControl drives a real port; a simulated board in the panel's own process is another line
// under the same operations, so that BoardLink and the panel cannot tell them apart. Failures raise
// LinkError, as SerialControl's do.
class CommControl {
public:
    CommControl() = default;
    CommControl(const CommControl&) = delete;
    CommControl& operator=(const CommControl&) = delete;
    virtual ~CommControl() = default;

    virtual void SetSettings(const QString& settings) = 0;
    virtual void SetRThreshold(std::int16_t threshold) = 0;
    virtual void SetSThreshold(std::int16_t threshold) = 0;
    virtual void SetCommPort(int number) = 0;
    virtual void SetPortOpen(bool open) = 0;
    [[nodiscard]] virtual bool PortOpen() const = 0;
    virtual void SetOutput(const QString& text) = 0;
    [[nodiscard]] virtual QString Input() = 0;
    virtual void SetPortLostHandler(std::function<void(const LinkError&)> handler) = 0;
    // After a loss, the same board's port opened again by itself under `number`.
    virtual void SetPortBackHandler(std::function<void(int number)> handler) = 0;
    // Whether a drive is held now, for a line that can stop the board after the panel has died. A
    // line that ends with the panel's own process has nobody left to stop, and ignores it.
    virtual void SetHolding(bool /*holding*/) { }
    // Bytes written that the board has not taken yet: what waits in the program and in the driver.
    [[nodiscard]] virtual std::size_t Backlog() const { return 0; }
    // Lets go of them, in the program and in the driver, so that what is written next goes first;
    // returns how many there were.
    virtual std::size_t DropBacklog() { return 0; }
    // Told once, on the main thread when it runs again, that the line's watcher stopped the board
    // while this process was frozen during a hold (stopped by a signal or a debugger, stuck).
    virtual void SetWatcherStopHandler(std::function<void()> /*handler*/) { }
    // Told when the line's watcher ended and none could take its place: from then on a panel that dies
    // during a hold leaves the board driving.
    virtual void SetWatchLostHandler(std::function<void()> /*handler*/) { }
    // Told of every byte from the board when it arrives, before anyone reads it and whether or not
    // anyone does, with the moment it arrived; what Input returns is unchanged. The bytes that came
    // together are told in one call: a board that floods the line costs a call a read, not a call a byte.
    using ArrivalListener = std::function<void(std::string_view bytes, std::chrono::steady_clock::time_point at)>;
    virtual void SetArrivalListener(ArrivalListener listener) = 0;
};

} // namespace vorelin
