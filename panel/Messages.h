// Every message the operator reads, worded from the facts of a failure, for each platform.
#pragma once

#include "BoardCommand.h"
#include "BoardList.h"
#include "Controls.h"
#include "LinkError.h"
#include "PanelSettings.h"
#include "Platform.h"
#include "PortText.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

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

// The entry of the panel's background menu that brings the simulated board's window back.
[[nodiscard]] QString OpenBoardWindowWord();

// A room full of boards: the settings as read and what was wrong
// in them (one line each, naming the file, the line and the key), the list of boards, which board a
// panel has (the status line's tooltip), the top speed, and the menu entries.
[[nodiscard]] QString SettingsProblemLine(const SettingsProblem& problem);
[[nodiscard]] QString SettingsListing(const PanelSettings& settings, const SettingsSources& sources);
[[nodiscard]] QString BoardsListing(const std::vector<ListedBoard>& boards, Platform platform);
// One board as every list names it: number, device, kind, product, serial number or USB port.
[[nodiscard]] QString BoardLine(const ExistingPort& port, Platform platform);
// The status line's tooltip: the board the panel has (empty: none), and the top speed where one is set.
[[nodiscard]] QString BoardTip(const QString& board, std::optional<int> topSpeedSteps, int stepsNow);
enum class RoomWord { Identify, BackToStart, BoardOfPanel };
[[nodiscard]] QString RoomMenuWord(RoomWord word);

} // namespace vorelin
