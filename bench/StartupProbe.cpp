// Start-up seen from outside: spawn each program in turn, watch the X display for its first painted frame,
// take its peak RSS, and compare the programs' medians.
#include "NearestRank.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr auto kRunTimeout = std::chrono::seconds(20);
// Long enough for whatever the panel does right after its first frame to count towards its peak.
constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr auto kExitTimeout = std::chrono::seconds(5);
// Before its first frame a window shows one flat colour (or the root's two-colour weave); a frame
// of buttons and anti-aliased text shows many.
constexpr std::size_t kPaintedColours = 3;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

struct XFreer {
    void operator()(unsigned char* data) const { XFree(data); }
};

// A window may vanish or unmap between our event and our request; that is an answer, not a crash.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The title as raw bytes whatever the property's type: XFetchName accepts only STRING, and a toolkit may
// well write UTF8_STRING.
std::string TitleOf(Display* display, Window window)
{
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* raw = nullptr;
        const Atom atom = XInternAtom(display, property, False);
        if (XGetWindowProperty(
                display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &raw)
                == Success
            && raw != nullptr) {
            const std::unique_ptr<unsigned char, XFreer> data(raw);
            if (format == 8 && count > 0) {
                return {reinterpret_cast<const char*>(data.get()), count};
            }
        }
    }
    return {};
}

bool IsPainted(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
        return false;
    }
    // The toolkit puts the whole first frame on screen at once, so a band across the top, where the
    // title lines are, answers as well as the whole window and keeps each look short.
    const ImagePtr image(XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(std::max(1, attributes.height / 4)), AllPlanes, ZPixmap));
    if (!image) {
        return false;
    }
    std::array<unsigned long, kPaintedColours> seen{};
    std::size_t distinct = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(distinct), pixel)
                == seen.begin() + static_cast<std::ptrdiff_t>(distinct)) {
                seen[distinct++] = pixel;
                if (distinct == kPaintedColours) {
                    return true;
                }
            }
        }
    }
    return false;
}

struct Run {
    double mappedMs;
    double paintedMs;
    long peakRssKiB;
};

// The panel quits as it does when the operator closes the window from its frame.
void AskToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Reaps the child, by force if it will not go; its rusage carries the peak resident set.
long Reap(pid_t pid)
{
    const auto deadline = Clock::now() + kExitTimeout;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            throw std::runtime_error("a program did not quit when its window was closed");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return usage.ru_maxrss;
}

// One program to start: the window it shows is known by its title.
struct Case {
    std::string title;
    std::vector<char*> command; // null-terminated
    std::vector<double> mapped;
    std::vector<double> painted;
    std::vector<long> rss;
};

Run Measure(Display* display, const Case& program)
{
    const std::vector<char*>& command = program.command;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True); // drop what earlier runs left

    pid_t pid = 0;
    const auto start = Clock::now();
    if (::posix_spawn(&pid, command.front(), nullptr, nullptr, command.data(), environ) != 0) {
        throw std::runtime_error(std::string("cannot start ") + command.front());
    }
    std::optional<Window> window;
    std::optional<Clock::time_point> mapped;
    std::optional<Clock::time_point> painted;
    while (!painted) {
        if (Clock::now() - start > kRunTimeout) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw std::runtime_error("no painted frame within the time allowed");
        }
        if (int status = 0; ::waitpid(pid, &status, WNOHANG) == pid) {
            throw std::runtime_error(std::string(command.front()) + " ended before its first frame");
        }
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapNotify && !window && TitleOf(display, event.xmap.window) == program.title) {
                mapped = Clock::now();
                window = event.xmap.window;
            }
        }
        if (window) {
            if (IsPainted(display, *window)) {
                painted = Clock::now();
            }
        } else {
            pollfd pfd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&pfd, 1, 1);
        }
    }
    std::this_thread::sleep_for(kSettle);
    AskToClose(display, *window);
    const long rss = Reap(pid);
    return {Millis(*mapped - start).count(), Millis(*painted - start).count(), rss};
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 7;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc || (argc - first) % 2 != 0 || runs < 1) {
        std::fprintf(stderr, "usage: %s [--runs N] TITLE PROGRAM [TITLE PROGRAM...]\n", argv[0]);
        return 2;
    }
    std::vector<Case> cases;
    for (int i = first; i + 1 < argc; i += 2) {
        cases.push_back({argv[i], {argv[i + 1], nullptr}, {}, {}, {}});
    }

    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "%s: no X display (run under xvfb-run)\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(&IgnoreXError);

    try {
        // Untimed, so that the medians compare runs that all find the programs in the page cache.
        for (const Case& program : cases) {
            static_cast<void>(Measure(display.get(), program));
        }
        std::printf("start-up, %d rounds after one warm-up; each round starts every program once, in turn\n", runs);
        for (int i = 0; i < runs; ++i) {
            for (Case& program : cases) {
                const Run run = Measure(display.get(), program);
                std::printf("  round %d %-28s mapped %7.1f ms, first painted frame %7.1f ms, peak RSS %6.1f MiB\n",
                    i + 1, program.command.front(), run.mappedMs, run.paintedMs,
                    static_cast<double>(run.peakRssKiB) / 1024.0);
                program.mapped.push_back(run.mappedMs);
                program.painted.push_back(run.paintedMs);
                program.rss.push_back(run.peakRssKiB);
            }
        }
        std::printf("medians:\n");
        const double reference = vorelin::Percentile(cases.front().painted, 0.5);
        for (const Case& program : cases) {
            const double painted = vorelin::Percentile(program.painted, 0.5);
            std::printf("  %-30s mapped %7.1f ms, first painted frame %7.1f ms (%s%.2fx), peak RSS %6.1f MiB\n",
                program.command.front(), vorelin::Percentile(program.mapped, 0.5), painted,
                &program == &cases.front() ? "" : "the first ÷ this: ",
                &program == &cases.front() ? 1.0 : reference / painted,
                static_cast<double>(vorelin::Percentile(program.rss, 0.5)) / 1024.0);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
