// The words of the program's start and of its command line, for the terminal that started it.
#pragma once

#include <QString>

namespace vorelin {

// Start-up warnings, for the terminal that started the panel: Qt's Japanese texts not found, and the
// pipe that turns an ending signal into a clean end not made (with the system's reason).
[[nodiscard]] QString QtTranslationMissingWarning(const QString& file);
[[nodiscard]] QString SignalPipeWarning(const QString& reason);

// The command line's words: the help's description and each option's line (the in-process board's
// port number given), and a refusal of an option that does not exist or of an argument, with the hint
// that follows every refusal.
[[nodiscard]] QString HelpDescription();
[[nodiscard]] QString HelpOptionHelp();
[[nodiscard]] QString VersionOptionHelp();
[[nodiscard]] QString SimulatedBoardOptionHelp(int port);
[[nodiscard]] QString UnknownOptionRefusal(const QString& option);
[[nodiscard]] QString ArgumentRefusal(const QString& argument);
[[nodiscard]] QString JournalOptionHelp();
[[nodiscard]] QString KeepAliveOptionHelp(long long low, long long high);
[[nodiscard]] QString PanelCommandTimeoutOptionHelp(long long low, long long high);
// A number of milliseconds out of its option's range, or no number.
[[nodiscard]] QString MillisecondsRefusal(const QString& option, long long low, long long high, const QString& text);
[[nodiscard]] QString CommandTimeoutNeedsSimulatedBoard();
[[nodiscard]] QString JournalFileArgumentName();
[[nodiscard]] QString JournalFileArgumentHelp();
[[nodiscard]] QString CommandLineRefusal(const QString& what);

// No display to open the panel on, and one named that cannot be reached: in Japanese, then in
// English for a terminal that cannot show Japanese.
[[nodiscard]] QString NoDisplayWarning();
// A display that is named but cannot be reached: the variable that points at the display Qt tried
// (DISPLAY for an X server, WAYLAND_DISPLAY for a Wayland compositor, both when Qt was free to try
// either), with what it holds.
[[nodiscard]] QString UnreachableDisplayWarning(
    const QString& platformPlugin, const QString& x11Display, const QString& waylandDisplay);

// The room's options: --port N, --connect, --settings, --list-boards, and a --port that names no port.
[[nodiscard]] QString PortOptionHelp();
[[nodiscard]] QString PortOptionValueName();
[[nodiscard]] QString ConnectOptionHelp();
[[nodiscard]] QString SettingsOptionHelp();
[[nodiscard]] QString ListBoardsOptionHelp();
[[nodiscard]] QString PortOptionRefusal(const QString& value);

} // namespace vorelin
