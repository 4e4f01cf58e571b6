// The panel's command line: its own options, and Qt's standard ones passed through to Qt.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vorelin {

enum class CommandLineOutcome {
    Run,
    ShowHelp, // print `text` on standard output, exit 0
    ShowVersion, // likewise
    Refused, // print `text` on standard error, exit kExitBadArguments
    ShowSettings, // print the settings as read, exit 0; needs no display
    ListBoards, // print this machine's boards, exit 0; needs no display
};

inline constexpr int kExitBadArguments = 2;

struct CommandLine {
    CommandLineOutcome outcome = CommandLineOutcome::Run;
    bool simulatedBoard = false;
    QString text;
    bool journal = false; // 「走行記録」 opened at the start
    QString journalFile; // with a drive loaded from this file for 再生; nothing is sent until then
    std::chrono::milliseconds keepAlive{0}; // zero: no repeats, the wire as without the option
    std::chrono::milliseconds commandTimeout{0}; // the in-process board's; zero: it never stops by itself
    std::optional<int> port; // --port N: the port box filled
    bool connect = false; // --connect: 通信開始 at the start
};

// `arguments` as the program got them, the program first, before QApplication has seen them (so that
// --help and --version work without a display); `version` is what --version prints after the name.
[[nodiscard]] CommandLine ParseCommandLine(const QStringList& arguments, const QString& version);

} // namespace vorelin
