// Keeps an open port's lock file from outliving the panel, and a drive from outliving it or a frozen panel, however it
// ends.
#pragma once

#include "WatchPage.h"

#include <QObject>
#include <QString>

#include <type_traits>

class QTimer;

namespace vorelin {

// QSerialPort removes its lock in close(), which never runs when the panel is killed, crashes, or is
// ended by Qt's own _exit() when the Wayland compositor goes away. In the sticky /run/lock nobody but
// its owner and root may then remove it, so the next user is locked out. While a port is open, a
// watcher process of ours sleeps on a socket whose other end only the panel holds; the kernel closes
// that end however the panel ends, and the watcher then does what Qt's close would have: it takes the port out
// of exclusive mode (a pty whose other side stays open would refuse everyone else for good) and
// removes the lock if it is still the same file and still names the panel. Nothing runs while the
// port is closed, and nothing wakes while it is open and no drive is held.
// A panel that dies while a drive is held cannot send the stop its own ending would have sent, so the
// watcher sends it first, on the port it shares with the panel and so with the panel's line settings.
// A panel that is frozen (stopped by a signal or a debugger, its main thread stuck) during a hold
// cannot either: while a hold lasts its event loop marks the page it shares with the watcher
// (WatchPage), and a mark grown too old has the watcher send the stop, once, and leave a note that
// the panel finds when it runs again. A watcher that dies is replaced at once, the hold handed over.
// On Windows the watcher is vorelin-watch.exe, with the same duties and the same page; there are no
// lock files there.
class LockWatch : public QObject {
    Q_OBJECT

public:
    explicit LockWatch(QObject* parent = nullptr);
    ~LockWatch() override;
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // Starts watching the port open on `port` (a descriptor on Linux, a HANDLE on Windows; -1: none)
    // and, on Linux, `lockFile`, which must name this process: an empty name or a file that names
    // another process is not watched there. Stops any earlier watch first. A hold said before carries
    // over to the new watcher.
    void Watch(const QString& lockFile, qintptr port);
    // Ends the watcher without touching the lock or the line: call it once the port is closed.
    void Stop();

    // Whether a drive is held now, so that the watcher stops the board if the panel dies or freezes
    // before the hold ends. A store to memory and at most one write that never waits; while a hold
    // lasts, the event loop marks the shared page every kHeartbeatEvery.
    void SetHolding(bool holding);
    [[nodiscard]] bool Holding() const { return holding_; }

    // The watcher's process id while one runs, else 0.
    [[nodiscard]] qint64 WatcherProcess() const { return watcher_; }

Q_SIGNALS:
    // No watcher could be made for `lockFile` (the system's reason given): a panel killed now leaves it behind.
    void watcherNotStarted(const QString& lockFile, const QString& reason);
    // The watcher sent the stop while this process was frozen during a hold; told once, from the
    // event loop, when it runs again.
    void boardStoppedByWatcher();
    // The watcher ended and none could take its place: a panel killed now leaves the board driving
    // (and, on Linux, its lock behind).
    void watcherLost();

private:
    // Each platform's own (LockWatchLinux.cpp, LockWatchWindows.cpp).
    // The page, mapped once; false with the system's reason when it cannot be.
    [[nodiscard]] bool MapPage(QString& reason);
    void UnmapPage();
    // Starts a watcher for lockFile_ and port_; false with `reason` empty when there is nothing to
    // watch, with the system's reason when the system refused.
    [[nodiscard]] bool StartWatcher(QString& reason);
    // Ends the watcher, waited for, without it doing anything.
    void EndWatcher();
    // Has a sleeping watcher look at the page; never waits.
    void WakeWatcher();
    // The watcher is gone on its own: reaps it and forgets it.
    void ForgetDeadWatcher();

    void OnWatcherGone();
    void Mark();
    void TakeNote();
    void UpdateHeartbeat();

    QTimer* heartbeat_;
    QObject* goneNotifier_ = nullptr; // tells of the watcher's end; none while no watcher runs
    WatchPage* page_ = nullptr; // mapped at the first watch, kept until the end
    qintptr pageHandle_ = 0; // Windows: the page's file mapping
    qintptr link_ = -1; // Linux: the panel's end of the socket; Windows: the wake event
    qintptr process_ = 0; // Windows: the watcher's process handle
    qint64 watcher_ = 0;
    QString lockFile_;
    qintptr port_ = -1;
    bool holding_ = false;
};

// QSerialPort's handle as Watch takes it: a descriptor on Linux, a HANDLE on Windows.
template <typename Handle> [[nodiscard]] qintptr WatchedPort(Handle handle)
{
    if constexpr (std::is_integral_v<Handle>) {
        return handle;
    } else {
        return reinterpret_cast<qintptr>(handle);
    }
}

} // namespace vorelin
