// The system's gamepads, read through SDL and handed to the pad rules.
#include "PadReader.h"

#include "DeviceWatch.h"
#include "GameDevices.h"
#include "NodeWake.h"
#include "SdlLibrary.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace vorelin {
namespace {

std::optional<PadButton> ButtonOf(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::DpadRight;
    case SDL_CONTROLLER_BUTTON_B:
        return PadButton::East;
    case SDL_CONTROLLER_BUTTON_Y:
        return PadButton::North;
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::South;
    default:
        return std::nullopt;
    }
}

std::optional<PadAxis> AxisOf(Uint8 axis)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return PadAxis::LeftY;
    default:
        return std::nullopt;
    }
}

PadHeld HeldOn(const SdlLibrary& sdl, SDL_GameController* controller)
{
    const auto button = [&](SDL_GameControllerButton which) {
        return sdl.GameControllerGetButton(controller, which) != 0;
    };
    PadHeld held;
    held.leftShoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    held.rightShoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    held.up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    held.down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    held.left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    held.right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    held.x = sdl.GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    held.y = sdl.GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    return held;
}

} // namespace

PadReader::PadReader(PadRules& rules, QObject* parent)
    : QObject(parent)
    , rules_(rules)
    , readTimer_(new QTimer(this))
{
    readTimer_->setTimerType(Qt::PreciseTimer);
    connect(readTimer_, &QTimer::timeout, this, &PadReader::Read);
}

PadReader::~PadReader()
{
    if (!started_) {
        return;
    }
    sdl_->DelEventWatch(&PadReader::Watch, this);
    for (const Open& pad : pads_) {
        sdl_->GameControllerClose(pad.controller);
    }
    sdl_->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void PadReader::Start()
{
    if (devices_) {
        return;
    }
    // Watching first: a pad that comes while SDL is looked for is still seen.
    devices_ = std::make_unique<DeviceWatch>(*this, [this] { DevicesChanged(); });
    if (PadMayBeAttached()) {
        StartSdl();
    }
}

void PadReader::DevicesChanged()
{
    if (!started_ && !(PadMayBeAttached() && StartSdl())) {
        return;
    }
    // The device node shows before the system has set it up for reading: look again a little later.
    Read();
    for (const int ms : {100, 500, 2000}) {
        QTimer::singleShot(ms, this, &PadReader::Read);
    }
}

bool PadReader::StartSdl()
{
    if (started_) {
        return true;
    }
    if (!sdl_) {
        auto loaded = LoadSdl();
        if (!loaded) {
            return false; // no SDL, no pads
        }
        sdl_ = std::make_unique<SdlLibrary>(*loaded);
    }
    sdl_->SetMainReady();
    // The panel's own handlers turn an ending signal into a clean end; SDL's would take them over.
    sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL has no window here to be in the background of: every report counts.
    sdl_->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl_->InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return false; // no pads on this system, and nothing to wake for
    }
    started_ = true;
    sdl_->AddEventWatch(&PadReader::Watch, this);
    for (int index = 0; index < sdl_->NumJoysticks(); ++index) {
        Take(index);
    }
    Read();
    return true;
}

// A pad made inside the program (a virtual one) is announced on the thread that made it, between two
// reads: wake the reader for it. Everything else arrives while the reader itself asks for it.
int PadReader::Watch(void* self, SDL_Event* event)
{
    auto* reader = static_cast<PadReader*>(self);
    if (event->type == SDL_CONTROLLERDEVICEADDED || event->type == SDL_JOYDEVICEADDED) {
        const bool fromRead = reader->reading_ && QThread::currentThread() == reader->thread();
        if (!fromRead && !reader->readQueued_.exchange(true)) {
            QMetaObject::invokeMethod(reader, &PadReader::Read, Qt::QueuedConnection);
        }
    }
    return 0;
}

void PadReader::Read()
{
    if (!started_) {
        return;
    }
    readQueued_ = false;
    reading_ = true;
    sdl_->GameControllerUpdate();
    // The whole read before any of it: SDL centres a pad's sticks and lets go of its buttons just before
    // it tells of the pad's removal, and that let-go, seen first, would hand the drive to a key held
    // meanwhile instead of stopping everything. A pad taken meanwhile updates SDL once more: what that
    // leaves in the queue is read at once too. Each batch is the read's own: a failure message's event
    // loop, run from a send, may read again meanwhile.
    for (std::vector<SDL_Event> batch = TakeQueue(); !batch.empty(); batch = TakeQueue()) {
        const std::vector<PadId> gone = Gone(batch);
        for (const SDL_Event& event : batch) {
            Handle(event, gone);
        }
        for (const PadId id : gone) {
            Drop(id); // detached with nothing of its own in the read
        }
    }
    FlushAll();
    reading_ = false;
    ++reads_;
    // Read on a timer only while there is a pad that does not wake the reader itself, and often only
    // while it may drive.
    if (std::all_of(pads_.begin(), pads_.end(), [](const Open& pad) { return pad.wake != nullptr; })) {
        readTimer_->stop();
        return;
    }
    const auto every = Spacing();
    if (!readTimer_->isActive() || readTimer_->intervalAsDuration() != every) {
        readTimer_->start(every);
    }
}

std::vector<SDL_Event> PadReader::TakeQueue() const
{
    std::vector<SDL_Event> batch;
    std::array<SDL_Event, 32> events{};
    int count = 0;
    while ((count = sdl_->PeepEvents(
                events.data(), static_cast<int>(events.size()), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT))
        > 0) {
        batch.insert(batch.end(), events.begin(), events.begin() + count);
    }
    return batch;
}

std::vector<PadId> PadReader::Gone(const std::vector<SDL_Event>& batch) const
{
    std::vector<PadId> gone;
    for (const SDL_Event& event : batch) {
        if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
            gone.push_back(event.cdevice.which);
        }
    }
    // SDL marks a pad detached as it centres it, before it queues the removal.
    for (const Open& pad : pads_) {
        if (sdl_->GameControllerGetAttached(pad.controller) == SDL_FALSE) {
            gone.push_back(pad.id);
        }
    }
    return gone;
}

void PadReader::Handle(const SDL_Event& event, const std::vector<PadId>& gone)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        Take(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        Drop(event.cdevice.which);
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (const auto axis = AxisOf(event.caxis.axis);
            axis && IsOpen(event.caxis.which) && !DroppedAsGone(event.caxis.which, gone)) {
            const PadId id = event.caxis.which;
            const auto held = std::find_if(motion_.begin(), motion_.end(),
                [&](const Motion& each) { return each.id == id && each.axis == *axis; });
            if (held != motion_.end()) {
                held->value = event.caxis.value;
            } else {
                motion_.push_back({id, *axis, event.caxis.value});
            }
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const auto button = ButtonOf(event.cbutton.button); button && IsOpen(event.cbutton.which)) {
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            if (!down && DroppedAsGone(event.cbutton.which, gone)) {
                break;
            }
            Flush(event.cbutton.which);
            rules_.Button(event.cbutton.which, *button, down);
        }
        break;
    default:
        break;
    }
}

bool PadReader::DroppedAsGone(PadId id, const std::vector<PadId>& gone)
{
    if (std::find(gone.begin(), gone.end(), id) == gone.end()) {
        return false;
    }
    // What it pressed before still counts, in its order; from its first let-go on, it is gone.
    Drop(id);
    return true;
}

std::chrono::milliseconds PadReader::Spacing() const
{
    return rules_.ShoulderHeld() ? kReadEvery : kReadAtRest;
}

bool PadReader::IsOpen(PadId id) const
{
    return std::any_of(pads_.begin(), pads_.end(), [id](const Open& pad) { return pad.id == id; });
}

void PadReader::Take(int deviceIndex)
{
    const PadId id = sdl_->JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || !sdl_->IsGameController(deviceIndex) || IsOpen(id)) {
        return;
    }
    SDL_GameController* controller = sdl_->GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    pads_.push_back({id, controller,
        WakeOnNode(
            sdl_->GameControllerPath(controller), [this] { Read(); }, [this] { return Spacing(); })});
    // One more update first, so that what the pad holds is its own report and not the zeros before it;
    // the events of that report then repeat what the rules already know.
    sdl_->GameControllerUpdate();
    rules_.Added(id, HeldOn(*sdl_, controller));
}

void PadReader::Drop(PadId id)
{
    const auto pad = std::find_if(pads_.begin(), pads_.end(), [id](const Open& each) { return each.id == id; });
    if (pad == pads_.end()) {
        return;
    }
    // What it moved before it went is stale: its stop goes out now.
    std::erase_if(motion_, [id](const Motion& each) { return each.id == id; });
    sdl_->GameControllerClose(pad->controller);
    // The read may have come from the node's own wake, still running: let it go once that has returned.
    if (pad->wake) {
        QTimer::singleShot(0, this, [wake = std::shared_ptr<NodeWake>(std::move(pad->wake))] {});
    }
    pads_.erase(pad);
    rules_.Removed(id);
}

void PadReader::Flush(PadId id)
{
    // Taken out before any is handed on, as in FlushAll: a read run meanwhile adds to motion_.
    const auto its =
        std::stable_partition(motion_.begin(), motion_.end(), [id](const Motion& each) { return each.id != id; });
    const std::vector<Motion> motion(its, motion_.end());
    motion_.erase(its, motion_.end());
    for (const Motion& each : motion) {
        rules_.Axis(each.id, each.axis, each.value);
    }
}

void PadReader::FlushAll()
{
    const std::vector<Motion> motion = std::exchange(motion_, {});
    for (const Motion& each : motion) {
        rules_.Axis(each.id, each.axis, each.value);
    }
}

} // namespace vorelin
