// Replay timing through the real panel over a pty: each replayed byte's lateness on the wire against its
// recorded offset from the first, and the whole drive's length, optionally with every core kept busy.
// vorelin_replay_bench [--seconds S] [--load]
#include "BoardLink.h"
#include "ConnectedPanel.h"
#include "Controls.h"
#include "DriveCore.h"
#include "DriveJournal.h"
#include "JournalFile.h"
#include "JournalWindow.h"
#include "MainWindow.h"
#include "MasterReader.h"
#include "NearestRank.h"
#include "PanelAssembly.h"
#include "PtyFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr int kPort = 4;

// Presses as a hand makes them: 30 to 250 ms apart, drive, LED and stop bytes, the same every run.
std::vector<vorelin::ReplayStep> HandDrive(std::chrono::seconds length)
{
    // Cycled through in this order, so two halts come in every seven steps and each drive byte but
    // the last of a cut-off cycle is followed by another command.
    static constexpr vorelin::BoardCommand kCommands[] = {vorelin::BoardCommand::Forward,
        vorelin::BoardCommand::LeftSmall, vorelin::BoardCommand::Halt, vorelin::BoardCommand::RightBig,
        vorelin::BoardCommand::Led3, vorelin::BoardCommand::Reverse, vorelin::BoardCommand::Halt};
    // A fixed seed gives the generator the same sequence on every run, so results from two runs
    // are for the same drive. How the distribution maps that sequence to gaps is left to the
    // standard library, so another library may give other offsets.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> gap(30'000, 250'000);
    std::vector<vorelin::ReplayStep> steps;
    microseconds at{};
    // The offset is tested before a step is added, so the first step sits at 0 and the last one
    // less than 250 ms, or at most exactly that, before the end. A length of 1 s gives at least 4
    // steps (gaps of 250 ms) and at most 34 (gaps of 30 ms, 0 to 990 ms).
    for (std::size_t i = 0; at < length; ++i) {
        steps.push_back({at, kCommands[i % std::size(kCommands)]});
        at += microseconds(gap(random));
    }
    return steps;
}

// Nothing is waited for here: each step is recorded with a made-up send time, start plus its
// offset, so a drive of a minute is written at once.
QByteArray FileOf(const std::vector<vorelin::ReplayStep>& steps)
{
    vorelin::DriveJournal journal;
    const Clock::time_point start = Clock::now();
    for (const auto& step : steps) {
        journal.recordSent(step.command, vorelin::SendCause::Key, start + step.offset);
    }
    return vorelin::JournalText(journal);
}

void Report(const char* what, std::vector<double> micros)
{
    std::printf("  %-40s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", what, vorelin::Percentile(micros, 0.50),
        vorelin::Percentile(micros, 0.99), vorelin::Percentile(micros, 1.0));
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int seconds = 60;
    bool load = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--load") == 0) {
            load = true;
        }
    }
    try {
        vorelin::testing::Registry registry;
        QApplication app(argc, argv);
        vorelin::testing::Pty pty;
        // The slave's path is registered before the panel is started and connected, so that the
        // port already leads to this pty.
        registry.Register(kPort, pty.slavePath());
        vorelin::PanelAssembly panel;
        vorelin::bench::StartConnected(panel);

        const auto steps = HandDrive(std::chrono::seconds(seconds));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drive.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(FileOf(steps)) < 0) {
            throw std::runtime_error("cannot write the drive");
        }
        // QFile buffers its writes; closing flushes them, so OpenDrive finds the whole drive on
        // disk.
        file.close();
        vorelin::JournalWindow& journal = panel.ShowJournal();
        if (!journal.OpenDrive(path)) {
            throw std::runtime_error("the drive did not open");
        }
        // 再生 is let go when its window stops being the active one: let the activations settle first.
        if (!QTest::qWaitForWindowActive(&journal)) {
            throw std::runtime_error("the journal's window never became active");
        }

        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        if (load) {
            for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i) {
                busy.emplace_back([&stop] {
                    // Volatile, so that the compiler has to perform each addition and the thread
                    // really does occupy its core.
                    volatile unsigned long spin = 0;
                    while (!stop.load(std::memory_order_relaxed)) {
                        spin = spin + 1;
                    }
                });
            }
        }

        // Listening starts before the press, since the first byte's arrival is the zero point for
        // every lateness below.
        vorelin::testing::MasterReader reader(pty.master());
        auto* replay = journal.findChild<QPushButton*>(QStringLiteral("JournalReplay"));
        // The replay's one start time is taken inside the press: within microseconds of this.
        const Clock::time_point pressed = Clock::now();
        // Only the press is sent here; the button stays down until the core reports that the
        // replay has ended.
        QTest::mousePress(replay, Qt::LeftButton);
        while (panel.core().Replaying()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QTest::mouseRelease(replay, Qt::LeftButton);
        (void)reader.WaitFor(steps.size() + 1, std::chrono::seconds(5));
        // The load lasts until the closing byte has been read or the wait has run out, so the last
        // bytes are timed under the same conditions as the first.
        stop = true;
        for (auto& thread : busy) {
            thread.join();
        }

        std::vector<double> wire;
        const auto first = reader.ReachedAt(1);
        if (!first) {
            throw std::runtime_error("nothing reached the line");
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto arrived = reader.ReachedAt(i + 1);
            if (!arrived) {
                throw std::runtime_error("byte " + std::to_string(i) + " never arrived");
            }
            // Against the first byte on the wire: the press before it takes a moment of its own.
            const auto due = *first + steps[i].offset;
            // The sample for step 0 is always 0. A byte recorded at 100 ms that arrives 100.4 ms
            // after the first counts as 400 us late, and one arriving after 99.9 ms as -100 us.
            wire.push_back(std::chrono::duration<double, std::micro>(*arrived - due).count());
        }
        // Byte numbers start at 1, so this is the one after the last step: the closing stop. If it
        // is absent, only the length line is left out.
        const auto last = reader.ReachedAt(steps.size() + 1);
        std::printf("press to the first byte on the wire: %.3f ms\n",
            std::chrono::duration<double, std::milli>(*first - pressed).count());
        std::printf("replay: %zu bytes over %d s, %s, QPA %s\n", steps.size(), seconds,
            load ? "every core busy" : "machine otherwise idle", qgetenv("QT_QPA_PLATFORM").constData());
        Report("byte on the wire, late by", wire);
        if (std::getenv("VORELIN_BENCH_EACH") != nullptr) {
            for (double late : wire) {
                std::printf(" %.0f", late);
            }
            std::printf("\n");
        }
        std::printf("  the panel's own account: %s\n",
            qPrintable(journal.findChild<QLabel*>(QStringLiteral("JournalReport"))->text()));
        if (last) {
            // The recorded length ends at the last step's offset, not at the seconds asked for, so
            // the difference also holds the time from that step's byte to the stop.
            const double length = std::chrono::duration<double, std::milli>(*last - *first).count();
            const double recorded = std::chrono::duration<double, std::milli>(steps.back().offset).count();
            std::printf("  drive's length: recorded %.3f ms, from the first byte to the closing stop on the wire %.3f "
                        "ms, off by %.3f ms\n",
                recorded, length, length - recorded);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "replay bench: %s\n", error.what());
        return 1;
    }
}
