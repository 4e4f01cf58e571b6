// libFuzzer target: a journal file from outside is read or refused, never half kept; and whatever the
// session holds, the file the panel saves of it opens again with the same drive.
#include "JournalFile.h"
#include "JournalWords.h"
#include "Messages.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace vorelin;

void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Lines as the reader counts them: ended by CR LF, LF or a lone CR, as editors save them.
qsizetype LineCount(const QByteArray& bytes)
{
    qsizetype lines = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

void CheckReading(const QByteArray& bytes)
{
    const JournalReading reading = ReadJournal(bytes);
    if (reading.refusal) {
        Require(reading.journal.empty(), "a refused file keeps nothing");
        Require(reading.refusal->line >= 1 && reading.refusal->line <= LineCount(bytes), "the line is in the file");
        Require(!JournalRefusalMessage(*reading.refusal).isEmpty(), "a refusal is worded");
        return;
    }
    Require(reading.journal.size() <= static_cast<std::size_t>(kJournalMaxRows), "at most the rows allowed");
    std::chrono::microseconds before{};
    for (const ReplayStep& step : ReplayStepsOf(reading.journal)) {
        Require(step.offset >= before, "the drive goes forward");
        before = step.offset;
    }
    // What was accepted saves and opens again as the same drive.
    const JournalReading again = ReadJournal(JournalText(reading.journal));
    Require(!again.refusal, "an accepted file saves as one that opens");
    Require(ReplayStepsOf(again.journal) == ReplayStepsOf(reading.journal), "the same drive after saving");
}

// The bytes as a session: each row takes a kind, a time step and a value from the input.
void CheckWriting(const std::uint8_t* data, std::size_t size)
{
    DriveJournal journal;
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours{1};
    auto at = start;
    std::size_t i = 0;
    while (i + 3 <= size) {
        const std::uint8_t kind = data[i];
        at += std::chrono::microseconds{data[i + 1] * 997};
        const std::uint8_t value = data[i + 2];
        i += 3;
        switch (kind % 5) {
        case 0:
            journal.recordSent(static_cast<BoardCommand>(value % kCommandTable.size()),
                static_cast<SendCause>(kind / 5 % (static_cast<int>(SendCause::KeepAlive) + 1)), at);
            break;
        case 1: {
            // A run of bytes that came together, longer than a row holds now and then.
            const std::size_t length = std::min<std::size_t>(1 + value % 100, size - i);
            journal.recordReceived(std::string_view(reinterpret_cast<const char*>(data + i), length), at);
            i += length;
            break;
        }
        case 2: {
            const std::size_t length = std::min<std::size_t>(value * 2, (size - i) / 2 * 2);
            journal.recordLabel(
                QString(reinterpret_cast<const QChar*>(data + i), static_cast<qsizetype>(length / 2)), at);
            i += length;
            break;
        }
        case 3:
            journal.recordConnected(static_cast<PortNumber>(1 + value % 255), at);
            break;
        default:
            journal.recordUnsent(1 + value, at);
            break;
        }
    }
    const JournalReading reading = ReadJournal(JournalText(journal));
    Require(!reading.refusal, "every saved session opens");
    Require(reading.journal.size() == journal.size(), "every row comes back");
    Require(ReplayStepsOf(reading.journal) == ReplayStepsOf(journal), "the same drive comes back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        CheckReading(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    } else {
        CheckWriting(data + 1, size - 1);
    }
    return 0;
}
