// Hold-to-drive: the rules, apart from any window or device.
#include "DriveCore.h"

#include "Controls.h"

#include <algorithm>
#include <utility>

namespace vorelin {
namespace {

[[nodiscard]] SendCause CauseOf(InputSource source)
{
    return source == InputSource::Pad ? SendCause::Pad : SendCause::Key;
}

} // namespace

// A replayed byte this much after its time means the panel was held up (stopped in a debugger, a
// stuck main thread): what follows is no longer the drive recorded, and the board must stop.
constexpr std::chrono::milliseconds kReplayTooLate{50};
// Below the 250 ms after which the watcher of a frozen panel sends the stop.
constexpr std::chrono::milliseconds kKeepAliveLateAtMost{200};

DriveCore::DriveCore(DriveOutlet& outlet, ShowDown show)
    : outlet_(outlet)
    , show_(std::move(show))
{
    outlet_.SetStallListener([this] { Stalled(); });
}

// Tells the owner of the timer when the next deadline is, once the outermost call is done.
class DriveCore::Wake {
public:
    explicit Wake(DriveCore& core)
        : core_(core)
    {
        ++core_.depth_;
    }
    ~Wake()
    {
        if (--core_.depth_ == 0 && core_.wake_) {
            core_.wake_(core_.Deadline());
        }
    }
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;

private:
    DriveCore& core_;
};

void DriveCore::SetWake(std::function<void(std::optional<DriveClock::time_point>)> wake)
{
    wake_ = std::move(wake);
}

void DriveCore::SetHoldListener(std::function<void(bool)> listener)
{
    holdListener_ = std::move(listener);
}

void DriveCore::Press(const InputPress& press, DriveClock::time_point /*now*/)
{
    const Wake wake(*this);
    if (StaleRepeat(press) || press.control == nullptr || press.shortcut) {
        return;
    }
    EndIdentify();
    if (Replaying()) {
        // The operator's first touch during a replay is a stop, whatever it would do otherwise; held
        // on, the key must not drive once the replay has gone.
        MarkStale(press.id);
        StopReplay(true);
        return;
    }
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& each) { return each.id == press.id; });
    if (held != held_.end()) {
        if (!held->releasedStamp) {
            return; // a repeat the platform did not mark as one
        }
        if (*held->releasedStamp == press.stamp) {
            // X repeats a held key as a release and a press of one time stamp.
            held->releasedStamp.reset();
            return;
        }
        // Let go and pressed again within the grace: both count, in their order.
        const InputId id = held->id;
        ApplyReleases([id](const Held& each) { return each.id == id; });
    }
    held_.push_back({press.id, press.control, {}, {}});
    show_(*press.control, true);
    if (PressedOnRelease(*press.control)) {
        return;
    }
    UpdateHolding();
    Send(press.control->does, CauseOf(press.id.source));
}

void DriveCore::Release(InputId id, std::uint64_t stamp, DriveClock::time_point now)
{
    const Wake wake(*this);
    if (const auto stale = std::find_if(stale_.begin(), stale_.end(), [&](const Stale& each) { return each.id == id; });
        stale != stale_.end()) {
        stale->releasedStamp = stamp;
        return;
    }
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& each) { return each.id == id; });
    if (held == held_.end() || held->releasedStamp) {
        return; // pressed before the panel had the input, or already let go
    }
    held->releasedStamp = stamp;
    held->releasedAt = now;
    if (id.source == InputSource::Key && grace_ > std::chrono::milliseconds::zero()) {
        return;
    }
    ApplyReleases([](const Held&) { return true; });
}

void DriveCore::Expire(DriveClock::time_point now)
{
    const Wake wake(*this);
    ApplyReleases([this, now](const Held& each) { return each.releasedAt + grace_ <= now; });
    SendDueReplay(now);
    SendDueKeepAlive(now);
    SendDueBlinks(now);
}

std::optional<DriveClock::time_point> DriveCore::Deadline() const
{
    std::optional<DriveClock::time_point> first;
    if (replay_) {
        first = replay_->nextDueAt();
    }
    if (const auto blink = blink_.NextAt(); blink && (!first || *blink < *first)) {
        first = blink;
    }
    for (const Held& each : held_) {
        if (each.releasedStamp && (!first || each.releasedAt + grace_ < *first)) {
            first = each.releasedAt + grace_;
        }
    }
    if (const auto repeat = KeepAliveDue(); repeat && (!first || *repeat < *first)) {
        first = repeat;
    }
    return first;
}

std::optional<DriveClock::time_point> DriveCore::KeepAliveDue() const
{
    // A stop needs no repeat: a board that heard nothing stops anyway.
    const auto drive = outlet_.LastDrive();
    if (keepAlive_ <= std::chrono::milliseconds::zero() || !holding_ || !lastDriveAt_ || !drive
        || *drive == BoardCommand::Halt) {
        return {};
    }
    return *lastDriveAt_ + keepAlive_;
}

void DriveCore::SendDueKeepAlive(DriveClock::time_point now)
{
    const auto due = KeepAliveDue();
    if (!due || *due > now) {
        return;
    }
    // A repeat this late means the panel was held up (stopped, its thread stuck): the board may have
    // stopped on its own time-out, or the watcher of a frozen panel sent the stop, which the panel may
    // not have heard of yet. A repeat now would start the vehicle again with nobody knowing: the stop
    // goes instead, and the inputs held drive again only on a new press.
    const auto tooLate = std::min<std::chrono::milliseconds>(keepAlive_, kKeepAliveLateAtMost);
    if (now - *due > tooLate) {
        if (Replaying()) {
            StopReplay(true);
        } else if (DropAll()) {
            Send(Drives(BoardCommand::Halt), SendCause::StopOnLoss);
        }
        UpdateHolding();
        return;
    }
    if (outlet_.Backlog() > 0) {
        // Bytes still on their way keep the board listening as well as a repeat would, and a repeat
        // would only queue behind them.
        lastDriveAt_ = now;
        return;
    }
    Send(DoesOf(*outlet_.LastDrive()), SendCause::KeepAlive);
}

void DriveCore::ApplyReleases(const std::function<bool(const Held&)>& due)
{
    std::vector<Held> letGo;
    bool drivingLetGo = false;
    for (auto each = held_.begin(); each != held_.end();) {
        if (each->releasedStamp && due(*each)) {
            drivingLetGo = drivingLetGo || DrivesWhileHeld(*each->control);
            letGo.push_back(*each);
            each = held_.erase(each);
        } else {
            ++each;
        }
    }
    // The buttons come up once the byte is out: the stop does not wait for their repaint.
    const auto showLetGoUp = [&] {
        for (const Held& each : letGo) {
            if (!ShownDown(*each.control)) {
                show_(*each.control, false);
            }
        }
    };
    // Everything is decided before anything is sent: a send that fails forgets every held input.
    std::optional<std::pair<Does, SendCause>> send;
    if (drivingLetGo) {
        const Held* driving = Driving();
        const bool anyDriveHeld =
            std::any_of(held_.begin(), held_.end(), [](const Held& each) { return DrivesWhileHeld(*each.control); });
        if (driving != nullptr) {
            // Handing over to the one still held: nothing to send when that is what the board last heard.
            if (outlet_.LastDrive() != driving->control->does.command) {
                send.emplace(driving->control->does, CauseOf(driving->id.source));
            }
        } else if (!anyDriveHeld) {
            send.emplace(Drives(BoardCommand::Halt), SendCause::StopOnRelease);
        }
        // Else only inputs let go within the grace are left: their own release stops.
    }
    for (const Held& each : letGo) {
        if (PressedOnRelease(*each.control)) {
            // Space or Enter let go on 通信開始 or 終了 is their press, as a button's own would be.
            if (each.control->does.role == Role::Exit) {
                showLetGoUp();
                End();
                return;
            }
            // A hand-over would be moot, as the connect stops whatever drives; a stop due anyway goes first.
            if (send && send->first.command != BoardCommand::Halt) {
                send.reset();
            }
            if (send) {
                Send(send->first, send->second);
                send.reset();
            }
            // Every connect closes the port first; a board left driving there would go on with nobody at it.
            StopWhatDrives();
            Send(each.control->does, CauseOf(each.id.source));
        }
    }
    if (send) {
        Send(send->first, send->second);
    }
    showLetGoUp();
    UpdateHolding();
}

void DriveCore::Click(const Does& does)
{
    const Wake wake(*this);
    if (does.role == Role::Exit) {
        End();
        return;
    }
    EndIdentify();
    if (Replaying()) {
        StopReplay(true);
        return;
    }
    if (does.role == Role::Connect) {
        // Every connect closes the port first; a board left driving there would go on with nobody at it.
        StopWhatDrives();
    }
    Send(does, SendCause::Click);
}

void DriveCore::StopWhatDrives()
{
    EndIdentify();
    if (DropAll()) {
        Send(Drives(BoardCommand::Halt), SendCause::StopOnLoss);
    }
    UpdateHolding();
}

void DriveCore::LoseAll()
{
    const Wake wake(*this);
    // A replay is held in 「走行記録」, whose own loss lets go of it: the panel's keys going there is
    // not one.
    StopWhatDrives();
}

void DriveCore::Forget()
{
    const Wake wake(*this);
    EndIdentify();
    StopReplay(false);
    DropAll();
    UpdateHolding();
}

void DriveCore::End()
{
    const Wake wake(*this);
    EndIdentify();
    const bool replaying = Replaying();
    ++replayRun_;
    if (replaying) {
        replay_->stop();
    }
    if (DropAll() || replaying) {
        Send(Drives(BoardCommand::Halt), SendCause::Ending);
    }
    if (replaying) {
        EndReplay();
    }
    UpdateHolding();
    Send(kExits, SendCause::Ending);
}

void DriveCore::StoppedByWatcher()
{
    const Wake wake(*this);
    EndIdentify();
    ++replayRun_;
    if (Replaying()) {
        replay_->stop();
        EndReplay();
    }
    DropAll();
    // The watcher's stop went while the panel stood still; a press the panel took on waking, before
    // it heard of the stop, may have gone after it. The panel's own stop settles it.
    Send(Drives(BoardCommand::Halt), SendCause::StopByWatcher);
    UpdateHolding();
}

void DriveCore::Stalled()
{
    // Called from inside a send: the stop has gone, so this only lets go.
    EndIdentify();
    ++replayRun_;
    if (Replaying()) {
        replay_->stop();
        EndReplay();
    }
    DropAll();
    UpdateHolding();
}

void DriveCore::KeysDownOnReturn(const std::vector<InputId>& down)
{
    const Wake wake(*this);
    const auto isDown = [&](InputId id) { return std::find(down.begin(), down.end(), id) != down.end(); };
    // A stale key seen up now was let go while the window did not have it: its next press is a new one.
    std::erase_if(stale_, [&](const Stale& each) { return each.id.source == InputSource::Key && !isDown(each.id); });
    // A key pressed in another window and held into this one: its repeats are no press of ours.
    for (const InputId id : down) {
        const bool held = std::any_of(held_.begin(), held_.end(), [&](const Held& each) { return each.id == id; });
        const bool stale = std::any_of(stale_.begin(), stale_.end(), [&](const Stale& each) { return each.id == id; });
        if (!held && !stale) {
            stale_.push_back({id, {}});
        }
    }
}

bool DriveCore::StaleRepeat(const InputPress& press)
{
    const auto stale =
        std::find_if(stale_.begin(), stale_.end(), [&](const Stale& each) { return each.id == press.id; });
    if (stale == stale_.end()) {
        return false;
    }
    if (!stale->releasedStamp || *stale->releasedStamp == press.stamp) {
        // Pressed with no release seen, or X's release-and-press pair of one time stamp: still held.
        stale->releasedStamp.reset();
        return true;
    }
    stale_.erase(stale);
    return false;
}

void DriveCore::MarkStale(InputId id, std::optional<std::uint64_t> releasedStamp)
{
    // A pad repeats nothing, and its own rules ask for neutral and a new LB after a loss.
    if (id.source == InputSource::Key
        && std::none_of(stale_.begin(), stale_.end(), [&](const Stale& each) { return each.id == id; })) {
        stale_.push_back({id, releasedStamp});
    }
}

void DriveCore::StartReplay(std::vector<ReplayStep> steps, ReplayMode mode, DriveClock::time_point now)
{
    const Wake wake(*this);
    if (!replayAllowed_) {
        return;
    }
    EndIdentify();
    StopReplay(true);
    if (DropAll()) {
        Send(Drives(BoardCommand::Halt), SendCause::StopOnLoss);
    }
    // On a real line no two bytes closer than a character's time, so that none waits in the port
    // with the stop behind it.
    constexpr std::chrono::microseconds kCharacterAt9600{1042};
    replay_.emplace(std::move(steps), mode == ReplayMode::WhileHeld ? kCharacterAt9600 : std::chrono::microseconds{});
    replayMode_ = mode;
    replay_->start(now);
    UpdateHolding();
    SendDueReplay(now);
}

void DriveCore::LetGoOfReplay()
{
    const Wake wake(*this);
    if (Replaying() && replayMode_ == ReplayMode::WhileHeld) {
        StopReplay(true);
    }
}

void DriveCore::SetReplayListener(std::function<void(const ReplaySchedule&)> listener)
{
    replayListener_ = std::move(listener);
}

void DriveCore::SendDueReplay(DriveClock::time_point now)
{
    if (!replay_ || replay_->state() != ReplayState::Running) {
        return;
    }
    if (replayMode_ == ReplayMode::WhileHeld) {
        if (const auto dueAt = replay_->nextDueAt(); dueAt && now - *dueAt > kReplayTooLate) {
            StopReplay(true);
            return;
        }
    }
    // Copied out first: a send that fails forgets the replay under the loop.
    const std::span<const ReplayStep> due = replay_->takeDue(now);
    const std::vector<ReplayStep> steps(due.begin(), due.end());
    const std::uint64_t run = replayRun_;
    for (const ReplayStep& step : steps) {
        Send(DoesOf(step.command), SendCause::Replay);
        if (run != replayRun_) {
            return;
        }
    }
    if (replay_->state() == ReplayState::Finished) {
        ++replayRun_;
        // Whatever the drive ended on, a replay always ends stopped.
        Send(Drives(BoardCommand::Halt), SendCause::Replay);
        EndReplay();
        UpdateHolding();
    }
}

void DriveCore::StopReplay(bool sendStop)
{
    ++replayRun_;
    if (!Replaying()) {
        return;
    }
    replay_->stop();
    if (sendStop) {
        Send(Drives(BoardCommand::Halt), SendCause::Replay);
    }
    EndReplay();
    UpdateHolding();
}

void DriveCore::EndReplay()
{
    if (replayListener_ && replay_) {
        replayListener_(*replay_);
    }
}

void DriveCore::Send(const Does& does, SendCause cause)
{
    // One gate for every input and the replay alike: past the top speed a SpeedUp does not go.
    if (does.role == Role::Speed && !cap_.Allows(does.command)) {
        if (withheldListener_) {
            withheldListener_(does.command, cause);
        }
        return;
    }
    if (!outlet_.Run(does, cause)) {
        return;
    }
    if (does.role == Role::Drive && keepAlive_ > std::chrono::milliseconds::zero()) {
        lastDriveAt_ = outlet_.Now();
    }
    if (does.role == Role::Speed) {
        cap_.Sent(does.command);
    } else if (does.role == Role::Led) {
        litLed_ = does.command;
    }
}

void DriveCore::SetWithheldListener(std::function<void(BoardCommand, SendCause)> listener)
{
    withheldListener_ = std::move(listener);
}

void DriveCore::Identify(DriveClock::time_point now)
{
    const Wake wake(*this);
    if (holding_ || Replaying() || blink_.Running()) {
        return;
    }
    blink_.Start(litLed_, now);
    SendDueBlinks(now);
}

void DriveCore::SendDueBlinks(DriveClock::time_point now)
{
    const std::uint64_t run = replayRun_;
    for (const BoardCommand led : blink_.TakeDue(now)) {
        Send(DoesOf(led), SendCause::Identify);
        // A send that failed ended it (the failure's message is a loss).
        if (run != replayRun_ || !blink_.Running()) {
            return;
        }
    }
}

void DriveCore::EndIdentify()
{
    if (blink_.Running()) {
        ++replayRun_;
        blink_.Stop();
    }
}

void DriveCore::BackToStart()
{
    const Wake wake(*this);
    EndIdentify();
    const bool replaying = Replaying();
    if (replaying) {
        ++replayRun_;
        replay_->stop();
    }
    DropAll();
    Send(Drives(BoardCommand::Halt), SendCause::BackToStart);
    if (replaying) {
        EndReplay();
    }
    UpdateHolding();
    // Down one step at a time, each read back as a press of 「SpeedDown」 would be; a send that fails
    // leaves the count where the board is.
    for (int left = cap_.Steps(); left > 0 && cap_.Steps() == left; --left) {
        Send(Speeds(BoardCommand::SpeedDown), SendCause::BackToStart);
    }
}

bool DriveCore::DropAll()
{
    const bool driving =
        std::any_of(held_.begin(), held_.end(), [](const Held& each) { return DrivesWhileHeld(*each.control); });
    const std::vector<Held> dropped = std::exchange(held_, {});
    for (const Held& each : dropped) {
        MarkStale(each.id, each.releasedStamp);
    }
    for (const Held& each : dropped) {
        show_(*each.control, false);
    }
    return driving;
}

bool DriveCore::ShownDown(const Control& control) const
{
    return std::any_of(held_.begin(), held_.end(), [&](const Held& each) { return each.control == &control; });
}

const DriveCore::Held* DriveCore::Driving() const
{
    const auto driving = std::find_if(held_.rbegin(), held_.rend(),
        [](const Held& each) { return DrivesWhileHeld(*each.control) && !each.releasedStamp; });
    return driving == held_.rend() ? nullptr : &*driving;
}

void DriveCore::UpdateHolding()
{
    const bool holding = Replaying()
        || std::any_of(held_.begin(), held_.end(), [](const Held& each) { return DrivesWhileHeld(*each.control); });
    if (holding != holding_) {
        holding_ = holding;
        if (holdListener_) {
            holdListener_(holding);
        }
    }
}

} // namespace vorelin
