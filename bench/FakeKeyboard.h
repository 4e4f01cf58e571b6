// Key events made on the X server through XTEST, as a keyboard would make them, for the benchmarks.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace vorelin::bench {

// A connection of our own to the X server on DISPLAY; Xlib's headers stay in the .cpp, since their
// macros (KeyPress, KeyRelease, ...) clash with Qt's names.
class FakeKeyboard {
public:
    FakeKeyboard(); // throws when there is no X server with XTEST
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    // ↑ pressed or let go, sent to the server before this returns.
    void Up(bool down) const;

    // Another client's window that takes the keys (a compositor's output): the server delivers each
    // key event for it to every client that asked, so this connection gets it at the same moment.
    void WatchDeliveryTo(unsigned long window) const;
    // Spins until the server has delivered a press (or a release) to the watched window, and tells
    // when it had come; nothing past `deadline`. Spinning, not sleeping: a wake-up of our own would
    // come late. Earlier events still unread are passed over.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> Delivered(
        bool down, std::chrono::steady_clock::time_point deadline) const;

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
};

} // namespace vorelin::bench
