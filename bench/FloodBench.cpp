// A board that floods the line (a native USB one ignores the baud rate) with 「走行記録」 open: the
// panel's memory over the flood, and ↑ let go to `s` on a pty with and without it.
// vorelin_flood_bench [--seconds S] [--quiet-seconds S] [--rate BYTES_PER_SECOND]
#include "BoardLink.h"
#include "ConnectedPanel.h"
#include "Controls.h"
#include "DriveCore.h"
#include "DriveJournal.h"
#include "JournalWindow.h"
#include "MainWindow.h"
#include "MasterReader.h"
#include "NearestRank.h"
#include "PanelAssembly.h"
#include "PtyFixture.h"
#include "TimedRead.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPort = 4;
// How long ↑ is held each round, and the pause after its stop: a few rounds a second, as a hand drives.
constexpr auto kHold = 50ms;
constexpr auto kPause = 150ms;

// The process's resident memory now, from /proc.
double RssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

// Writes to the pty's master at `rate` bytes a second, in a chunk a millisecond, each chunk due
// against one start so that a slow write never lowers the rate by more than the panel refuses.
class Flood {
public:
    Flood(int master, long rate)
        : thread_([this, master, rate] { Run(master, rate); })
    {
    }
    ~Flood() { Stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    [[nodiscard]] long long written() const { return written_; }
    [[nodiscard]] double seconds() const { return seconds_; }

private:
    void Run(int master, long rate)
    {
        // Speed replies as a chatty board sends them, over and over.
        std::string text;
        while (static_cast<long>(text.size()) < rate / 1000) {
            text += "150\r\n";
        }
        text.resize(static_cast<std::size_t>(rate / 1000));
        const auto start = Clock::now();
        for (long tick = 1; !stop_; ++tick) {
            const auto end = vorelin::pty::WriteAll(master, text, start + std::chrono::milliseconds(tick + 100));
            written_ += static_cast<long long>(end.written);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(tick));
        }
        seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::atomic<bool> stop_{false};
    std::atomic<long long> written_{0};
    double seconds_ = 0;
    std::thread thread_; // last: started once everything it touches exists
};

struct Rounds {
    std::vector<double> releaseToStopMs;
    double longestTurnMs = 0; // the longest one turn of the event loop took
};

// ↑ pressed and let go on the panel's window again and again for `length`; each round's time from the
// release to the `s` on the master.
Rounds DriveRounds(QWindow* window, vorelin::testing::MasterReader& reader, std::size_t& bytes, Clock::duration length)
{
    Rounds rounds;
    // One turn of the event loop: everything that came meanwhile handled, the flood's reads among it.
    const auto turn = [&rounds] {
        const auto before = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        rounds.longestTurnMs =
            std::max(rounds.longestTurnMs, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    };
    const auto waitFor = [&](std::size_t count, Clock::duration limit) {
        const auto until = Clock::now() + limit;
        while (!reader.ReachedAt(count)) {
            if (Clock::now() > until) {
                throw std::runtime_error("the panel sent nothing for " + std::to_string(count) + " bytes");
            }
            turn();
        }
    };
    const auto pause = [&turn](Clock::duration span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            turn();
        }
    };
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
        QTest::simulateEvent(window, true, Qt::Key_Up, {}, {}, false);
        waitFor(++bytes, 5s);
        pause(kHold);
        const auto released = Clock::now();
        QTest::simulateEvent(window, false, Qt::Key_Up, {}, {}, false);
        waitFor(++bytes, 5s);
        rounds.releaseToStopMs.push_back(
            std::chrono::duration<double, std::milli>(*reader.ReachedAt(bytes) - released).count());
        pause(kPause);
    }
    return rounds;
}

void Report(const char* what, const Rounds& rounds)
{
    const auto& ms = rounds.releaseToStopMs;
    std::printf("  %-34s %4zu rounds   p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms   longest loop turn %7.2f ms\n", what,
        ms.size(), vorelin::Percentile(ms, 0.50), vorelin::Percentile(ms, 0.99), vorelin::Percentile(ms, 1.0),
        rounds.longestTurnMs);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int seconds = 60;
    int quietSeconds = 20;
    long rate = 1'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--quiet-seconds") == 0 && i + 1 < argc) {
            quietSeconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
            rate = std::atol(argv[++i]);
        }
    }
    try {
        vorelin::testing::Registry registry;
        QApplication app(argc, argv);
        vorelin::testing::Pty pty;
        registry.Register(kPort, pty.slavePath());
        vorelin::PanelAssembly panel;
        vorelin::bench::StartConnected(panel);
        vorelin::JournalWindow& journal = panel.ShowJournal();
        if (!QTest::qWaitForWindowExposed(&journal)) {
            throw std::runtime_error("the journal's window was never exposed");
        }
        // The keys go to the panel, with 「走行記録」 open beside it.
        panel.window().activateWindow();
        if (!QTest::qWaitForWindowActive(&panel.window())) {
            throw std::runtime_error("the panel's window never became active");
        }
        QWindow* window = panel.window().windowHandle();
        vorelin::testing::MasterReader reader(pty.master());
        std::size_t bytes = 0;

        std::printf("release to stop: ↑ held %lld ms, let go, a round every %lld ms; QPA %s\n",
            static_cast<long long>(kHold.count()), static_cast<long long>((kHold + kPause).count()),
            qgetenv("QT_QPA_PLATFORM").constData());
        const double rssBefore = RssMiB();
        const Rounds quiet = DriveRounds(window, reader, bytes, std::chrono::seconds(quietSeconds));

        std::atomic<bool> sampling{true};
        std::atomic<double> rssMax{RssMiB()};
        const double rssAtFlood = RssMiB();
        std::vector<double> rssEachTen;
        std::thread sampler([&] {
            const auto start = Clock::now();
            for (int tick = 1; sampling; ++tick) {
                std::this_thread::sleep_until(start + tick * 250ms);
                const double now = RssMiB();
                if (now > rssMax) {
                    rssMax = now;
                }
                if (tick % 40 == 0) {
                    rssEachTen.push_back(now);
                }
            }
        });
        Flood flood(pty.master(), rate);
        const Rounds flooded = DriveRounds(window, reader, bytes, std::chrono::seconds(seconds));
        flood.Stop();
        sampling = false;
        sampler.join();
        const double rssAfter = RssMiB();

        std::printf("flood: %lld bytes in %.1f s (%.0f kB/s asked %.0f kB/s) into the pty, 「走行記録」 open\n",
            flood.written(), flood.seconds(), static_cast<double>(flood.written()) / flood.seconds() / 1000.0,
            static_cast<double>(rate) / 1000.0);
        Report("no flood", quiet);
        Report("during the flood", flooded);
        std::printf("  median during the flood against none: %+.2f ms\n",
            vorelin::Percentile(flooded.releaseToStopMs, 0.50) - vorelin::Percentile(quiet.releaseToStopMs, 0.50));
        std::printf("RSS: %.1f MiB at start, %.1f MiB when the flood began, %.1f MiB at most during it, %.1f MiB after"
                    " (growth over the flood %.1f MiB at most)\n",
            rssBefore, rssAtFlood, rssMax.load(), rssAfter, rssMax.load() - rssAtFlood);
        std::printf("  every 10 s:");
        for (const double each : rssEachTen) {
            std::printf(" %.1f", each);
        }
        std::printf(" MiB\n");
        QCoreApplication::processEvents();
        std::printf("journal: %zu rows kept, %llu older let go, %d shown\n", panel.journal().size(),
            static_cast<unsigned long long>(panel.journal().letGo()), journal.ShownRows());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flood bench: %s\n", error.what());
        return 1;
    }
}
