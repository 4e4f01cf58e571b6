// Why the panel sent a byte: what every byte leaving the panel carries with it to its listeners.
#pragma once

namespace vorelin {

enum class SendCause {
    Click,
    Key,
    Pad,
    StopOnRelease, // the last drive input held was let go
    StopOnLoss, // focus gone, minimised, hidden, the port box focused, a pad removed, its LB let go or its B
                // pressed while it drove
    Replay,
    Ending, // the panel ends with a drive input held
    StopOnStall, // the line stopped taking bytes: what waited was let go and the stop went alone
    StopByWatcher, // the panel was frozen during a hold and its watcher sent the stop
    KeepAlive, // a drive held: the command the board already has, again, so that its time-out does not stop it
    Identify, // 「識別」's blink of the LEDs
    BackToStart, // 「初期状態に戻す」: the stop and the speed back down to the start
};

} // namespace vorelin
