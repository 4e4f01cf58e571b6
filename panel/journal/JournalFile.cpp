// Writing the journal as CSV and reading it back with every line checked before anything is kept.
#include "JournalFile.h"

#include "CommandWords.h"

#include "PortNaming.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <utility>

namespace vorelin {
namespace {

// Spreadsheets take a CSV without it for the local code page, which turns Japanese into noise.
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr qsizetype kBomSize = 3;
constexpr char kEllipsis[] = "\xE2\x80\xA6"; // …

constexpr std::array kCauseTokens{
    std::pair{SendCause::Click, "click"},
    std::pair{SendCause::Key, "key"},
    std::pair{SendCause::Pad, "pad"},
    std::pair{SendCause::StopOnRelease, "stop-on-release"},
    std::pair{SendCause::StopOnLoss, "stop-on-loss"},
    std::pair{SendCause::Replay, "replay"},
    std::pair{SendCause::Ending, "ending"},
    std::pair{SendCause::StopOnStall, "stop-on-stall"},
    std::pair{SendCause::StopByWatcher, "stop-by-watcher"},
    std::pair{SendCause::KeepAlive, "keep-alive"},
    std::pair{SendCause::Identify, "identify"},
    std::pair{SendCause::BackToStart, "back-to-start"},
};

constexpr std::array kEventTokens{
    std::pair{JournalEvent::Sent, "sent"},
    std::pair{JournalEvent::Received, "received"},
    std::pair{JournalEvent::Label, "label"},
    std::pair{JournalEvent::Connected, "connected"},
    std::pair{JournalEvent::Lost, "lost"},
    std::pair{JournalEvent::Reconnected, "reconnected"},
    std::pair{JournalEvent::LetGo, "dropped"},
    std::pair{JournalEvent::Unsent, "unsent"},
    std::pair{JournalEvent::Note, "note"},
};

template <typename Table, typename Key> const char* TokenOf(const Table& table, Key key)
{
    for (const auto& [k, token] : table) {
        if (k == key) {
            return token;
        }
    }
    return "";
}

template <typename Table>
auto KeyOf(const Table& table, const QString& token) -> std::optional<typename Table::value_type::first_type>
{
    for (const auto& [k, t] : table) {
        if (token == QLatin1StringView(t)) {
            return k;
        }
    }
    return std::nullopt;
}

// The command's word without the trailing space one of them is shown with, which a spreadsheet may drop.
QString WordOf(BoardCommand command)
{
    const std::string_view word = CommandWord(command);
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).trimmed();
}

template <typename Table> QStringList EveryToken(const Table& table)
{
    QStringList tokens;
    for (const auto& entry : table) {
        tokens << QLatin1StringView(entry.second);
    }
    return tokens;
}

// One character of a text: control characters, the line and paragraph separators and the backslash
// escaped, so that every row stays one line (an editor or a spreadsheet breaks lines at U+2028 too).
QByteArray EscapedCharacter(QStringView character)
{
    const char16_t c = character.front().unicode();
    switch (c) {
    case u'\\':
        return "\\\\";
    case u'\r':
        return "\\r";
    case u'\n':
        return "\\n";
    case u'\t':
        return "\\t";
    default:
        break;
    }
    if (character.size() == 1) {
        const QChar::Category category = character.front().category();
        if (category == QChar::Other_Control && c < 0x100) {
            return "\\x" + QByteArray::number(static_cast<int>(c), 16).rightJustified(2, '0');
        }
        if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            return "\\u" + QByteArray::number(static_cast<int>(c), 16).rightJustified(4, '0');
        }
    }
    return character.toUtf8();
}

// Calls each(piece) for every character of text, a surrogate pair as one, a half pair alone.
template <typename Each> void ForEachCharacter(const QString& text, Each each)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        if (!each(QStringView(text).mid(i, length))) {
            return;
        }
        i += length;
    }
}

// A spreadsheet takes a cell starting with one of these as a formula (the full-width ones too, in
// Japanese spreadsheets); a leading apostrophe makes it text. An apostrophe of the text's own is
// doubled in the same way, so that reading strips exactly one.
bool StartsAFormula(QChar first)
{
    switch (first.unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\'':
    case u'＝':
    case u'＋':
    case u'－':
    case u'＠':
        return true;
    default:
        return false;
    }
}

// Spreadsheets trim spaces, and show no zero-width ones (U+200B, the BOM U+FEFF, …), before they look
// for a formula: the first character that counts is the first one past those.
bool NeedsNeutralising(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category != QChar::Separator_Space && category != QChar::Other_Format) {
            return StartsAFormula(c);
        }
    }
    return false;
}

// The text as a quoted field in at most budget bytes, cut at a character and ended with "…" where
// it does not fit whole; quotes doubled for the field's own.
QByteArray TextField(const QString& text, qsizetype budget)
{
    QByteArray field = "\"";
    if (NeedsNeutralising(text)) {
        field += '\'';
    }
    const qsizetype room = budget - 1; // the closing quote
    const qsizetype cutRoom = room - static_cast<qsizetype>(sizeof kEllipsis - 1);
    qsizetype cutAt = -1;
    ForEachCharacter(text, [&](QStringView character) {
        QByteArray piece = EscapedCharacter(character);
        if (piece == "\"") {
            piece += '"';
        }
        if (cutAt < 0 && field.size() + piece.size() > cutRoom) {
            cutAt = field.size();
        }
        if (field.size() + piece.size() > room) {
            field.truncate(cutAt);
            field += kEllipsis;
            return false;
        }
        field += piece;
        return true;
    });
    return field + '"';
}

QByteArray RowLine(const JournalRow& row)
{
    QByteArray line = JournalTimeText(row.time) + ',' + EventToken(row.event) + ',';
    switch (row.event) {
    case JournalEvent::Sent:
        line += QByteArray(CauseToken(row.cause)) + ',' + JournalByteText(CommandByte(row.command)) + ','
            + WordOf(row.command).toUtf8() + ",," + (row.speed ? QByteArray::number(*row.speed) : QByteArray());
        break;
    case JournalEvent::Received:
        // The bytes as characters too, for reading the board's answers down a column.
        line += ',' + JournalBytesText(row.bytes) + ",,,";
        line += TextField(QString::fromLatin1(row.bytes), kJournalMaxLineBytes - line.size());
        break;
    case JournalEvent::Label:
    case JournalEvent::Note:
        line += ",,,,";
        line += TextField(row.text, kJournalMaxLineBytes - line.size());
        break;
    case JournalEvent::Connected:
    case JournalEvent::Lost:
    case JournalEvent::Reconnected:
        line += ",,," + QByteArray::number(row.port) + ',';
        // Which board answered, in a room of alike boards.
        if (!row.text.isEmpty()) {
            line += TextField(row.text, kJournalMaxLineBytes - line.size());
        }
        break;
    case JournalEvent::LetGo:
    case JournalEvent::Unsent:
        line += ",,,," + QByteArray::number(row.count);
        break;
    }
    return line + "\r\n";
}

// RFC 3629 exactly, as Qt's decoder reads it: no overlong forms, no surrogates, nothing past U+10FFFF,
// no sequence cut short at the end.
bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool HasControlCharacter(const QString& line)
{
    for (const QChar c : line) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// Fields split at commas; a quoted field may hold commas and doubled quotes.
std::optional<QStringList> SplitFields(const QString& line)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (true) {
        QString field;
        if (i < size && line.at(i) == u'"') {
            ++i;
            while (true) {
                if (i >= size) {
                    return std::nullopt;
                }
                if (line.at(i) == u'"') {
                    if (i + 1 < size && line.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
            if (i < size && line.at(i) != u',') {
                return std::nullopt;
            }
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? size : comma;
            field = line.mid(i, end - i);
            if (field.contains(u'"')) {
                return std::nullopt;
            }
            i = end;
        }
        fields << field;
        if (i >= size) {
            return fields;
        }
        ++i; // the comma
    }
}

bool AllDigits(QStringView text, int base = 10)
{
    for (const QChar c : text) {
        const bool digit =
            (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
        if (!digit) {
            return false;
        }
    }
    return !text.isEmpty();
}

// Milliseconds with at most three decimals, as the panel writes them; at most twelve digits before
// the point, so that no time overflows.
std::optional<std::int64_t> ParseTime(const QString& text)
{
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (whole.size() > 12 || !AllDigits(whole)) {
        return std::nullopt;
    }
    if (point >= 0 && (fraction.size() > 3 || !AllDigits(fraction))) {
        return std::nullopt;
    }
    return whole.toLongLong() * 1000 + (fraction.isEmpty() ? 0 : fraction.leftJustified(3, u'0').toLongLong());
}

std::optional<char> ParseByte(QStringView text)
{
    if (text.size() != 4 || !text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
        || !AllDigits(text.mid(2), 16)) {
        return std::nullopt;
    }
    return static_cast<char>(text.mid(2).toUInt(nullptr, 16));
}

// A received run, one byte or several apart by single spaces.
std::optional<QByteArray> ParseBytes(const QString& text)
{
    QByteArray bytes;
    for (const QStringView each : QStringView(text).split(u' ')) {
        const auto byte = ParseByte(each);
        if (!byte) {
            return std::nullopt;
        }
        bytes += *byte;
    }
    return bytes;
}

QString UnescapedText(const QString& field)
{
    const QString text = field.startsWith(u'\'') ? field.mid(1) : field;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 >= text.size()) {
            plain += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == u'\\' || next == u'r' || next == u'n' || next == u't') {
            plain += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
            ++i;
            continue;
        }
        const qsizetype digits = next == u'x' ? 2 : next == u'u' ? 4 : 0;
        const QStringView hex = QStringView(text).mid(i + 2, digits);
        if (digits > 0 && hex.size() == digits && AllDigits(hex, 16)) {
            plain += QChar(static_cast<char16_t>(hex.toUInt(nullptr, 16)));
            i += 1 + digits;
            continue;
        }
        // Not one of ours: kept as written, since a label's text is only shown.
        plain += c;
    }
    return plain;
}

// Reads one row's fields; the fault and the offending field where it is not a row.
struct RowReading {
    JournalRow row;
    std::optional<JournalRefusal> refusal;
};

RowReading ParseRow(const QStringList& fields, qint64 lineNumber)
{
    RowReading reading;
    const auto refuse = [&](JournalFault fault, const QString& found) {
        reading.refusal = JournalRefusal{fault, lineNumber, found, {}, 0};
        return reading;
    };
    const QString& timeText = fields[0];
    const QString& eventText = fields[1];
    const QString& causeText = fields[2];
    const QString& byteText = fields[3];
    const QString& commandText = fields[4];
    const QString& portText = fields[5];
    const QString& text = fields[6];

    const auto micros = ParseTime(timeText);
    if (!micros) {
        return refuse(JournalFault::BadTime, timeText);
    }
    reading.row.time = std::chrono::microseconds{*micros};
    const auto event = KeyOf(kEventTokens, eventText);
    if (!event) {
        return refuse(JournalFault::UnknownEvent, eventText);
    }
    reading.row.event = *event;
    switch (*event) {
    case JournalEvent::Sent: {
        const auto cause = KeyOf(kCauseTokens, causeText);
        if (!cause) {
            return refuse(JournalFault::UnknownCause, causeText);
        }
        const auto byte = ParseByte(byteText);
        const CommandEntry* entry = byte ? FindCommandByByte(*byte) : nullptr;
        if (!entry) {
            return refuse(JournalFault::NotACommand, byteText);
        }
        if (commandText.trimmed() != WordOf(entry->command)) {
            refuse(JournalFault::CommandMismatch, commandText);
            reading.refusal->context = WordOf(entry->command);
            return reading;
        }
        if (!text.isEmpty()) {
            if (text.size() > 5 || !AllDigits(text)) {
                return refuse(JournalFault::BadSpeed, text);
            }
            reading.row.speed = text.toInt();
        }
        reading.row.cause = *cause;
        reading.row.command = entry->command;
        reading.row.byte = entry->byte;
        break;
    }
    case JournalEvent::Received: {
        auto bytes = ParseBytes(byteText);
        if (!bytes) {
            return refuse(JournalFault::BadByte, byteText);
        }
        reading.row.bytes = std::move(*bytes);
        break;
    }
    case JournalEvent::Label:
    case JournalEvent::Note:
        reading.row.text = UnescapedText(text);
        break;
    case JournalEvent::Connected:
    case JournalEvent::Lost:
    case JournalEvent::Reconnected: {
        const int port = portText.size() <= 3 && AllDigits(portText) ? portText.toInt() : 0;
        if (port < kLowestPortNumber || port > kHighestPortNumber) {
            return refuse(JournalFault::BadPort, portText);
        }
        reading.row.port = static_cast<PortNumber>(port);
        reading.row.text = UnescapedText(text);
        break;
    }
    case JournalEvent::LetGo:
    case JournalEvent::Unsent:
        if (text.size() > 18 || !AllDigits(text) || text.toULongLong() == 0) {
            return refuse(JournalFault::BadCount, text);
        }
        reading.row.count = text.toULongLong();
        break;
    }
    return reading;
}

JournalReading Refused(JournalRefusal refusal)
{
    JournalReading reading;
    reading.refusal = std::move(refusal);
    return reading;
}

JournalReading Refused(JournalFault fault, qint64 line, const QString& found = {})
{
    return Refused(JournalRefusal{fault, line, found, {}, 0});
}

// The lines of a file, ended by CR LF, LF or a CR alone (as an editor of the old Mac line ends saves
// them), read a chunk at a time and never more than one line's limit ahead.
class LineReader {
public:
    enum class Outcome { Line, End, TooLong };

    explicit LineReader(QIODevice& device)
        : device_(device)
    {
    }

    // The next line without its ending.
    Outcome Next(QByteArray& line)
    {
        while (true) {
            if (afterCr_ && at_ < buffer_.size()) {
                at_ += buffer_.at(at_) == '\n' ? 1 : 0;
                afterCr_ = false;
            }
            qsizetype end = at_;
            while (end < buffer_.size() && buffer_.at(end) != '\r' && buffer_.at(end) != '\n') {
                ++end;
            }
            if (end - at_ > kJournalMaxLineBytes) {
                return Outcome::TooLong;
            }
            if (end < buffer_.size()) {
                line = buffer_.mid(at_, end - at_);
                afterCr_ = buffer_.at(end) == '\r';
                at_ = end + 1;
                return Outcome::Line;
            }
            const QByteArray more = device_.atEnd() ? QByteArray() : device_.read(kChunk);
            if (more.isEmpty()) {
                if (at_ == buffer_.size()) {
                    return Outcome::End;
                }
                line = buffer_.mid(at_);
                at_ = buffer_.size();
                return Outcome::Line;
            }
            buffer_ = buffer_.mid(at_) + more;
            at_ = 0;
        }
    }

private:
    static constexpr qint64 kChunk = 16 * 1024;

    QIODevice& device_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    bool afterCr_ = false; // the last line ended with a CR: an LF right after it belongs to that ending
};

} // namespace

const char* CauseToken(SendCause cause)
{
    return TokenOf(kCauseTokens, cause);
}

const char* EventToken(JournalEvent event)
{
    return TokenOf(kEventTokens, event);
}

QStringList EveryCauseToken()
{
    return EveryToken(kCauseTokens);
}

QStringList EveryEventToken()
{
    return EveryToken(kEventTokens);
}

QByteArray JournalTimeText(std::chrono::microseconds time)
{
    const auto micros = time.count();
    return QByteArray::number(micros / 1000) + '.' + QByteArray::number(micros % 1000).rightJustified(3, '0');
}

QByteArray JournalByteText(char byte)
{
    return "0x" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
}

QByteArray JournalBytesText(QByteArrayView bytes)
{
    QByteArray text;
    text.reserve(bytes.size() * 5);
    for (const char byte : bytes) {
        if (!text.isEmpty()) {
            text += ' ';
        }
        text += JournalByteText(byte);
    }
    return text;
}

QString JournalVisibleText(const QString& text)
{
    QString visible;
    visible.reserve(text.size());
    ForEachCharacter(text, [&](QStringView character) {
        visible += QString::fromUtf8(EscapedCharacter(character));
        return true;
    });
    return visible;
}

QByteArray JournalText(const DriveJournal& journal)
{
    QByteArray text = QByteArray(kBom) + kJournalHeader + "\r\n";
    std::optional<int> startSpeed = journal.startSpeed();
    for (std::size_t i = 0; i < journal.size(); ++i) {
        JournalRow row = journal.at(i);
        if (row.event == JournalEvent::Sent) {
            row.speed = std::exchange(startSpeed, std::nullopt);
        }
        text += RowLine(row);
    }
    return text;
}

JournalReading ReadJournal(QIODevice& device)
{
    if (device.peek(kBomSize) == QByteArray(kBom)) {
        device.skip(kBomSize);
    }
    JournalReading reading;
    LineReader lines(device);
    qint64 lineNumber = 0;
    qint64 blankSince = 0; // the first of the blank lines just read, which only the end may follow
    std::int64_t previous = 0;
    QString previousText;
    std::optional<std::int64_t> previousSent;
    QString previousSentText;
    while (true) {
        QByteArray bytes;
        const LineReader::Outcome outcome = lines.Next(bytes);
        if (outcome == LineReader::Outcome::End) {
            break;
        }
        ++lineNumber;
        if (outcome == LineReader::Outcome::TooLong) {
            return Refused(JournalFault::LineTooLong, lineNumber);
        }
        // An editor that saves the file again may leave a blank line or a few at its end.
        if (bytes.isEmpty() && lineNumber > 1) {
            blankSince = blankSince == 0 ? lineNumber : blankSince;
            if (lineNumber - blankSince >= kJournalMaxRows) {
                return Refused(JournalFault::TooManyRows, lineNumber);
            }
            continue;
        }
        if (blankSince != 0) {
            return Refused(JournalRefusal{JournalFault::WrongColumnCount, blankSince, {}, {}, 0});
        }
        if (lineNumber > kJournalMaxRows + 1) {
            return Refused(JournalFault::TooManyRows, lineNumber);
        }
        if (!IsUtf8(bytes)) {
            return Refused(JournalFault::NotUtf8, lineNumber);
        }
        const QString line = QString::fromUtf8(bytes);
        if (HasControlCharacter(line)) {
            return Refused(JournalFault::ControlCharacter, lineNumber);
        }
        if (lineNumber == 1) {
            if (line != QLatin1StringView(kJournalHeader)) {
                return Refused(JournalFault::WrongHeader, lineNumber, line);
            }
            continue;
        }
        const auto fields = SplitFields(line);
        if (!fields) {
            return Refused(JournalFault::BadQuotes, lineNumber);
        }
        if (fields->size() != kJournalColumns) {
            return Refused(
                JournalRefusal{JournalFault::WrongColumnCount, lineNumber, {}, {}, static_cast<int>(fields->size())});
        }
        RowReading row = ParseRow(*fields, lineNumber);
        if (row.refusal) {
            return Refused(*row.refusal);
        }
        const std::int64_t micros = row.row.time.count();
        if (micros < previous) {
            return Refused(JournalRefusal{JournalFault::TimeBackwards, lineNumber, fields->at(0), previousText, 0});
        }
        if (row.row.event == JournalEvent::LetGo && lineNumber != 2) {
            return Refused(JournalFault::LetGoNotFirst, lineNumber);
        }
        if (row.row.event == JournalEvent::Sent) {
            if (previousSent && row.row.speed) {
                return Refused(JournalFault::SpeedNotFirst, lineNumber, fields->at(6));
            }
            if (previousSent && micros - *previousSent > std::chrono::microseconds(kReplayMaxGap).count()) {
                return Refused(
                    JournalRefusal{JournalFault::GapTooLong, lineNumber, fields->at(0), previousSentText, 0});
            }
            previousSent = micros;
            previousSentText = fields->at(0);
        }
        previous = micros;
        previousText = fields->at(0);
        reading.journal.append(row.row);
    }
    if (lineNumber == 0) {
        return Refused(JournalFault::Empty, 1);
    }
    return reading;
}

JournalReading ReadJournal(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadJournal(buffer);
}

std::optional<JournalFileError> SaveJournal(const DriveJournal& journal, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(JournalText(journal)) < 0 || !file.commit()) {
        return JournalFileError{path, file.errorString()};
    }
    return std::nullopt;
}

JournalOpening OpenJournal(const QString& path)
{
    // Asked by name before opening: opening a FIFO waits for a writer, and the window with it.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return JournalOpening{JournalFileError{path, {}, true}, {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return JournalOpening{JournalFileError{path, file.errorString()}, {}};
    }
    return JournalOpening{std::nullopt, ReadJournal(file)};
}

} // namespace vorelin
