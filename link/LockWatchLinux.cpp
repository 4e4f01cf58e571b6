// The lock watch on Linux: a forked watcher that outlives the panel by exactly one socket's end.
#include "LockWatch.h"

#include <QFile>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace vorelin {
namespace {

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

[[noreturn]] void RunWatcher(int link, int held, int port, const char* path, pid_t panel)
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
    // In the order of Qt's close, so that the port is free by the time its lock is gone.
    if (port >= 0) {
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
    if (size <= 0 || !LockNames(std::string_view(head.data(), static_cast<std::size_t>(size)), panel)
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        ::close(held);
        return;
    }
    const pid_t child = ::fork();
    const int forkErrno = errno;
    if (child == 0) {
        ::close(ends[1]);
        RunWatcher(ends[0], held, static_cast<int>(port), path.constData(), panel);
    }
    ::close(ends[0]);
    ::close(held);
    if (child < 0) {
        ::close(ends[1]);
        Q_EMIT watcherNotStarted(lockFile, QString::fromLocal8Bit(std::strerror(forkErrno)));
        return;
    }
    char ready = 0;
    while (::read(ends[1], &ready, 1) < 0 && errno == EINTR) { }
    watcher_ = child;
    linkEnd_ = ends[1];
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
}

} // namespace vorelin
