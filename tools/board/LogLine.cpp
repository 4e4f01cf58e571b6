// Formatting of the byte log.
#include "LogLine.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace vorelin::board {

// Turns a received byte into log text: a wall-clock moment is reduced to milliseconds since local
// midnight, then printed as a clock, the byte and its meaning. localtime_r gives whole seconds
// only, so the milliseconds come from the epoch count; if it fails, midnight is returned.
std::chrono::milliseconds LocalTimeOfDay(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
    const std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(when));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return milliseconds{0};
    }
    const auto millis = sinceEpoch.count() % 1000;
    return hours{local.tm_hour} + minutes{local.tm_min} + std::chrono::seconds{local.tm_sec}
    + milliseconds{millis < 0 ? millis + 1000 : millis};
}

std::string FormatLogLine(std::chrono::milliseconds timeOfDay, unsigned char byte, const Reaction& reaction)
{
    using namespace std::chrono;
    const auto day = duration_cast<milliseconds>(days{1}).count();
    // Wraps any count into one day: -1 becomes 86,399,999 and prints as 23:59:59.999.
    const long long ms = ((timeOfDay.count() % day) + day) % day;

    // Control bytes and bytes above 0x7e are not echoed: they would break the line or the terminal.
    const bool printable = byte >= 0x20 && byte <= 0x7e;
    std::array<char, 128> head{};
    // 3,723,004 ms prints as 01:02:03.004. An unprintable byte shows a bare dash between spaces,
    // keeping the columns aligned, while a real '-' is quoted.
    std::snprintf(head.data(), head.size(), "%02lld:%02lld:%02lld.%03lld  %c%c%c  0x%02x  ", ms / 3'600'000,
        ms / 60'000 % 60, ms / 1000 % 60, ms % 1000, printable ? '\'' : ' ', printable ? static_cast<char>(byte) : '-',
        printable ? '\'' : ' ', static_cast<unsigned>(byte));

    std::string line = head.data();
    if (reaction.command == nullptr) {
        line += "unknown";
        return line;
    }
    line += reaction.command->meaning;
    if (reaction.speed) {
        line += "  (speed ";
        line += std::to_string(*reaction.speed);
        line += ')';
    }
    return line;
}

} // namespace vorelin::board
