// Test support under Wine: one COM port's bytes out of the pty logger's log.
#include "ComLog.h"

#include <QThread>

#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

namespace vorelin::testing {
namespace {

// Far beyond the logger's own delay, so that a byte on its way is never taken for an earlier user's.
constexpr auto kEarlierUsersQuiet = std::chrono::milliseconds(50);

} // namespace

// Whatever follows the last newline is dropped, so a caller reading a growing log must hold that
// tail back itself, as Poll does.
std::string ComLogBytes(std::string_view lines, int port)
{
    // The space and "0x" belong to the prefix so that port 1 does not match a line of COM12.
    const std::string prefix = "COM" + std::to_string(port) + " 0x";
    std::string bytes;
    while (true) {
        const std::size_t end = lines.find('\n');
        if (end == std::string_view::npos) {
            return bytes;
        }
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 1);
        if (line.size() != prefix.size() + 2 || !line.starts_with(prefix)) {
            continue;
        }
        unsigned value = 0;
        const char* digits = line.data() + prefix.size();
        // from_chars takes no "0x" in base 16, hence the start after the prefix. It must also stop
        // at the line's end: "4g" would parse as 4 and is passed by, while "41" gives 'A'.
        const auto [stop, error] = std::from_chars(digits, line.data() + line.size(), value, 16);
        if (error == std::errc{} && stop == line.data() + line.size()) {
            bytes += static_cast<char>(value);
        }
    }
}

ComLog::ComLog(int port)
    : port_(port)
    , file_(qEnvironmentVariable("VORELIN_COM_LOG"))
{
    if (file_.fileName().isEmpty()) {
        throw std::runtime_error("VORELIN_COM_LOG names no log: run the test through tools/windows/wine-run.sh "
                                 "with VORELIN_WINE_COM_PORTS set");
    }
    if (!file_.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the port log " + file_.fileName().toStdString());
    }
    // Takes at least the quiet time, and empties bytes_ of what earlier users sent.
    static_cast<void>(ReadRest(kEarlierUsersQuiet));
}

bool ComLog::Poll()
{
    partial_ += file_.readAll().toStdString();
    // With "COM3 0x41\nCOM3 0x" in hand, port 3 gains 'A' and "COM3 0x" waits for the next look.
    const std::size_t end = partial_.rfind('\n');
    if (end == std::string::npos) {
        return false;
    }
    const std::string got = ComLogBytes(std::string_view(partial_).substr(0, end + 1), port_);
    partial_.erase(0, end + 1);
    bytes_ += got;
    // Other ports' lines do not count, so their traffic cannot prolong ReadRest's wait.
    return !got.empty();
}

// A log file gives no wake-up as a pty master does: it is looked at every millisecond meanwhile.
std::string ComLog::Read(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Looked at before the clock, so even a zero timeout collects what the log already holds.
        Poll();
        if (bytes_.size() >= count || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        QThread::msleep(1);
    }
    // Fewer than `count` after a timeout; any surplus stays in bytes_ for the next read.
    std::string got = bytes_.substr(0, count);
    bytes_.erase(0, got.size());
    return got;
}

void ComLog::CloseMaster()
{
    throw std::logic_error("a port log cannot hang up its line");
}

std::string ComLog::ReadRest(std::chrono::milliseconds quiet)
{
    // Silence is counted from the call, and each new byte starts it afresh; there is no overall
    // limit.
    auto last = std::chrono::steady_clock::now();
    while (true) {
        if (Poll()) {
            last = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last >= quiet) {
            break;
        }
        QThread::msleep(1);
    }
    return std::exchange(bytes_, {});
}

} // namespace vorelin::testing
