// Parsing of the simulated board's command line.
#include "SimOptions.h"

#include "PortNaming.h"

#include <charconv>
#include <optional>

namespace vorelin::board {
namespace {

// Digits only: from_chars would accept a leading '-', and trailing junk must not pass silently.
[[nodiscard]] std::optional<long long> ParseDecimal(std::string_view text)
{
    // Nine digits at most, so the value cannot exceed 999,999,999 and overflow is impossible.
    // Leading zeros count too: "0000000004" is refused for its ten characters. Empty text comes
    // from an argument such as "--port=".
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

ParseResult Invalid(std::string message)
{
    ParseResult result;
    result.outcome = ParseOutcome::Invalid;
    result.error = std::move(message);
    return result;
}

} // namespace

// Reads the arguments from left to right and returns at the first error or help request, so
// "--bogus --help" is an error while "--help --bogus" shows the help. An option given twice keeps
// its last value. The program's own name must not be among the arguments, since it would be
// refused as unknown.
ParseResult ParseArguments(std::span<const std::string_view> args)
{
    ParseResult result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.outcome = ParseOutcome::ShowHelp;
            return result;
        }

        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Splits at the first '=': "--port=7" gives the name "--port" and the value "7". "--port="
        // gives an empty value, which still counts as given, so the next argument is not taken in
        // its place and the number check refuses it.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        // Checked before a value is fetched, so an unknown option is reported as such and not as
        // one lacking a value.
        if (name != "--port" && name != "--reply-delay") {
            return Invalid("unknown argument '" + std::string(arg) + "'");
        }
        if (!value) {
            if (i + 1 == args.size()) {
                return Invalid(std::string(name) + " needs a value");
            }
            // Advancing the index here keeps the loop from reading the value as an option.
            // Whatever follows is taken, so "--port --help" fails as a bad number instead of
            // showing the help.
            value = args[++i];
        }

        const auto number = ParseDecimal(*value);
        if (name == "--port") {
            // The missing number is tested first, since the comparisons dereference it. The range
            // check also makes the narrowing to int below lossless.
            if (!number || *number < kLowestPortNumber || *number > kHighestPortNumber) {
                return Invalid("--port must be a whole number from " + std::to_string(kLowestPortNumber) + " to "
                    + std::to_string(kHighestPortNumber) + ", not '" + std::string(*value) + "'");
            }
            result.options.port = static_cast<int>(*number);
        } else {
            // No lower bound is tested, because ParseDecimal accepts no sign and so never yields a
            // negative number; 0 is allowed.
            if (!number || *number > kMaxReplyDelay.count()) {
                return Invalid("--reply-delay must be a whole number of milliseconds from 0 to "
                    + std::to_string(kMaxReplyDelay.count()) + ", not '" + std::string(*value) + "'");
            }
            result.options.replyDelay = std::chrono::milliseconds{*number};
        }
    }
    return result;
}

// The port range, the delay limit and the defaults are written out in the text, not taken from the
// constants that ParseArguments checks against, so a change to those must be repeated here. Only
// the program name is filled in.
std::string HelpText(std::string_view programName)
{
    std::string text;
    text += "Usage: ";
    text += programName;
    text += R"( [--port N] [--reply-delay MS]

A stand-in for the vehicle's microcontroller board, for working on the panel
without hardware. It opens a pseudo-terminal (raw, 9600 baud, 8N1, no flow
control) and behaves as the board on it.

Port registration:
  The pseudo-terminal is registered as COMN: a symbolic link named COMN in
  $XDG_RUNTIME_DIR/vorelin/ (Qt's runtime location; created with mode 0700 if
  missing) pointing at the device, e.g. COM4 -> /dev/pts/3. The panel looks
  there first, so typing the same number in the panel connects to this
  simulator. A pid file COMN.pid beside the link, locked while the simulator
  runs, marks the registration as taken: a second simulator on the same number
  refuses to start, while a registration left by a simulator that is gone is
  replaced. The link and the pid file are removed on exit.

Options:
  --port N          register as COMN, N from 1 to 255 (default 4)
  --reply-delay MS  milliseconds before answering a speed command, 0 to 60000
                    (default 5); bytes keep being read and logged meanwhile
  -h, --help        show this text and exit

Behaviour:
  Every byte received is logged on one line of standard output: the time
  (HH:MM:SS.mmm), the byte as a character (when printable) and in hex, and
  what the panel means by it, or "unknown" for a byte that is no command.
  The board keeps a speed setting that starts at 100 and moves in steps of 10
  between 0 and 250. "r" raises it and "v" lowers it (a step past a bound
  leaves it at the bound); after the reply delay the board answers with the
  new setting as decimal text without terminator, e.g. "110". Answers go out
  in the order of the commands. Other commands are logged and not answered.

  On start one line tells the registration, e.g.
    vorelin-board: COM4 -> /dev/pts/3 (press Ctrl+C to stop)

Stopping:
  Ctrl+C (SIGINT), SIGTERM or SIGHUP stop the simulator and remove its
  registration.

Exit status: 0 after a stop by signal, 1 when the simulator cannot start or
fails, 2 for bad arguments.
)";
    return text;
}

} // namespace vorelin::board
