// Reading a descriptor against a deadline, so that a silent peer fails a test instead of hanging it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace vorelin::pty {

using Clock = std::chrono::steady_clock;

// True when fd has something to read (or has hung up) before the deadline.
[[nodiscard]] bool WaitReadable(int fd, Clock::time_point deadline);

// Reads until `count` bytes came, the deadline passed, or the other end went away; returns what came.
[[nodiscard]] std::string ReadUntil(int fd, std::size_t count, Clock::time_point deadline);

} // namespace vorelin::pty
