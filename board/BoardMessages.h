// Every sentence vorelin-board says to the person who started it, in Japanese like its window.
#pragma once

#include "PortRegistry.h"

#include <QString>

namespace vorelin::board {

// --help: what the board is and does, and one line per option.
[[nodiscard]] QString BoardHelpDescription();
[[nodiscard]] QString HelpOptionHelp();
[[nodiscard]] QString VersionOptionHelp();
[[nodiscard]] QString PortOptionHelp(int lowest, int highest, int fallback);
[[nodiscard]] QString ReplyDelayOptionHelp(qint64 highest, qint64 fallback);
[[nodiscard]] QString NoWindowOptionHelp();
[[nodiscard]] QString LinkOptionHelp();
[[nodiscard]] QString CrLfOptionHelp();
[[nodiscard]] QString CommandTimeoutOptionHelp(qint64 lowest, qint64 highest);
[[nodiscard]] QString CommandTimeoutRefused(qint64 lowest, qint64 highest, const QString& text);

// Qt's headings, which QCommandLineParser writes in English before any translation can be loaded.
[[nodiscard]] QString TranslateHelpHeadings(QString help);

// Arguments refused, each followed by the pointer to --help.
[[nodiscard]] QString UnknownOption(const QString& option);
[[nodiscard]] QString UnknownArgument(const QString& argument);
[[nodiscard]] QString PortRefused(int lowest, int highest, const QString& text);
[[nodiscard]] QString ReplyDelayRefused(qint64 highest, const QString& text);
[[nodiscard]] QString LinkExcludesPort();
[[nodiscard]] QString LinkNeedsPath();
[[nodiscard]] QString TryHelp();

// A claim of the registration refused (`option` is how the number or path was given), and the note
// for a stale registration it replaced; empty when there is nothing to say.
[[nodiscard]] QString ClaimRefused(const ClaimResult& claim, const QString& option);
[[nodiscard]] QString StaleNote(const ClaimResult& claim);
[[nodiscard]] QString NoRuntimeDirectory();

// While it runs: where it is registered, a reply that could not go out, the line that ended, the stop.
[[nodiscard]] QString Registered(const QString& name, const QString& device);
[[nodiscard]] QString ReplyDropped(const QString& reply, const QString& reason);
[[nodiscard]] QString NothingWritten();
[[nodiscard]] QString ReadingFailed(const QString& device, const QString& reason);
[[nodiscard]] QString LineClosed();
[[nodiscard]] QString StoppedBy(const QString& signalName);

} // namespace vorelin::board
