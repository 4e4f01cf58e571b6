// Formatting of the byte log.
#include "LogLine.h"

#include "CommandWords.h"

#include <QTime>

namespace vorelin::board {

QString FormatLogLine(const QTime& time, unsigned char byte, const Reaction& reaction)
{
    QString line = time.toString(QStringLiteral("HH:mm:ss.zzz"));
    // Control bytes and bytes above 0x7e are not echoed: they would break the line or the terminal.
    const bool printable = byte >= 0x20 && byte <= 0x7e;
    line +=
        printable ? QStringLiteral("  '%1'  ").arg(QLatin1Char(static_cast<char>(byte))) : QStringLiteral("   -   ");
    line += QStringLiteral("0x%1  ").arg(static_cast<uint>(byte), 2, 16, QLatin1Char('0'));
    if (reaction.command == nullptr) {
        return line + QStringLiteral("unknown");
    }
    const std::string_view word = CommandWord(reaction.command->command);
    line += QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    if (reaction.speed) {
        line += QStringLiteral("  (speed %1)").arg(*reaction.speed);
    }
    return line;
}

QString FormatTimeoutLine(const QTime& time, std::chrono::milliseconds timeout)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz"))
        + QStringLiteral("  %1 ms 何も受信しなかったので停止").arg(static_cast<qint64>(timeout.count()));
}

} // namespace vorelin::board
