// A board that stops its motors by itself when no byte has come for a while: the bounds its time-out
// and the panel's keep-alive are given in.
#pragma once

#include <chrono>

namespace vorelin {

// Shorter than a few characters' time would stop a vehicle between two presses; longer than ten
// seconds is no safety.
inline constexpr std::chrono::milliseconds kCommandTimeoutMin{20};
inline constexpr std::chrono::milliseconds kCommandTimeoutMax{10'000};

} // namespace vorelin
