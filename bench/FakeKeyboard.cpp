// XTEST's fake key events on a display connection of the benchmark's own.
#include "FakeKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace vorelin::bench {

struct FakeKeyboard::Connection {
    struct Close {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, Close> display{XOpenDisplay(nullptr)};
    unsigned int up = 0;
};

FakeKeyboard::FakeKeyboard()
    : x_(std::make_unique<Connection>())
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!x_->display || !XTestQueryExtension(x_->display.get(), &event, &error, &major, &minor)) {
        throw std::runtime_error("no X server with XTEST on DISPLAY");
    }
    x_->up = XKeysymToKeycode(x_->display.get(), XK_Up);
}

FakeKeyboard::~FakeKeyboard() = default;

void FakeKeyboard::Up(bool down) const
{
    XTestFakeKeyEvent(x_->display.get(), x_->up, down ? True : False, CurrentTime);
    // Flushed, not synced: the time stamp is taken as the request leaves, as a key's leaves the keyboard.
    XFlush(x_->display.get());
}

} // namespace vorelin::bench
