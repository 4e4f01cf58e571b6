// A gamepad's safety rules without a device: the dead-man button, neutral before arming, the stick's
// hysteresis, and what each loss sends. A reader hands in what the pads report; the drive core decides
// the bytes, as it does for the keys.
#pragma once

#include "DriveOutlet.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorelin {

struct Control;
class DriveCore;

// The game-controller layout's names, as on an Xbox-style pad.
enum class PadButton : std::uint8_t {
    LeftShoulder, // LB: the dead-man; nothing drives unless it is held
    RightShoulder, // RB: a turn is a big one
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    East, // B: stop, armed or not
    North, // Y: faster
    South, // A: slower
};

enum class PadAxis : std::uint8_t { LeftX, LeftY };

// The system's number for one pad, unique while it is attached and never reused for another.
using PadId = std::int32_t;

enum class StickDirection : std::uint8_t { None, Up, Down, Left, Right };

// Where a stick points, from where it pointed: a direction is entered past half the travel and left below
// a third, so that a stick resting near a threshold does not flicker. The larger axis wins, and it takes
// over a direction already held only by a clear margin, so a stick resting on a diagonal does not flicker
// either. Axes as the game-controller API reports them: -32768 to 32767, down and right positive.
[[nodiscard]] StickDirection NextDirection(StickDirection now, int x, int y);

// What a pad holds when the panel first sees it.
struct PadHeld {
    bool leftShoulder = false;
    bool rightShoulder = false;
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    int x = 0;
    int y = 0;
};

struct PadShown {
    bool present = false; // at least one pad is attached
    bool armed = false; // one of them drives while LB is held

    friend constexpr bool operator==(PadShown, PadShown) = default;
};

class PadRules {
public:
    static constexpr int kEnter = 16'384; // half the travel
    static constexpr int kLeave = 10'923; // a third
    static constexpr int kTakeOver = 4'096; // an eighth beyond the held axis
    // A pad that went this soon after its direction was let go still counts as gone while it drove:
    // what looked like a let-go was most likely the system centring a pad already on its way out (its
    // last report at rest, or its centring read a read ahead of its removal).
    static constexpr std::chrono::milliseconds kGoneAfterLetGo{250};

    explicit PadRules(DriveCore& core, std::function<DriveClock::time_point()> clock = &DriveClock::now);

    // What it holds was held before the panel saw it: none of it arms or drives.
    void Added(PadId pad, const PadHeld& held = {});
    // Unplugged, out of range, its battery gone: a stop at once, for everything, if it was driving or
    // let go of its direction within kGoneAfterLetGo.
    void Removed(PadId pad);
    void Button(PadId pad, PadButton button, bool down);
    void Axis(PadId pad, PadAxis axis, int value);

    // Every pad drives again only after its stick has been neutral and LB has been pressed anew: the
    // window lost the keys (the caller has told the core), or the port is being (re)connected (a held
    // direction is let go here, which stops).
    void Disarm();

    // Told whenever whether a pad is there or armed changes, for the window's mark.
    void SetListener(std::function<void(PadShown)> listener);
    [[nodiscard]] PadShown Shown() const;
    // A pad's LB is down: a byte may follow any report, so its reports are worth reading at once.
    [[nodiscard]] bool ShoulderHeld() const;

private:
    struct Pad : PadHeld {
        PadId id = 0;
        StickDirection direction = StickDirection::None;
        bool armed = false;
        bool stopHeld = false; // B
        const Control* driving = nullptr; // the direction held in the core
        std::optional<DriveClock::time_point> letGoAt; // when the stick or d-pad last let go of a direction
    };

    Pad& PadOf(PadId id);
    void Steer(Pad& pad);
    // The dead-man let go, B, or the pad gone while it drove: one stop for everything, keys included,
    // and every pad disarmed.
    void LoseEverything();
    void Tell();

    void Press(const Pad& pad, const Control& control);
    void Release(const Pad& pad, const Control& control);

    DriveCore& core_;
    std::function<DriveClock::time_point()> clock_;
    std::vector<Pad> pads_;
    std::function<void(PadShown)> listener_;
    PadShown shown_;
};

} // namespace vorelin
