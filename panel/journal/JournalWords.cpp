// The journal's words.
#include "JournalWords.h"

#include "CommandWords.h"
#include "Messages.h"
#include "PortNaming.h"

namespace vorelin {

// Turns the journal's enums, refusals, errors and measurements into the Japanese sentences the
// operator reads. Nothing is stored: each function builds its QString from its arguments and from
// constants such as kJournalMaxRows, so a message that quotes such a limit follows the constant. A
// refusal goes through JournalRefusalMessage, which puts the line number in front of what
// JournalFaultText says about the fault. These words are for the screen; the file's own words come
// from EventToken and CauseToken, and a message about an unknown event or cause lists those.
QString JournalEventWord(JournalEvent event)
{
    switch (event) {
    case JournalEvent::Sent:
        return QStringLiteral("送信");
    case JournalEvent::Received:
        return QStringLiteral("受信");
    case JournalEvent::Label:
        return QStringLiteral("表示");
    case JournalEvent::Connected:
        return QStringLiteral("接続");
    case JournalEvent::Lost:
        return QStringLiteral("切断");
    case JournalEvent::Reconnected:
        return QStringLiteral("再接続");
    case JournalEvent::LetGo:
        return QStringLiteral("省略");
    case JournalEvent::Unsent:
        return QStringLiteral("未送信");
    case JournalEvent::Note:
        return QStringLiteral("お知らせ");
    }
    return {};
}

QString SendCauseWord(SendCause cause)
{
    // The switch has no default label, so a compiler's switch warning can point at a cause that
    // has no word yet. A value outside the listed cases falls through to the empty string at the
    // end.
    switch (cause) {
    case SendCause::Click:
        return QStringLiteral("クリック");
    case SendCause::Key:
        return QStringLiteral("キー");
    case SendCause::Pad:
        return QStringLiteral("ゲームパッド");
    case SendCause::StopOnRelease:
        return QStringLiteral("離したので停止");
    case SendCause::StopOnLoss:
        return QStringLiteral("入力が途切れたので停止");
    case SendCause::Replay:
        return QStringLiteral("再生");
    case SendCause::Ending:
        return QStringLiteral("終了するので停止");
    case SendCause::StopOnStall:
        return QStringLiteral("回線が詰まったので停止");
    case SendCause::StopByWatcher:
        return QStringLiteral("パネルが止まっていたので見張りが停止");
    case SendCause::Identify:
        return QStringLiteral("識別");
    case SendCause::BackToStart:
        return QStringLiteral("初期状態に戻す");
    case SendCause::KeepAlive:
        return QStringLiteral("押し続けているので再送");
    }
    return {};
}

namespace {

// The bytes a drive may send, as the file writes them: 0x78（前進）、…
QString CommandBytesList()
{
    QStringList bytes;
    for (const CommandEntry& entry : kCommandTable) {
        // A char may be signed, so the byte goes through unsigned char first to stay within 0 to
        // 255. Width 2 with a '0' fill keeps two digits, so 0x0a would not shrink to 0xa. The list
        // holds the codes alone, as in 0x78、0x73.
        bytes << QStringLiteral("0x%1").arg(
            static_cast<int>(static_cast<unsigned char>(entry.byte)), 2, 16, QLatin1Char('0'));
    }
    return bytes.join(QStringLiteral("、"));
}

QString JournalFaultText(const JournalRefusal& refusal)
{
    // Built before the switch because most faults that name a field show it in 「」. The two faults
    // about times call Quote themselves, as their numbers stand bare before "ms".
    const QString found = QStringLiteral("「") + Quote(refusal.found) + QStringLiteral("」");
    switch (refusal.fault) {
    case JournalFault::Empty:
        return QStringLiteral("ファイルが空です");
    case JournalFault::NotUtf8:
        // Japanese Excel's 「CSV (コンマ区切り)」 is Shift_JIS; its UTF-8 kind is the one that opens here.
        return QStringLiteral("UTF-8 の文字として読めないバイトがあります。Excel で保存したファイルなら、"
                              "「ファイルの種類」を「CSV UTF-8 (コンマ区切り)」にして保存し直してください");
    case JournalFault::ControlCharacter:
        return QStringLiteral("制御文字（改行のほかのタブなど）がそのまま入っています");
    case JournalFault::LineTooLong:
        return QStringLiteral("行が長すぎます（1 行は %1 バイトまでです）").arg(kJournalMaxLineBytes);
    case JournalFault::TooManyRows:
        return QStringLiteral("行が多すぎます（見出しのほかに %1 行までです）").arg(kJournalMaxRows);
    case JournalFault::WrongHeader:
        return QStringLiteral("走行記録の見出し「%1」ではありません").arg(QLatin1StringView(kJournalHeader));
    case JournalFault::BadQuotes:
        return QStringLiteral("引用符（\"）の付け方が正しくありません");
    case JournalFault::WrongColumnCount:
        // A count of 0 stands for a blank line, which gets its own words. A row of six columns
        // reads "列が 6 個あります（7 個のはずです）".
        if (refusal.count == 0) {
            return QStringLiteral("空の行です");
        }
        return QStringLiteral("列が %1 個あります（%2 個のはずです）").arg(refusal.count).arg(kJournalColumns);
    case JournalFault::UnknownEvent:
        return QStringLiteral("event の列の%1は、走行記録の行の種類（%2）ではありません")
            .arg(found, EveryEventToken().join(QStringLiteral("、")));
    case JournalFault::BadTime:
        return QStringLiteral("time_ms の列の%1は時刻として読めません（ミリ秒を 1234.567 のように書きます）")
            .arg(found);
    case JournalFault::TimeBackwards:
        return QStringLiteral("時刻 %1 ms が、前の行の %2 ms より前に戻っています")
            .arg(Quote(refusal.found), Quote(refusal.context));
    case JournalFault::UnknownCause:
        return QStringLiteral("cause の列の%1は、送った理由（%2）ではありません")
            .arg(found, EveryCauseToken().join(QStringLiteral("、")));
    // The number 17 is written into the sentence while the list comes from kCommandTable, so the
    // two have to change together.
    case JournalFault::NotACommand:
        return QStringLiteral("byte の列の%1はボードのコマンドではありません（送れるのは %2 の 17 個だけです）")
            .arg(found, CommandBytesList());
    // The field found is the word in the file; context is the word that belongs to the byte. For
    // 0x78 beside 後進 the message names both 後進 and 前進.
    case JournalFault::CommandMismatch:
        return QStringLiteral("command の列の%1が byte の列と合いません（このバイトは「%2」です）")
            .arg(found, refusal.context);
    case JournalFault::BadByte:
        return QStringLiteral("byte の列の%1は 0x00 から 0xff までのバイトとして読めません").arg(found);
    case JournalFault::BadPort:
        return QStringLiteral("port の列の%1はポート番号（%2 から %3）ではありません")
            .arg(found)
            .arg(kLowestPortNumber)
            .arg(kHighestPortNumber);
    // The limit is shown in days: kReplayMaxGap is 24 * 24 hours, which the cast turns into 24. A
    // limit that is no whole number of days would be shown rounded down.
    case JournalFault::GapTooLong:
        return QStringLiteral(
            "時刻 %1 ms の送信が、前の送信（%2 ms）から %3 日より長くあいています（再生で待てるのは %3 日までです）")
            .arg(Quote(refusal.found), Quote(refusal.context))
            .arg(std::chrono::duration_cast<std::chrono::days>(kReplayMaxGap).count());
    case JournalFault::LetGoNotFirst:
        return QStringLiteral("dropped（省いた行の数）の行は、見出しのすぐ次にしか書けません");
    case JournalFault::BadCount:
        return QStringLiteral("dropped の行の text の列の%1は、省いた行の数として読めません").arg(found);
    case JournalFault::BadSpeed:
        return QStringLiteral("最初の sent の行の text の列の%1は、ボードの速度として読めません").arg(found);
    case JournalFault::SpeedNotFirst:
        return QStringLiteral("sent の行の text の列にボードの速度（%1）を書けるのは、最初の sent の行だけです")
            .arg(found);
    }
    return {};
}

} // namespace

QString JournalRefusalMessage(const JournalRefusal& refusal)
{
    // The fault's text goes in last, so a "%1" or "%2" in a field quoted from the file is not
    // taken for a placeholder of this sentence.
    return QStringLiteral("このファイルは走行記録として開けません。%1 行目: %2。\nこのファイルからは何も送りません。")
        .arg(refusal.line)
        .arg(JournalFaultText(refusal));
}

QString JournalSaveFailedMessage(const JournalFileError& error)
{
    return QStringLiteral(
        "走行記録を %1 に保存できませんでした。保存先を確かめて、もう一度「保存…」を押してください。\n理由: %2")
        .arg(error.path, error.reason);
}

QString JournalOpenFailedMessage(const JournalFileError& error)
{
    // Tested first because this answer needs no reason from the system: it tells the operator
    // which kind of file to choose instead, and error.reason is not shown.
    if (error.notAFile) {
        return QStringLiteral(
            "%1 はふつうのファイルではない（名前付きパイプ、デバイス、フォルダーなど）ので開きません。"
            "「保存…」で保存した走行記録のファイルを選んでください。")
            .arg(error.path);
    }
    return QStringLiteral("%1 を開けませんでした。\n理由: %2").arg(error.path, error.reason);
}

QString JournalUnsentText(std::uint64_t bytes)
{
    return QStringLiteral("回線が受け取らなかった %1 バイトを、停止の前に捨てました")
        .arg(static_cast<qulonglong>(bytes));
}

QString JournalLetGoText(std::uint64_t count)
{
    // The second number is the limit on recorded rows. The row that carries this text comes on top
    // of them, so a journal that has let rows go has kJournalRowsKept + 1 rows.
    return QStringLiteral("これより前の %1 行は消しました（残すのは新しい %2 行までです）")
        .arg(static_cast<qulonglong>(count))
        .arg(static_cast<qulonglong>(kJournalRowsKept));
}

QString JournalWindowWord(JournalWord word)
{
    switch (word) {
    case JournalWord::Title:
        return QStringLiteral("走行記録");
    case JournalWord::OpenFromPanel:
        return QStringLiteral("走行記録を開く");
    case JournalWord::Save:
        return QStringLiteral("保存…");
    case JournalWord::Open:
        return QStringLiteral("開く…");
    case JournalWord::Replay:
        return QStringLiteral("再生");
    case JournalWord::Clear:
        return QStringLiteral("消去");
    case JournalWord::SaveTitle:
        return QStringLiteral("走行記録を保存");
    case JournalWord::OpenTitle:
        return QStringLiteral("再生する走行を開く");
    // Qt's file dialog format: ";;" parts one filter from the next and the parentheses hold the
    // patterns, so both must survive a change of wording.
    case JournalWord::FileKinds:
        return QStringLiteral("走行記録 (*.csv);;すべてのファイル (*)");
    }
    return {};
}

QStringList JournalColumnTitles()
{
    // Seven titles, as the file has seven columns, but not the same ones: port and text share a
    // title here, and the last is the lateness in ms, which the file does not hold.
    return {QStringLiteral("時刻 (ms)"), QStringLiteral("できごと"), QStringLiteral("理由"), QStringLiteral("バイト"),
        QStringLiteral("コマンド"), QStringLiteral("ポート・表示"), QStringLiteral("遅れ (ms)")};
}

QString OpenedDriveLine(
    const QString& file, std::size_t bytes, std::chrono::microseconds length, std::optional<int> startSpeed)
{
    // The optional is tested, not the number in it, so a start speed of 0 is still shown. With no
    // speed known the line ends after the seconds.
    const QString speed = startSpeed ? QStringLiteral("、始めの速度 %1").arg(*startSpeed) : QString();
    return QStringLiteral("再生する走行: %1（%2 バイト、%3 秒%4）")
        .arg(file)
        .arg(bytes)
        .arg(static_cast<double>(length.count()) / 1e6, 0, 'f', 1)
        .arg(speed);
}

QString JournalSavedLine(const QString& path)
{
    return QStringLiteral("%1 に保存しました。").arg(path);
}

QStringList DriveColumnTitles()
{
    return {QStringLiteral("時刻 (ms)"), QStringLiteral("バイト"), QStringLiteral("コマンド")};
}

QString ReplayReportLine(
    std::size_t sent, std::size_t of, std::chrono::microseconds p50, std::chrono::microseconds worst, bool stopped)
{
    const auto ms = [](std::chrono::microseconds time) {
        // Microseconds become milliseconds with two decimals: 1234 gives "1.23".
        return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 2);
    };
    // Both sentences take the same two numbers in the same order, so the arg calls after the
    // parentheses serve either. The lateness is a separate string with its own %1 and %2.
    return (stopped ? QStringLiteral("再生を止めました（%1 / %2 バイト）。")
                    : QStringLiteral("再生しました（%1 / %2 バイト）。"))
               .arg(sent)
               .arg(of)
        + QStringLiteral("遅れ: 中央値 %1 ms、最悪 %2 ms").arg(ms(p50), ms(worst));
}

QString WithheldNote(BoardCommand command, SendCause cause, int topSpeedSteps)
{
    // A string_view need not end in a NUL, so its size goes along with its data into fromUtf8.
    const std::string_view word = CommandWord(command);
    return QStringLiteral("%1（%2）は送りません: 最高速度（始めの速さから %3 段）に達しています")
        .arg(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())), SendCauseWord(cause))
        .arg(topSpeedSteps);
}

} // namespace vorelin
