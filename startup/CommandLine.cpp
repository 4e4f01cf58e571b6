// Parsing of the panel's command line.
#include "CommandLine.h"

#include "PortRouter.h"

#include <QCommandLineParser>

#include <array>

namespace vorelin {
namespace {

// Qt reads these itself when the application starts (-platform offscreen, -display :1, ...); they pass
// here unchecked and unlisted, so that the panel takes every option a Qt program takes.
constexpr std::array kQtValueOptions{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title",
    "qmljsdebugger"};
constexpr std::array kQtFlagOptions{"reverse", "widgetcount", "nograb", "dograb", "sync"};

CommandLine Refused(const QString& what)
{
    return {CommandLineOutcome::Refused, false,
        QStringLiteral("vorelin: %1\n使えるオプションは vorelin --help で表示されます。\n").arg(what), false, {}};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& version)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words; ours read the same either way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "シリアル回線につながったマイコンボードで動く車両の操作パネルです。\n"
        "ポート番号を入れて「通信開始」を押し、ボタンで車両を動かします。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("この説明を表示して終わります。"));
    const QCommandLineOption showVersion(
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("版を表示して終わります。"));
    const QCommandLineOption simulated(QStringLiteral("simulated-board"),
        QStringLiteral("模擬ボードを同じプログラムの中で動かし、その窓「Vorelin 模擬ボード」も開きます。"
                       "ポート番号 %1 がこの模擬ボードにつながり、ほかの番号はいつもどおり本物のポートです。")
            .arg(kInProcessPort));
    const QCommandLineOption journal(QStringLiteral("journal"),
        QStringLiteral("走行記録の窓「走行記録」も開きます。ファイルを続けて書くと、その走行を「再生」できるように読み込みます"
                       "（押すまでは何も送りません）。"));
    parser.addOptions({help, showVersion, simulated, journal});
    parser.addPositionalArgument(QStringLiteral("ファイル"), QStringLiteral("--journal で読み込む走行記録。"),
        QStringLiteral("[ファイル]"));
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
            return Refused(QStringLiteral("オプション '%1%2' はありません。").arg(name.size() == 1 ? u"-" : u"--", name));
        }
        return Refused(parser.errorText());
    }
    if (parser.isSet(help)) {
        // Without an application object yet the parser cannot name the program.
        return {CommandLineOutcome::ShowHelp, false,
            parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vorelin")), false, {}};
    }
    if (parser.isSet(showVersion)) {
        return {CommandLineOutcome::ShowVersion, false, QStringLiteral("vorelin %1\n").arg(version), false, {}};
    }
    const QStringList extra = parser.positionalArguments();
    if (extra.size() > (parser.isSet(journal) ? 1 : 0)) {
        return Refused(QStringLiteral("引数 '%1' は使えません（読むファイルは --journal のあとに一つだけ書けます）。")
                           .arg(extra.value(parser.isSet(journal) ? 1 : 0)));
    }
    return {CommandLineOutcome::Run, parser.isSet(simulated), {}, parser.isSet(journal), extra.value(0)};
}

} // namespace vorelin
