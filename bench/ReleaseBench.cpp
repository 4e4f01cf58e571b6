// Release to Halt: a drive key let go on the X server, through XTEST, until the panel's `s` is read
// off the pty master; the window on the X server itself (xcb) or in a Wayland compositor that takes
// its input from that server (weston's X11 backend).
#include "BoardCommand.h"
#include "FakeKeyboard.h"
#include "KeyRepeat.h"
#include "NearestRank.h"
#include "TimedRead.h"
#include "UniqueFd.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

using vorelin::pty::Clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kWarmUp = 20;
constexpr auto kByteTimeout = std::chrono::seconds(2);

// The panel connected by a click on 通信開始, with the keyboard where a user's would be after it.
void Connect(const WindowHarness& panel)
{
    panel.Click("Comm_Start");
    if (!panel.link->IsOpen()) {
        throw std::runtime_error("通信開始 did not open COM4: " + panel.failures.join(QLatin1Char('\n')).toStdString());
    }
    // On Wayland only the compositor can give the window the keyboard (weston does, as it maps it).
    panel.window->activateWindow();
    if (!QTest::qWaitFor([&] { return panel.window->isActiveWindow(); })) {
        throw std::runtime_error("the window never got the keyboard focus");
    }
    panel.Control("GO")->setFocus();
}

// When the key's release reached the application as Qt's key event, before any widget sees it:
// the split between the display server's (and compositor's) share and the panel's own.
class ReleaseSeen : public QObject {
public:
    void Reset() { at_.store(Clock::time_point::rep{}); }
    [[nodiscard]] Clock::time_point At() const { return Clock::time_point(Clock::duration(at_.load())); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            Clock::time_point::rep none{};
            if (key->key() == Qt::Key_Up && !key->isAutoRepeat()) {
                at_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::atomic<Clock::time_point::rep> at_{};
};

// The least a release can cost on this machine after the same hold: one thread asleep in poll()
// woken by a byte from another. The release wakes several in turn (the X server, Qt's threads, the
// compositor on Wayland, this benchmark's reader); on a virtual machine each wake-up after a pause
// can cost milliseconds at the tail, which no code of the panel can win back.
class WakeUpFloor {
public:
    WakeUpFloor()
    {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe for the wake-up floor");
        }
        read_ = vorelin::pty::UniqueFd(fds[0]);
        write_ = vorelin::pty::UniqueFd(fds[1]);
        sleeper_ = std::jthread([this] { Sleep(); });
    }
    // The sleeper reads the end of the pipe and returns.
    ~WakeUpFloor() { write_ = vorelin::pty::UniqueFd(); }
    WakeUpFloor(const WakeUpFloor&) = delete;
    WakeUpFloor& operator=(const WakeUpFloor&) = delete;

    // From the byte's write to the sleeper's first moment awake; waits for it busily, so that only
    // the sleeper has to be woken.
    [[nodiscard]] double TimeOne()
    {
        woke_.store(Clock::time_point::rep{});
        const auto start = Clock::now();
        Send(kWake);
        Clock::time_point::rep woke{};
        while ((woke = woke_.load()) == Clock::time_point::rep{}) {
            std::this_thread::yield();
        }
        return Micros(Clock::time_point(Clock::duration(woke)) - start).count();
    }

private:
    static constexpr char kWake = 'w';

    void Send(char byte) const
    {
        if (::write(write_.Get(), &byte, 1) != 1) {
            throw std::runtime_error("the wake-up floor's pipe took no byte");
        }
    }

    void Sleep()
    {
        for (;;) {
            pollfd readable{read_.Get(), POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0) {
                continue;
            }
            const auto now = Clock::now();
            char byte = 0;
            if (::read(read_.Get(), &byte, 1) != 1) {
                return;
            }
            woke_.store(now.time_since_epoch().count());
        }
    }

    vorelin::pty::UniqueFd read_;
    vorelin::pty::UniqueFd write_;
    std::atomic<Clock::time_point::rep> woke_{};
    std::jthread sleeper_; // last: started once everything it touches exists
};

struct Result {
    std::vector<double> total; // let go to `s` read off the master
    std::vector<double> atCompositor; // let go to the compositor's X window having it (Wayland)
    std::vector<double> delivery; // let go to Qt's key event
    std::vector<double> floor; // one thread woken after the same hold
    std::string error;
};

// Off the GUI thread, so that the window's event loop runs as it would for a user while the
// keyboard presses and the master is read.
Result TimeReleases(
    int master, int rounds, std::chrono::milliseconds hold, ReleaseSeen& seen, std::optional<unsigned long> compositor)
{
    const vorelin::bench::FakeKeyboard keyboard;
    if (compositor) {
        keyboard.WatchDeliveryTo(*compositor);
    }
    WakeUpFloor wakeUp;
    const char forward = vorelin::CommandByte(vorelin::BoardCommand::Forward);
    const char halt = vorelin::CommandByte(vorelin::BoardCommand::Halt);
    Result result;
    result.total.reserve(static_cast<std::size_t>(rounds));
    result.delivery.reserve(static_cast<std::size_t>(rounds));
    result.atCompositor.reserve(static_cast<std::size_t>(rounds));
    result.floor.reserve(static_cast<std::size_t>(rounds));
    for (int round = 0; round < kWarmUp + rounds; ++round) {
        keyboard.Up(true);
        if (vorelin::pty::ReadUntil(master, 1, Clock::now() + kByteTimeout) != std::string(1, forward)) {
            keyboard.Up(false);
            result.error = "round " + std::to_string(round) + ": ↑ pressed, no x on the line";
            return result;
        }
        // As a hand holds a key: long enough for the window to have shown the press, short of the
        // server's repeat delay.
        std::this_thread::sleep_for(hold);
        seen.Reset();
        const auto start = Clock::now();
        keyboard.Up(false);
        std::optional<Clock::time_point> atCompositor;
        if (compositor) {
            atCompositor = keyboard.Delivered(false, Clock::now() + kByteTimeout);
            if (!atCompositor) {
                result.error = "round " + std::to_string(round) + ": the compositor's window never had the release";
                return result;
            }
        }
        const std::string byte = vorelin::pty::ReadUntil(master, 1, Clock::now() + kByteTimeout);
        const auto end = Clock::now();
        if (byte != std::string(1, halt)) {
            result.error = "round " + std::to_string(round) + ": ↑ let go, no s on the line";
            return result;
        }
        const Clock::time_point delivered = seen.At();
        if (delivered == Clock::time_point{}) {
            result.error = "round " + std::to_string(round) + ": s on the line before the release reached Qt";
            return result;
        }
        // Round by round beside the release, so that both see the same load on a shared machine.
        std::this_thread::sleep_for(hold);
        const double floor = wakeUp.TimeOne();
        if (round >= kWarmUp) {
            result.total.push_back(Micros(end - start).count());
            if (atCompositor) {
                result.atCompositor.push_back(Micros(*atCompositor - start).count());
            }
            result.delivery.push_back(Micros(delivered - start).count());
            result.floor.push_back(floor);
        }
    }
    return result;
}

void Report(const char* what, const std::vector<double>& micros)
{
    std::printf("  %-38s p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what,
        vorelin::Percentile(micros, 0.50) / 1000.0, vorelin::Percentile(micros, 0.99) / 1000.0,
        vorelin::Percentile(micros, 1.0) / 1000.0);
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        // Before the application, so that Qt finds its runtime directory already private to this run.
        Registry registry;
        QApplication app(argc, argv);
        QCommandLineParser parser;
        const QCommandLineOption roundsOption(
            QStringLiteral("rounds"), QStringLiteral("releases timed"), QStringLiteral("N"), QStringLiteral("1000"));
        const QCommandLineOption holdOption(QStringLiteral("hold-ms"),
            QStringLiteral("how long ↑ is held after its x is on the line"), QStringLiteral("MS"),
            QStringLiteral("50"));
        const QCommandLineOption compositorOption(QStringLiteral("compositor-window"),
            QStringLiteral("the X window of a compositor the panel is in: the release is timed from there too"),
            QStringLiteral("ID"));
        parser.addOption(roundsOption);
        parser.addOption(holdOption);
        parser.addOption(compositorOption);
        parser.addHelpOption();
        parser.process(app);
        const int rounds = parser.value(roundsOption).toInt();
        const int holdMs = parser.value(holdOption).toInt();
        std::optional<unsigned long> compositor;
        if (parser.isSet(compositorOption)) {
            bool ok = false;
            compositor = parser.value(compositorOption).toULong(&ok, 0);
            if (!ok) {
                throw std::runtime_error("--compositor-window wants an X window id");
            }
        }
        if (rounds <= 0 || holdMs < 0) {
            throw std::runtime_error("--rounds wants a positive number, --hold-ms one not below 0");
        }

        const bool detectable = vorelin::AskForDetectableAutoRepeat();
        const WindowHarness panel(registry);
        Connect(panel);
        ReleaseSeen seen;
        app.installEventFilter(&seen);
        Result result;
        std::jthread keyboard([&] {
            result = TimeReleases(panel.pty->master(), rounds, std::chrono::milliseconds(holdMs), seen, compositor);
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        keyboard.join();
        if (!result.error.empty()) {
            throw std::runtime_error(result.error);
        }
        if (!panel.failures.isEmpty()) {
            throw std::runtime_error("the panel failed: " + panel.failures.join(QLatin1Char('\n')).toStdString());
        }
        std::printf("release to s on the line: %d releases of ↑ after %d warm-up, each %d ms after its x, QPA %s, "
                    "detectable auto-repeat %s\n",
            rounds, kWarmUp, holdMs, qPrintable(QGuiApplication::platformName()), detectable ? "yes" : "no");
        std::vector<double> panelShare;
        panelShare.reserve(result.total.size());
        for (std::size_t i = 0; i < result.total.size(); ++i) {
            panelShare.push_back(result.total[i] - result.delivery[i]);
        }
        Report("↑ let go -> s on master", result.total);
        if (!result.atCompositor.empty()) {
            // What a Wayland session has of the way: the compositor takes the key from its input
            // device, here from the X server in front of it.
            std::vector<double> fromCompositor;
            fromCompositor.reserve(result.total.size());
            for (std::size_t i = 0; i < result.total.size(); ++i) {
                fromCompositor.push_back(result.total[i] - result.atCompositor[i]);
            }
            Report("  of which: let go -> the compositor has it", result.atCompositor);
            Report("  of which: the compositor has it -> s", fromCompositor);
        }
        Report("  of which: let go -> Qt's key event", result.delivery);
        Report("  of which: Qt's key event -> s", panelShare);
        Report("floor: one thread woken from poll()", result.floor);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorelin_release_bench: %s\n", error.what());
        return 1;
    }
}
