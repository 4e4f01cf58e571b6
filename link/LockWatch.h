// Keeps an open port's lock file from outliving the panel, and a drive from outliving it, however the panel ends.
#pragma once

#include <QObject>
#include <QString>

namespace vorelin {

// QSerialPort removes its lock in close(), which never runs when the panel is killed, crashes, or is
// ended by Qt's own _exit() when the Wayland compositor goes away. In the sticky /run/lock nobody but
// its owner and root may then remove it, so the next user is locked out. While a port is open, a
// watcher process of ours sleeps on a socket whose other end only the panel holds; the kernel closes
// that end however the panel ends, and the watcher then does what Qt's close would have: it takes the port out
// of exclusive mode (a pty whose other side stays open would refuse everyone else for good) and
// removes the lock if it is still the same file and still names the panel. Nothing runs while the
// port is closed, and nothing wakes while it is open.
// A panel that dies while a drive is held cannot send the stop its own ending would have sent, so the
// watcher sends it first, on the port it shares with the panel and so with the panel's line settings.
// It learns of the hold from a flag on a page the two share, which it reads only once the panel is gone.
// On Windows there are no lock files and no watcher, and this does nothing.
class LockWatch : public QObject {
    Q_OBJECT

public:
    explicit LockWatch(QObject* parent = nullptr);
    ~LockWatch() override;
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // Starts watching `lockFile`, which must name this process, for the port open on descriptor
    // `port` (-1: none); an empty name or a file that names another process is not watched. Stops
    // any earlier watch first. A hold said before carries over to the new watcher.
    void Watch(const QString& lockFile, qintptr port);
    // Ends the watcher without touching the lock or the line: call it once the port is closed.
    void Stop();

    // Whether a drive is held now, so that the watcher stops the board if the panel dies before the
    // hold ends. One store to memory: no system call, no wait, and the watcher does not wake.
    void SetHolding(bool holding);
    [[nodiscard]] bool Holding() const { return holding_; }

    // The watcher's process id while one runs, else 0.
    [[nodiscard]] qint64 WatcherProcess() const { return watcher_; }

Q_SIGNALS:
    // No watcher could be made for `lockFile` (the system's reason given): a panel killed now leaves it behind.
    void watcherNotStarted(const QString& lockFile, const QString& reason);

private:
    qint64 watcher_ = 0;
    int linkEnd_ = -1; // the panel's end of the socket to the watcher: held, never written
    void* sharedHold_ = nullptr; // the hold as the watcher will read it, on a page shared with it
    bool holding_ = false;
};

} // namespace vorelin
