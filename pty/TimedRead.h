// Reading and writing a descriptor against a deadline, so that a silent peer fails a test instead of hanging it.
#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace vorelin::pty {

using Clock = std::chrono::steady_clock;

// When a read stops; whichever comes first. The defaults never stop it.
struct ReadLimits {
    std::size_t count = std::numeric_limits<std::size_t>::max();
    Clock::time_point deadline = Clock::time_point::max();
    // Silence since the last byte (or the start) that counts as the peer having said all it will.
    Clock::duration quiet = Clock::duration::max();
};

enum class ReadEnd {
    Count, // `count` bytes came
    Timeout, // the deadline passed, or the line stayed quiet
    Closed, // the other end hung up or the descriptor is gone: nothing more will ever come
};

// True when fd has something to read (or has hung up) before the deadline.
[[nodiscard]] bool WaitReadable(int fd, Clock::time_point deadline);
// True when fd has room for a write (or has hung up) before the deadline.
[[nodiscard]] bool WaitWritable(int fd, Clock::time_point deadline);

// Appends what arrives on fd to `bytes` until one of the limits is met; says which.
[[nodiscard]] ReadEnd ReadInto(std::string& bytes, int fd, const ReadLimits& limits);

// Reads until `count` bytes came, the deadline passed, or the other end went away; returns what came.
[[nodiscard]] std::string ReadUntil(int fd, std::size_t count, Clock::time_point deadline);

// How a write of everything ended: all of it written, or `written` bytes and then the error (errno;
// 0 when the descriptor took nothing, EAGAIN when the deadline passed with no room).
struct WriteEnd {
    std::size_t written = 0;
    int error = 0;
    [[nodiscard]] bool Whole(std::string_view bytes) const { return written == bytes.size(); }
};

// Writes all of `bytes`: again after a signal, and on a full non-blocking descriptor after waiting for
// room until `deadline` (the default: now, which never blocks).
[[nodiscard]] WriteEnd WriteAll(int fd, std::string_view bytes, Clock::time_point deadline = {});

} // namespace vorelin::pty
