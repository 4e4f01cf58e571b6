// Opening and configuring a pseudo-terminal as a raw serial line.
#include "Pty.h"

#include "Errno.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>

#include <array>

namespace vorelin::pty {
namespace {

void AddFlags(int fd, int getCommand, int setCommand, int flags, const char* what)
{
    const int current = ::fcntl(fd, getCommand);
    if (current < 0 || ::fcntl(fd, setCommand, current | flags) < 0) {
        ThrowErrno(what);
    }
}

} // namespace

Pty OpenPty()
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ThrowErrno("openpty");
    }
    Pty pty{UniqueFd(master), UniqueFd(slave), {}};

    AddFlags(master, F_GETFD, F_SETFD, FD_CLOEXEC, "fcntl(master)");
    AddFlags(slave, F_GETFD, F_SETFD, FD_CLOEXEC, "fcntl(slave)");
    // A reply to a panel that never reads must not stall the loop once the pty's buffer is full.
    AddFlags(master, F_GETFL, F_SETFL, O_NONBLOCK, "fcntl(master)");

    std::array<char, 128> name{};
    if (::ptsname_r(master, name.data(), name.size()) != 0) {
        ThrowErrno("ptsname_r");
    }
    pty.device = name.data();

    termios settings{};
    if (::tcgetattr(slave, &settings) != 0) {
        ThrowErrno("tcgetattr");
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, B9600) != 0 || ::cfsetospeed(&settings, B9600) != 0
        || ::tcsetattr(slave, TCSANOW, &settings) != 0) {
        ThrowErrno("tcsetattr");
    }
    return pty;
}

} // namespace vorelin::pty
