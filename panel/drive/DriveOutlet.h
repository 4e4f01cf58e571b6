// The one way a command leaves the panel: every byte with why it went and when.
#pragma once

#include "BoardCommand.h"
#include "SendCause.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace vorelin {

struct Does;

using DriveClock = std::chrono::steady_clock;

struct SentCommand {
    BoardCommand command;
    SendCause cause;
    DriveClock::time_point at;
};

// What the line holds that the board has not taken yet, and a way to let it go: a stop must never
// wait behind bytes nobody wants any more.
struct LineBacklog {
    std::function<std::size_t()> count;
    std::function<std::size_t()> drop; // returns how many bytes were let go
};

class DriveOutlet {
public:
    // More bytes than this waiting for the board means the line has stalled (a radio link out of range,
    // an adapter that stopped draining): a stop goes instead, in front of nothing.
    static constexpr std::size_t kStalledBytes = 8;

    // `perform` runs what a press of the control does (label first, then the byte): the controller.
    // It returns whether the byte went out; it may say so sooner, the moment it is written, by Wrote().
    explicit DriveOutlet(
        std::function<bool(const Does&)> perform, std::function<DriveClock::time_point()> clock = &DriveClock::now);

    // Connect and Exit pass here too, so that the order of everything the operator did is one order.
    // Returns false when the byte did not go: it failed, or the line had stalled and a stop went instead.
    bool Run(const Does& does, SendCause cause);

    // The byte of the Run under way has just been written: its listeners hear of it now, before
    // anything the same action does next (a speed press reads the reply after its byte).
    void Wrote();

    // Told of every byte that went out, once it has. The clock is read only while someone listens.
    void SetListener(std::function<void(const SentCommand&)> listener);
    // Told of the bytes let go from a stalled line before a stop, with how many there were.
    void SetDropListener(std::function<void(std::size_t bytes, DriveClock::time_point at)> listener);
    // Told once when a byte found the line stalled and a stop went instead.
    void SetStallListener(std::function<void()> listener);
    void SetBacklog(LineBacklog backlog);

    // Bytes written that the board has not taken yet.
    [[nodiscard]] std::size_t Backlog() const { return backlog_.count ? backlog_.count() : 0; }

    // The time on the outlet's clock: the core's own timings (the keep-alive) run on the same clock.
    [[nodiscard]] DriveClock::time_point Now() const { return clock_(); }

    // The drive command that went out last, for as long as the board it went to is connected.
    [[nodiscard]] std::optional<BoardCommand> LastDrive() const { return lastDrive_; }

private:
    bool Perform(const Does& does, SendCause cause);
    void DropBacklog();

    std::function<bool(const Does&)> perform_;
    std::function<DriveClock::time_point()> clock_;
    std::function<void(const SentCommand&)> listener_;
    std::function<void(std::size_t, DriveClock::time_point)> dropListener_;
    std::function<void()> stallListener_;
    LineBacklog backlog_;
    std::optional<BoardCommand> lastDrive_;
    struct Pending {
        const Does* does;
        SendCause cause;
        DriveClock::time_point at;
        bool wrote;
    };
    std::optional<Pending> pending_; // the byte of the Run under way
};

} // namespace vorelin
