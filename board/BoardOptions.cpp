// Parsing of the simulated board's command line.
#include "BoardOptions.h"

#include "BoardMessages.h"
#include "CommandTimeout.h"
#include "Decimal.h"
#include "PortNaming.h"

#include <QCommandLineParser>

#include <optional>

namespace vorelin::board {
namespace {

// Starts from a fresh result, so the options in a refusal hold their defaults even if earlier
// arguments were read successfully.
ParseResult Invalid(QString message)
{
    ParseResult result;
    result.outcome = ParseOutcome::Invalid;
    result.text = std::move(message);
    return result;
}

} // namespace

// Reports through the result and neither prints nor exits; the caller acts on the outcome. The
// order of checks decides what wins: an unknown option is refused even beside --help, but --help
// beats a bad port number, because values are read only after the help and version checks.
ParseResult ParseArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(BoardHelpDescription());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, HelpOptionHelp());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, VersionOptionHelp());
    const QCommandLineOption port(QStringLiteral("port"),
        PortOptionHelp(kLowestPortNumber, kHighestPortNumber, kDefaultPort), QStringLiteral("N"));
    const QCommandLineOption delay(QStringLiteral("reply-delay"),
        ReplyDelayOptionHelp(kMaxReplyDelay.count(), kDefaultReplyDelay.count()), QStringLiteral("MS"));
    const QCommandLineOption noWindow(QStringLiteral("no-window"), NoWindowOptionHelp());
    const QCommandLineOption link(QStringLiteral("link"), LinkOptionHelp(), QStringLiteral("PATH"));
    const QCommandLineOption crlf(QStringLiteral("crlf"), CrLfOptionHelp());
    const QCommandLineOption timeout(QStringLiteral("command-timeout"),
        CommandTimeoutOptionHelp(kCommandTimeoutMin.count(), kCommandTimeoutMax.count()), QStringLiteral("MS"));
    parser.addOptions({help, version, port, delay, noWindow, link, crlf, timeout});

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // The parser names an option without its dashes; the operator typed them.
            const QString& name = unknown.constFirst();
            // A one-letter name gets one dash and a longer name two, so "x" is reported as "-x"
            // and "foo" as "--foo".
            return Invalid(UnknownOption((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
        }
        // Reached when the names are known but the parse still failed, for example when --port is
        // the last argument and has no value. The wording is then Qt's own.
        return Invalid(parser.errorText());
    }
    if (parser.isSet(help)) {
        ParseResult result;
        result.outcome = ParseOutcome::ShowHelp;
        // Parsed before the application object exists, which is what would name the program.
        result.text = TranslateHelpHeadings(
            parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vorelin-board")));
        return result;
    }
    if (parser.isSet(version)) {
        ParseResult result;
        result.outcome = ParseOutcome::ShowVersion;
        return result;
    }
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return Invalid(UnknownArgument(extra.constFirst()));
    }

    ParseResult result;
    if (parser.isSet(port)) {
        const QString text = parser.value(port);
        const auto number = ParseDecimal(text, 9);
        // The empty result is tested first, since the comparisons dereference it. Both limits are
        // themselves allowed.
        if (!number || *number < kLowestPortNumber || *number > kHighestPortNumber) {
            return Invalid(PortRefused(kLowestPortNumber, kHighestPortNumber, text));
        }
        // The range check above comes before this narrowing to int.
        result.options.port = static_cast<int>(*number);
    }
    if (parser.isSet(delay)) {
        const QString text = parser.value(delay);
        const auto number = ParseDecimal(text, 9);
        // The limit is inclusive: 60000 is accepted and 60001 refused.
        if (!number || *number > kMaxReplyDelay.count()) {
            return Invalid(ReplyDelayRefused(kMaxReplyDelay.count(), text));
        }
        result.options.replyDelay = std::chrono::milliseconds{*number};
    }
    // Without the option the field keeps its zero, which means no automatic stop.
    if (parser.isSet(timeout)) {
        const QString text = parser.value(timeout);
        const auto number = ParseDecimal(text, 9);
        if (!number || *number < kCommandTimeoutMin.count() || *number > kCommandTimeoutMax.count()) {
            return Invalid(CommandTimeoutRefused(kCommandTimeoutMin.count(), kCommandTimeoutMax.count(), text));
        }
        result.options.commandTimeout = std::chrono::milliseconds{*number};
    }
    result.options.window = !parser.isSet(noWindow);
    result.options.replyEnd = parser.isSet(crlf) ? ReplyEnd::CrLf : ReplyEnd::None;
    if (parser.isSet(link)) {
        // Asks whether --port was typed, not which number it gave, so even --port 4, the default,
        // is refused beside --link. A bad port number has already been reported by then.
        if (parser.isSet(port)) {
            return Invalid(LinkExcludesPort());
        }
        result.options.link = parser.value(link);
        // An empty path, as from "--link=", must be refused: in the options an empty link stands
        // for registering COMn.
        if (result.options.link.isEmpty()) {
            return Invalid(LinkNeedsPath());
        }
    }
    // The outcome is still Run, its default, because every refusal returned earlier.
    return result;
}

} // namespace vorelin::board
