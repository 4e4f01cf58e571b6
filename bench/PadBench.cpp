// A gamepad's report to the byte on the wire, through the real window over a real pty, with an SDL
// virtual controller; and what the panel costs while idle with and without a pad attached.
#include "BoardLink.h"
#include "MainWindow.h"
#include "NearestRank.h"
#include "PadReader.h"
#include "PadRules.h"
#include "PanelAssembly.h"
#include "PtyFixture.h"
#include "TimedRead.h"
#include "VirtualPad.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <SDL.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vorelin::testing::Pty;
using vorelin::testing::Registry;

namespace {

using vorelin::pty::Clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kWarmUp = 100;
constexpr int kSamples = 2'000; // each a push and a return to neutral: p99 rests on 40 samples of 4,000
constexpr auto kIdle = std::chrono::seconds(10);
constexpr Sint16 kFull = vorelin::testing::VirtualPad::kFull;

// Every context switch of every thread of this process, as /proc counts them.
long ContextSwitches()
{
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void RunFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void Idle(const char* what)
{
    const long switches = ContextSwitches();
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    RunFor(kIdle);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  idle %-22s %6ld context switches in %.0f s, %.2f %% of one core\n", what,
        ContextSwitches() - switches, wall, 100.0 * (CpuSeconds() - cpu) / wall);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "pad bench: %s\n", SDL_GetError());
        return 1;
    }
    Registry registry;
    Pty pty;
    registry.Register(4, pty.slavePath());
    vorelin::PanelAssembly panel;
    panel.window().SetFailureSink([](const QString&, const QString& message) {
        std::fprintf(stderr, "pad bench: %s\n", message.toLocal8Bit().constData());
    });
    panel.StartUp();
    panel.window().show();
    if (!QTest::qWaitForWindowExposed(&panel.window())
        || !QTest::qWaitFor([&] { return panel.padReader().Started(); })) {
        std::fprintf(stderr, "pad bench: the window or the pad reader never came up\n");
        return 1;
    }
    auto* connect = panel.window().findChild<QWidget*>(QStringLiteral("Comm_Start"));
    QTest::mouseClick(panel.window().windowHandle(), Qt::LeftButton, {}, connect->geometry().center());
    if (!panel.link().IsOpen()) {
        std::fprintf(stderr, "pad bench: 通信開始 did not open COM4\n");
        return 1;
    }
    panel.window().activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(&panel.window()));

    std::printf("== gamepad: the panel idle, then a virtual controller's report to the byte on the pty\n");
    Idle("without a pad");
    vorelin::testing::VirtualPad pad;
    if (!QTest::qWaitFor([&] { return panel.padRules().Shown().present; })) {
        std::fprintf(stderr, "pad bench: the virtual pad was never seen\n");
        return 1;
    }
    Idle("with a pad, untouched");
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    if (!QTest::qWaitFor([&] { return panel.padRules().Shown().armed; })) {
        std::fprintf(stderr, "pad bench: the pad never armed\n");
        return 1;
    }

    // The reports come on a thread of their own at random moments, so that they fall at every phase of
    // the reader's reads; the event loop runs meanwhile as it does for a user.
    std::vector<double> micros;
    std::string failure;
    // A real event loop: QTest's waits sleep up to 10 ms between their passes over the events.
    QEventLoop loop;
    std::thread pusher([&] {
        std::mt19937 random(4);
        std::uniform_int_distribution<int> pause(0, 5'000);
        for (int i = 0; i < kWarmUp + kSamples && failure.empty(); ++i) {
            for (const auto& [y, byte] : {std::pair<Sint16, char>{static_cast<Sint16>(-kFull), 'x'}, {0, 's'}}) {
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                const auto start = Clock::now();
                pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, y);
                const std::string got =
                    vorelin::pty::ReadUntil(pty.master(), 1, Clock::now() + std::chrono::seconds(1));
                const auto end = Clock::now();
                if (got != std::string(1, byte)) {
                    failure = "sample " + std::to_string(i) + ": wanted " + byte + ", got '" + got + "'";
                    break;
                }
                if (i >= kWarmUp) {
                    micros.push_back(Micros(end - start).count());
                }
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    pusher.join();
    if (!failure.empty()) {
        std::fprintf(stderr, "pad bench: %s\n", failure.c_str());
        return 1;
    }
    using vorelin::Percentile;
    std::printf("  report to wire (%zu samples, read every %lld ms): p50 %.0f µs, p99 %.0f µs, max %.0f µs\n",
        micros.size(), static_cast<long long>(vorelin::PadReader::kReadEvery.count()), Percentile(micros, 0.50),
        Percentile(micros, 0.99), Percentile(micros, 1.0));
    Idle("with a pad, armed");
    return 0;
}
