// Deadline-bound reads on a pty end.
#include "TimedRead.h"

#include "Errno.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace vorelin::pty {

// ReadUntil alternates WaitReadable's poll with a single read, and both work to one absolute
// deadline, so retries don't restart the clock.
bool WaitReadable(int fd, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up: 0.4 ms left becomes 1, where truncation would give 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // Once the deadline has passed, a zero timeout still reports input that is already there.
        const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            return false;
        }
        if (errno != EINTR) {
            ThrowErrno("poll");
        }
    }
}

std::string ReadUntil(int fd, std::size_t count, Clock::time_point deadline)
{
    std::string bytes;
    std::array<char, 4096> buffer{};
    while (bytes.size() < count && WaitReadable(fd, deadline)) {
        // Capped so that bytes beyond count stay unread: for 5000, at most 4096, then 904.
        const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), count - bytes.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // 0 or EIO: the other end is closed, and nothing more will come.
        if (n <= 0) {
            break;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    // May be shorter than count, even empty.
    return bytes;
}

} // namespace vorelin::pty
