// What happened on the line in one session, row by row, kept in memory until the panel ends.
#pragma once

#include "BoardCommand.h"
#include "BoardSpeed.h"
#include "ReplayStep.h"
#include "SendCause.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace vorelin {

enum class JournalEvent : std::uint8_t {
    Sent,
    Received,
    Label,
    Connected,
    Lost,
    Reconnected,
    LetGo, // the first row, once older rows have been let go: how many
    Unsent, // bytes written that the board never took, let go from a stalled line before a stop
    Note, // what the panel says of the board or of a byte it did not send: which board, the top speed
};

// Rows the journal keeps: one fewer than a file may hold, so that with the row that says how many
// went before them every session saved still opens.
inline constexpr std::size_t kJournalRowsKept = 99'999;
// Bytes of one received row: a run that came together and is longer is split over rows of this.
inline constexpr std::size_t kReceivedRowBytes = 64;

// One row as the journal gives it out; only the fields of its event mean anything.
struct JournalRow {
    std::chrono::microseconds time{}; // since the session's first connect
    JournalEvent event = JournalEvent::Sent;
    SendCause cause = SendCause::Click; // Sent
    BoardCommand command = BoardCommand::Halt; // Sent
    char byte = 0; // Sent
    QByteArray bytes; // Received: the bytes that came together, in order
    PortNumber port = 0; // Connected, Lost, Reconnected
    QString text; // Label, Note; Connected and Reconnected: which board
    std::uint64_t count = 0; // LetGo: the older rows no longer kept; Unsent: the bytes let go
    std::optional<int> speed; // Sent, as a file gives the drive's first: the board's speed when it went

    friend bool operator==(const JournalRow&, const JournalRow&) = default;
};

// Bounded whatever the board sends: past kJournalRowsKept the oldest rows go, and the first row
// says how many went. Rows live in chunks (deques), so that growing never moves what is there: an
// append costs the same at the millionth byte of a flood as at the first.
class DriveJournal {
public:
    using Clock = std::chrono::steady_clock;

    // Shaped as the listener of the panel's one outlet for sent bytes.
    void recordSent(BoardCommand command, SendCause cause, Clock::time_point at);
    // Bytes that arrived together: one row, or one per kReceivedRowBytes of a longer run.
    void recordReceived(std::string_view bytes, Clock::time_point at);
    void recordLabel(const QString& text, Clock::time_point at);
    // `board` names the board that answered, as the panel's messages name it; empty where unknown.
    void recordConnected(PortNumber port, Clock::time_point at, const QString& board = {});
    void recordLost(PortNumber port, Clock::time_point at);
    void recordReconnected(PortNumber port, Clock::time_point at, const QString& board = {});
    void recordNote(const QString& text, Clock::time_point at);
    void recordUnsent(std::size_t bytes, Clock::time_point at);

    // A row whose time is already relative, as a saved file gives it; the caller keeps times in order
    // and gives a LetGo row only first.
    void append(const JournalRow& row);

    // Forgets the rows but not when the port was opened, nor what the board said of its speed: times
    // keep counting from there.
    void clear();

    // The board's speed setting when the first sent byte kept went, as the board's answers tell it: the
    // speed of the last answer before it, or else the first answer after it, less the presses between.
    // Nothing where no answer tells it, or where a connect or a loss comes before one does.
    [[nodiscard]] std::optional<int> startSpeed() const;

    // The rows to show, the LetGo row first once there is one.
    [[nodiscard]] std::size_t size() const { return rows_.size() + (letGo_ > 0 ? 1 : 0); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] JournalRow at(std::size_t index) const;

    // Every row since the last clear has a number that stays its own while older rows go: the rows
    // shown are numbered from letGo() on, the LetGo row apart.
    [[nodiscard]] std::uint64_t letGo() const { return letGo_; }
    [[nodiscard]] std::uint64_t nextNumber() const { return letGo_ + rows_.size(); }
    // The row with that number, where it is still kept.
    [[nodiscard]] std::optional<std::size_t> indexOf(std::uint64_t number) const;

private:
    // Sixteen bytes a row; a label's text and a run's bytes are kept apart, in order of their rows.
    struct Stored {
        std::int64_t micros;
        // The cause's and the command's numbers, or the port; for a label or a run, where its text or
        // its bytes begin, counted since the last clear and wrapping, as fewer than 2^32 are ever kept.
        std::uint32_t detail;
        std::uint16_t length; // a run's bytes
        JournalEvent event;
        char byte;
    };

    std::int64_t sinceOrigin(Clock::time_point at);
    void push(std::int64_t micros, JournalEvent event, std::uint32_t detail, char byte = 0, std::uint16_t length = 0);
    void pushReceived(std::int64_t micros, std::string_view bytes);
    [[nodiscard]] static bool HasText(const Stored& row);
    void pushPort(std::int64_t micros, JournalEvent event, PortNumber port, const QString& board);
    // A row whose text is kept apart, in order of the rows: a label, a note, a connect's board.
    void pushText(std::int64_t micros, JournalEvent event, const QString& text, std::uint16_t port = 0);
    void letGoOfOldest();

    std::deque<Stored> rows_;
    std::deque<QString> texts_;
    std::deque<char> received_;
    std::uint32_t firstText_ = 0; // the number of texts_.front()
    std::uint32_t firstReceived_ = 0; // and of received_.front()
    std::uint64_t letGo_ = 0;
    std::int64_t letGoMicros_ = 0; // the time of the newest row let go
    std::optional<Clock::time_point> origin_;
    BoardSpeed speed_; // as of the newest row
    BoardSpeed speedAtFront_; // as of the oldest row kept
    std::optional<int> givenStart_; // a file's word for the start speed, on its first sent row
    bool sentKept_ = false; // a sent row was kept since the last clear
};

// The sent bytes of a journal, as a drive to replay: the first at offset zero.
[[nodiscard]] std::vector<ReplayStep> ReplayStepsOf(const DriveJournal& journal);

} // namespace vorelin
