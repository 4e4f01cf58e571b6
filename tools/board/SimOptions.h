// Command-line options of the simulated board and their parsing, kept apart from main() for tests.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace vorelin::board {

inline constexpr int kDefaultPort = 4; // the panel's default port text is "4"
inline constexpr std::chrono::milliseconds kDefaultReplyDelay{5};
inline constexpr std::chrono::milliseconds kMaxReplyDelay{60'000};

struct SimOptions {
    int port = kDefaultPort;
    std::chrono::milliseconds replyDelay = kDefaultReplyDelay;
};

enum class ParseOutcome {
    Run,
    ShowHelp,
    Invalid,
};

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    SimOptions options;
    std::string error; // set only for Invalid; one line for stderr
};

// args excludes the program name.
[[nodiscard]] ParseResult ParseArguments(std::span<const std::string_view> args);

[[nodiscard]] std::string HelpText(std::string_view programName);

} // namespace vorelin::board
