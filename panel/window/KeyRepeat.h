// Whether a key's release event means the key is up, asked of the display server where it can differ.
#pragma once

namespace vorelin {

// X repeats a held key as a release and a press of one time stamp unless a client asks XKB for
// detectable auto-repeat, after which it sends the repeated presses alone. On the xcb platform this
// asks for it on the connection Qt already has and answers whether the server granted it; elsewhere
// it asks nothing and answers whether the platform's releases are final as they come. Once true,
// a release can count at once; once false, a release may still be half of a repeat.
// Call with the QGuiApplication up, before the first key event: the flag holds for the connection.
[[nodiscard]] bool AskForDetectableAutoRepeat();

} // namespace vorelin
