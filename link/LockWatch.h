// Keeps an open port's lock file from outliving the panel, however the panel ends.
#pragma once

#include "Platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <string_view>

namespace vorelin {

// Whether a lock file's opening bytes (Qt's QLockFile format: the owner's pid alone on the first
// line) name `pid`. Touches no allocator and no locale, so that it may run between fork() and _exit().
[[nodiscard]] bool LockNames(std::string_view contents, long long pid) noexcept;

// The directories where QSerialPort may have put a device's lock, in the order it tries them; none on
// Windows, where the system itself keeps a port to one program.
[[nodiscard]] QStringList LockDirectories(Platform platform);

// The lock file of `device` that names this process, among `directories`; empty when none does.
[[nodiscard]] QString HeldLockFile(const QString& device, const QStringList& directories);

// QSerialPort removes its lock in close(), which never runs when the panel is killed, crashes, or is
// ended by Qt's own _exit() when the Wayland compositor goes away. In the sticky /run/lock nobody but
// its owner and root may then remove it, so the next user is locked out. While a port is open, a
// watcher process of ours sleeps on a socket whose other end only the panel holds; the kernel closes
// that end however the panel ends, and the watcher then does what Qt's close would have: it takes the port out
// of exclusive mode (a pty whose other side stays open would refuse everyone else for good) and
// removes the lock if it is still the same file and still names the panel. Nothing runs while the
// port is closed, and nothing wakes while it is open.
// On Windows there are no lock files and this does nothing.
class LockWatch : public QObject {
    Q_OBJECT

public:
    explicit LockWatch(QObject* parent = nullptr);
    ~LockWatch() override;
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // Starts watching `lockFile`, which must name this process, for the port open on descriptor
    // `port` (-1: none); an empty name or a file that names another process is not watched. Stops
    // any earlier watch first.
    void Watch(const QString& lockFile, qintptr port);
    // Ends the watcher without touching the lock: call it once the port is closed.
    void Stop();

    // The watcher's process id while one runs, else 0.
    [[nodiscard]] qint64 WatcherProcess() const { return watcher_; }

Q_SIGNALS:
    // No watcher could be made for `lockFile` (the system's reason given): a panel killed now leaves it behind.
    void watcherNotStarted(const QString& lockFile, const QString& reason);

private:
    qint64 watcher_ = 0;
    int linkEnd_ = -1; // the panel's end of the socket to the watcher: held, never written
};

} // namespace vorelin
