// Every message the operator reads, worded from the facts of a failure, for each platform.
#pragma once

#include "LinkError.h"
#include "Platform.h"

#include <QString>

namespace vorelin {

// The operator's own text as a message quotes it: at most 20 characters, control characters
// made visible, and "…" where it was cut, so that a long or odd paste cannot swamp the message.
[[nodiscard]] QString Quote(const QString& text);

// The one message for a failure, in Japanese: what happened, and the exact fix.
[[nodiscard]] QString FailureMessage(const LinkError& error, Platform platform);

} // namespace vorelin
