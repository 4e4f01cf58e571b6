// The start's and the command line's words.
#include "StartupWords.h"

#include "Messages.h"
#include "PortNaming.h"

namespace vorelin {

// Words the sentences that start-up and the command line show, filling in the values it is given
// and keeping no state between calls. Printing is left to the callers: the translation loader and
// the signal watch pass their warning to qWarning, and the display check writes its own to
// standard error. The two display warnings repeat the Japanese in English. CommandLineRefusal puts
// the program name before a reason and a pointer to --help after it.
QString QtTranslationMissingWarning(const QString& file)
{
    return QStringLiteral(
        "vorelin: %1 が見つからないため、Qt の標準の文字（メニューやボタン、ポートの理由）は英語のままです。"
        "Debian では apt-get install qt6-translations-l10n で入ります。")
        .arg(file);
}

QString SignalPipeWarning(const QString& reason)
{
    return QStringLiteral("vorelin: シグナルを受けるパイプを作れません (%1)。Ctrl+C や kill で終わると、ポートの"
                          "ロックファイルが残ります。「終了」で終えてください。")
        .arg(reason);
}

QString HelpDescription()
{
    return QStringLiteral("シリアル回線につながったマイコンボードで動く車両の操作パネルです。\n"
                          "ポート番号を入れて「通信開始」を押し、ボタンで車両を動かします。");
}

QString HelpOptionHelp()
{
    return QStringLiteral("この説明を表示して終わります。");
}

QString VersionOptionHelp()
{
    return QStringLiteral("版を表示して終わります。");
}

QString SimulatedBoardOptionHelp(int port)
{
    return QStringLiteral("模擬ボードを同じプログラムの中で動かし、その窓「Vorelin 模擬ボード」も開きます。"
                          "ポート番号 %1 がこの模擬ボードにつながり、ほかの番号はいつもどおり本物のポートです。")
        .arg(port);
}

QString UnknownOptionRefusal(const QString& option)
{
    return QStringLiteral("オプション '%1' はありません。").arg(option);
}

QString ArgumentRefusal(const QString& argument)
{
    return QStringLiteral("引数 '%1' は使えません（読むファイルは --journal のあとに一つだけ書けます）。")
        .arg(argument);
}

QString JournalOptionHelp()
{
    return QStringLiteral("走行記録の窓「走行記録」も開きます。ファイルを続けて書くと、その走行を「再生」できるように"
                          "読み込みます（押すまでは何も送りません）。");
}

QString KeepAliveOptionHelp(long long low, long long high)
{
    return QStringLiteral("運転のキーやボタンを押している間、同じコマンドを MS ミリ秒ごとにもう一度送ります（%1〜%2）。"
                          "通信が途切れると自分で止まるボードを無線でつなぐときに使います。")
        .arg(low)
        .arg(high);
}

QString PanelCommandTimeoutOptionHelp(long long low, long long high)
{
    return QStringLiteral(
        "--simulated-board の模擬ボードが、MS ミリ秒のあいだ何も受け取らないと自分で止まるようにします（%1〜%2）。")
        .arg(low)
        .arg(high);
}

QString MillisecondsRefusal(const QString& option, long long low, long long high, const QString& text)
{
    // The typed text goes in last: each arg() fills the lowest-numbered marker left in the whole
    // string, so a "%2" typed by the user would swallow a value if another arg() followed.
    return QStringLiteral("%1 には %2 から %3 までのミリ秒を数字で書きます（'%4' は使えません）。")
        .arg(option)
        .arg(low)
        .arg(high)
        .arg(text);
}

QString CommandTimeoutNeedsSimulatedBoard()
{
    return QStringLiteral("--command-timeout は --simulated-board と一緒にだけ使えます。");
}

QString JournalFileArgumentName()
{
    return QStringLiteral("ファイル");
}

QString JournalFileArgumentHelp()
{
    return QStringLiteral("--journal で読み込む走行記録。");
}

// Ends with its own newline because PrintText adds none, unlike the display warnings, whose
// printing code does.
QString CommandLineRefusal(const QString& what)
{
    return QStringLiteral("vorelin: %1\n使えるオプションは vorelin --help で表示されます。\n").arg(what);
}

QString NoDisplayWarning()
{
    return QStringLiteral(
        "vorelin: 画面（ディスプレイ）がないのでパネルを開けません。デスクトップの中か ssh -X "
        "でつないで起動してください。\n"
        "vorelin: there is no display to open the panel on; start it in a desktop session or over ssh -X.");
}

QString UnreachableDisplayWarning(
    const QString& platformPlugin, const QString& x11Display, const QString& waylandDisplay)
{
    const QString plugin = platformPlugin.section(QLatin1Char(':'), 0, 0).trimmed();
    const bool asked = !plugin.isEmpty();
    // A platform asked for decides alone: "wayland-egl" names only WAYLAND_DISPLAY, and "xcb" or
    // any other name only DISPLAY, even when both variables are set. With none asked for, each
    // variable that is set counts, so ":0" and "wayland-0" together name both.
    const bool wayland = asked ? plugin.startsWith(QStringLiteral("wayland")) : !waylandDisplay.isEmpty();
    const bool x11 = asked ? !wayland : !x11Display.isEmpty();
    // The variable with what it holds, in each language's brackets, ready for the word after it.
    const auto named = [](const char* variable, const QString& value, bool japanese) {
        // With ":0" this gives "DISPLAY（:0）" or "DISPLAY (:0)". When the value is empty, the
        // Japanese form takes a space instead, to part the name from the particle that follows.
        const QString name = QLatin1String(variable);
        if (value.isEmpty()) {
            return japanese ? name + QLatin1Char(' ') : name;
        }
        return japanese ? name + QStringLiteral("（") + value + QStringLiteral("）")
                        : name + QStringLiteral(" (") + value + QLatin1Char(')');
    };
    const QString x = named("DISPLAY", x11Display, true);
    const QString w = named("WAYLAND_DISPLAY", waylandDisplay, true);
    const QString xEnglish = named("DISPLAY", x11Display, false);
    const QString wEnglish = named("WAYLAND_DISPLAY", waylandDisplay, false);
    QString japanese = QStringLiteral("vorelin: 画面（ディスプレイ）につながらないのでパネルを開けません。");
    QString english = QStringLiteral("vorelin: the display cannot be reached to open the panel on; ");
    if (wayland && x11) {
        // One arg(w, x) call fills both markers in a single pass, so a percent sign inside a
        // variable's value is not taken for a marker.
        japanese += QStringLiteral("%1が今のデスクトップの Wayland コンポジターを、%2がその X サーバーを指しているか")
                        .arg(w, x);
        english += QStringLiteral("check that %1 names the Wayland compositor of the desktop you are in, and %2 its X "
                                  "server.")
                       .arg(wEnglish, xEnglish);
    } else if (wayland) {
        japanese += QStringLiteral("%1が今のデスクトップの動いている Wayland コンポジターを指しているか").arg(w);
        english += QStringLiteral("check that %1 names the running Wayland compositor of the desktop you are in.")
                       .arg(wEnglish);
    } else {
        japanese += QStringLiteral("%1が今のデスクトップの X サーバーを指しているか").arg(x);
        english += QStringLiteral("check that %1 names the X server of the desktop you are in.").arg(xEnglish);
    }
    // The branches leave the Japanese sentence open, and this ending completes it; the English one
    // is complete already.
    return japanese + QStringLiteral("確かめてください。\n") + english;
}

// The range is plain text here, so a change to the constants that PortOptionRefusal reads has to
// be repeated by hand.
QString PortOptionHelp()
{
    return QStringLiteral("ポート番号の欄に N を入れておきます（1 から 255）。");
}

// PortOptionHelp speaks of the same N, so the two change together.
QString PortOptionValueName()
{
    return QStringLiteral("N");
}

QString ConnectOptionHelp()
{
    return QStringLiteral("始めにすぐ「通信開始」します。");
}

QString SettingsOptionHelp()
{
    return QStringLiteral("設定のキーそれぞれの値と、どこから来たかを表示して終わります。");
}

QString ListBoardsOptionHelp()
{
    return QStringLiteral("このコンピューターのボード（ポート）を、番号、種類、製品、シリアル番号か USB ポート、"
                          "使っているパネルとともに表示して終わります。");
}

QString PortOptionRefusal(const QString& value)
{
    return QStringLiteral("--port の「%1」は使えません。%2 から %3 までの番号を書いてください。")
        .arg(Quote(value))
        .arg(kLowestPortNumber)
        .arg(kHighestPortNumber);
}

} // namespace vorelin
