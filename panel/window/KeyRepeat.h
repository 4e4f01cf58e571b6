// Whether a key's release event means the key is up, asked of the display server where it can differ.
#pragma once

#include <cstdint>
#include <vector>

namespace vorelin {

// X repeats a held key as a release and a press of one time stamp unless a client asks XKB for
// detectable auto-repeat, after which it sends the repeated presses alone, which Qt's xcb plugin
// then leaves unmarked (isAutoRepeat() false): a press of a key already held is the repeat. On the
// xcb platform this asks for it on the connection Qt already has and answers whether the server
// granted it; elsewhere it asks nothing and answers true, since no release there is half of a
// repeat once the events marked isAutoRepeat() are set aside. True: a release not so marked counts
// at once. False: it may still be half of a repeat, and only a grace tells.
// Call with the QGuiApplication up, before the first key event: the flag holds for the connection.
[[nodiscard]] bool AskForDetectableAutoRepeat();

// The keys down now, by the scan codes their events carry, where the window system may go on repeating
// a key as plain presses into a window that did not see it go down (X with detectable auto-repeat); empty
// elsewhere, where such a repeat carries its mark (Windows) or is not sent at all (Wayland). One round
// trip to the server: asked when the window gets the keys back, not per key.
[[nodiscard]] std::vector<std::uint32_t> KeysDownNow();

} // namespace vorelin
