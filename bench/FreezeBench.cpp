// A panel frozen (SIGSTOP) while a drive is held, through the real link on a registered pty: how long
// after the freeze the watcher's stop reaches the line, over many freezes; and that a panel frozen with
// nothing held gets nothing.
#include "BoardLink.h"
#include "LockFile.h"
#include "NearestRank.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;

constexpr int kFreezes = 20;
constexpr int kIdleFreezes = 5;

// The panel: opens number 4, and on each `h` holds a drive and sends it; told by its watcher of a
// stop, it ends the hold, as the drive core does. Answers each order with one byte.
[[noreturn]] void RunPanel(int orders, int answers)
{
    vorelin::testing::TestApp();
    vorelin::SerialControl control;
    vorelin::BoardLink link(control);
    link.Configure();
    link.SelectPort(4);
    link.SetWatcherStopHandler([&link] { link.SetHolding(false); });
    link.OpenPort();
    QSocketNotifier told(orders, QSocketNotifier::Read);
    QObject::connect(&told, &QSocketNotifier::activated, &told, [&] {
        char order = 0;
        if (::read(orders, &order, 1) != 1) {
            ::_exit(0);
        }
        if (order == 'h') {
            link.SetHolding(true);
            link.Send(vorelin::BoardCommand::Forward);
        }
        (void)!::write(answers, &order, 1);
    });
    QCoreApplication::exec();
    ::_exit(0);
}

} // namespace

int main()
{
    vorelin::testing::Registry registry;
    vorelin::testing::Pty pty;
    registry.Register(4, pty.slavePath());
    int orders[2];
    int answers[2];
    if (::pipe(orders) != 0 || ::pipe(answers) != 0) {
        return 1;
    }
    const pid_t panel = ::fork();
    if (panel == 0) {
        ::close(orders[1]);
        ::close(answers[0]);
        RunPanel(orders[0], answers[1]);
    }
    ::close(orders[0]);
    ::close(answers[1]);
    const auto tell = [&](char order) {
        char answer = 0;
        return ::write(orders[1], &order, 1) == 1 && ::read(answers[0], &answer, 1) == 1;
    };

    std::vector<double> stops;
    int missing = 0;
    for (int i = 0; i < kFreezes; ++i) {
        if (!tell('h') || pty.Read(1) != "x") {
            std::fprintf(stderr, "freeze bench: the panel sent no drive\n");
            break;
        }
        // Anywhere in the heartbeat's period, as a freeze comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * i % 50));
        const auto frozen = Clock::now();
        ::kill(panel, SIGSTOP);
        if (pty.Read(1, 2s) == "s") {
            stops.push_back(Millis(Clock::now() - frozen).count());
        } else {
            ++missing;
        }
        ::kill(panel, SIGCONT);
        // The panel hears of the stop and ends its hold before the next.
        std::this_thread::sleep_for(150ms);
    }
    int idleSent = 0;
    for (int i = 0; i < kIdleFreezes; ++i) {
        ::kill(panel, SIGSTOP);
        idleSent += static_cast<int>(pty.ReadRest(500ms).size());
        ::kill(panel, SIGCONT);
        std::this_thread::sleep_for(50ms);
    }
    ::kill(panel, SIGKILL);
    ::waitpid(panel, nullptr, 0);
    std::this_thread::sleep_for(100ms);
    std::error_code ignored;
    std::filesystem::remove(vorelin::LockFilePath(QString::fromStdString(pty.slavePath())).toStdString(), ignored);

    using vorelin::Percentile;
    std::printf(
        "freeze to stop on the line, %zu freezes with a drive held (%d without a stop):\n", stops.size(), missing);
    std::printf("  min %.1f ms   p50 %.1f ms   p99 %.1f ms   max %.1f ms\n", Percentile(stops, 0.0),
        Percentile(stops, 0.5), Percentile(stops, 0.99), Percentile(stops, 1.0));
    std::printf("frozen with nothing held, %d freezes of 500 ms: %d bytes sent\n", kIdleFreezes, idleSent);
    return missing == 0 && idleSent == 0 ? 0 : 1;
}
