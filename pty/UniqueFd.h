// Sole ownership of a POSIX file descriptor, closed exactly once.
#pragma once

#include <unistd.h>

#include <utility>

namespace vorelin::pty {

// Owns one descriptor, with -1 meaning none, since 0 is a valid descriptor. Moves leave the source
// at -1, so only one owner reaches close(), which Reset() alone calls.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept
        : fd_(fd)
    {
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    ~UniqueFd() { Reset(); }

    [[nodiscard]] int Get() const noexcept { return fd_; }
    [[nodiscard]] bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    void Reset(int fd = -1) noexcept
    {
        // Closes the old descriptor before taking the new one, so fd must not be the one already
        // held.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

} // namespace vorelin::pty
