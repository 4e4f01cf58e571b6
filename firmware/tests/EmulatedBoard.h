// The board program on an emulated ATmega328P at 16 MHz, run at the pace of the wall clock, its UART
// wired to a pty's master: what the panel writes on the slave reaches the program as on a 9600-baud
// line, and what the program sends comes back out. Its motors and LEDs are read off its pins.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorelin::firmware {

using Clock = std::chrono::steady_clock;

// One motor as the H-bridge sees it: which way (+1, -1, or 0 with both inputs low) and the enable's
// duty, 0 to 255 (255 for an enable held high).
struct Wheel {
    int direction = 0;
    int duty = 0;

    [[nodiscard]] bool Turning() const { return direction != 0 && duty > 0; }
    friend bool operator==(const Wheel&, const Wheel&) = default;
};

struct Pins {
    Wheel left;
    Wheel right;
    std::uint8_t leds = 0; // bit n: LED n+1 lit

    [[nodiscard]] bool Moving() const { return left.Turning() || right.Turning(); }
    friend bool operator==(const Pins&, const Pins&) = default;
};

struct PinChange {
    Clock::time_point at;
    Pins pins;
};

struct LineByte {
    Clock::time_point at;
    char byte;
};

class EmulatedBoard {
public:
    // `master` stays the caller's; the board reads and writes it until Unplug() or its end.
    EmulatedBoard(const std::string& elf, int master);
    ~EmulatedBoard();
    EmulatedBoard(const EmulatedBoard&) = delete;
    EmulatedBoard& operator=(const EmulatedBoard&) = delete;

    // False, with why, when the image did not load.
    [[nodiscard]] bool Running() const { return error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }

    [[nodiscard]] Pins Now();
    // Every change of the pins since the start, and when it was seen.
    [[nodiscard]] std::vector<PinChange> Changes();
    [[nodiscard]] std::vector<LineByte> Received(); // what reached the program's UART
    [[nodiscard]] std::vector<LineByte> Sent(); // what it sent back
    // Waits until `done(pins)` holds or `limit` passes; returns whether it held.
    bool WaitFor(bool (*done)(const Pins&), std::chrono::milliseconds limit);

    // The line is cut at the board's end: nothing more goes either way. The master may be closed after.
    void Unplug();

private:
    void Run(const std::string& elf);

    int master_;
    std::string error_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> unplugged_{false};
    std::atomic<bool> started_{false};
    std::mutex mutex_;
    std::vector<PinChange> changes_;
    std::vector<LineByte> received_;
    std::vector<LineByte> sent_;
    std::thread thread_; // last: it starts once everything it touches exists
};

} // namespace vorelin::firmware
