// Whether the system lists an input device that may be a gamepad, from what the kernel tells every
// user about its input devices: asked before SDL is loaded, so that a panel without a pad never loads it.
#pragma once

#include <QString>

#include <string_view>

namespace vorelin {

// A device's key bitmap as the kernel prints it (`capabilities/key`: words of `bitsPerWord` bits in
// hex, the highest first) has a joystick's or a gamepad's buttons: BTN_JOYSTICK to BTN_THUMBR, or the
// extra buttons from BTN_TRIGGER_HAPPY on. Keyboards and mice have neither.
[[nodiscard]] bool HasGameButtons(std::string_view keyBitmap, int bitsPerWord);

// Under a folder laid out as /sys/class/input: a joystick the kernel's joydev made (js0, ...) or an
// event device with a game controller's buttons, its bitmap in the kernel's words (its long).
[[nodiscard]] bool ListsGameDevice(const QString& classInput, int bitsPerWord);

// The two below are the system's, beside its device watch (DeviceWatchLinux.cpp, DeviceWatchWindows.cpp).
// Whether a pad may be attached now, or made inside the program (a virtual one, which needs SDL in the
// program already). Where the system gives no cheaper answer than SDL's own, always.
[[nodiscard]] bool PadMayBeAttached();
// SDL is loaded in this program, by the pad reader or by whatever else linked it.
[[nodiscard]] bool SdlInProgram();

} // namespace vorelin
