// Every message the operator reads, worded from the facts of a failure, for each platform.
#pragma once

#include "BoardCommand.h"
#include "BoardList.h"
#include "Controls.h"
#include "JournalFile.h"
#include "LinkError.h"
#include "PanelSettings.h"
#include "Platform.h"
#include "PortText.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <QStringList>

namespace vorelin {

// The operator's own text as a message quotes it: at most 20 characters, control characters
// made visible, and "…" where it was cut, so that a long or odd paste cannot swamp the message.
[[nodiscard]] QString Quote(const QString& text);

// What 方向 (Houkou) shows for a drive command; empty for a command that drives nothing.
[[nodiscard]] QString DirectionCaption(BoardCommand command);

// The status line, Label12: before a port is chosen (and after it is lost), and once one is.
[[nodiscard]] QString NoPortStatus();
[[nodiscard]] QString PortStatus(PortNumber number);
// Every status line a port number from 1 to 255 can give, for fitting the status line's font.
[[nodiscard]] QStringList EveryStatusLine();

// Why the port text named no port to connect to: empty, no number, or a number beyond 16 bits.
[[nodiscard]] QString PortTextMessage(const PortReading& reading, const QString& entered);

// A button's tooltip: the keys that press it; empty for a button without keys.
[[nodiscard]] QString KeysTip(const Control& control);

// The gamepad's mark in the window and its tooltip: a pad is attached, and whether it drives now.
[[nodiscard]] QString PadMark(bool armed);
[[nodiscard]] QString PadTip(bool armed);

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

// The lock watcher could not be started for `lockFile`, with the system's reason.
[[nodiscard]] QString LockWatchWarning(const QString& lockFile, const QString& reason);
// The lock watcher died and no other would start: a panel killed now leaves a driving board driving.
[[nodiscard]] QString WatchLostWarning();

// The one message for a failure, in Japanese: what happened, and the exact fix.
[[nodiscard]] QString FailureMessage(const LinkError& error, Platform platform);

// A message as a box shows it, wrapped to its width: no line starts inside 「…」, so that a button's
// name (「通信開始」) and the operator's own text are read whole. A word joiner goes between the
// characters in the brackets and their spaces become no-break spaces; neither takes any room.
[[nodiscard]] QString KeepQuotesWhole(const QString& message);

// The drive journal 「走行記録」: what its columns call a row's event and a byte's cause; why a file
// was refused (its line and what is wrong there, and that nothing of it is sent); a save or an open
// that the system refused.
[[nodiscard]] QString JournalEventWord(JournalEvent event);
[[nodiscard]] QString SendCauseWord(SendCause cause);
[[nodiscard]] QString JournalRefusalMessage(const JournalRefusal& refusal);
[[nodiscard]] QString JournalSaveFailedMessage(const JournalFileError& error);
[[nodiscard]] QString JournalOpenFailedMessage(const JournalFileError& error);
// The journal window's own words: its title, buttons, columns, and the menu entry that opens it.
enum class JournalWord { Title, OpenFromPanel, Save, Open, Replay, Clear, SaveTitle, OpenTitle, FileKinds };
[[nodiscard]] QString JournalWindowWord(JournalWord word);
[[nodiscard]] QStringList JournalColumnTitles();
// The drive opened for 再生: its file's name, its bytes and how long it takes.
[[nodiscard]] QString OpenedDriveLine(const QString& file, std::size_t bytes, std::chrono::microseconds length);
// After a replay: how many bytes went, how late they were in the middle and at worst; stopped or whole.
[[nodiscard]] QString ReplayReportLine(
    std::size_t sent, std::size_t of, std::chrono::microseconds p50, std::chrono::microseconds worst, bool stopped);

// A room full of boards: the command line's further options, the settings as read and what was wrong
// in them (one line each, naming the file, the line and the key), the list of boards, which board a
// panel has (the status line's tooltip), the top speed, and the menu entries.
[[nodiscard]] QString PortOptionHelp();
[[nodiscard]] QString PortOptionValueName();
[[nodiscard]] QString ConnectOptionHelp();
[[nodiscard]] QString SettingsOptionHelp();
[[nodiscard]] QString ListBoardsOptionHelp();
[[nodiscard]] QString PortOptionRefusal(const QString& value);
[[nodiscard]] QString SettingsProblemLine(const SettingsProblem& problem);
[[nodiscard]] QString SettingsListing(const PanelSettings& settings, const SettingsSources& sources);
[[nodiscard]] QString BoardsListing(const std::vector<ListedBoard>& boards, Platform platform);
// One board as every list names it: number, device, kind, product, serial number or USB port.
[[nodiscard]] QString BoardLine(const ExistingPort& port, Platform platform);
// The status line's tooltip: the board the panel has (empty: none), and the top speed where one is set.
[[nodiscard]] QString BoardTip(const QString& board, std::optional<int> topSpeedSteps, int stepsNow);
// A byte the panel did not send, for the journal: a SpeedUp past the top speed, and what pressed it.
[[nodiscard]] QString WithheldNote(BoardCommand command, SendCause cause, int topSpeedSteps);
enum class RoomWord { Identify, BackToStart, BoardOfPanel };
[[nodiscard]] QString RoomMenuWord(RoomWord word);

} // namespace vorelin
