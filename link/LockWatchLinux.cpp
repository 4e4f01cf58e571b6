// The lock watch on Linux: a forked watcher that outlives the panel by exactly one socket's end.
#include "LockWatch.h"

#include "BoardCommand.h"
#include "LockFile.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <new>
#include <optional>

namespace vorelin {
namespace {

// Long enough for a 9600-baud line to take a full output queue's worth of room; the panel waited for
// each of its own bytes to leave, so the queue is all but empty when the watcher writes.
constexpr int kRoomForHaltMs = 1000;

// Between fork() and _exit() the watcher is a copy of a threaded program: everything it calls below
// is a plain system call, safe in a child whose other threads vanished holding their locks.

void CloseFrom(unsigned first, unsigned last)
{
    if (first > last) {
        return;
    }
    if (::close_range(first, last, 0) == 0) {
        return;
    }
    for (unsigned fd = first; fd <= last && fd < 65536; ++fd) {
        (void)::close(static_cast<int>(fd));
    }
}

// Above all the copies of the panel's other descriptors: a serial port other than the one watched
// would stay open after the panel closed it.
void CloseAllBut(std::array<int, 3> keep)
{
    std::sort(keep.begin(), keep.end());
    unsigned next = 0;
    for (const int fd : keep) {
        if (fd < 0) {
            continue;
        }
        if (static_cast<unsigned>(fd) > next) {
            CloseFrom(next, static_cast<unsigned>(fd) - 1);
        }
        next = static_cast<unsigned>(fd) + 1;
    }
    CloseFrom(next, UINT_MAX);
}

// `held` is the lock file as the panel made it, opened before the panel could have ended. The
// file at the path must still be that one (not a lock someone took since) and still name the panel.
void RemoveIfStillThePanels(int held, const char* path, pid_t panel)
{
    std::array<char, 64> head{};
    const ssize_t size = ::pread(held, head.data(), head.size(), 0);
    struct stat mine { };
    struct stat now { };
    if (size <= 0 || !LockNames(std::string_view(head.data(), static_cast<std::size_t>(size)), panel)
        || ::fstat(held, &mine) != 0 || ::lstat(path, &now) != 0 || mine.st_dev != now.st_dev
        || mine.st_ino != now.st_ino) {
        return;
    }
    (void)::unlink(path);
}

// The port is Qt's, opened non-blocking. What the driver still holds of the panel's bytes goes first:
// a stop queued behind a drive would reach the board after it. A full queue is then waited out once.
void SendHalt(int port)
{
    (void)::tcflush(port, TCOFLUSH);
    const char halt = CommandByte(BoardCommand::Halt);
    bool waited = false;
    for (;;) {
        const ssize_t written = ::write(port, &halt, 1);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN && !waited) {
            pollfd room{port, POLLOUT, 0};
            (void)::poll(&room, 1, kRoomForHaltMs);
            waited = true;
            continue;
        }
        return;
    }
}

// Sleeps until the panel writes on the link (the page changed), the panel is gone, or `wait` has passed;
// false once the panel is gone.
bool SleepOnLink(int link, std::optional<std::chrono::nanoseconds> wait)
{
    timespec limit{};
    if (wait) {
        limit.tv_sec = static_cast<time_t>(wait->count() / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(wait->count() % 1'000'000'000);
    }
    pollfd readable{link, POLLIN, 0};
    const int ready = ::ppoll(&readable, 1, wait ? &limit : nullptr, nullptr);
    if (ready <= 0) {
        return ready == 0 || errno == EINTR;
    }
    std::array<char, 64> wakes{};
    const ssize_t size = ::read(link, wakes.data(), wakes.size());
    return size > 0 || (size < 0 && (errno == EINTR || errno == EAGAIN));
}

[[noreturn]] void RunWatcher(int link, int held, int port, const char* path, pid_t panel, WatchPage& page)
{
    // A session of its own: Ctrl+C or a closed terminal are the panel's to answer, and the watcher
    // must still be there when the panel has gone.
    (void)::setsid();
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
        (void)::sigaction(signal, &ignore, nullptr);
    }
    (void)::prctl(PR_SET_NAME, WatcherName(Platform::Linux).data(), 0, 0, 0);
    CloseAllBut({link, held, port});
    // Until this byte is read the panel waits: a device it closes right after the fork must not
    // linger in our copy of its descriptors (a pty's master, say, whose close is a hang-up).
    char byte = 0;
    (void)!::write(link, &byte, 1);
    // Returns only when the other end is gone: the panel, whichever way it ended. Meanwhile a hold
    // whose marks stop coming is a frozen panel's.
    for (;;) {
        const WatchStep step = NextWatchStep(LookAt(page), WatchClockNow());
        if (step.stop) {
            if (port >= 0) {
                SendHalt(port);
            }
            page.stopped.store(1);
            continue;
        }
        if (!SleepOnLink(link, step.wait)) {
            break;
        }
    }
    // In the order of Qt's close, so that the port is free by the time its lock is gone. The line
    // still has the panel's settings: the port stays open in this process, so no last close has
    // reset it, and closing it here lets the driver drain the stop before it lets go.
    if (port >= 0) {
        if (StopsAtPanelEnd(LookAt(page))) {
            SendHalt(port);
        }
        (void)::ioctl(port, TIOCNXCL);
        (void)::close(port);
    }
    RemoveIfStillThePanels(held, path, panel);
    ::_exit(0);
}

} // namespace

bool LockWatch::MapPage(QString& reason)
{
    if (page_ != nullptr) {
        return true;
    }
    void* page = ::mmap(nullptr, sizeof(WatchPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    page_ = new (page) WatchPage;
    page_->holding.store(holding_ ? 1 : 0);
    page_->heartbeat.store(WatchClockNow());
    return true;
}

void LockWatch::UnmapPage()
{
    if (page_ == nullptr) {
        return;
    }
    page_->~WatchPage();
    ::munmap(page_, sizeof(WatchPage));
    page_ = nullptr;
}

bool LockWatch::StartWatcher(QString& reason)
{
    if (lockFile_.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(lockFile_);
    const pid_t panel = ::getpid();
    const int held = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (held < 0) {
        return false;
    }
    std::array<char, 64> head{};
    const ssize_t size = ::pread(held, head.data(), head.size(), 0);
    if (size <= 0 || !LockNames(std::string_view(head.data(), static_cast<std::size_t>(size)), panel)) {
        ::close(held);
        return false;
    }
    std::array<int, 2> ends{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(held);
        return false;
    }
    const pid_t child = ::fork();
    const int forkErrno = errno;
    if (child == 0) {
        ::close(ends[1]);
        RunWatcher(ends[0], held, static_cast<int>(port_), path.constData(), panel, *page_);
    }
    ::close(ends[0]);
    ::close(held);
    if (child < 0) {
        ::close(ends[1]);
        reason = QString::fromLocal8Bit(std::strerror(forkErrno));
        return false;
    }
    char ready = 0;
    while (::read(ends[1], &ready, 1) < 0 && errno == EINTR) { }
    watcher_ = child;
    link_ = ends[1];
    // The watcher never writes again: the socket turns readable only at its end, and costs nothing
    // until then.
    auto* gone = new QSocketNotifier(link_, QSocketNotifier::Read, this);
    connect(gone, &QSocketNotifier::activated, this, [this] {
        std::array<char, 64> bytes{};
        const ssize_t got = ::recv(static_cast<int>(link_), bytes.data(), bytes.size(), MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            OnWatcherGone();
        }
    });
    goneNotifier_ = gone;
    return true;
}

void LockWatch::EndWatcher()
{
    // Killed, not told by closing the socket: a watcher that saw the socket close would go and check
    // a lock that is no longer its business. Waited for, so that its copy of the port is closed
    // when this returns.
    (void)::kill(static_cast<pid_t>(watcher_), SIGKILL);
    ForgetDeadWatcher();
}

void LockWatch::ForgetDeadWatcher()
{
    // Perhaps from within its own signal: let go of it once that has returned.
    static_cast<QSocketNotifier*>(goneNotifier_)->setEnabled(false);
    goneNotifier_->deleteLater();
    goneNotifier_ = nullptr;
    const auto watcher = static_cast<pid_t>(watcher_);
    while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) { }
    ::close(static_cast<int>(link_));
    link_ = -1;
    watcher_ = 0;
}

// One byte that wakes the watcher's poll; a full socket means it has a wake-up pending already.
void LockWatch::WakeWatcher()
{
    const char wake = 0;
    (void)::send(static_cast<int>(link_), &wake, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

} // namespace vorelin
