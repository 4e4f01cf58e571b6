// Deadline-bound waits, reads and writes on a pty end: the one poll-and-read loop and the one write loop.
#include "TimedRead.h"

#include "Errno.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace vorelin::pty {

namespace {

// The quiet limit's deadline, kept from overflowing when quiet is "never".
Clock::time_point QuietUntil(Clock::time_point last, Clock::duration quiet)
{
    return quiet >= Clock::time_point::max() - last ? Clock::time_point::max() : last + quiet;
}

bool Wait(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        // poll() takes an int: a far deadline waits in steps, each of them rechecked.
        const int wait = static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
        const int ready = ::poll(&p, 1, wait);
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            if (left > wait) {
                continue;
            }
            return false;
        }
        if (errno != EINTR) {
            ThrowErrno("poll");
        }
    }
}

} // namespace

bool WaitReadable(int fd, Clock::time_point deadline)
{
    return Wait(fd, POLLIN, deadline);
}

bool WaitWritable(int fd, Clock::time_point deadline)
{
    return Wait(fd, POLLOUT, deadline);
}

ReadEnd ReadInto(std::string& bytes, int fd, const ReadLimits& limits)
{
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    auto quietUntil = QuietUntil(Clock::now(), limits.quiet);
    while (got < limits.count) {
        if (!WaitReadable(fd, std::min(limits.deadline, quietUntil))) {
            return ReadEnd::Timeout;
        }
        const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), limits.count - got));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // 0, EIO on a hung-up master, EBADF on a closed one: waiting again would only spin.
        if (n <= 0) {
            return ReadEnd::Closed;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
        quietUntil = QuietUntil(Clock::now(), limits.quiet);
    }
    return ReadEnd::Count;
}

std::string ReadUntil(int fd, std::size_t count, Clock::time_point deadline)
{
    std::string bytes;
    static_cast<void>(ReadInto(bytes, fd, {.count = count, .deadline = deadline}));
    return bytes;
}

WriteEnd WriteAll(int fd, std::string_view bytes, Clock::time_point deadline)
{
    WriteEnd end;
    while (end.written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + end.written, bytes.size() - end.written);
        if (n > 0) {
            end.written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && Clock::now() < deadline && WaitWritable(fd, deadline)) {
            continue;
        } else {
            end.error = n < 0 ? errno : 0;
            break;
        }
    }
    return end;
}

} // namespace vorelin::pty
