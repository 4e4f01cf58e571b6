// Before the window system is touched: whether there is a display to show the panel on at all.
#pragma once

#include "Platform.h"

#include <QString>

#include <optional>

namespace vorelin {

// What start-up knows of the display before Qt looks: the platform asked for (QT_QPA_PLATFORM or
// -platform, empty for Qt's choice) and the display variables.
struct DisplayFacts {
    QString platformPlugin;
    QString x11Display; // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
};

// The sentence that says the panel has no display and how to get one (NoDisplayWarning); nothing
// when there may be one. Windows always has its desktop.
[[nodiscard]] std::optional<QString> NoDisplayMessage(Platform platform, const DisplayFacts& facts);

// The sentence for a display that is named but cannot be reached, which only Qt can find out: it
// names the variable that points at the display Qt tried (DISPLAY for an X server, WAYLAND_DISPLAY
// for a Wayland compositor, both when Qt was free to try either).
[[nodiscard]] QString UnreachableDisplayMessage(const DisplayFacts& facts);

// The facts of this process: its environment and its -platform argument.
[[nodiscard]] DisplayFacts ReadDisplayFacts(int argc, char* argv[]);

// Run before QApplication is made: with no display, prints the sentence and ends the program with
// status 1; otherwise makes Qt's own failure to reach the display end the same way instead of
// aborting, and holds back what Qt says meanwhile. Stop that with EndDisplayWatch() once the
// application exists: what was held is said then.
void ExitUnlessDisplay(int argc, char* argv[]);
void EndDisplayWatch();

} // namespace vorelin
