// The lock watch's part that is the same everywhere: the heartbeat of a held drive, the watcher's note,
// and a dead watcher's replacement.
#include "LockWatch.h"

#include <QTimer>

namespace vorelin {

LockWatch::LockWatch(QObject* parent)
    : QObject(parent)
    , heartbeat_(new QTimer(this))
{
    heartbeat_->setInterval(kHeartbeatEvery);
    connect(heartbeat_, &QTimer::timeout, this, &LockWatch::Mark);
}

LockWatch::~LockWatch()
{
    Stop();
    UnmapPage();
}

void LockWatch::Watch(const QString& lockFile, qintptr port)
{
    Stop();
    QString reason;
    if (!MapPage(reason)) {
        Q_EMIT watcherNotStarted(lockFile, reason);
        return;
    }
    lockFile_ = lockFile;
    port_ = port;
    if (!StartWatcher(reason) && !reason.isEmpty()) {
        Q_EMIT watcherNotStarted(lockFile, reason);
    }
    UpdateHeartbeat();
}

void LockWatch::Stop()
{
    if (watcher_ != 0) {
        EndWatcher();
    }
    lockFile_.clear();
    port_ = -1;
    UpdateHeartbeat();
}

void LockWatch::SetHolding(bool holding)
{
    holding_ = holding;
    if (page_ == nullptr) {
        return;
    }
    // A fresh mark before the hold shows, so that the watcher never judges a new hold by an old mark.
    if (holding) {
        page_->heartbeat.store(WatchClockNow());
    }
    page_->holding.store(holding ? 1 : 0);
    if (watcher_ != 0) {
        WakeWatcher();
    }
    UpdateHeartbeat();
    // A main thread stuck inside a press may end its hold before any mark: the note is still told,
    // from the event loop rather than from inside the caller's change of the hold.
    if (page_->stopped.load() != 0) {
        QMetaObject::invokeMethod(this, &LockWatch::TakeNote, Qt::QueuedConnection);
    }
}

// Only a hold that a watcher guards needs marks: nothing ticks while no drive is held.
void LockWatch::UpdateHeartbeat()
{
    if (holding_ && watcher_ != 0) {
        if (!heartbeat_->isActive()) {
            Mark();
            heartbeat_->start();
        }
    } else {
        heartbeat_->stop();
    }
}

void LockWatch::Mark()
{
    page_->heartbeat.store(WatchClockNow());
    TakeNote();
}

void LockWatch::TakeNote()
{
    if (page_ == nullptr || page_->stopped.exchange(0) == 0) {
        return;
    }
    // A watcher that has stopped the board waits for this before it guards the hold again.
    if (watcher_ != 0) {
        WakeWatcher();
    }
    Q_EMIT boardStoppedByWatcher();
}

void LockWatch::OnWatcherGone()
{
    ForgetDeadWatcher();
    QString reason;
    if (!StartWatcher(reason)) {
        UpdateHeartbeat();
        if (!reason.isEmpty()) {
            Q_EMIT watcherNotStarted(lockFile_, reason);
        }
        Q_EMIT watcherLost();
        return;
    }
    UpdateHeartbeat();
}

} // namespace vorelin
