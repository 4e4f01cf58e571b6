// The drive core's one timer: it wakes the core at its next deadline (a key's release grace, a replayed
// byte) and at no other time. Qt Core only, owned with the core by whoever assembles the panel.
#pragma once

#include "DriveCore.h"

#include <QObject>

#include <chrono>
#include <optional>

class QTimer;

namespace vorelin {

class DriveTimer : public QObject {
public:
    // How much sooner than the core's deadline the timer wakes; spent waiting for the moment, so that a
    // replayed byte leaves at its time and not up to a millisecond after (the timer counts whole ms).
    static constexpr std::chrono::microseconds kWakeEarly{1500};

    explicit DriveTimer(DriveCore& core, QObject* parent = nullptr);
    ~DriveTimer() override;
    DriveTimer(const DriveTimer&) = delete;
    DriveTimer& operator=(const DriveTimer&) = delete;

    // When the core next needs waking, if it does: for whoever must not be busy just then (a repaint).
    [[nodiscard]] std::optional<DriveClock::time_point> NextWake() const { return core_.Deadline(); }
    // Nothing more reaches the core from here on.
    void Stop();

private:
    void Arm(std::optional<DriveClock::time_point> deadline);
    void Fire();

    DriveCore& core_;
    QTimer* timer_;
    bool stopped_ = false;
};

} // namespace vorelin
