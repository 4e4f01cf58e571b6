// The lock watch on Linux: a forked watcher that outlives the panel by exactly one socket's end.
#include "LockWatch.h"

#include "BoardCommand.h"
#include "LockFile.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <new>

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

// The port is Qt's, opened non-blocking: a full output queue is waited out once, for a while.
void SendHalt(int port)
{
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

// Whether a drive is held, on a page that the panel and its watcher share: the panel's every change
// is one store, which no scheduling of the watcher can delay or lose, and the watcher looks only once
// the panel is gone. Lock-free, so the same in both processes.
using HoldFlag = std::atomic<bool>;
static_assert(HoldFlag::is_always_lock_free);

[[noreturn]] void RunWatcher(int link, int held, int port, const char* path, pid_t panel, const HoldFlag& holding)
{
    // A session of its own: Ctrl+C or a closed terminal are the panel's to answer, and the watcher
    // must still be there when the panel has gone.
    (void)::setsid();
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
        (void)::sigaction(signal, &ignore, nullptr);
    }
    (void)::prctl(PR_SET_NAME, "vorelin-lock", 0, 0, 0);
    CloseAllBut({link, held, port});
    // Until this byte is read the panel waits: a device it closes right after the fork must not
    // linger in our copy of its descriptors (a pty's master, say, whose close is a hang-up).
    char byte = 0;
    (void)!::write(link, &byte, 1);
    // Returns only when the other end is gone: the panel, whichever way it ended.
    while (::read(link, &byte, 1) < 0 && errno == EINTR) { }
    // In the order of Qt's close, so that the port is free by the time its lock is gone. The line
    // still has the panel's settings: the port stays open in this process, so no last close has
    // reset it, and closing it here lets the driver drain the stop before it lets go.
    if (port >= 0) {
        if (holding.load()) {
            SendHalt(port);
        }
        (void)::ioctl(port, TIOCNXCL);
        (void)::close(port);
    }
    RemoveIfStillThePanels(held, path, panel);
    ::_exit(0);
}

} // namespace

LockWatch::LockWatch(QObject* parent)
    : QObject(parent)
{
}

LockWatch::~LockWatch()
{
    Stop();
}

void LockWatch::Watch(const QString& lockFile, qintptr port)
{
    Stop();
    if (lockFile.isEmpty()) {
        return;
    }
    const QByteArray path = QFile::encodeName(lockFile);
    const pid_t panel = ::getpid();
    const int held = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (held < 0) {
        return;
    }
    std::array<char, 64> head{};
    const ssize_t size = ::pread(held, head.data(), head.size(), 0);
    std::array<int, 2> ends{-1, -1};
    void* page = MAP_FAILED;
    if (size <= 0 || !LockNames(std::string_view(head.data(), static_cast<std::size_t>(size)), panel)
        || (page = ::mmap(nullptr, sizeof(HoldFlag), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
            == MAP_FAILED
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        if (page != MAP_FAILED) {
            ::munmap(page, sizeof(HoldFlag));
        }
        ::close(held);
        return;
    }
    auto* holding = new (page) HoldFlag(holding_);
    const pid_t child = ::fork();
    const int forkErrno = errno;
    if (child == 0) {
        ::close(ends[1]);
        RunWatcher(ends[0], held, static_cast<int>(port), path.constData(), panel, *holding);
    }
    ::close(ends[0]);
    ::close(held);
    if (child < 0) {
        ::close(ends[1]);
        ::munmap(page, sizeof(HoldFlag));
        Q_EMIT watcherNotStarted(lockFile, QString::fromLocal8Bit(std::strerror(forkErrno)));
        return;
    }
    char ready = 0;
    while (::read(ends[1], &ready, 1) < 0 && errno == EINTR) { }
    watcher_ = child;
    linkEnd_ = ends[1];
    sharedHold_ = holding;
}

void LockWatch::Stop()
{
    if (watcher_ <= 0) {
        return;
    }
    // Killed, not told by closing the socket: a watcher that saw the socket close would go and check
    // a lock that is no longer its business. Waited for, so that its copy of the port is closed
    // when this returns.
    const auto watcher = static_cast<pid_t>(watcher_);
    (void)::kill(watcher, SIGKILL);
    while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) { }
    ::close(linkEnd_);
    linkEnd_ = -1;
    watcher_ = 0;
    static_cast<HoldFlag*>(sharedHold_)->~HoldFlag();
    ::munmap(sharedHold_, sizeof(HoldFlag));
    sharedHold_ = nullptr;
}

void LockWatch::SetHolding(bool holding)
{
    holding_ = holding;
    if (sharedHold_ != nullptr) {
        static_cast<HoldFlag*>(sharedHold_)->store(holding);
    }
}

} // namespace vorelin
