// Test support under Wine: the bytes a program wrote to COMn, as the pty master behind that port
// received them; tools/windows/pty-ports.py holds the master and logs each byte as a line "COMn 0xhh".
#pragma once

#include <QFile>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vorelin::testing {

// The bytes of COM`port` in `lines`, whole lines only; other ports' lines and the log's notes are passed by.
[[nodiscard]] std::string ComLogBytes(std::string_view lines, int port);

// One port's bytes out of the log that VORELIN_COM_LOG names (set by tools/windows/wine-run.sh), read
// as a pty master is: what came before this reader was made belongs to earlier users of the port.
class ComLog {
public:
    explicit ComLog(int port);

    // Reads until `count` bytes came or `timeout` passed; returns what came.
    [[nodiscard]] std::string Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // Reads whatever arrives until `quiet` of silence; for proving that nothing (more) was sent.
    [[nodiscard]] std::string ReadRest(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
    // The master is the runner's, out of a Windows program's reach; and the panel would not hear of its
    // hang-up (kHangUpUnheard): a test that hangs up skips under Wine before it gets here.
    [[noreturn]] static void CloseMaster();

private:
    // Appends what the log gained since the last look; whether there was anything.
    bool Poll();

    int port_;
    QFile file_;
    std::string partial_; // a line the logger has not finished yet
    std::string bytes_; // come, and not yet read
};

} // namespace vorelin::testing
