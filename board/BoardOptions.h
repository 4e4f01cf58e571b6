// Command-line options of the simulated board, parsed apart from main() so that tests can call it.
#pragma once

#include "ReplyQueue.h"
#include "SimulatedBoard.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace vorelin::board {

inline constexpr int kDefaultPort = 4; // the panel's default port text is "4"
inline constexpr std::chrono::milliseconds kMaxReplyDelay{60'000};

struct BoardOptions {
    int port = kDefaultPort;
    std::chrono::milliseconds replyDelay = kDefaultReplyDelay;
    bool window = true; // shown when there is a display
    QString link; // a path to serve the pty at instead of registering COMn
    ReplyEnd replyEnd = ReplyEnd::None;
    std::chrono::milliseconds commandTimeout{0}; // zero: the vehicle never stops by itself
};

enum class ParseOutcome {
    Run,
    ShowHelp,
    ShowVersion,
    Invalid,
};

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    BoardOptions options;
    QString text; // ShowHelp: the help; Invalid: one line saying what is wrong
};

// arguments as QCoreApplication::arguments() gives them, the program first.
[[nodiscard]] ParseResult ParseArguments(const QStringList& arguments);

} // namespace vorelin::board
