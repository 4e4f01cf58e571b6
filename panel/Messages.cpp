// The operator's messages; the link and the panel only say what happened.
#include "Messages.h"

#include "CommandWords.h"
#include "PortNaming.h"

#include <QStringList>

namespace vorelin {
namespace {

// The length is passed explicitly because a string_view need not end in a null byte.
QString Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The tail of many messages: the text before it stops mid-sentence, on a form such as 「入れて」 or
// 「してから」, and this completes it. A fragment that already ends in 「。」 also reads well before it.
const QString kPressConnect = QStringLiteral("「通信開始」を押してください。");

// Ends in 「入れて」, so it is half a sentence: the callers follow it at once with kPressConnect.
QString NumberRange()
{
    return QStringLiteral("%1 から %2 までの番号を半角数字で入れて").arg(kLowestPortNumber).arg(kHighestPortNumber);
}

// A number outside 1..255 reads the same whether the link refused it or it did not fit 16 bits.
QString NumberNotUsable(const QString& number)
{
    // Joined with + and not with arg(), because `number` may be what the operator typed: a "%1" in
    // it must come out as typed and not be taken for a place marker.
    return QStringLiteral("ポート番号「") + number + QStringLiteral("」は使えません。") + NumberRange() + kPressConnect;
}

// "COM4（/dev/ttyUSB0）" where the number names a device of another name; on Windows the
// number is the device's own name.
QString Where(const LinkFacts& facts, Platform platform)
{
    const QString com = ComName(facts.port);
    // An empty device means that no device name is known for the number, so there is nothing to
    // put in the brackets.
    if (platform == Platform::Windows || facts.device.isEmpty()) {
        return com;
    }
    return com + QStringLiteral("（") + facts.device + QStringLiteral("）");
}

// An empty result means "no wording of ours", and Reason relies on that to go on to the error
// number. A new cause given no text here therefore still yields a message, just a less telling
// one.
QString CauseText(SystemCause cause)
{
    switch (cause) {
    case SystemCause::NoSuchFile:
        return QStringLiteral("そのようなファイルやデバイスはありません");
    case SystemCause::PermissionDenied:
        return QStringLiteral("アクセスが拒否されました");
    case SystemCause::DeviceBusy:
        return QStringLiteral("デバイスは使用中です");
    case SystemCause::IoError:
        return QStringLiteral("入出力エラーです");
    case SystemCause::NotATerminal:
        return QStringLiteral("端末（シリアルポート）ではありません");
    case SystemCause::Locked:
        return QStringLiteral("ほかのプログラムがデバイスをロックしています");
    case SystemCause::TimedOut:
        return QStringLiteral("時間切れ");
    case SystemCause::NoSuchDevice:
        return QStringLiteral("デバイスの名前はありますが、その先の機器がありません");
    case SystemCause::TryAgain:
        return QStringLiteral("今は使えません。少し待ってからもう一度試してください");
    case SystemCause::Interrupted:
        return QStringLiteral("途中で割り込まれました");
    case SystemCause::InvalidArgument:
        return QStringLiteral("このデバイスはこの設定を受け付けません");
    case SystemCause::OutOfMemory:
        return QStringLiteral("メモリが足りません");
    case SystemCause::TooManyFiles:
        return QStringLiteral("開いているファイルが多すぎます");
    case SystemCause::ReadOnly:
        return QStringLiteral("読み出し専用です");
    case SystemCause::LinkNotUp:
        return QStringLiteral("Bluetooth の無線の接続ができていません");
    case SystemCause::LinkRefused:
        return QStringLiteral("相手の Bluetooth 機器が接続を受け付けませんでした");
    case SystemCause::Other:
    case SystemCause::Unknown:
        break;
    }
    return {};
}

// The system's reason, in Japanese only: our wording where the cause is known, the error's number
// where it is one we have no words for, and otherwise the text as Qt gave it (its own texts come
// translated).
QString Reason(const LinkFacts& facts)
{
    const QString japanese = CauseText(facts.cause);
    if (!japanese.isEmpty()) {
        return japanese;
    }
    // For example, cause Other with systemError 71 gives 「システムのエラー（番号 71）」. With systemError 0 the
    // text in facts.reason is used, and that may be empty.
    if (facts.systemError != 0) {
        return QStringLiteral("システムのエラー（番号 %1）").arg(facts.systemError);
    }
    return facts.reason;
}

// Brings its own line break, so it belongs after a finished sentence. With no reason it adds
// nothing at all, neither the label nor a blank line, which lets callers append it without a test.
QString ReasonLine(const LinkFacts& facts)
{
    const QString reason = Reason(facts);
    return reason.isEmpty() ? QString() : QStringLiteral("\n理由: ") + reason;
}

// Like the other advice texts it starts with a line break and is empty when there is nothing to
// say, so callers simply append it.
QString TrapAdvice(DeviceTrap trap)
{
    switch (trap) {
    case DeviceTrap::BrlttyTookAdapter:
        return QStringLiteral(
            "\n点字ディスプレイ用の brltty が USB シリアル変換器を取ってしまったようです。"
            "点字ディスプレイを使っていなければ「sudo apt remove brltty」で外すか、"
            "「sudo systemctl mask brltty.service brltty-udev.service」で止めてから、変換器を挿し直してください。");
    case DeviceTrap::ModemManagerProbing:
        return QStringLiteral(
            "\nModemManager がこのデバイスをモデムかどうか調べているのかもしれません。"
            "数秒待ってからもう一度「通信開始」を押してください。"
            "ModemManager にこのデバイスを触らせないようにするには、udev の規則で "
            "ENV{ID_MM_DEVICE_IGNORE}=\"1\" を付けるか、「sudo systemctl stop ModemManager」で止めてください。");
    // This trap has no text here because PermissionDenied words its whole message around it.
    case DeviceTrap::GroupNeedsNewLogin:
    case DeviceTrap::None:
        break;
    }
    return {};
}

// What to do about a Bluetooth serial module that does not answer: its power and distance, then
// pairing and, on Linux, binding it to the port.
QString BluetoothAdvice(const LinkFacts& facts, Platform platform)
{
    const QString advice = QStringLiteral(
        "\nボードの Bluetooth モジュール（HC-05、HC-06 など）に電源が入っていて近くにあるか確かめてから、"
        "もう一度「通信開始」を押してください。");
    // Windows is answered first: the rest builds an rfcomm command, which exists on Linux alone.
    if (platform == Platform::Windows) {
        return advice
            + QStringLiteral(
                "まだペアリングしていなければ、Windows の設定の「Bluetooth とデバイス」で"
                "ペアリングしてから（PIN はふつう 1234 か 0000）、発信用の COM ポートの番号を入れてください。");
    }
    // Without a known address the command still shows its shape, with words standing where the
    // address goes.
    const QString address =
        facts.bluetoothAddress.isEmpty() ? QStringLiteral("モジュールのアドレス") : facts.bluetoothAddress;
    // The tty's own number binds it again; a Bluetooth port of another name is bound as rfcomm0.
    const QString name = facts.device.section(QLatin1Char('/'), -1);
    // "/dev/rfcomm3" is cut to "rfcomm3", and dropping the six letters of "rfcomm" leaves "3", so
    // the command reads "sudo rfcomm bind 3 …". A device called "/dev/ttyBT" gives "0".
    const QString rfcomm = name.startsWith(QStringLiteral("rfcomm")) ? name.mid(6) : QStringLiteral("0");
    // arg() belongs to the literal directly before it and not to `advice`. Number and address go
    // in with one call, so a percent sign in the first is not read as a marker for the second.
    return advice
        + QStringLiteral(
            "まだペアリングしていなければ、bluetoothctl でペアリングしてから（PIN はふつう 1234 か 0000）、"
            "次のコマンドでこのポートに結び付けてください。\n  sudo rfcomm bind %1 %2")
              .arg(rfcomm, address);
}

// Windows makes two ports for a paired module; only the outgoing one reaches it.
QString IncomingAdvice(const LinkFacts& facts)
{
    // The empty answer for all other ports lets FailureMessage and Lost append this without asking
    // first.
    if (!facts.bluetoothIncoming) {
        return {};
    }
    return QStringLiteral(
        "\nこのポートは Bluetooth の着信用で、ボードにはつながりません。"
        "同じモジュールの発信用のポートの番号を入れてください（「使えるポート」の一覧で「発信」とあるもの）。");
}

// No branch gives an empty text: PortLine puts this first in its brackets and so has something to
// show for each port.
QString KindText(PortKind kind)
{
    switch (kind) {
    case PortKind::Registered:
        return QStringLiteral("登録された番号（模擬ボードなど）");
    case PortKind::Usb:
        return QStringLiteral("USB シリアル");
    case PortKind::BuiltIn:
        return QStringLiteral("本体のシリアルポート");
    case PortKind::Bluetooth:
        return QStringLiteral("Bluetooth シリアル");
    case PortKind::Other:
        break;
    }
    return QStringLiteral("シリアル端末");
}

// One line per port: what kind it is and what the system knows of it, so that people recognise their board.
QString PortLine(const ExistingPort& port, Platform platform)
{
    const DeviceIdentity& id = port.identity;
    // Collects what goes in the brackets at the end of the line. The kind is in it from the start;
    // the rest is added only where the system knows it.
    QStringList known{KindText(port.kind)};
    if (id.bluetooth) {
        if (id.bluetooth->direction == BluetoothDirection::Incoming) {
            known << QStringLiteral("着信用（ボードにはつながりません）");
        } else {
            // The conditional needs its brackets, since << binds more tightly than ?:. The space
            // belongs to the address, so a missing address leaves no stray blank.
            known << (platform == Platform::Windows ? QStringLiteral("発信") : QStringLiteral("結び付け先"))
                    + (id.bluetooth->address.isEmpty() ? QString() : QStringLiteral(" ") + id.bluetooth->address);
        }
    }
    // The indent does not reach the lists: BoardLine trims it, and PortList puts its own in front.
    QString line = QStringLiteral("  ") + ComName(port.number);
    // On Windows the number is already the device's name, so the description follows it after a
    // colon. Elsewhere the device path takes that place ("COM4 = /dev/ttyUSB0") and the
    // description moves into the brackets.
    if (platform == Platform::Windows) {
        if (!id.description.isEmpty()) {
            line += QStringLiteral(": ") + id.description;
        }
    } else {
        line += QStringLiteral(" = ") + port.device;
        if (!id.description.isEmpty()) {
            known << id.description;
        }
    }
    if (!id.manufacturer.isEmpty()) {
        known << QStringLiteral("製造元 ") + id.manufacturer;
    }
    if (!id.serialNumber.isEmpty()) {
        known << QStringLiteral("シリアル番号 ") + id.serialNumber;
    }
    // A name starting with "/" is taken as a full path and shown as it is; a bare name gets its
    // directory in front, so that either way the operator can copy a whole path.
    if (platform == Platform::Linux && !id.byIdName.isEmpty()) {
        known << (id.byIdName.startsWith(QLatin1Char('/')) ? id.byIdName
                                                           : QStringLiteral("/dev/serial/by-id/") + id.byIdName);
    }
    // The closing bracket has to stay the last character of the line: BoardLine inserts the USB
    // port just before it. Anything new to be shown belongs in `known` and not after the bracket.
    if (!known.isEmpty()) {
        line += QStringLiteral("（") + known.join(QStringLiteral("、")) + QStringLiteral("）");
    }
    return line;
}

// Starts with a line break in both cases, as it is appended to a finished message. An empty list
// gets a sentence of its own instead of a heading with nothing under it.
QString PortList(const LinkFacts& facts, Platform platform)
{
    if (facts.ports.empty()) {
        return QStringLiteral("\nこのコンピューターには開けるシリアルポートが見つかりません。");
    }
    QString list = QStringLiteral("\n使えるポート:");
    for (const auto& port : facts.ports) {
        // As every list of boards names them, the USB port included where there is no serial number.
        list += QStringLiteral("\n  ") + BoardLine(port, platform);
    }
    return list;
}

QString Missing(const LinkFacts& facts, Platform platform)
{
    const QString where = Where(facts, platform);
    // ReasonLine is part of the second branch only, as + binds more tightly than ?:. Where the
    // number stands for no device at all, nothing was tried that could have a system reason to
    // report.
    QString message = facts.device.isEmpty()
        ? where + QStringLiteral(" に当たるシリアルポートがありません。")
        : where + QStringLiteral(" が見つかりません。ボードがつながっているか確かめてください。") + ReasonLine(facts);
    return message + TrapAdvice(facts.trap) + PortList(facts, platform);
}

// Goes through the causes from the most particular to the usual one, and the order matters: the
// advice to join a group comes last, after the cases in which joining would change nothing or the
// group is not known.
QString PermissionDenied(const LinkFacts& facts, Platform platform)
{
    const QString where = Where(facts, platform) + QStringLiteral(" を開く権限がありません。");
    if (platform == Platform::Windows) {
        return where + QStringLiteral("このポートを使ってよいユーザーでサインインし直してから") + kPressConnect
            + ReasonLine(facts);
    }
    // The fallback shows only in the log-in-again text just below. Past that, an empty deviceGroup
    // returns before `group` is used.
    const QString group = facts.deviceGroup.isEmpty() ? QStringLiteral("dialout") : facts.deviceGroup;
    // Has to come before the adduser advice: the user is already a member, and running the command
    // again would not help until the next login.
    if (facts.trap == DeviceTrap::GroupNeedsNewLogin) {
        return where
            + QStringLiteral(
                "このユーザーはもうデバイスのグループ %1 に入っていますが、それはログインし直すまで効きません。"
                "一度ログアウトしてログインし直してください（グループにもう一度加える必要はありません）。")
                  .arg(group);
    }
    if (facts.deviceGroup.isEmpty()) {
        return where
            + QStringLiteral("Linux では、デバイスの持ち主のグループ（ふつうは dialout）にユーザーを加え、"
                             "ログインし直してください。\n  sudo adduser $USER dialout");
    }
    // Membership is no cure here, because the device gives its group no access either. So the
    // message leads to another port number and offers no command.
    if (!facts.groupMayOpen) {
        return where
            + QStringLiteral("%1 は持ち主のほかには開けない設定です（グループ %2 にも読み書きの許可がありません）。"
                             "ボードのポートでなければ、ほかの番号を入れて")
                  .arg(facts.device, group)
            + kPressConnect;
    }
    // When the name is not known, "$USER" stands in the command and the shell fills it in when the
    // operator runs it.
    const QString user = facts.userName.isEmpty() ? QStringLiteral("$USER") : facts.userName;
    return where
        + QStringLiteral("%1 はグループ %2 のものです。次のコマンドでユーザー %3 をこのグループに加え、"
                         "ログインし直してから")
              .arg(facts.device, group, user)
        + kPressConnect + QStringLiteral("\n  sudo adduser %1 %2").arg(user, group);
}

// The sentence ends with kPressConnect, and the command follows on a line of its own so that it
// can be copied. The path is joined with + while arg() works on the second literal alone, so a
// percent sign in the path stays as it is.
QString StaleLock(const LinkFacts& facts, Platform platform)
{
    return Where(facts, platform) + QStringLiteral(" のロックファイル ") + facts.lockFile
        + QStringLiteral(" が残っています。これを作ったプログラム（プロセス %1）はもう動いていませんが、"
                         "このユーザーにはこのファイルを消せません。次のコマンドで消してから")
              .arg(facts.lockOwner)
        + kPressConnect + QStringLiteral("\n  sudo rm ") + facts.lockFile;
}

QString Lost(const LinkFacts& facts, Platform platform)
{
    QString seen;
    // The first match wins. A device that has gone is the plainest thing to report, so it comes
    // before a radio link that is down, and both come before the general wording for the platform.
    if (facts.deviceGone) {
        seen = QStringLiteral("デバイス ") + facts.device + QStringLiteral(" がなくなりました");
    } else if (facts.cause == SystemCause::LinkNotUp) {
        seen = CauseText(facts.cause);
    } else if (platform == Platform::Windows) {
        seen = QStringLiteral("ポートが使えなくなりました（USB ケーブルが抜けたか、ドライバーが止まりました）");
    } else {
        seen = QStringLiteral("回線が切れました（相手側が閉じました）");
    }
    // The system's own text is left out: after a hang-up it is whatever error came last, which
    // names the wrong thing.
    const QString back = facts.awaitingReturn
        ? QStringLiteral("\n同じボードがまたつながれば、パネルは自分でつなぎ直します（何も送りません）。")
        : QString();
    // The Bluetooth advice hangs on the cause and not on the reason chosen above. A device that is
    // gone with cause LinkNotUp is reported as gone and still gets the advice.
    return Where(facts, platform) + QStringLiteral(" との接続が切れました。ケーブルとボードを確かめてから")
        + kPressConnect + QStringLiteral("\n理由: ") + seen + back
        + (facts.cause == SystemCause::LinkNotUp ? BluetoothAdvice(facts, platform) : QString())
        + IncomingAdvice(facts);
}

} // namespace

QString Quote(const QString& text)
{
    // Counted before a character is added: a text of exactly 20 comes back whole and without "…",
    // while one of 21 gives its first 20 and then "…".
    constexpr qsizetype kMaxCharacters = 20;
    QString quoted;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character; its second half never starts one.
        if (!c.isLowSurrogate() && ++characters > kMaxCharacters) {
            return quoted + QStringLiteral("…");
        }
        // Tabs, line breaks and other control characters become U+FFFD. That also keeps a quote on
        // one line, which KeepQuotesWhole needs, since it takes a line break as the end of a
        // quote.
        quoted += c.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter) : c;
    }
    return quoted;
}

QString DirectionCaption(BoardCommand command)
{
    switch (command) {
    case BoardCommand::Forward:
    case BoardCommand::Reverse:
    case BoardCommand::Halt:
    case BoardCommand::LeftBig:
    case BoardCommand::LeftSmall:
    case BoardCommand::RightBig:
        return Text(CommandWord(command));
    case BoardCommand::RightSmall:
        // With its one trailing space, as the panel has always shown it.
        return Text(CommandWord(command)) + QLatin1Char(' ');
    // Because of this default a compiler will not point out a command missing from the list: a new
    // drive command shows no caption until it is added above.
    default:
        break;
    }
    return {};
}

QString NoPortStatus()
{
    return QStringLiteral("COM Port not Found...");
}

QString PortStatus(PortNumber number)
{
    return QStringLiteral("Now Comm Port:") + ComName(number);
}

// Built with the same functions that make the real status line, so a change of wording there
// reaches the font fitting too. For 1 to 255 it holds 256 lines: the one without a port and one
// per number.
QStringList EveryStatusLine()
{
    QStringList lines{NoPortStatus()};
    // Counts in an int because the loop ends only once the counter has gone past the highest
    // number, whatever PortNumber can hold.
    for (int number = kLowestPortNumber; number <= kHighestPortNumber; ++number) {
        lines << PortStatus(static_cast<PortNumber>(number));
    }
    return lines;
}

QString PortTextMessage(const PortReading& reading, const QString& entered)
{
    switch (reading.kind) {
    case PortReading::Kind::Empty:
        return QStringLiteral("ポート番号が入っていません。") + NumberRange() + kPressConnect;
    case PortReading::Kind::OutOfRange:
        // Quotes the text as entered, since a number too large for a PortNumber exists only as
        // text.
        return NumberNotUsable(Quote(entered));
    case PortReading::Kind::NotANumber:
    // A reading that did give a number has no wording of its own and would get the "cannot be
    // read" text, so ask for a message only when the reading failed.
    case PortReading::Kind::Number:
        break;
    }
    return QStringLiteral("「") + Quote(entered) + QStringLiteral("」はポート番号として読めません。") + NumberRange()
        + kPressConnect;
}

QString KeysTip(const Control& control)
{
    QStringList names;
    for (const ControlKey& key : control.keys) {
        // Entries with code 0 are not keys and are passed over. If nothing else is left, the tip
        // is empty and not a bare 「キー: 」.
        if (key.code != 0) {
            names << QString::fromUtf8(key.name.data(), static_cast<qsizetype>(key.name.size()));
        }
    }
    if (names.isEmpty()) {
        return {};
    }
    const QString keys = QStringLiteral("キー: ") + names.join(QStringLiteral(" または "));
    return DrivesWhileHeld(control) ? keys + QStringLiteral("（押している間だけ動きます）") : keys;
}

QString PadMark(bool armed)
{
    return armed ? QStringLiteral("パッド\n操作中") : QStringLiteral("パッド");
}

QString PadTip(bool armed)
{
    // This promises how the pad behaves but does not bring it about: whoever changes the handling
    // of LB, RB or the buttons has to change these words too.
    const QString how =
        QStringLiteral("LB を押している間だけ、左スティックか十字キーで動きます（RB で大きく曲がります）。"
                       "Y で速く、A で遅く、B でいつでも停止します。"
                       "LB を離すか、パッドが外れるか、窓から離れると止まり、"
                       "スティックを戻して LB を押し直すまで動きません。");
    return (armed ? QStringLiteral("ゲームパッドで操作中です。") : QStringLiteral("ゲームパッドがつながっています。"))
        + how;
}

QString LockWatchWarning(const QString& lockFile, const QString& reason)
{
    // The markers do not follow the order of the parameters: %1 is the reason and %2 the lock
    // file. Both go in with one arg() call, so a "%2" inside the system's reason is left alone.
    return QStringLiteral(
        "vorelin: ロックファイルを見張るプロセスを作れません (%1)。パネルが強制終了されると、%2 が残ります。")
        .arg(reason, lockFile);
}

QString WatchLostWarning()
{
    return QStringLiteral(
        "vorelin: "
        "見張りのプロセスが止まり、代わりを始められません。今パネルが強制終了されると、走行中の車両は止まりません。");
}

// Picks the sentence for the kind of failure and appends the parts that fit it. Those parts are
// empty when they do not apply, so most are added without a test. A kind with no case of its own
// ends in the general "cannot be opened" message.
QString FailureMessage(const LinkError& error, Platform platform)
{
    const LinkFacts& facts = error.facts();
    switch (error.failure()) {
    case LinkFailure::NotOpen:
        return QStringLiteral("ポートが開いていません。ポート番号を確かめて") + kPressConnect;
    case LinkFailure::NumberRefused:
        // The number comes from the facts as a PortNumber, so it is plain digits and needs no
        // Quote.
        return NumberNotUsable(QString::number(facts.port));
    case LinkFailure::SettingsRefused:
        return QStringLiteral("回線の設定「") + facts.entered + QStringLiteral("」は正しくありません。");
    case LinkFailure::DeviceMissing:
        return Missing(facts, platform);
    case LinkFailure::NotATerminal:
        return Where(facts, platform)
            + QStringLiteral(" はシリアルポート（端末デバイス）ではないので開けません。"
                             "ボードのつながったポートの番号を入れて")
            + kPressConnect;
    case LinkFailure::PermissionDenied:
        return PermissionDenied(facts, platform);
    case LinkFailure::Busy:
        return Where(facts, platform) + QStringLiteral(" は他のプログラムが使っています。そのプログラムを終えてから")
            + kPressConnect + ReasonLine(facts) + TrapAdvice(facts.trap);
    case LinkFailure::StaleLock:
        return StaleLock(facts, platform);
    case LinkFailure::RadioLinkDown:
        return Where(facts, platform) + QStringLiteral(" の Bluetooth の無線がつながりません。") + ReasonLine(facts)
            + BluetoothAdvice(facts, platform) + IncomingAdvice(facts);
    // The port was open here, so a failed write may have nothing to do with Bluetooth. The module
    // advice is added only when the cause names the radio link; RadioLinkDown above adds it in
    // each case.
    case LinkFailure::SendFailed: {
        const bool radio = facts.cause == SystemCause::LinkNotUp || facts.cause == SystemCause::LinkRefused;
        return Where(facts, platform) + QStringLiteral(" に送れませんでした。") + ReasonLine(facts)
            + (radio ? BluetoothAdvice(facts, platform) : QString()) + IncomingAdvice(facts);
    }
    case LinkFailure::Lost:
        return Lost(facts, platform);
    case LinkFailure::OtherBoard:
        return Where(facts, platform)
            + QStringLiteral(
                " にあるのは、このパネルのボードではありません（見つかったボード: %1、このパネルのボード: %2）。"
                "ポートは閉じ、何も送っていません。自分のボードをつないでから")
                  .arg(facts.boardFound, facts.boardWanted)
            + kPressConnect;
    case LinkFailure::Other:
        break;
    }
    return Where(facts, platform) + QStringLiteral(" を開けません。") + ReasonLine(facts) + IncomingAdvice(facts);
}

QString KeepQuotesWhole(const QString& message)
{
    constexpr QChar kWordJoiner(0x2060);
    constexpr QChar kNoBreakSpace(0x00A0);
    QString kept;
    // Each character brings at most one joiner with it, so twice the length is enough without
    // growing again.
    kept.reserve(message.size() * 2);
    // Not nested: a 「 the operator pasted into the port box is one more character of the quote.
    bool inside = false;
    QChar before;
    for (const QChar c : message) {
        // Closing comes before the joiner test, so that none is put in front of 」. A line break
        // closes too, which keeps a 「 left open from affecting the lines after it.
        if (c == u'」' || c == u'\n') {
            inside = false;
        }
        // Never between the halves of a surrogate pair; none is needed after 「 or before 」,
        // where no line may break anyway.
        if (inside && before != u'「' && !c.isLowSurrogate()) {
            kept += kWordJoiner;
        }
        // Worked through, 「ab c」 becomes 「, a, joiner, b, joiner, no-break space, joiner, c, 」:
        // nothing goes after the opening bracket or before the closing one.
        kept += inside && c == u' ' ? kNoBreakSpace : c;
        // Set only after the bracket itself has been added, so that the line may still break
        // before 「.
        if (c == u'「') {
            inside = true;
        }
        before = c;
    }
    return kept;
}

QString OpenBoardWindowWord()
{
    return QStringLiteral("模擬ボードを開く");
}

// A room full of boards, in one block.

namespace {

QString OriginWord(SettingOrigin origin)
{
    switch (origin) {
    case SettingOrigin::BuiltIn:
        return QStringLiteral("既定");
    case SettingOrigin::System:
        return QStringLiteral("システムの設定");
    case SettingOrigin::User:
        return QStringLiteral("利用者の設定");
    case SettingOrigin::CommandLine:
        return QStringLiteral("コマンドライン");
    }
    return {};
}

// The first character matters to SettingsProblemLine, which leaves out the space before a range
// that opens with 「.
QString RangeText(const SettingSpec& spec)
{
    switch (spec.kind) {
    case SettingKind::Number:
        return QStringLiteral("%1 から %2 までの整数").arg(spec.low).arg(spec.high);
    case SettingKind::Switch:
        return QStringLiteral("「true」か「false」");
    case SettingKind::Text:
        break;
    }
    return QStringLiteral("空でない文字列");
}

// "設定ファイル /etc/xdg/Vorelin/vorelin.conf の 5 行目" / "レジストリ HKEY_…" / "コマンドラインの --port"
QString ProblemPlace(const SettingsProblem& problem)
{
    if (problem.origin == SettingOrigin::CommandLine) {
        return QStringLiteral("コマンドラインの ") + problem.where;
    }
    // A place in the Windows registry is told from a file by its root key alone, as `where` holds
    // either.
    const bool registry = problem.where.startsWith(QStringLiteral("HKEY_"));
    QString place = (registry ? QStringLiteral("レジストリ ") : QStringLiteral("設定ファイル ")) + problem.where;
    // Zero or less means that no line is known, as for a file that could not be read at all.
    if (problem.line > 0) {
        place += QStringLiteral(" の %1 行目").arg(problem.line);
    }
    return place;
}

} // namespace

QString SettingsProblemLine(const SettingsProblem& problem)
{
    const QString place = QStringLiteral("vorelin: ") + ProblemPlace(problem);
    // Whatever stood in the settings is cut to 20 characters and freed of control characters, so a
    // damaged file cannot spread its contents over the output.
    const QString found = QStringLiteral("「") + Quote(problem.found) + QStringLiteral("」");
    switch (problem.kind) {
    case SettingsProblem::Kind::Unreadable:
        return place
            + QStringLiteral(" を読めません。ファイルの読み取り権限を確かめてください。ほかの設定は使います。");
    case SettingsProblem::Kind::BadLine:
        return place + QStringLiteral(": ") + found
            + QStringLiteral("は「キー=値」でも「[グループ]」でもないので読めません。ほかの行は使います。");
    case SettingsProblem::Kind::UnknownKey:
        return place
            + QStringLiteral(": [panel] のキー %1 は知らないキーなので使いません（キーの名前を確かめてください）。")
                  .arg(problem.key);
    case SettingsProblem::Kind::BadValue: {
        // The problem carries only the key's name, so the permitted range is looked up in the
        // specs. The test against end() below guards the case where no spec has that name.
        const auto key = std::find_if(kSettingSpecs.begin(), kSettingSpecs.end(),
            [&](const SettingSpec& spec) { return problem.key == QLatin1StringView(spec.name); });
        // With limits 1 and 9 and the value x, the line reads 「x」は 1 から 9 までの整数ではない; for a switch
        // it reads 「x」は「true」か「false」ではない, without the space.
        const QString range = key == kSettingSpecs.end() ? QString() : RangeText(*key);
        // A range that starts with a number stands apart from the particle; a quoted word needs no space.
        return place
            + QStringLiteral(": キー %1 の値%2は%3%4ではないので使いません。")
                  .arg(problem.key, found, range.startsWith(u'「') ? QString() : QStringLiteral(" "), range);
    }
    case SettingsProblem::Kind::Locked:
        return place
            + QStringLiteral(": キー %1 の%2は使いません。システムの設定（%3）で %4 に決められていて、変えられません。")
                  .arg(problem.key, found, problem.lockedWhere, problem.lockedValue);
    }
    return place;
}

QString SettingsListing(const PanelSettings& settings, const SettingsSources& sources)
{
    // The listing has the form of a settings file: a [panel] group with key=value lines, and
    // everything that is explanation stands behind a semicolon.
    QString text = QStringLiteral("; システムの設定: %1\n; 利用者の設定: %2\n[panel]\n")
                       .arg(sources.system.path, sources.user.path);
    for (const SettingSpec& spec : kSettingSpecs) {
        const SettingValue& value = settings[spec.key];
        QString origin = OriginWord(value.origin);
        if (!value.where.isEmpty()) {
            origin += QStringLiteral(" ") + value.where;
        }
        if (value.locked) {
            // A lock is not always complete: under OnlyLower the value may still be reduced, and
            // the listing says so.
            origin += spec.lock == SettingLock::OnlyLower ? QStringLiteral("、固定（下げることだけできます）")
                                                          : QStringLiteral("、固定");
        }
        const QString shown = SettingText(spec.key, value);
        // An empty value gives "key= ; なし、" and then its origin, so that it is seen to be unset
        // and not cut off. All four strings go in with one call, so percent signs in a value are
        // printed as they are.
        text += QStringLiteral("%1=%2 ; %3%4\n")
                    .arg(QLatin1StringView(spec.name), shown, shown.isEmpty() ? QStringLiteral("なし、") : QString(),
                        origin);
    }
    // Problems follow the values, each behind a semicolon, because a rejected entry does not show
    // in the key's own line above.
    for (const SettingsProblem& problem : settings.problems) {
        text += QStringLiteral("; ") + SettingsProblemLine(problem) + QLatin1Char('\n');
    }
    return text;
}

QString BoardLine(const ExistingPort& port, Platform platform)
{
    QString line = PortLine(port, platform).trimmed();
    // Without a serial number, the USB port it is plugged into tells alike adapters apart.
    if (port.identity.serialNumber.isEmpty() && !port.identity.usbPort.isEmpty()) {
        // Goes in before the closing bracket that PortLine leaves at the end: 「COM4 =
        // /dev/ttyUSB0（USB シリアル）」 with USB port 1-2 becomes 「COM4 = /dev/ttyUSB0（USB シリアル、USB ポート
        // 1-2）」.
        line.insert(line.size() - 1, QStringLiteral("、USB ポート ") + port.identity.usbPort);
    }
    return line;
}

// Each line ends in a line break, the one for an empty list included, so the text can be written
// out as it stands.
QString BoardsListing(const std::vector<ListedBoard>& boards, Platform platform)
{
    if (boards.empty()) {
        return QStringLiteral("このコンピューターにはシリアルポートが見つかりません。\n");
    }
    QString text;
    for (const ListedBoard& board : boards) {
        text += BoardLine(board.port, platform);
        // No holder means that the port is free. A holder whose program name is not known is still
        // reported, as "another program" with its process number.
        if (board.holder) {
            text += QStringLiteral(" — %1（プロセス %2）が使っています")
                        .arg(board.holder->program.isEmpty() ? QStringLiteral("別のプログラム") : board.holder->program)
                        .arg(board.holder->pid);
        } else {
            text += QStringLiteral(" — 空いています");
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString BoardTip(const QString& board, std::optional<int> topSpeedSteps, int stepsNow)
{
    QString tip = board.isEmpty() ? QStringLiteral("ボードにつながっていません。")
                                  : QStringLiteral("このパネルのボード: ") + board;
    // Tests whether a limit is set and not its value, so a limit of 0 steps is shown as well, and
    // as already reached. It does not depend on a board being connected.
    if (topSpeedSteps) {
        tip += QStringLiteral("\n最高速度: 始めの速さから %1 段まで（いま %2 段").arg(*topSpeedSteps).arg(stepsNow);
        // Closes the bracket opened in the line before. With a limit of 3, being at step 2 just
        // closes it, while step 3 first adds that SpeedUp is no longer sent.
        tip +=
            stepsNow >= *topSpeedSteps ? QStringLiteral("、これ以上「SpeedUp」は送りません）") : QStringLiteral("）");
    }
    return tip;
}

QString RoomMenuWord(RoomWord word)
{
    switch (word) {
    case RoomWord::Identify:
        // The key is named here as plain text only, so the label has to be changed along with the
        // shortcut.
        return QStringLiteral("識別（F3）");
    case RoomWord::BackToStart:
        return QStringLiteral("初期状態に戻す");
    case RoomWord::BoardOfPanel:
        return QStringLiteral("このパネルのボード");
    }
    return {};
}

} // namespace vorelin
