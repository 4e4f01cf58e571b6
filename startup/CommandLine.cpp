// Parsing of the panel's command line.
#include "CommandLine.h"

#include "Messages.h"
#include "PortNaming.h"
#include "PortRouter.h"
#include "PortText.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>

namespace vorelin {
namespace {

// Qt reads these itself when the application starts (-platform offscreen, -display :1, ...); they pass
// here unchecked and unlisted, so that the panel takes every option a Qt program takes.
constexpr std::array kQtValueOptions{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title",
    "qmljsdebugger"};
constexpr std::array kQtFlagOptions{"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Qt's own help text has English headings and wraps at 80 characters, which splits Japanese anywhere:
// ours is in Japanese, each option on one line however long, for the terminal or the box to wrap.
QString HelpText(const QString& description, const QList<QCommandLineOption>& options)
{
    QStringList names;
    qsizetype width = 0;
    for (const QCommandLineOption& option : options) {
        QStringList spelled;
        for (const QString& name : option.names()) {
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        }
        names << spelled.join(QStringLiteral(", "))
                + (option.valueName().isEmpty() ? QString() : QStringLiteral(" ") + option.valueName());
        width = std::max(width, names.constLast().size());
    }
    QString text = QStringLiteral("使い方: vorelin [オプション]\n%1\n\nオプション:\n").arg(description);
    for (qsizetype i = 0; i < options.size(); ++i) {
        text += QStringLiteral("  %1  %2\n").arg(names.at(i).leftJustified(width), options.at(i).description());
    }
    return text;
}

CommandLine Refused(const QString& what)
{
    return {CommandLineOutcome::Refused, false, CommandLineRefusal(what), false, {}, {}, false};
}

} // namespace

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
    const QCommandLineOption port(QStringLiteral("port"), PortOptionHelp(), PortOptionValueName());
    const QCommandLineOption connect(QStringLiteral("connect"), ConnectOptionHelp());
    const QCommandLineOption settings(QStringLiteral("settings"), SettingsOptionHelp());
    const QCommandLineOption listBoards(QStringLiteral("list-boards"), ListBoardsOptionHelp());
    parser.addOptions({help, showVersion, simulated, journal, port, connect, settings, listBoards});
    parser.addPositionalArgument(JournalFileArgumentName(), JournalFileArgumentHelp(),
        QStringLiteral("[") + JournalFileArgumentName() + QStringLiteral("]"));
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

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.constFirst();
            return Refused(UnknownOptionRefusal((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
        }
        return Refused(parser.errorText());
    }
    if (parser.isSet(help)) {
        return {CommandLineOutcome::ShowHelp, false, HelpText(HelpDescription(), {help, showVersion, simulated, journal, port, connect, settings, listBoards}),
            false, {}, {}, false};
    }
    if (parser.isSet(showVersion)) {
        return {CommandLineOutcome::ShowVersion, false, QStringLiteral("vorelin %1\n").arg(version), false, {}, {}, false};
    }
    const QStringList extra = parser.positionalArguments();
    if (extra.size() > (parser.isSet(journal) ? 1 : 0)) {
        return Refused(ArgumentRefusal(extra.value(parser.isSet(journal) ? 1 : 0)));
    }
    if (parser.isSet(settings) || parser.isSet(listBoards)) {
        return {parser.isSet(settings) ? CommandLineOutcome::ShowSettings : CommandLineOutcome::ListBoards, false, {},
            false, {}, {}, false};
    }
    CommandLine run{CommandLineOutcome::Run, parser.isSet(simulated), {}, parser.isSet(journal), extra.value(0), {}, false};
    if (parser.isSet(port)) {
        const QString value = parser.value(port);
        const PortReading reading = ParsePortNumber(value);
        if (reading.kind != PortReading::Kind::Number || reading.number < kLowestPortNumber
            || reading.number > kHighestPortNumber) {
            return Refused(PortOptionRefusal(value));
        }
        run.port = reading.number;
    }
    run.connect = parser.isSet(connect);
    return run;
}

} // namespace vorelin
