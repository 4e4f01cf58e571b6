// What 「走行記録」 and its files say to the operator.
#pragma once

#include "DriveJournal.h"
#include "JournalFile.h"
#include "SendCause.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorelin {

// The drive journal 「走行記録」: what its columns call a row's event and a byte's cause; why a file
// was refused (its line and what is wrong there, and that nothing of it is sent); a save or an open
// that the system refused.
[[nodiscard]] QString JournalEventWord(JournalEvent event);
[[nodiscard]] QString SendCauseWord(SendCause cause);
[[nodiscard]] QString JournalRefusalMessage(const JournalRefusal& refusal);
[[nodiscard]] QString JournalSaveFailedMessage(const JournalFileError& error);
[[nodiscard]] QString JournalOpenFailedMessage(const JournalFileError& error);
// What the journal's first row says once older rows have gone.
[[nodiscard]] QString JournalLetGoText(std::uint64_t count);
// A row of bytes the line never took, let go before a stop.
[[nodiscard]] QString JournalUnsentText(std::uint64_t bytes);
// The journal window's own words: its title, buttons, columns, and the menu entry that opens it.
enum class JournalWord { Title, OpenFromPanel, Save, Open, Replay, Clear, SaveTitle, OpenTitle, FileKinds };
[[nodiscard]] QString JournalWindowWord(JournalWord word);
[[nodiscard]] QStringList JournalColumnTitles();
// The drive opened for 再生: its file's name, its bytes, how long it takes, and the board's speed as it
// began where the file says it; and the columns of its bytes, listed as they will be sent.
[[nodiscard]] QString OpenedDriveLine(
    const QString& file, std::size_t bytes, std::chrono::microseconds length, std::optional<int> startSpeed);
[[nodiscard]] QStringList DriveColumnTitles();
// Where 保存… wrote the journal.
[[nodiscard]] QString JournalSavedLine(const QString& path);
// After a replay: how many bytes went, how late they were in the middle and at worst; stopped or whole.
[[nodiscard]] QString ReplayReportLine(
    std::size_t sent, std::size_t of, std::chrono::microseconds p50, std::chrono::microseconds worst, bool stopped);

// A byte the panel did not send, for the journal: a SpeedUp past the top speed, and what pressed it.
[[nodiscard]] QString WithheldNote(BoardCommand command, SendCause cause, int topSpeedSteps);

} // namespace vorelin
