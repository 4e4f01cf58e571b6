// What happened on the line in one session, row by row, kept in memory until the panel ends.
#pragma once

#include "BoardCommand.h"
#include "SendCause.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vorelin {

enum class JournalEvent : std::uint8_t {
    Sent,
    Received,
    Label,
    Connected,
    Lost,
    Reconnected,
    Note, // what the panel says of the board or of a byte it did not send: which board, the top speed
};

// One row as the journal gives it out; only the fields of its event mean anything.
struct JournalRow {
    std::chrono::microseconds time{}; // since the session's first connect
    JournalEvent event = JournalEvent::Sent;
    SendCause cause = SendCause::Click; // Sent
    BoardCommand command = BoardCommand::Halt; // Sent
    char byte = 0; // Sent, Received
    PortNumber port = 0; // Connected, Lost, Reconnected
    QString text; // Label, Note; Connected and Reconnected: which board

    friend bool operator==(const JournalRow&, const JournalRow&) = default;
};

// A byte of a drive to send again, at its offset from the drive's first byte.
struct ReplayStep {
    std::chrono::microseconds offset{};
    BoardCommand command = BoardCommand::Halt;

    friend bool operator==(const ReplayStep&, const ReplayStep&) = default;
};

class DriveJournal {
public:
    using Clock = std::chrono::steady_clock;

    // Shaped as the listener of the panel's one outlet for sent bytes.
    void recordSent(BoardCommand command, SendCause cause, Clock::time_point at);
    void recordReceived(char byte, Clock::time_point at);
    void recordLabel(const QString& text, Clock::time_point at);
    // `board` names the board that answered, as the panel's messages name it; empty where unknown.
    void recordConnected(PortNumber port, Clock::time_point at, const QString& board = {});
    void recordLost(PortNumber port, Clock::time_point at);
    void recordReconnected(PortNumber port, Clock::time_point at, const QString& board = {});
    void recordNote(const QString& text, Clock::time_point at);

    // A row whose time is already relative, as a saved file gives it; the caller keeps times in order.
    void append(const JournalRow& row);

    // Forgets the rows but not when the port was opened: times keep counting from there.
    void clear();

    [[nodiscard]] std::size_t size() const { return rows_.size(); }
    [[nodiscard]] bool empty() const { return rows_.empty(); }
    [[nodiscard]] JournalRow at(std::size_t index) const;

private:
    // Sixteen bytes a row, the texts apart: a long session of replies stays small.
    struct Stored {
        std::int64_t micros;
        std::int32_t detail; // the cause's and the command's numbers, the port, or the text's index
        JournalEvent event;
        char byte;
    };

    std::int64_t sinceOrigin(Clock::time_point at);
    void push(std::int64_t micros, JournalEvent event, std::int32_t detail, char byte);
    // A connect's row with the board that answered, kept beside the rows: connects are few.
    void pushPort(std::int64_t micros, JournalEvent event, PortNumber port, const QString& board);

    std::vector<Stored> rows_;
    std::vector<QString> texts_;
    std::vector<std::pair<std::size_t, QString>> boards_; // row index, board
    std::optional<Clock::time_point> origin_;
};

// The sent bytes of a journal, as a drive to replay: the first at offset zero.
[[nodiscard]] std::vector<ReplayStep> ReplayStepsOf(const DriveJournal& journal);

} // namespace vorelin
