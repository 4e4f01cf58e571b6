// The journal as a file: UTF-8 CSV that a spreadsheet opens with the Japanese intact, and read back
// only when every line is one the panel could have written.
#pragma once

#include "DriveJournal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QIODevice;

namespace vorelin {

// The line every journal file starts with (after the byte order mark).
inline constexpr char kJournalHeader[] = "time_ms,event,cause,byte,command,port,text";
inline constexpr int kJournalColumns = 7;
// Rows after the header that a file may hold, and bytes a line may hold without its line ending.
inline constexpr int kJournalMaxRows = 100000;
inline constexpr int kJournalMaxLineBytes = 1024;
static_assert(kJournalRowsKept + 1 <= kJournalMaxRows, "a whole journal, its LetGo row too, must open again");
// The longest wait between two sent bytes that a replay can keep: Qt's timers count milliseconds in an
// int, which runs out at 24.8 days, and a longer wait would never end.
inline constexpr std::chrono::hours kReplayMaxGap{24 * 24};

enum class JournalFault {
    Empty, // no header line at all
    NotUtf8,
    ControlCharacter, // a raw control character inside a line; the panel writes them escaped
    LineTooLong,
    TooManyRows,
    WrongHeader,
    BadQuotes,
    WrongColumnCount,
    UnknownEvent,
    BadTime,
    TimeBackwards,
    UnknownCause,
    NotACommand, // a sent byte that is none of the board's commands
    CommandMismatch, // the command word names another command than the byte
    BadByte, // a received byte not written as 0x00 to 0xff
    BadPort,
    GapTooLong, // more than kReplayMaxGap between two sent bytes
    LetGoNotFirst, // a row saying how many went before, anywhere but first
    BadCount, // how many went before, not written as a number
    BadSpeed, // the board's speed on the first sent row, not written as a number
    SpeedNotFirst, // the board's speed on a sent row after the first
};

// Why a file is not a journal: where, what, and what was found there.
struct JournalRefusal {
    JournalFault fault = JournalFault::Empty;
    qint64 line = 0; // one-based, the header being line 1
    QString found; // the offending field as the file has it (cut short), where there is one
    QString context; // TimeBackwards: the row before's time; GapTooLong: the sent byte's before;
                     // CommandMismatch: the byte's own word
    int count = 0; // WrongColumnCount: the columns found
};

struct JournalReading {
    DriveJournal journal; // empty when refused: nothing of a refused file is kept
    std::optional<JournalRefusal> refusal;
};

// The whole session as the file's bytes: BOM, header, one CRLF-ended line a row. A label's text is cut
// (ending in "…") where the line would pass kJournalMaxLineBytes, so that every saved file opens again.
[[nodiscard]] QByteArray JournalText(const DriveJournal& journal);

// Reads at most what a journal may hold, line by line, and stops at the first fault.
[[nodiscard]] JournalReading ReadJournal(QIODevice& device);
[[nodiscard]] JournalReading ReadJournal(const QByteArray& bytes);

// Saving and opening on disk; a save replaces the old file only once the new one is whole.
struct JournalFileError {
    QString path;
    QString reason; // the system's words, as Qt gives them
    // A FIFO, a device, a folder: nothing is opened, as opening a FIFO waits for a writer forever.
    bool notAFile = false;
};
[[nodiscard]] std::optional<JournalFileError> SaveJournal(const DriveJournal& journal, const QString& path);
// A file that cannot be opened, or is no regular file, comes back as the error; one that opens is
// read and maybe refused.
struct JournalOpening {
    std::optional<JournalFileError> error;
    JournalReading reading;
};
[[nodiscard]] JournalOpening OpenJournal(const QString& path);

// The file's words for a cause and an event, as its columns have them, and every one of them.
[[nodiscard]] const char* CauseToken(SendCause cause);
[[nodiscard]] const char* EventToken(JournalEvent event);
[[nodiscard]] QStringList EveryCauseToken();
[[nodiscard]] QStringList EveryEventToken();

// A time and a byte as the file writes them ("1234.567", "0x78"), for anything that shows rows the same way.
[[nodiscard]] QByteArray JournalTimeText(std::chrono::microseconds time);
[[nodiscard]] QByteArray JournalByteText(char byte);
// A received run's bytes ("0x31 0x35 0x30"), and a text with every control character, line separator
// and backslash written out as the file writes them (\r, \n, \t, \xHH, \uHHHH, \\), so that it shows
// on one line.
[[nodiscard]] QByteArray JournalBytesText(QByteArrayView bytes);
[[nodiscard]] QString JournalVisibleText(const QString& text);

} // namespace vorelin
