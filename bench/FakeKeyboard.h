// Key events made on the X server through XTEST, as a keyboard would make them, for the benchmarks.
#pragma once

#include <memory>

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

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
};

} // namespace vorelin::bench
