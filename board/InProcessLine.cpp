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

InProcessLine::InProcessLine(LiveBoard& board, std::chrono::milliseconds replyDelay)
    : board_(board)
    , replyDelay_(replyDelay)
{
}

void InProcessLine::SetPortOpen(bool open)
{
    // Opened or closed, nothing said before this connect reaches the panel, as with a real port.
    replies_.clear();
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
            replies_.push_back({board_.Now() + replyDelay_, *reaction.reply});
        }
    }
}

QString InProcessLine::Input()
{
    if (!open_) {
        throw NotOpen(number_);
    }
    const Seconds now = board_.Now();
    QString received;
    const auto at = std::chrono::steady_clock::now();
    while (!replies_.empty() && replies_.front().due <= now) {
        if (arrivalListener_) {
            for (const char byte : replies_.front().text) {
                arrivalListener_(byte, at);
            }
        }
        received += QString::fromStdString(replies_.front().text);
        replies_.pop_front();
    }
    return received;
}

} // namespace vorelin::board
