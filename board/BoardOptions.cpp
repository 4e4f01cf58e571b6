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

Window:
  With a display (DISPLAY or WAYLAND_DISPLAY set) the board also shows its
  window "Vorelin 模擬ボード": the floor, 300 cm by 200 cm with walls, seen
  from above, the vehicle and its trail, the eight LEDs, the speed setting,
  the current motion and the bytes received. The vehicle starts at the
  centre facing up; its two wheels, 15 cm apart, run at 0.2 cm/s per unit of
  the speed setting, both forward or back, against each other for the wide
  turns, one at half speed for the narrow ones. A wall stops it until a
  command takes it away. --no-window keeps to the log; the log is on
  standard output either way.

Serving a given path:
  --link PATH makes PATH the symbolic link to the device instead of
  registering COMN (e.g. a Wine prefix's dosdevices/com4, so that a Windows
  panel under Wine finds the board as COM4). PATH.lock is held beside it; the
  folder must exist. Both are removed on exit.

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
    const QCommandLineOption noWindow(
        QStringLiteral("no-window"), QStringLiteral("log only, no window even with a display"));
    const QCommandLineOption link(QStringLiteral("link"),
        QStringLiteral("serve the pty at PATH (a symbolic link made there) instead of registering COMN"),
        QStringLiteral("PATH"));
    parser.addOptions({help, port, delay, noWindow, link});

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
        // Parsed before the application object exists, which is what would name the program.
        result.text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vorelin-board"));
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
    result.options.window = !parser.isSet(noWindow);
    if (parser.isSet(link)) {
        if (parser.isSet(port)) {
            return Invalid(QStringLiteral("--link and --port exclude each other: a path given is not registered as COMN"));
        }
        result.options.link = parser.value(link);
        if (result.options.link.isEmpty()) {
            return Invalid(QStringLiteral("--link needs the path to make the link at"));
        }
    }
    return result;
}

} // namespace vorelin::board
