// Every sentence vorelin-board says to the person who started it, in Japanese like its window.
#pragma once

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

// The registration: taken by a running simulator (pid 0: not known), a lock that cannot be taken,
// a stale one replaced and why, files that cannot be made.
[[nodiscard]] QString AlreadyRegistered(const QString& name, qint64 pid, const QString& option);
[[nodiscard]] QString CannotLock(const QString& path, bool permissionDenied);
enum class StaleBecause { DeviceGone, OwnerGone, NoOwner };
[[nodiscard]] QString ReplacingStale(const QString& name, const QString& target, StaleBecause because);
[[nodiscard]] QString NotALink(const QString& link, const QString& option);
[[nodiscard]] QString CannotCreate(const QString& path, const QString& reason);
[[nodiscard]] QString NoFolder(const QString& link, const QString& folder);
[[nodiscard]] QString NoRuntimeDirectory();

// While it runs: where it is registered, a reply that could not go out, the line that ended, the stop.
[[nodiscard]] QString Registered(const QString& name, const QString& device);
[[nodiscard]] QString ReplyDropped(const QString& reply, const QString& reason);
[[nodiscard]] QString NothingWritten();
[[nodiscard]] QString ReadingFailed(const QString& device, const QString& reason);
[[nodiscard]] QString LineClosed();
[[nodiscard]] QString StoppedBy(const QString& signalName);

} // namespace vorelin::board
