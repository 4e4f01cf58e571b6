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
    Window watched = None;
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

namespace vorelin::bench {

void FakeKeyboard::WatchDeliveryTo(unsigned long window) const
{
    x_->watched = window;
    XSelectInput(x_->display.get(), window, KeyPressMask | KeyReleaseMask);
    XSync(x_->display.get(), False);
}

std::optional<std::chrono::steady_clock::time_point> FakeKeyboard::Delivered(
    bool down, std::chrono::steady_clock::time_point deadline) const
{
    Display* display = x_->display.get();
    for (;;) {
        // Reads what the socket holds without waiting.
        while (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == (down ? KeyPress : KeyRelease) && event.xkey.window == x_->watched) {
                return std::chrono::steady_clock::now();
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
    }
}

} // namespace vorelin::bench
