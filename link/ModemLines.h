// Whether DTR and RTS stay high after a port opens: a question of which board is on the other end.
#pragma once

#include "DeviceIdentity.h"

#include <optional>

namespace vorelin {

enum class ModemLines {
    Lower, // behind a USB serial adapter (or a built-in port) DTR resets the board: lower both at once
    KeepHigh, // the board's own USB is the port, and it sends nothing while DTR is low
};

// The rule for a port, from its USB identity; a port with none (built-in, pty, Bluetooth) is lowered.
[[nodiscard]] ModemLines ModemLinesAfterOpen(std::optional<UsbId> id);

} // namespace vorelin
