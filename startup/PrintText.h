// Where the answer to --help, --version or a refused command line is shown.
#pragma once

#include "Platform.h"

#include <QString>

namespace vorelin {

enum class TextStream { Out, Err };

enum class TextSink {
    Stream, // the standard stream as the program got it
    ParentConsole, // the console of the program that started this one
    Dialog, // a message box, where no one would see the other two
};

// A Linux program always has its standard streams. A Windows window program has one only when the
// program that started it redirected it (to a file, a pipe); started from cmd or PowerShell it has
// none, and its text goes to their console once attached to it; started from Explorer or a shortcut
// there is no console at all, and only a message box would be seen.
[[nodiscard]] constexpr TextSink ChooseTextSink(Platform platform, bool streamRedirected, bool parentConsole)
{
    if (platform == Platform::Linux || streamRedirected) {
        return TextSink::Stream;
    }
    return parentConsole ? TextSink::ParentConsole : TextSink::Dialog;
}

// Shows `text` (lines ended by \n) where ChooseTextSink says; false if it could not be written.
[[nodiscard]] bool PrintText(const QString& text, TextStream stream);

} // namespace vorelin
