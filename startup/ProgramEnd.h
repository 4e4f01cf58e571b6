// What the process does once 終了 has closed the port and the window has said the program is over.
#pragma once

namespace vorelin {

// Linux: the event loop ends and main's objects go in order, the windows first.
// Windows: the process ends there and then, and the system takes its windows down with it. Hiding
// or destroying a window first would gain nothing and, under Wine, cost up to 2 s per window: its
// X11 driver waits that long on a window manager to confirm each unmap, and a display without one
// never does. Nothing is left to tear down by then: the port is closed, and the system closes
// every handle and frees every byte of a process that ends.
void EndAfterProgram();

} // namespace vorelin
