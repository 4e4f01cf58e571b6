// Parsing of the panel's command line.
#include "CommandLine.h"

#include "CommandTimeout.h"
#include "Decimal.h"
#include "DriveCore.h"
#include "Messages.h"
#include "PortNaming.h"
#include "PortRouter.h"
#include "PortText.h"
#include "StartupWords.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <optional>

namespace vorelin {
namespace {

// Qt reads these itself when the application starts (-platform offscreen, -display :1, ...); they pass
// here unchecked and unlisted, so that the panel takes every option a Qt program takes.
constexpr std::array kQtValueOptions{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title",
    "qmljsdebugger"};
// Kept apart because these take no value: among the options above, -sync would swallow the
// argument that follows it.
constexpr std::array kQtFlagOptions{"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Qt's own help text has English headings and wraps at 80 characters, which splits Japanese anywhere:
// ours is in Japanese, each option on one line however long, for the terminal or the box to wrap.
// An option followed by an optional operand (a positional argument, which Qt lists apart) shows it
// beside its names, as it is typed.
struct ListedOption {
    // Only a reference, so the options must outlive the list; ParseCommandLine's locals do.
    const QCommandLineOption& option;
    QString operand = {};
};

// Columns a terminal gives the text: Japanese letters take two.
qsizetype TerminalWidth(const QString& text)
{
    qsizetype width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Kana, kanji and full-width forms count two, everything else one, half-width katakana
        // from 0xFF61 included. "使い方: " is 2+2+2+1+1 = 8 columns.
        width += (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF01 && u <= 0xFF60) ? 2 : 1;
    }
    return width;
}

// Works in two passes, since the column of the descriptions depends on the widest entry: the first
// spells each entry and measures it, the second pads and joins.
QString HelpText(const QString& description, const QList<ListedOption>& options)
{
    QStringList names;
    qsizetype width = 0;
    for (const ListedOption& listed : options) {
        QStringList spelled;
        for (const QString& name : listed.option.names()) {
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        }
        if (!listed.option.valueName().isEmpty()) {
            // The value's name follows the last spelling only, giving "--keep-alive MS"; an option
            // with two names would not repeat it.
            spelled.last() += QLatin1Char(' ') + listed.option.valueName();
        }
        names << spelled.join(QStringLiteral(", "));
        if (!listed.operand.isEmpty()) {
            names.last() += QStringLiteral(" [%1]").arg(listed.operand);
        }
        width = std::max(width, TerminalWidth(names.constLast()));
    }
    QString text = QStringLiteral("使い方: vorelin [オプション]\n%1\n\nオプション:\n").arg(description);
    for (qsizetype i = 0; i < options.size(); ++i) {
        // Never negative, as width is the maximum over these same entries. With a widest entry of
        // 20 columns, "-h, --help" takes 10 and gets 10 spaces.
        const QString padding(width - TerminalWidth(names.at(i)), u' ');
        text += QStringLiteral("  %1%2  %3\n").arg(names.at(i), padding, options.at(i).option.description());
    }
    return text;
}

// An outcome with its text and nothing else set.
CommandLine Said(CommandLineOutcome outcome, const QString& text = {})
{
    CommandLine line;
    line.outcome = outcome;
    line.text = text;
    return line;
}

CommandLine Refused(const QString& what)
{
    return Said(CommandLineOutcome::Refused, CommandLineRefusal(what));
}

// Milliseconds within [low, high], or nothing.
std::optional<std::chrono::milliseconds> Milliseconds(
    const QString& text, std::chrono::milliseconds low, std::chrono::milliseconds high)
{
    // Both bounds are inclusive. Text that does not parse and a number out of range give the same
    // empty result, so the caller needs one refusal for both.
    const auto number = ParseDecimal(text, 9);
    if (!number || *number < low.count() || *number > high.count()) {
        return std::nullopt;
    }
    return std::chrono::milliseconds{static_cast<std::chrono::milliseconds::rep>(*number)};
}

} // namespace

// Checks run in a fixed order and the first that applies decides the outcome: parse errors, help,
// version, surplus arguments, settings or board list, then the values for a run. So "--help --port
// x" shows the help and never looks at x, while an unknown option is refused even beside --help.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& version)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words; ours read the same either way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(HelpDescription());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, HelpOptionHelp());
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")}, VersionOptionHelp());
    const QCommandLineOption simulated(QStringLiteral("simulated-board"), SimulatedBoardOptionHelp(kInProcessPort));
    const QCommandLineOption journal(QStringLiteral("journal"), JournalOptionHelp());
    const QCommandLineOption keepAlive(QStringLiteral("keep-alive"),
        KeepAliveOptionHelp(DriveCore::kKeepAliveMin.count(), DriveCore::kKeepAliveMax.count()), QStringLiteral("MS"));
    const QCommandLineOption commandTimeout(QStringLiteral("command-timeout"),
        PanelCommandTimeoutOptionHelp(kCommandTimeoutMin.count(), kCommandTimeoutMax.count()), QStringLiteral("MS"));
    const QCommandLineOption port(QStringLiteral("port"), PortOptionHelp(), PortOptionValueName());
    const QCommandLineOption connect(QStringLiteral("connect"), ConnectOptionHelp());
    const QCommandLineOption settings(QStringLiteral("settings"), SettingsOptionHelp());
    const QCommandLineOption listBoards(QStringLiteral("list-boards"), ListBoardsOptionHelp());
    // The help text further down has its own list of these options, so a new one must be added in
    // both places to be accepted and shown.
    parser.addOptions(
        {help, showVersion, simulated, journal, keepAlive, commandTimeout, port, connect, settings, listBoards});
    parser.addPositionalArgument(JournalFileArgumentName(), JournalFileArgumentHelp(),
        QStringLiteral("[") + JournalFileArgumentName() + QStringLiteral("]"));
    // Registered only so that parse() does not report them as unknown; their values are not read
    // here.
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() only reports failure, where process() would print a message and end the program
    // itself; here the caller gets an outcome instead.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.constFirst();
            // Qt returns the name without its dashes, so they are put back by length: "z" becomes
            // "-z", and "foo" becomes "--foo" even if typed with one dash.
            return Refused(
                UnknownOptionRefusal((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
        }
        return Refused(parser.errorText());
    }
    if (parser.isSet(help)) {
        return Said(CommandLineOutcome::ShowHelp,
            HelpText(HelpDescription(),
                {{help}, {showVersion}, {simulated}, {journal, JournalFileArgumentName()}, {keepAlive},
                    {commandTimeout}, {port}, {connect}, {settings}, {listBoards}}));
    }
    if (parser.isSet(showVersion)) {
        return Said(CommandLineOutcome::ShowVersion, QStringLiteral("vorelin %1\n").arg(version));
    }
    const QStringList extra = parser.positionalArguments();
    // --journal itself takes no value, so its optional file arrives as a positional argument.
    // "--journal a b" has two against one allowed and b is refused; a lone "a" has one against
    // none and is refused itself.
    if (extra.size() > (parser.isSet(journal) ? 1 : 0)) {
        return Refused(ArgumentRefusal(extra.value(parser.isSet(journal) ? 1 : 0)));
    }
    // --settings wins when both are given. Values of other options are not checked on this path.
    if (parser.isSet(settings) || parser.isSet(listBoards)) {
        return Said(parser.isSet(settings) ? CommandLineOutcome::ShowSettings : CommandLineOutcome::ListBoards);
    }
    CommandLine line = Said(CommandLineOutcome::Run);
    line.simulatedBoard = parser.isSet(simulated);
    line.journal = parser.isSet(journal);
    // Empty when no file was named; the count check above lets one through only with --journal.
    line.journalFile = extra.value(0);
    if (parser.isSet(keepAlive)) {
        // For a repeated option value() returns the last one given, so an earlier value is neither
        // used nor checked.
        const auto interval = Milliseconds(parser.value(keepAlive), DriveCore::kKeepAliveMin, DriveCore::kKeepAliveMax);
        if (!interval) {
            return Refused(MillisecondsRefusal(QStringLiteral("--keep-alive"), DriveCore::kKeepAliveMin.count(),
                DriveCore::kKeepAliveMax.count(), parser.value(keepAlive)));
        }
        line.keepAlive = *interval;
    }
    if (parser.isSet(commandTimeout)) {
        const auto timeout = Milliseconds(parser.value(commandTimeout), kCommandTimeoutMin, kCommandTimeoutMax);
        if (!timeout) {
            return Refused(MillisecondsRefusal(QStringLiteral("--command-timeout"), kCommandTimeoutMin.count(),
                kCommandTimeoutMax.count(), parser.value(commandTimeout)));
        }
        // Comes after the range check, so a bad number is reported first even when
        // --simulated-board is missing too.
        if (!line.simulatedBoard) {
            return Refused(CommandTimeoutNeedsSimulatedBoard());
        }
        line.commandTimeout = *timeout;
    }
    if (parser.isSet(port)) {
        const QString value = parser.value(port);
        const PortReading reading = ParsePortNumber(value);
        // The kind is tested first, so the number is compared only when the text was read as one;
        // both limits are themselves allowed.
        if (reading.kind != PortReading::Kind::Number || reading.number < kLowestPortNumber
            || reading.number > kHighestPortNumber) {
            return Refused(PortOptionRefusal(value));
        }
        line.port = reading.number;
    }
    // Accepted without --port, in which case line.port keeps its default.
    line.connect = parser.isSet(connect);
    return line;
}

} // namespace vorelin
