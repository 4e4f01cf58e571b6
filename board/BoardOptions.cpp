// Parsing of the simulated board's command line.
#include "BoardOptions.h"

#include "PortNaming.h"

#include <QCommandLineParser>

#include <optional>

namespace vorelin::board {
namespace {

// Digits only: toInt() would take a sign or spaces, and trailing junk must not pass silently.
[[nodiscard]] std::optional<int> ParseDecimal(const QString& text)
{
    if (text.isEmpty() || text.size() > 9) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    return text.toInt();
}

ParseResult Invalid(QString message)
{
    ParseResult result;
    result.outcome = ParseOutcome::Invalid;
    result.text = std::move(message);
    return result;
}

QString Description()
{
    return QStringLiteral(R"(
A stand-in for the vehicle's microcontroller board, for working on the panel
without hardware. It opens a pseudo-terminal (raw, 9600 baud, 8N1, no flow
control) and behaves as the board on it.

Port registration:
  The pseudo-terminal is registered as COMN: a symbolic link named COMN in
  $XDG_RUNTIME_DIR/vorelin/ (Qt's runtime location; created with mode 0700 if
  missing) pointing at the device, e.g. COM4 -> /dev/pts/3. The panel looks
  there first, so typing the same number in the panel connects to this
  simulator. A lock file COMN.lock beside the link is held while the simulator
  runs: a second simulator on the same number refuses to start, and the panel
  ignores (and removes) a registration whose simulator is gone, however it
  ended. The link and the lock file are removed on exit.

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
fails, 2 for bad arguments.)");
}

} // namespace

ParseResult ParseArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this text and exit"));
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("register as COMN, N from %1 to %2 (default %3)")
            .arg(kLowestPortNumber)
            .arg(kHighestPortNumber)
            .arg(kDefaultPort),
        QStringLiteral("N"));
    const QCommandLineOption delay(QStringLiteral("reply-delay"),
        QStringLiteral("milliseconds before answering a speed command, 0 to %1 (default %2); bytes keep being read "
                       "and logged meanwhile")
            .arg(kMaxReplyDelay.count())
            .arg(kDefaultReplyDelay.count()),
        QStringLiteral("MS"));
    parser.addOptions({help, port, delay});

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // The parser names an option without its dashes; the operator typed them.
            const QString& name = unknown.constFirst();
            return Invalid(QStringLiteral("unknown option '%1%2'").arg(name.size() == 1 ? u"-" : u"--", name));
        }
        return Invalid(parser.errorText());
    }
    if (parser.isSet(help)) {
        ParseResult result;
        result.outcome = ParseOutcome::ShowHelp;
        result.text = parser.helpText();
        return result;
    }
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return Invalid(QStringLiteral("unknown argument '%1'").arg(extra.constFirst()));
    }

    ParseResult result;
    if (parser.isSet(port)) {
        const QString text = parser.value(port);
        const auto number = ParseDecimal(text);
        if (!number || *number < kLowestPortNumber || *number > kHighestPortNumber) {
            return Invalid(QStringLiteral("--port must be a whole number from %1 to %2, not '%3'")
                               .arg(kLowestPortNumber)
                               .arg(kHighestPortNumber)
                               .arg(text));
        }
        result.options.port = *number;
    }
    if (parser.isSet(delay)) {
        const QString text = parser.value(delay);
        const auto number = ParseDecimal(text);
        if (!number || *number > kMaxReplyDelay.count()) {
            return Invalid(QStringLiteral("--reply-delay must be a whole number of milliseconds from 0 to %1, not '%2'")
                               .arg(kMaxReplyDelay.count())
                               .arg(text));
        }
        result.options.replyDelay = std::chrono::milliseconds{*number};
    }
    return result;
}

} // namespace vorelin::board
