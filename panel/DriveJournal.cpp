// The session's rows: appended as they happen, in the order they came.
#include "DriveJournal.h"

#include <algorithm>

namespace vorelin {
namespace {

// A sent row keeps its cause and its command in one number.
constexpr std::int32_t kCommandSpan = 32;
// Dividing by the span gives the cause back and the remainder the command, which works only while
// command numbers stay below 32. A table that outgrows the span must fail the build.
static_assert(kCommandTable.size() <= kCommandSpan);

} // namespace

// The first event recorded sets the origin and gets time 0. A later stamp that is earlier than the
// last row is raised to it: after a row at 2500 µs, one stamped 2400 µs is stored as 2500.
std::int64_t DriveJournal::sinceOrigin(Clock::time_point at)
{
    if (!origin_) {
        origin_ = at;
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at - *origin_).count();
    // Replies and sends are stamped on different paths and may reach the journal a little out of
    // order; a row is never earlier than the one before, so that every saved session opens again.
    const std::int64_t floor = rows_.empty() ? 0 : rows_.back().micros;
    return micros < floor ? floor : micros;
}

void DriveJournal::push(std::int64_t micros, JournalEvent event, std::int32_t detail, char byte)
{
    // Eight bytes of time, four of detail, one each for event and byte, and two of padding. A
    // field that makes the row larger stops the build here.
    static_assert(sizeof(Stored) == 16);
    rows_.push_back(Stored{micros, detail, event, byte});
}

void DriveJournal::recordSent(BoardCommand command, SendCause cause, Clock::time_point at)
{
    // Cause 2 with command 5 is stored as 2 * 32 + 5 = 69; at() gets them back as 69 / 32 = 2 and
    // 69 % 32 = 5.
    const auto detail = static_cast<std::int32_t>(cause) * kCommandSpan + static_cast<std::int32_t>(command);
    push(sinceOrigin(at), JournalEvent::Sent, detail, CommandByte(command));
}

void DriveJournal::recordReceived(char byte, Clock::time_point at)
{
    push(sinceOrigin(at), JournalEvent::Received, 0, byte);
}

void DriveJournal::recordLabel(const QString& text, Clock::time_point at)
{
    const auto micros = sinceOrigin(at);
    texts_.push_back(text);
    // The row keeps the index of the text just added, so the text must be pushed first.
    push(micros, JournalEvent::Label, static_cast<std::int32_t>(texts_.size() - 1), 0);
}

void DriveJournal::recordNote(const QString& text, Clock::time_point at)
{
    const auto micros = sinceOrigin(at);
    texts_.push_back(text);
    push(micros, JournalEvent::Note, static_cast<std::int32_t>(texts_.size() - 1), 0);
}

void DriveJournal::pushPort(std::int64_t micros, JournalEvent event, PortNumber port, const QString& board)
{
    if (!board.isEmpty()) {
        // rows_.size() is the index the row is about to get, so this must come before push(). An
        // empty board adds no entry, and at() then leaves the text empty.
        boards_.emplace_back(rows_.size(), board);
    }
    push(micros, event, port, 0);
}

void DriveJournal::recordConnected(PortNumber port, Clock::time_point at, const QString& board)
{
    pushPort(sinceOrigin(at), JournalEvent::Connected, port, board);
}

void DriveJournal::recordLost(PortNumber port, Clock::time_point at)
{
    push(sinceOrigin(at), JournalEvent::Lost, port, 0);
}

void DriveJournal::recordReconnected(PortNumber port, Clock::time_point at, const QString& board)
{
    pushPort(sinceOrigin(at), JournalEvent::Reconnected, port, board);
}

// Stores the row's time as it is, without setting the origin or raising an early time as
// sinceOrigin() does. The detail is packed as in the record methods, so at() reads both kinds of
// row alike.
void DriveJournal::append(const JournalRow& row)
{
    const std::int64_t micros = row.time.count();
    switch (row.event) {
    case JournalEvent::Sent:
        push(micros, row.event,
            static_cast<std::int32_t>(row.cause) * kCommandSpan + static_cast<std::int32_t>(row.command),
            CommandByte(row.command));
        return;
    case JournalEvent::Received:
        push(micros, row.event, 0, row.byte);
        return;
    case JournalEvent::Label:
    case JournalEvent::Note:
        texts_.push_back(row.text);
        push(micros, row.event, static_cast<std::int32_t>(texts_.size() - 1), 0);
        return;
    case JournalEvent::Connected:
    case JournalEvent::Lost:
    case JournalEvent::Reconnected:
        pushPort(micros, row.event, row.port, row.text);
        return;
    }
}

// The three lists must go together: rows hold indexes into texts_, and boards_ holds indexes of
// rows. Left behind, an old board would attach itself to a new row with the same index.
void DriveJournal::clear()
{
    rows_.clear();
    texts_.clear();
    boards_.clear();
}

JournalRow DriveJournal::at(std::size_t index) const
{
    // Throws std::out_of_range when the index is not below size().
    const Stored& stored = rows_.at(index);
    JournalRow row;
    row.time = std::chrono::microseconds{stored.micros};
    row.event = stored.event;
    switch (stored.event) {
    case JournalEvent::Sent:
        row.cause = static_cast<SendCause>(stored.detail / kCommandSpan);
        row.command = static_cast<BoardCommand>(stored.detail % kCommandSpan);
        row.byte = stored.byte;
        break;
    case JournalEvent::Received:
        row.byte = stored.byte;
        break;
    case JournalEvent::Label:
    case JournalEvent::Note:
        row.text = texts_[static_cast<std::size_t>(stored.detail)];
        break;
    case JournalEvent::Connected:
    case JournalEvent::Lost:
    case JournalEvent::Reconnected:
        row.port = static_cast<PortNumber>(stored.detail);
        // Searches the few boards from the front for the one filed under this row's index.
        if (const auto board = std::find_if(boards_.begin(), boards_.end(), [&](const auto& each) { return each.first == index; });
            board != boards_.end()) {
            row.text = board->second;
        }
        break;
    }
    return row;
}

// Rows other than Sent add no step, but the time they took stays in the gaps. Sends at 1.2 s and
// 1.5 s with a reply between them give offsets 0 and 300 ms. A journal with no sends gives an
// empty list.
std::vector<ReplayStep> ReplayStepsOf(const DriveJournal& journal)
{
    std::vector<ReplayStep> steps;
    std::optional<std::chrono::microseconds> first;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        const JournalRow row = journal.at(i);
        if (row.event != JournalEvent::Sent) {
            continue;
        }
        if (!first) {
            first = row.time;
        }
        steps.push_back(ReplayStep{row.time - *first, row.command});
    }
    return steps;
}

} // namespace vorelin
