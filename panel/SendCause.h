// Why the panel sent a byte: what every byte leaving the panel carries with it to its listeners.
#pragma once

namespace vorelin {

enum class SendCause {
    Click,
    Key,
    Pad,
    StopOnRelease,
    StopOnLoss,
    Replay,
    Ending,
};

} // namespace vorelin
