// The board's replies on their way out, one character at a time at the line's pace.
#pragma once

#include "Vehicle.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace vorelin::board {

// One character of 9600 8N1 on the wire: a start bit, eight data bits and a stop bit.
inline constexpr Seconds kCharacterTime{10.0 / 9600.0};

// How a reply ends: as the board has always answered, or with the CR LF that a board printing its
// answer with a line-printing call sends.
enum class ReplyEnd { None, CrLf };

// A real board's UART sends a reply a character at a time, so a read during a reply sees part of it;
// this keeps that on a clock it is handed. A reply's first character is due once the reply delay has
// passed, each further one a character time later, and a reply never starts before the one ahead of
// it has wholly gone: the line carries one character at a time.
class ReplyQueue {
public:
    explicit ReplyQueue(Seconds replyDelay, ReplyEnd end = ReplyEnd::None, Seconds characterTime = kCharacterTime);

    // A reply the board owes at `now`.
    void Add(Seconds now, const std::string& reply);
    // The characters due by `now`, in order, taken off the queue.
    [[nodiscard]] std::string TakeDue(Seconds now);
    // When the next character is due; nothing while the queue is empty.
    [[nodiscard]] std::optional<Seconds> NextDue() const;
    // Everything still owed is dropped, as a port opened afresh hears nothing said before.
    void Clear();

private:
    // Whole nanoseconds, so that character times add up without rounding drift.
    using Nanoseconds = std::chrono::nanoseconds;
    struct Character {
        Nanoseconds due;
        char byte;
    };

    Nanoseconds replyDelay_;
    ReplyEnd end_;
    Nanoseconds characterTime_;
    std::deque<Character> characters_; // in order of due time
};

} // namespace vorelin::board
