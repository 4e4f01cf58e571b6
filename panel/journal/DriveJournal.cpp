// The session's rows: appended as they happen, in the order they came, the oldest let go past the cap.
#include "DriveJournal.h"

#include <algorithm>
#include <limits>
#include <string>

namespace vorelin {
namespace {

// A sent row keeps its cause and its command in one number.
constexpr std::uint32_t kCommandSpan = 32;
// A command number at or past the span would spill into the cause when both are packed into one
// number.
static_assert(kCommandTable.size() <= kCommandSpan);
// A piece's size is stored in the sixteen-bit length of its row, so the split size has to fit
// there.
static_assert(kReceivedRowBytes <= UINT16_MAX);

} // namespace

// Whether a row's text is kept apart: a label's, a note's, a connect's board.
bool DriveJournal::HasText(const Stored& row)
{
    // A connect without a board has byte 0 and its port in the detail, so the byte has to be
    // looked at before the detail is taken for a text's number.
    return row.event == JournalEvent::Label || row.event == JournalEvent::Note
        || ((row.event == JournalEvent::Connected || row.event == JournalEvent::Reconnected) && row.byte == 1);
}

namespace {

std::uint32_t SentDetail(SendCause cause, BoardCommand command)
{
    // Cause number 2 with command number 5 gives 2 * 32 + 5 = 69; 69 / 32 gives the cause back and
    // 69 % 32 the command.
    return static_cast<std::uint32_t>(cause) * kCommandSpan + static_cast<std::uint32_t>(command);
}

BoardCommand SentCommand(std::uint32_t detail)
{
    // Also called on rows that are not sent ones, where the result means nothing and must not be
    // used.
    return static_cast<BoardCommand>(detail % kCommandSpan);
}

// What a row says of the board's speed.
void Tell(BoardSpeed& speed, JournalEvent event, BoardCommand command, std::string_view bytes)
{
    // Loaded rows, rows let go and the walk in startSpeed all pass through here, so the same rows
    // lead to the same speed in each. A label, a note or an unsent count changes nothing.
    switch (event) {
    case JournalEvent::Sent:
        speed.Sent(command);
        break;
    case JournalEvent::Received:
        speed.Received(bytes);
        break;
    case JournalEvent::Connected:
    case JournalEvent::Lost:
    case JournalEvent::Reconnected:
        speed.Forget();
        break;
    default:
        break;
    }
}

} // namespace

std::int64_t DriveJournal::sinceOrigin(Clock::time_point at)
{
    // The first event recorded sets the origin, whichever it is, and clear leaves it alone.
    if (!origin_) {
        origin_ = at;
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at - *origin_).count();
    // Replies and sends are stamped on different paths and may reach the journal a little out of
    // order; a row is never earlier than the one before, so that every saved session opens again.
    const std::int64_t floor = rows_.empty() ? 0 : rows_.back().micros;
    // With the last row at 5000 and a stamp that comes to 4800, the new row is stored at 5000 as
    // well.
    return micros < floor ? floor : micros;
}

void DriveJournal::push(std::int64_t micros, JournalEvent event, std::uint32_t detail, char byte, std::uint16_t length)
{
    // The fields go from widest to narrowest, 8 + 4 + 2 + 1 + 1 bytes, which leaves no padding; a
    // new field or another order may make every row larger.
    static_assert(sizeof(Stored) == 16);
    rows_.push_back(Stored{micros, detail, length, event, byte});
    // Stays set after the sent row itself is let go, until clear: append relies on it to take a
    // file's speed from the first sent row alone.
    sentKept_ = sentKept_ || event == JournalEvent::Sent;
    // Each push adds one row, so letting one go is enough to come back to the cap.
    if (rows_.size() > kJournalRowsKept) {
        letGoOfOldest();
    }
}

void DriveJournal::pushReceived(std::int64_t micros, std::string_view bytes)
{
    // A run of 150 bytes becomes rows of 64, 64 and 22 with the same time; an empty run adds no
    // row.
    for (std::size_t from = 0; from < bytes.size(); from += kReceivedRowBytes) {
        const std::string_view piece = bytes.substr(from, kReceivedRowBytes);
        // Taken before the bytes go in, so it is the number of the piece's first byte. Letting a
        // row go moves its length from the deque's size to firstReceived_, so the sum stays right
        // between pieces.
        const auto start = static_cast<std::uint32_t>(firstReceived_ + received_.size());
        received_.insert(received_.end(), piece.begin(), piece.end());
        push(micros, JournalEvent::Received, start, 0, static_cast<std::uint16_t>(piece.size()));
    }
}

void DriveJournal::pushText(std::int64_t micros, JournalEvent event, const QString& text, std::uint16_t port)
{
    const auto number = static_cast<std::uint32_t>(firstText_ + texts_.size());
    texts_.push_back(text);
    // A connect's row keeps its port where a run keeps its length, and says by its byte that it has a text.
    push(micros, event, number, 1, port);
}

void DriveJournal::pushPort(std::int64_t micros, JournalEvent event, PortNumber port, const QString& board)
{
    // Without a board the port goes in the detail and the byte stays 0; with one the detail is
    // needed for the text's number and the port moves to the length. HasText tells the two apart
    // when the row is read.
    if (board.isEmpty()) {
        push(micros, event, static_cast<std::uint32_t>(port));
    } else {
        pushText(micros, event, board, static_cast<std::uint16_t>(port));
    }
}

void DriveJournal::letGoOfOldest()
{
    // A reference into the deque, so the row may be popped only after its last use below.
    const Stored& oldest = rows_.front();
    // Bytes lie in the order of their rows, so those of the oldest received row are the first ones
    // in the deque.
    const std::string bytes = oldest.event == JournalEvent::Received
        ? std::string(received_.begin(), received_.begin() + oldest.length)
        : std::string();
    // Carries the front speed past the row that goes, so that startSpeed can begin there and still
    // count answers whose rows are no longer kept.
    Tell(speedAtFront_, oldest.event, SentCommand(oldest.detail), bytes);
    if (oldest.event == JournalEvent::Sent) {
        givenStart_.reset(); // the file's first sent byte, whose word it was
    }
    if (oldest.event == JournalEvent::Received) {
        received_.erase(received_.begin(), received_.begin() + oldest.length);
        firstReceived_ += oldest.length;
    } else if (HasText(oldest)) {
        texts_.pop_front();
        ++firstText_;
    }
    // The LetGo row shows this time, which is no later than that of the first row still kept.
    letGoMicros_ = oldest.micros;
    // The count rises as the deque shrinks by one, so nextNumber and the numbers of the remaining
    // rows do not change.
    ++letGo_;
    rows_.pop_front();
}

void DriveJournal::recordSent(BoardCommand command, SendCause cause, Clock::time_point at)
{
    speed_.Sent(command);
    push(sinceOrigin(at), JournalEvent::Sent, SentDetail(cause, command), CommandByte(command));
}

void DriveJournal::recordReceived(std::string_view bytes, Clock::time_point at)
{
    // The run is told whole here but row by row in startSpeed. Both read alike because BoardSpeed
    // keeps its digits between calls: while an answer is owed, "1" and then "20" make 120.
    speed_.Received(bytes);
    pushReceived(sinceOrigin(at), bytes);
}

void DriveJournal::recordLabel(const QString& text, Clock::time_point at)
{
    pushText(sinceOrigin(at), JournalEvent::Label, text);
}

void DriveJournal::recordNote(const QString& text, Clock::time_point at)
{
    pushText(sinceOrigin(at), JournalEvent::Note, text);
}

void DriveJournal::recordConnected(PortNumber port, Clock::time_point at, const QString& board)
{
    speed_.Forget();
    pushPort(sinceOrigin(at), JournalEvent::Connected, port, board);
}

void DriveJournal::recordLost(PortNumber port, Clock::time_point at)
{
    speed_.Forget();
    push(sinceOrigin(at), JournalEvent::Lost, static_cast<std::uint32_t>(port));
}

void DriveJournal::recordReconnected(PortNumber port, Clock::time_point at, const QString& board)
{
    speed_.Forget();
    pushPort(sinceOrigin(at), JournalEvent::Reconnected, port, board);
}

void DriveJournal::recordUnsent(std::size_t bytes, Clock::time_point at)
{
    // The detail has 32 bits, so a larger count is held at the highest value instead of wrapping
    // to a small one.
    push(sinceOrigin(at), JournalEvent::Unsent,
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes, std::numeric_limits<std::uint32_t>::max())));
}

void DriveJournal::append(const JournalRow& row)
{
    // The time is taken as given: neither the origin nor the floor of sinceOrigin is applied.
    const std::int64_t micros = row.time.count();
    Tell(speed_, row.event, row.command,
        std::string_view(row.bytes.constData(), static_cast<std::size_t>(row.bytes.size())));
    switch (row.event) {
    case JournalEvent::Sent:
        // Has to be asked before the push below, which sets sentKept_. Later sent rows cannot
        // replace the first one's speed, even when it had none.
        if (!sentKept_) {
            givenStart_ = row.speed;
        }
        push(micros, row.event, SentDetail(row.cause, row.command), CommandByte(row.command));
        return;
    case JournalEvent::Received:
        pushReceived(micros, std::string_view(row.bytes.constData(), static_cast<std::size_t>(row.bytes.size())));
        return;
    case JournalEvent::Label:
    case JournalEvent::Note:
        pushText(micros, row.event, row.text);
        return;
    case JournalEvent::Connected:
    case JournalEvent::Reconnected:
        pushPort(micros, row.event, row.port, row.text);
        return;
    case JournalEvent::Lost:
        push(micros, row.event, static_cast<std::uint32_t>(row.port));
        return;
    // Adds no stored row: at() makes the LetGo row from these two fields. A file's count of 500
    // goes on to 501 when the cap lets another row go.
    case JournalEvent::LetGo:
        letGo_ += row.count;
        letGoMicros_ = micros;
        return;
    case JournalEvent::Unsent:
        push(micros, row.event,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(row.count, std::numeric_limits<std::uint32_t>::max())));
        return;
    }
}

void DriveJournal::clear()
{
    rows_.clear();
    texts_.clear();
    received_.clear();
    firstText_ = 0;
    firstReceived_ = 0;
    letGo_ = 0;
    letGoMicros_ = 0;
    // With no rows left the front and the newest row are the same point, so what the board has
    // said so far carries over to the next drive.
    speedAtFront_ = speed_;
    givenStart_.reset();
    sentKept_ = false;
}

std::optional<int> DriveJournal::startSpeed() const
{
    // A speed given by a file goes before anything the answers tell.
    if (givenStart_) {
        return givenStart_;
    }
    // A copy, so that the walk over the rows leaves the journal's own state as it was.
    BoardSpeed speed = speedAtFront_;
    bool started = false;
    int steps = 0; // speed presses since the first sent byte, up less down
    for (const Stored& row : rows_) {
        // An answer without a line end is whole once the line moves on: a press, a connect, a loss. The
        // label a press read may stand between its pieces.
        if (started && row.event != JournalEvent::Received && row.event != JournalEvent::Label
            && row.event != JournalEvent::Unsent) {
            // Checked before this row is counted or told, so the answer is set only against the
            // presses before it. One speed up, the answer 120 and then any other command give 120
            // - 1 * 10 = 110.
            if (const auto settled = speed.Settled()) {
                return SpeedBefore(*settled, steps);
            }
        }
        const BoardCommand command = SentCommand(row.detail);
        if (row.event == JournalEvent::Sent) {
            if (!started) {
                started = true;
                // An answer settled before the first sent byte is the start speed itself, with no
                // presses to take off.
                if (const auto settled = speed.Settled()) {
                    return settled;
                }
            }
            steps += command == BoardCommand::SpeedUp ? 1 : command == BoardCommand::SpeedDown ? -1 : 0;
        }
        // Comes after the check above, so an answer complete just before a loss still counts.
        // Before the first sent byte a connect or a loss only makes Tell forget the speed.
        if (started
            && (row.event == JournalEvent::Connected || row.event == JournalEvent::Lost
                || row.event == JournalEvent::Reconnected)) {
            return std::nullopt; // the board may have started again at its own setting
        }
        std::string bytes;
        if (row.event == JournalEvent::Received) {
            // The difference is cut to 32 bits so that it holds across a wrap: with firstReceived_
            // at 4294967290 and a detail of 4, the run begins 10 bytes into the deque.
            const auto begin = received_.begin() + static_cast<std::uint32_t>(row.detail - firstReceived_);
            bytes.assign(begin, begin + row.length);
        }
        Tell(speed, row.event, command, bytes);
    }
    // The last answer may have no row after it to end it, so it is asked for once more here.
    const auto settled = started ? speed.Settled() : std::nullopt;
    return settled ? std::optional<int>(SpeedBefore(*settled, steps)) : std::nullopt;
}

JournalRow DriveJournal::at(std::size_t index) const
{
    JournalRow row;
    // The LetGo row is not in rows_; it is made here at index 0, and each stored row then shows
    // one place later.
    if (letGo_ > 0) {
        if (index == 0) {
            row.time = std::chrono::microseconds{letGoMicros_};
            row.event = JournalEvent::LetGo;
            row.count = letGo_;
            return row;
        }
        --index;
    }
    // An index past the last row throws std::out_of_range.
    const Stored& stored = rows_.at(index);
    row.time = std::chrono::microseconds{stored.micros};
    row.event = stored.event;
    switch (stored.event) {
    case JournalEvent::Sent:
        row.cause = static_cast<SendCause>(stored.detail / kCommandSpan);
        row.command = static_cast<BoardCommand>(stored.detail % kCommandSpan);
        row.byte = stored.byte;
        break;
    case JournalEvent::Received: {
        const auto begin = received_.begin() + static_cast<std::uint32_t>(stored.detail - firstReceived_);
        row.bytes.resize(stored.length);
        std::copy(begin, begin + stored.length, row.bytes.begin());
        break;
    }
    case JournalEvent::Label:
    case JournalEvent::Note:
        row.text = texts_[static_cast<std::uint32_t>(stored.detail - firstText_)];
        break;
    case JournalEvent::Connected:
    case JournalEvent::Lost:
    case JournalEvent::Reconnected:
        // A lost row has no text, so its port is read from the detail.
        if (HasText(stored)) {
            row.port = static_cast<PortNumber>(stored.length);
            row.text = texts_[static_cast<std::uint32_t>(stored.detail - firstText_)];
        } else {
            row.port = static_cast<PortNumber>(stored.detail);
        }
        break;
    case JournalEvent::LetGo:
        break;
    case JournalEvent::Unsent:
        row.count = stored.detail;
        break;
    }
    return row;
}

std::optional<std::size_t> DriveJournal::indexOf(std::uint64_t number) const
{
    // With 3 rows let go and 5 kept, the numbers 3 to 7 are found. Number 3 gives index 1, since
    // the LetGo row stands at 0.
    if (number < letGo_ || number >= nextNumber()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(number - letGo_) + (letGo_ > 0 ? 1 : 0);
}

std::vector<ReplayStep> ReplayStepsOf(const DriveJournal& journal)
{
    std::vector<ReplayStep> steps;
    std::optional<std::chrono::microseconds> first;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        const JournalRow row = journal.at(i);
        if (row.event != JournalEvent::Sent) {
            continue;
        }
        // Offsets count from the first sent row, not from the session's origin: sends at 2 s and
        // 3.5 s become steps at 0 and 1.5 s. A journal without sent rows gives no steps.
        if (!first) {
            first = row.time;
        }
        steps.push_back(ReplayStep{row.time - *first, row.command});
    }
    return steps;
}

} // namespace vorelin
