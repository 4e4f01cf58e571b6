// The in-process line to the simulated board.
#include "InProcessLine.h"

#include "LiveBoard.h"

#include <algorithm>
#include <utility>

namespace vorelin::board {
namespace {

LinkError NotOpen(int number)
{
    LinkFacts facts;
    facts.port = number;
    return LinkError(LinkFailure::NotOpen, std::move(facts));
}

} // namespace

InProcessLine::InProcessLine(LiveBoard& board, std::chrono::milliseconds replyDelay, ReplyEnd end)
    : board_(board)
    , replies_(replyDelay, end)
{
    // Single shot, because ArmArrivals works out a new wait after each firing.
    arrivals_.setSingleShot(true);
    arrivals_.setTimerType(Qt::PreciseTimer);
    arrivals_.callOnTimeout([this] { TakeArrivals(); });
}

void InProcessLine::SetArrivalListener(ArrivalListener listener)
{
    arrivalListener_ = std::move(listener);
    ArmArrivals();
}

// The listener is called before the characters join arrived_, so an Input() made from inside it
// does not return them yet.
void InProcessLine::TakeArrivals()
{
    const std::string due = replies_.TakeDue(board_.Now());
    if (arrivalListener_ && !due.empty()) {
        arrivalListener_(due, std::chrono::steady_clock::now());
    }
    arrived_ += due;
    ArmArrivals();
}

void InProcessLine::ArmArrivals()
{
    const auto next = replies_.NextDue();
    if (!arrivalListener_ || !open_ || !next) {
        arrivals_.stop();
        return;
    }
    // Rounded up so that the timer doesn't fire before the character is due: 1.04 ms becomes 2 ms.
    // A character already overdue gives a negative wait, which is raised to zero.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - board_.Now());
    arrivals_.start(std::max(wait, std::chrono::milliseconds::zero()));
}

void InProcessLine::SetPortOpen(bool open)
{
    // Opened or closed, nothing said before this connect reaches the panel, as with a real port.
    replies_.Clear();
    arrived_.clear();
    arrivals_.stop();
    open_ = open;
}

void InProcessLine::SetOutput(const QString& text)
{
    if (!open_) {
        throw NotOpen(number_);
    }
    for (const char byte : text.toLatin1()) {
        const Reaction reaction = board_.Receive(static_cast<unsigned char>(byte));
        if (reaction.reply) {
            replies_.Add(board_.Now(), *reaction.reply);
        }
    }
    // Armed once after all bytes, when the queue holds every reply they caused.
    ArmArrivals();
}

QString InProcessLine::Input()
{
    if (!open_) {
        throw NotOpen(number_);
    }
    // Collects what is due now, so a read doesn't depend on the timer, which is stopped when
    // nobody listens.
    TakeArrivals();
    // Empties the buffer as it reads, so each character is returned once.
    const std::string read = std::exchange(arrived_, {});
    return QString::fromLatin1(read.data(), static_cast<qsizetype>(read.size()));
}

} // namespace vorelin::board
