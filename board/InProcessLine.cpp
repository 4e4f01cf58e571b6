// The in-process line to the simulated board.
#include "InProcessLine.h"

#include "LiveBoard.h"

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
}

void InProcessLine::SetPortOpen(bool open)
{
    // Opened or closed, nothing said before this connect reaches the panel, as with a real port.
    replies_.Clear();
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
}

QString InProcessLine::Input()
{
    if (!open_) {
        throw NotOpen(number_);
    }
    const std::string due = replies_.TakeDue(board_.Now());
    if (arrivalListener_) {
        const auto at = std::chrono::steady_clock::now();
        for (const char byte : due) {
            arrivalListener_(byte, at);
        }
    }
    return QString::fromLatin1(due.data(), static_cast<qsizetype>(due.size()));
}

} // namespace vorelin::board
