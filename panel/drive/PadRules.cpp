// A gamepad's safety rules, apart from any device.
#include "PadRules.h"

#include "Controls.h"
#include "DriveCore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace vorelin {
namespace {

constexpr int kFullTravel = 32'767;

// What each of a pad's inputs presses, by its place in the pad's share of input codes.
constexpr std::array<const Control*, 9> kPadControls{&ControlNamed("GO"), &ControlNamed("Back"),
    &ControlNamed("Left_Small"), &ControlNamed("Right_Small"), &ControlNamed("Left_Big"), &ControlNamed("Right_Big"),
    &ControlNamed("Stop"), &ControlNamed("Speed_Up"), &ControlNamed("Speed_Down")};

// Each pad has sixteen input codes of its own, so that two pads, or a pad and a key, are told apart.
InputId InputOf(PadId pad, const Control& control)
{
    const auto slot = static_cast<std::uint32_t>(
        std::find(kPadControls.begin(), kPadControls.end(), &control) - kPadControls.begin());
    return {InputSource::Pad, (static_cast<std::uint32_t>(pad) << 4U) | slot};
}

const Control* ControlFor(StickDirection direction, bool big)
{
    switch (direction) {
    case StickDirection::Up:
        return &ControlNamed("GO");
    case StickDirection::Down:
        return &ControlNamed("Back");
    case StickDirection::Left:
        return big ? &ControlNamed("Left_Big") : &ControlNamed("Left_Small");
    case StickDirection::Right:
        return big ? &ControlNamed("Right_Big") : &ControlNamed("Right_Small");
    case StickDirection::None:
        break;
    }
    return nullptr;
}

int Along(StickDirection direction, int x, int y)
{
    switch (direction) {
    case StickDirection::Up:
        return -y;
    case StickDirection::Down:
        return y;
    case StickDirection::Left:
        return -x;
    case StickDirection::Right:
        return x;
    case StickDirection::None:
        break;
    }
    return 0;
}

bool Vertical(StickDirection direction)
{
    return direction == StickDirection::Up || direction == StickDirection::Down;
}

StickDirection OnX(int x)
{
    return x < 0 ? StickDirection::Left : StickDirection::Right;
}

StickDirection OnY(int y)
{
    return y < 0 ? StickDirection::Up : StickDirection::Down;
}

} // namespace

StickDirection NextDirection(StickDirection now, int x, int y)
{
    if (now != StickDirection::None) {
        const int held = Along(now, x, y);
        if (held >= PadRules::kLeave) {
            const int across = Vertical(now) ? x : y;
            const int acrossMagnitude = std::abs(across);
            if (acrossMagnitude > PadRules::kEnter && acrossMagnitude > held + PadRules::kTakeOver) {
                return Vertical(now) ? OnX(across) : OnY(across);
            }
            return now;
        }
    }
    const int ax = std::abs(x);
    const int ay = std::abs(y);
    if (std::max(ax, ay) <= PadRules::kEnter) {
        return StickDirection::None;
    }
    return ax > ay ? OnX(x) : OnY(y);
}

PadRules::PadRules(DriveCore& core, std::function<DriveClock::time_point()> clock)
    : core_(core)
    , clock_(std::move(clock))
{
}

void PadRules::SetListener(std::function<void(PadShown)> listener)
{
    listener_ = std::move(listener);
}

PadShown PadRules::Shown() const
{
    return {!pads_.empty(), std::any_of(pads_.begin(), pads_.end(), [](const Pad& pad) { return pad.armed; })};
}

bool PadRules::ShoulderHeld() const
{
    return std::any_of(pads_.begin(), pads_.end(), [](const Pad& pad) { return pad.leftShoulder; });
}

PadRules::Pad& PadRules::PadOf(PadId id)
{
    const auto found = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
    if (found != pads_.end()) {
        return *found;
    }
    // Heard of only through an event: the state it started from is not known, and nothing of it arms.
    pads_.push_back({});
    pads_.back().id = id;
    return pads_.back();
}

void PadRules::Added(PadId id, const PadHeld& held)
{
    const bool known = std::any_of(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
    if (!known) {
        Pad& pad = PadOf(id);
        static_cast<PadHeld&>(pad) = held;
        Steer(pad);
    }
    Tell();
}

void PadRules::Removed(PadId id)
{
    const auto found = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
    if (found == pads_.end()) {
        return;
    }
    const bool driving = found->driving != nullptr || (found->letGoAt && clock_() - *found->letGoAt <= kGoneAfterLetGo);
    pads_.erase(found);
    if (driving) {
        LoseEverything();
    }
    Tell();
}

void PadRules::Button(PadId id, PadButton button, bool down)
{
    Pad& pad = PadOf(id);
    switch (button) {
    case PadButton::LeftShoulder:
        if (down == pad.leftShoulder) {
            break;
        }
        pad.leftShoulder = down;
        if (down) {
            // Only a press with the stick at rest arms: one held while the stick was pushed, or through
            // a start, a reconnect or a loss, does not.
            const bool neutral =
                !pad.up && !pad.down && !pad.left && !pad.right && std::abs(pad.x) < kLeave && std::abs(pad.y) < kLeave;
            pad.armed = neutral;
        } else if (pad.armed) {
            pad.armed = false;
            if (pad.driving != nullptr) {
                LoseEverything();
            }
        }
        break;
    case PadButton::RightShoulder:
        pad.rightShoulder = down;
        break;
    case PadButton::DpadUp:
        pad.up = down;
        break;
    case PadButton::DpadDown:
        pad.down = down;
        break;
    case PadButton::DpadLeft:
        pad.left = down;
        break;
    case PadButton::DpadRight:
        pad.right = down;
        break;
    case PadButton::East: {
        const Control& stop = ControlNamed("Stop");
        // B reported down again while held is no new press: it would stop what a key drives meanwhile.
        if (down == std::exchange(pad.stopHeld, down)) {
            break;
        }
        if (down && pad.driving != nullptr) {
            // One change, one stop: the direction let go and the stop pressed would each send one (and a
            // key held beneath would take over between the two).
            LoseEverything();
        } else if (down) {
            // Stopped by hand, the pad is disarmed like after any loss: the stick, still pushed, would
            // otherwise drive again at its next change.
            pad.armed = false;
            Press(pad, stop);
        } else {
            Release(pad, stop);
        }
        break;
    }
    case PadButton::North:
    case PadButton::South: {
        const Control& speed = ControlNamed(button == PadButton::North ? "Speed_Up" : "Speed_Down");
        if (down && pad.armed) {
            Press(pad, speed);
        } else if (!down) {
            Release(pad, speed);
        }
        break;
    }
    }
    Steer(pad);
    Tell();
}

void PadRules::Axis(PadId id, PadAxis axis, int value)
{
    Pad& pad = PadOf(id);
    (axis == PadAxis::LeftX ? pad.x : pad.y) = value;
    Steer(pad);
}

void PadRules::Disarm()
{
    for (Pad& pad : pads_) {
        pad.armed = false;
        if (pad.driving != nullptr) {
            Release(pad, *std::exchange(pad.driving, nullptr));
        }
    }
    Tell();
}

void PadRules::Steer(Pad& pad)
{
    // The d-pad is a stick at full travel on its own axis.
    const int x = pad.left ? -kFullTravel : pad.right ? kFullTravel : pad.x;
    const int y = pad.up ? -kFullTravel : pad.down ? kFullTravel : pad.y;
    pad.direction = NextDirection(pad.direction, x, y);
    const Control* wanted = pad.armed ? ControlFor(pad.direction, pad.rightShoulder) : nullptr;
    if (wanted == pad.driving) {
        return;
    }
    // The new direction first: the core then hands over with one byte, not a stop and a start.
    const Control* was = std::exchange(pad.driving, wanted);
    if (wanted != nullptr) {
        Press(pad, *wanted);
    } else {
        pad.letGoAt = clock_();
    }
    if (was != nullptr) {
        Release(pad, *was);
    }
}

void PadRules::LoseEverything()
{
    for (Pad& pad : pads_) {
        pad.armed = false;
        pad.driving = nullptr;
    }
    core_.LoseAll();
}

void PadRules::Press(const Pad& pad, const Control& control)
{
    core_.Press({InputOf(pad.id, control), &control, 0, false}, clock_());
}

void PadRules::Release(const Pad& pad, const Control& control)
{
    core_.Release(InputOf(pad.id, control), 0, clock_());
}

void PadRules::Tell()
{
    const PadShown now = Shown();
    if (now != shown_) {
        shown_ = now;
        if (listener_) {
            listener_(now);
        }
    }
}

} // namespace vorelin
