// Hold-to-drive without a toolkit: which inputs are held, what a press, a release or a loss sends, and
// which buttons show pressed. Every input of the panel comes in here and every byte leaves through the
// outlet it is given.
#pragma once

#include "DriveOutlet.h"
#include "IdentifyBlink.h"
#include "ReplaySchedule.h"
#include "SpeedCap.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorelin {

struct Control;

enum class InputSource { Key, Pad };

// One physical input: a key by where it sits on the keyboard (not by what it types, which a modifier
// changes between its press and its release), or one of a pad's directions.
struct InputId {
    InputSource source = InputSource::Key;
    std::uint32_t code = 0;

    friend constexpr bool operator==(InputId, InputId) = default;
};

// A key's identity from what the platform reports: its scan code, else its virtual key, else (an event
// made up by a program, which has neither) the key code the toolkit gave it.
[[nodiscard]] constexpr InputId PhysicalKey(std::uint32_t scanCode, std::uint32_t virtualKey, int toolkitKey)
{
    if (scanCode != 0) {
        return {InputSource::Key, scanCode};
    }
    if (virtualKey != 0) {
        return {InputSource::Key, virtualKey | 0x4000'0000U};
    }
    return {InputSource::Key, static_cast<std::uint32_t>(toolkitKey) | 0x8000'0000U};
}

struct InputPress {
    InputId id;
    const Control* control = nullptr; // the button it presses
    std::uint64_t stamp = 0; // the window system's time stamp of the event
    bool shortcut = false; // with Ctrl, Alt or Meta: someone else's shortcut, not a press of ours
};

// On a real port a replay runs only while 再生 is held down; on the simulated board it runs by itself,
// to be watched on the drawn vehicle.
enum class ReplayMode { WhileHeld, Free };

class DriveCore {
public:
    // Long enough for the press that X sends with a repeated key's release to arrive on a busy machine;
    // short beside the time a hand takes to let go.
    static constexpr std::chrono::milliseconds kRepeatGrace{30};

    using ShowDown = std::function<void(const Control& control, bool down)>;

    DriveCore(DriveOutlet& outlet, ShowDown show);

    // Zero where the window system reports a held key's repeat as presses alone: a release is a release.
    void SetReleaseGrace(std::chrono::milliseconds grace) { grace_ = grace; }
    [[nodiscard]] std::chrono::milliseconds ReleaseGrace() const { return grace_; }

    // The keep-alive's bounds: below, a 9600-baud line would carry little else; above, a board's
    // time-out long enough to wait for it would let a vehicle run on for over a second.
    static constexpr std::chrono::milliseconds kKeepAliveMin{50};
    static constexpr std::chrono::milliseconds kKeepAliveMax{1000};

    // While a drive is held, the command the board already has goes again every `interval`, for a
    // board that stops by itself when it hears nothing for a while; zero (the default) sends no repeat.
    // It costs nothing while nothing is held: no deadline, so no timer.
    void SetKeepAlive(std::chrono::milliseconds interval) { keepAlive_ = interval; }
    [[nodiscard]] std::chrono::milliseconds KeepAlive() const { return keepAlive_; }

    // Told whenever the vehicle starts or stops being driven by a held input, for whoever must stop it
    // should the panel die in between.
    void SetHoldListener(std::function<void(bool holding)> listener);

    // Told after every change of when the core next needs Expire, none when it needs nothing: the
    // owner of the one timer sets it there.
    void SetWake(std::function<void(std::optional<DriveClock::time_point> deadline)> wake);

    void Press(const InputPress& press, DriveClock::time_point now);
    void Release(InputId id, std::uint64_t stamp, DriveClock::time_point now);
    // The release grace ran out, a replay's byte or a keep-alive repeat fell due; the owner of the
    // timer calls this at Deadline().
    void Expire(DriveClock::time_point now);
    [[nodiscard]] std::optional<DriveClock::time_point> Deadline() const;

    // A click on a button: no hold, one press, one run.
    void Click(const Does& does);
    // Every input is gone at once (focus lost, minimised, hidden, the port box focused): a stop if
    // anything was driving.
    void LoseAll();
    // As LoseAll, but the line has just failed: a stop would fail the same way and ask for a second message.
    void Forget();
    // The panel ends (終了, the window closed, a signal): a stop first if anything was driving, then
    // the end.
    void End();
    // The panel was frozen during a hold and its watcher sent the stop meanwhile: everything lets go
    // as on a loss, the replay is over for good, and the stop goes again, after whatever the panel
    // sent on waking.
    void StoppedByWatcher();
    // The window has the keys again; `down` are the keys the window system says are down now, where it
    // may repeat them as presses nobody can tell from new ones (X). A key down that the core does not
    // hold counts only once it has been seen going up and down again; one that is up counts at its next press.
    void KeysDownOnReturn(const std::vector<InputId>& down);

    [[nodiscard]] bool Holding() const { return holding_; }

    // Sends a recorded drive again, each byte at its offset from now, and a stop at its end. Any input
    // meanwhile (a key, a click, a pad) stops it with a stop and does nothing else; so does letting
    // go of 再生 or losing the inputs, for a replay that runs only while held. A replay stopped never
    // goes on, after a reconnect or otherwise.
    void StartReplay(std::vector<ReplayStep> steps, ReplayMode mode, DriveClock::time_point now);
    void LetGoOfReplay();
    [[nodiscard]] bool Replaying() const { return replay_ && replay_->state() == ReplayState::Running; }
    // Told once a replay has ended, finished or stopped, with its timetable and lateness.
    void SetReplayListener(std::function<void(const ReplaySchedule& replay)> listener);

    // 「識別」: the board's LEDs run the identify pattern, then the LED lit before lights again. It
    // drives nothing, so it starts only while nothing drives or replays; any input, a loss or a
    // connect ends it first, and the LED it stopped on stays lit.
    void Identify(DriveClock::time_point now);
    [[nodiscard]] bool Identifying() const { return blink_.Running(); }
    // The LED the board was last told to light since the panel started, if any.
    [[nodiscard]] std::optional<BoardCommand> LitLed() const { return litLed_; }

    // The top speed: SpeedUp steps allowed above the board's starting speed, none for no cap. A
    // SpeedUp beyond it, from any input or a replay, is not sent; the listener hears of it.
    void SetTopSpeedSteps(std::optional<int> steps) { cap_.SetLimit(steps); }
    [[nodiscard]] const SpeedCap& speedCap() const { return cap_; }
    void SetWithheldListener(std::function<void(BoardCommand command, SendCause cause)> listener);

    // 「初期状態に戻す」: whatever runs ends with the stop, and the speed goes back down to the start.
    void BackToStart();
    // Where the room's settings turn 再生 off, a replay does not start.
    void SetReplayAllowed(bool allowed) { replayAllowed_ = allowed; }

private:
    class Wake;
    struct Held {
        InputId id;
        const Control* control;
        std::optional<std::uint64_t> releasedStamp; // let go, not yet counted (see Release)
        DriveClock::time_point releasedAt{};
    };
    // An input that was down at a loss (or that stopped a replay): its repeats, which some window
    // systems send as plain presses, must not drive. It counts again once let go and pressed anew.
    struct Stale {
        InputId id;
        std::optional<std::uint64_t> releasedStamp; // seen going up; a press of this stamp is X's repeat
    };

    void Send(const Does& does, SendCause cause);
    // Every held input lets go, with a stop if one drove: a loss, and a connect, which closes the line
    // that drives (the stop goes first, on it).
    void StopWhatDrives();
    // The line stalled and the outlet sent the stop instead of a byte: every hold lets go.
    void Stalled();
    // Whether a press is a stale input's repeat, which is dropped; forgets the input once it is pressed anew.
    bool StaleRepeat(const InputPress& press);
    void MarkStale(InputId id, std::optional<std::uint64_t> releasedStamp = {});
    // Counts the releases that are due, as one change: one stop or hand-over for all of them.
    void ApplyReleases(const std::function<bool(const Held&)>& due);
    void Drop(std::vector<Held>::iterator held);
    // Empties the held list, shows every button up, and says whether anything was driving.
    bool DropAll();
    [[nodiscard]] bool ShownDown(const Control& control) const;
    [[nodiscard]] const Held* Driving() const;
    void UpdateHolding();
    void SendDueReplay(DriveClock::time_point now);
    // When the next repeat of the drive the board has is due, if one is.
    [[nodiscard]] std::optional<DriveClock::time_point> KeepAliveDue() const;
    void SendDueKeepAlive(DriveClock::time_point now);
    // Stops a running replay; the stop byte with it unless the line has just failed.
    void StopReplay(bool sendStop);
    void EndReplay();
    void EndIdentify();
    void SendDueBlinks(DriveClock::time_point now);

    DriveOutlet& outlet_;
    ShowDown show_;
    std::function<void(bool)> holdListener_;
    std::chrono::milliseconds grace_ = kRepeatGrace;
    // In the order they went down; the last driving one held is the one that drives.
    std::vector<Held> held_;
    std::vector<Stale> stale_;
    bool holding_ = false;
    std::optional<ReplaySchedule> replay_;
    ReplayMode replayMode_ = ReplayMode::Free;
    std::function<void(std::optional<DriveClock::time_point>)> wake_;
    int depth_ = 0; // calls into the core under way, the outermost of which wakes its owner
    std::uint64_t replayRun_ = 0; // moves on whenever a replay starts, stops or is forgotten
    std::function<void(const ReplaySchedule&)> replayListener_;
    std::chrono::milliseconds keepAlive_{0};
    std::optional<DriveClock::time_point> lastDriveAt_; // when the last drive byte went, while keep-alive is on
    IdentifyBlink blink_;
    std::optional<BoardCommand> litLed_;
    SpeedCap cap_;
    std::function<void(BoardCommand, SendCause)> withheldListener_;
    bool replayAllowed_ = true;
};

} // namespace vorelin
