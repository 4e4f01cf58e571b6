// The drive core's one timer.
#include "DriveTimer.h"

#include <QTimer>

#include <algorithm>
#include <thread>

namespace vorelin {

// Turns the core's deadline into a single-shot Qt timer: the wake callback arms it slightly early,
// and Fire yields away the remainder before calling Expire.
DriveTimer::DriveTimer(DriveCore& core, QObject* parent)
    : QObject(parent)
    , core_(core)
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &DriveTimer::Fire);
    core_.SetWake([this](std::optional<DriveClock::time_point> deadline) { Arm(deadline); });
}

DriveTimer::~DriveTimer()
{
    // The callback captured this object, so the core must outlive it and let go of it here.
    core_.SetWake({});
}

void DriveTimer::Stop()
{
    stopped_ = true;
    timer_->stop();
}

void DriveTimer::Arm(std::optional<DriveClock::time_point> deadline)
{
    if (stopped_ || !deadline) {
        timer_->stop();
        return;
    }
    // Rounded down: 10.2 ms ahead leaves 8.7, so 8; a nearer or past deadline goes negative and
    // becomes zero below.
    const auto wait = std::chrono::floor<std::chrono::milliseconds>(*deadline - DriveClock::now() - kWakeEarly);
    timer_->start(std::max(wait, std::chrono::milliseconds::zero()));
}

void DriveTimer::Fire()
{
    if (stopped_) {
        return;
    }
    // The last of the wait is spent here, a little at a time.
    if (const auto deadline = core_.Deadline()) {
        // With 1.5 ms or more left it does not spin, which bounds how long the thread is held.
        while (DriveClock::now() < *deadline && *deadline - DriveClock::now() < kWakeEarly) {
            std::this_thread::yield();
        }
    }
    core_.Expire(DriveClock::now());
}

} // namespace vorelin
