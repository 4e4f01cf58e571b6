// The simulated board's sentences; the code that finds out what happened only passes the facts.
#include "BoardMessages.h"

namespace vorelin::board {

// The numbers in this text, such as the range 0 to 250, the step of 10 and the exit codes, are
// typed in by hand, so a change to the behaviour has to be repeated here. In the raw literal a
// backslash stays a backslash, which is why the \r\n example prints as typed. An ASCII closing
// bracket followed by a double quote would end the text early; the sentences use full-width
// brackets.
QString BoardHelpDescription()
{
    return QStringLiteral(R"(
車両のマイコンボードの代わりになり、機器なしでパネルを試せるようにします。
疑似端末（raw、9600 ボー、8N1、フロー制御なし）を開き、その上でボードとして
振る舞います。

ポートの登録:
  疑似端末は COMN として登録されます。$XDG_RUNTIME_DIR/vorelin/（Qt の実行時
  フォルダー。なければモード 0700 で作ります）に COMN という名前のシンボリック
  リンクを置き、デバイスを指させます（例 COM4 -> /dev/pts/3）。パネルはまず
  ここを見るので、パネルに同じ番号を入れるとこの模擬ボードにつながります。
  リンクの横のロックファイル COMN.lock を動いている間ずっと持ちます。同じ番号
  の模擬ボードをもう一つ起動しようとすると断られ、パネルは、どのように終わった
  にせよ、模擬ボードがもういない登録を無視して消します。終わるときにリンクと
  ロックファイルを消します。

振る舞い:
  受け取ったバイトは一つごとに標準出力の一行に記録します。時刻
  （HH:MM:SS.mmm）、バイトの文字（表示できるとき）と 16 進、パネルでの意味、
  コマンドでないバイトには "unknown" です。
  ボードは速度の設定を持ち、100 から始まって 10 ずつ 0 から 250 の間で動きます。
  "r" で上げ、"v" で下げます（限りを越える一歩は限りのままです）。返事の遅れの
  あと、新しい設定を 10 進の文字で区切りなしに答えます（例 "110"。--crlf では
  "110\r\n"）。本物の回線と同じく、答えは 1 文字ずつ 9600 ボーの速さ（1 文字
  約 1.04 ミリ秒）で出て、コマンドの順に続きます。待つ間も受け取ったバイトを読んで記録します。ほかの
  コマンドは記録するだけで答えません。

  起動すると一行で登録を知らせます。例:
    vorelin-board: COM4 -> /dev/pts/3（Ctrl+C で止まります）

窓:
  画面があれば（DISPLAY か WAYLAND_DISPLAY があれば）窓「Vorelin 模擬ボード」
  も開きます。壁に囲まれた 300 cm × 200 cm の床を上から見たところ、車両とその
  軌跡、八つの LED、速度の設定、今の動き、受け取ったバイトを表示します。車両は
  中央で上を向いて始まります。15 cm 離れた二つの車輪は速度の設定 1 につき
  0.2 cm/s で回り、前進と後進では両方が同じ向きに、大きく曲がるときは逆向きに、
  小さく曲がるときは片方が半分の速さで回ります。壁に当たるとコマンドで離れる
  まで止まります。--no-window では記録だけにします。記録はどちらでも標準出力
  に出ます。

決まったパスで出す:
  --link PATH は、COMN を登録する代わりに PATH をデバイスへのシンボリック
  リンクにします（例 Wine のプレフィックスの dosdevices/com4。Wine の中の
  Windows 版パネルがこのボードを COM4 として見つけます）。横に PATH.lock を
  持ちます。フォルダーはあらかじめなければなりません。終わるときに両方を
  消します。

止め方:
  Ctrl+C（SIGINT）、SIGTERM、SIGHUP で止まり、登録を消します。

終了コード: シグナルで止まったあとは 0、起動できないか途中で失敗したときは 1、
引数が正しくないときは 2 です。)");
}

QString HelpOptionHelp()
{
    return QStringLiteral("この説明を表示して終わります。");
}

QString VersionOptionHelp()
{
    return QStringLiteral("版を表示して終わります。");
}

// Each arg() fills the lowest marker still left, so the calls must keep the order of %1, %2 and
// %3. ParseArguments passes kDefaultPort as the fallback, so the help shows 4.
QString PortOptionHelp(int lowest, int highest, int fallback)
{
    return QStringLiteral("COMN として登録します。N は %1 から %2 まで（指定がなければ %3）。")
        .arg(lowest)
        .arg(highest)
        .arg(fallback);
}

// The lower bound 0 is part of the sentence; only the upper bound and the default are passed in.
// The marker is plain %1, so a highest value of 60000 prints without digit grouping.
QString ReplyDelayOptionHelp(qint64 highest, qint64 fallback)
{
    // Short enough for one line of the help; that bytes are read meanwhile is said in the description.
    return QStringLiteral("速度のコマンドに答えるまでのミリ秒、0 から %1 まで（指定がなければ %2）。")
        .arg(highest)
        .arg(fallback);
}

QString NoWindowOptionHelp()
{
    return QStringLiteral("画面があっても窓を開かず、記録だけにします。");
}

QString LinkOptionHelp()
{
    return QStringLiteral("COMN を登録する代わりに、PATH にシンボリックリンクを作って疑似端末を出します。");
}

// The doubled backslashes put the visible characters \r\n into the help instead of breaking the
// line there.
QString CrLfOptionHelp()
{
    return QStringLiteral("答えの終わりに CR LF（\\r\\n）を付けます。");
}

QString CommandTimeoutOptionHelp(qint64 lowest, qint64 highest)
{
    return QStringLiteral("走っている間 MS ミリ秒（%1〜%2）何も受信しなければ、自分で停止します。"
                          "通信が途切れると止まるように作ったボードと同じです（既定では止まりません）。")
        .arg(lowest)
        .arg(highest);
}

// The operator's text goes in last. Filled in earlier, a "%1" typed on the command line would be
// taken for a marker by the next arg().
QString CommandTimeoutRefused(qint64 lowest, qint64 highest, const QString& text)
{
    return QStringLiteral("--command-timeout には %1 から %2 までのミリ秒を整数で入れてください（'%3' は使えません）。")
        .arg(lowest)
        .arg(highest)
        .arg(text);
}

// Works on the finished help text by matching Qt's English wording exactly; a heading that doesn't
// match stays as it is.
QString TranslateHelpHeadings(QString help)
{
    if (help.startsWith(QStringLiteral("Usage: "))) {
        // 7 is the length of "Usage: " with its space, so only the heading at the very start is
        // replaced.
        help.replace(0, 7, QStringLiteral("使い方: "));
    }
    // The line breaks around "Options:" limit the match to a heading on its own line and are put
    // back by the replacement.
    return help.replace(QStringLiteral(" [options]"), QStringLiteral(" [オプション]"))
        .replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nオプション:\n"));
}

// Expects the option with its dashes, which ParseArguments puts back before calling.
QString UnknownOption(const QString& option)
{
    return QStringLiteral("オプション '%1' はありません。").arg(option);
}

QString UnknownArgument(const QString& argument)
{
    return QStringLiteral("引数 '%1' は使えません。").arg(argument);
}

QString PortRefused(int lowest, int highest, const QString& text)
{
    return QStringLiteral("--port には %1 から %2 までの整数を入れてください（'%3' は使えません）。")
        .arg(lowest)
        .arg(highest)
        .arg(text);
}

QString ReplyDelayRefused(qint64 highest, const QString& text)
{
    return QStringLiteral("--reply-delay には 0 から %1 までのミリ秒を整数で入れてください（'%2' は使えません）。")
        .arg(highest)
        .arg(text);
}

QString LinkExcludesPort()
{
    return QStringLiteral("--link と --port は一緒に使えません。パスを指定すると COMN としては登録しません。");
}

QString LinkNeedsPath()
{
    return QStringLiteral("--link にはリンクを作るパスを指定してください。");
}

QString TryHelp()
{
    return QStringLiteral("使えるオプションは vorelin-board --help で表示されます。");
}

// Turns the failure kind into one sentence. A kind that doesn't return from its own case reaches
// the general "cannot create" sentence at the end.
QString ClaimRefused(const ClaimResult& claim, const QString& option)
{
    switch (claim.failure) {
    case ClaimFailure::Taken: {
        // The process is named only when its number is above zero: 4321 gives "（プロセス 4321）", while
        // 0 leaves the sentence without the bracket.
        const QString owner = claim.owner > 0 ? QStringLiteral("（プロセス %1）").arg(claim.owner) : QString();
        // One arg() call with all three texts replaces the markers in a single pass, so a percent
        // sign in a name or option is not read as a marker.
        return QStringLiteral(
            "%1 は動いている模擬ボード%2がもう登録しています。それを止めるか、%3 でほかを選んでください。")
            .arg(claim.name, owner, option);
    }
    case ClaimFailure::NotALink:
        return QStringLiteral("%1 はもうあり、シンボリックリンクではありません。消すか、%2 でほかを選んでください。")
            .arg(claim.path, option);
    case ClaimFailure::NoFolder:
        // Here the path is shown as the missing folder, and the name as the thing that could not
        // be made.
        return QStringLiteral("%1 を作れません。フォルダー %2 がありません。").arg(claim.name, claim.path);
    case ClaimFailure::LockRefused:
        return claim.permissionDenied
            ? QStringLiteral("%1 をロックできません（アクセスが拒否されました）。").arg(claim.path)
            : QStringLiteral("%1 をロックできません。").arg(claim.path);
    case ClaimFailure::CannotCreate:
        break;
    }
    // The system's reason is added only when there is one, which avoids an empty pair of brackets.
    return claim.reason.isEmpty() ? QStringLiteral("%1 を作れません。").arg(claim.path)
                                  : QStringLiteral("%1 を作れません（%2）。").arg(claim.path, claim.reason);
}

QString StaleNote(const ClaimResult& claim)
{
    // This test must come before the switch, which dereferences the value.
    if (!claim.replaced) {
        return {};
    }
    QString why;
    switch (*claim.replaced) {
    case StaleBecause::DeviceGone:
        why = QStringLiteral("そのデバイスはもうありません");
        break;
    case StaleBecause::OwnerGone:
        why = QStringLiteral("その模擬ボードはもう動いていません");
        break;
    case StaleBecause::NoOwner:
        why = QStringLiteral("動いている模擬ボードのものではありません");
        break;
    }
    // For COM4 that pointed to /dev/pts/3 this reads "古い登録 COM4 -> /dev/pts/3 を置き換えます", with the
    // cause in brackets.
    return QStringLiteral("古い登録 %1 -> %2 を置き換えます（%3）。").arg(claim.name, claim.replacedTarget, why);
}

QString NoRuntimeDirectory()
{
    return QStringLiteral("ポートを登録する実行時フォルダーがありません（XDG_RUNTIME_DIR は使えますか）。");
}

// BoardHelpDescription quotes this line as its example, so the two wordings have to change
// together.
QString Registered(const QString& name, const QString& device)
{
    return QStringLiteral("vorelin-board: %1 -> %2（Ctrl+C で止まります）").arg(name, device);
}

QString ReplyDropped(const QString& reply, const QString& reason)
{
    return QStringLiteral("返事 \"%1\" を送れませんでした（%2）。").arg(reply, reason);
}

// A phrase without a full stop, so that it can stand as the bracketed reason in a sentence such as
// ReplyDropped's.
QString NothingWritten()
{
    return QStringLiteral("一バイトも書けません");
}

QString ReadingFailed(const QString& device, const QString& reason)
{
    return QStringLiteral("%1 を読めません（%2）。").arg(device, reason);
}

// Also a phrase without a full stop, fit for the reason in ReadingFailed.
QString LineClosed()
{
    return QStringLiteral("閉じられました");
}

QString StoppedBy(const QString& signalName)
{
    return QStringLiteral("%1 で止まりました。").arg(signalName);
}

} // namespace vorelin::board
