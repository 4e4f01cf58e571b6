// Click-to-wire latency and burst throughput of the real window over a real pty, beside a bare pty write.
#include "BoardCommand.h"
#include "BoardLink.h"
#include "DriveJournal.h"
#include "JournalWindow.h"
#include "MainWindow.h"
#include "MasterReader.h"
#include "NearestRank.h"
#include "PanelAssembly.h"
#include "PanelButtons.h"
#include "PanelController.h"
#include "PtyFixture.h"
#include "SerialControl.h"
#include "TimedRead.h"

#include <QApplication>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using vorelin::pty::UniqueFd;
using vorelin::testing::Pty;
using vorelin::testing::Registry;

namespace {

using vorelin::pty::Clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kWarmUpPresses = 1'000; // fonts, style caches and the first paints settle here
constexpr int kLatencyPresses = 20'000; // enough that p99 rests on 200 samples
constexpr int kBurstPresses = 100'000;
constexpr vorelin::PortNumber kPort = 4;
// Start bit, eight data bits, stop bit.
constexpr double kCharacterMicros = 10.0 / 9600.0 * 1e6;
constexpr auto kByteTimeout = std::chrono::seconds(1);
// The reader stops after this much silence; long enough that no pause of the event loop ends it early.
constexpr auto kBurstQuiet = std::chrono::seconds(1);

// The buttons a burst cycles through, so that a lost or doubled byte shifts every later one; the
// speed buttons stay out, since each of their presses also waits to read the board's answer.
std::vector<vorelin::testing::PanelButton> BurstButtons()
{
    std::vector<vorelin::testing::PanelButton> buttons;
    for (const auto& button : vorelin::testing::kSendingButtons) {
        const vorelin::CommandEntry* command = vorelin::FindCommandByByte(button.byte);
        if (command == nullptr) {
            throw std::runtime_error(std::string("no command sends the byte of ") + button.name);
        }
        if (!command->readsBack) {
            buttons.push_back(button);
        }
    }
    return buttons;
}

// One byte off the master, as the board would see it; nothing if none comes in time.
std::optional<char> ReadOneByte(int master)
{
    const std::string byte = vorelin::pty::ReadUntil(master, 1, Clock::now() + kByteTimeout);
    if (byte.size() != 1) {
        return std::nullopt;
    }
    return byte.front();
}

struct Spread {
    double p50;
    double p99;
};

Spread SpreadOf(const std::vector<double>& micros)
{
    return {vorelin::Percentile(micros, 0.50), vorelin::Percentile(micros, 0.99)};
}

// The panel as the application assembles it, shown, and connected by clicking 通信開始.
class Panel {
public:
    explicit Panel(Registry& registry)
    {
        registry.Register(kPort, pty_.slavePath());
        window_.SetFailureSink([this](const QString&, const QString& message) { failures_ << message; });
        panel_.StartUp();
        window_.show();
        if (!QTest::qWaitForWindowExposed(&window_)) {
            throw std::runtime_error("the window was never exposed");
        }
        Click(Centre("Comm_Start"));
        if (!link_.IsOpen()) {
            throw std::runtime_error("通信開始 did not open COM4: " + failures_.join(QLatin1Char('\n')).toStdString());
        }
    }

    [[nodiscard]] QPoint Centre(const char* name) const
    {
        const auto* control = window_.findChild<QWidget*>(QString::fromUtf8(name));
        if (control == nullptr) {
            throw std::runtime_error(std::string("no control ") + name);
        }
        return control->geometry().center();
    }

    // Through the window's own hit-testing, as a real pointer would arrive.
    void Click(QPoint point) { QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, point); }
    // The same press and release as the window system hands them to Qt, each delivered at once, but
    // without the turn of the event loop that QTest runs after them: what the window leaves for that
    // turn (painting) then no longer counts as standing before the byte. Settle() takes the turn.
    void ClickAlone(QPoint point)
    {
        QWindow* window = window_.windowHandle();
        const QPointF global = window->mapToGlobal(point);
        // Time stamps a double-click apart, as QTest keeps them, so that no click is taken for a double one.
        QTest::lastMouseTimestamp += 1;
        qt_handleMouseEvent(window, point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
            QTest::lastMouseTimestamp);
        qt_handleMouseEvent(window, point, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
            QTest::lastMouseTimestamp);
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    }
    static void Settle() { QCoreApplication::processEvents(); }
    // The same press minus the toolkit: what the controller and the link cost on their own.
    void Drive(vorelin::BoardCommand command) { controller_.Drive(command); }

    [[nodiscard]] int master() const { return pty_.master(); }
    [[nodiscard]] bool open() const { return link_.IsOpen(); }
    // 「走行記録」 open beside the panel, as an operator watching the session has it.
    vorelin::JournalWindow& ShowJournal()
    {
        vorelin::JournalWindow& journal = panel_.ShowJournal();
        if (!QTest::qWaitForWindowExposed(&journal)) {
            throw std::runtime_error("the journal's window was never exposed");
        }
        return journal;
    }
    [[nodiscard]] std::size_t JournalRows() const { return panel_.journal().size(); }
    [[nodiscard]] const QStringList& failures() const { return failures_; }

private:
    Pty pty_;
    vorelin::PanelAssembly panel_;
    vorelin::MainWindow& window_{panel_.window()};
    vorelin::BoardLink& link_{panel_.link()};
    vorelin::PanelController& controller_{panel_.controller()};
    QStringList failures_;
};

// One way of getting a byte onto a pty, timed from its start to the byte read off the master.
struct Sender {
    const char* name;
    std::function<void()> send;
    int master;
    char expected;
    std::vector<double> micros;
    // Whatever the sender leaves to the event loop, run once its byte is read, before the next sender.
    std::function<void()> settle;
};

// Round by round, one sample of each sender in turn, so that the panel and the floor see the same
// machine: on a shared host, load and CPU wake-ups shift between one second and the next.
void TimeInTurn(std::vector<Sender>& senders)
{
    for (Sender& sender : senders) {
        sender.micros.reserve(kLatencyPresses);
    }
    for (int round = 0; round < kWarmUpPresses + kLatencyPresses; ++round) {
        for (Sender& sender : senders) {
            const auto start = Clock::now();
            sender.send();
            const std::optional<char> byte = ReadOneByte(sender.master);
            const auto end = Clock::now();
            if (sender.settle) {
                sender.settle();
            }
            if (byte != sender.expected) {
                throw std::runtime_error(
                    std::string(sender.name) + ", round " + std::to_string(round) + ": wrong byte or none on the wire");
            }
            if (round >= kWarmUpPresses) {
                sender.micros.push_back(Micros(end - start).count());
            }
        }
    }
}

// The least any sender can do: one write() on a pty slave of its own.
class BareSlave {
public:
    BareSlave()
        : slave_(::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (!slave_) {
            throw std::runtime_error("cannot open " + pty_.slavePath());
        }
    }

    void Write(char byte) const
    {
        if (::write(slave_.Get(), &byte, 1) != 1) {
            throw std::runtime_error("write on the pty slave failed");
        }
    }
    [[nodiscard]] int master() const { return pty_.master(); }

private:
    Pty pty_;
    UniqueFd slave_;
};

// Clicks on 通信開始 while the port is open: each closes, resolves, reopens and sets up the line, and
// returns only when it has; false when a connect failed.
bool Connects(Panel& panel)
{
    constexpr int kWarmUp = 20;
    constexpr int kConnects = 500;
    const QPoint connect = panel.Centre("Comm_Start");
    std::vector<double> micros;
    micros.reserve(kConnects);
    for (int i = 0; i < kWarmUp + kConnects; ++i) {
        const auto start = Clock::now();
        panel.Click(connect);
        const auto end = Clock::now();
        if (i >= kWarmUp) {
            micros.push_back(Micros(end - start).count());
        }
    }
    const Spread s = SpreadOf(micros);
    std::printf("connect: %d clicks on 通信開始 with COM%d open, click to its return\n", kConnects, kPort);
    std::printf("  click on 通信開始: p50 %8.2f us   p99 %8.2f us\n", s.p50, s.p99);
    std::fflush(stdout);
    return panel.open() && panel.failures().isEmpty();
}

// Returns false when the wire did not carry exactly the presses, in order.
bool Burst(Panel& panel, vorelin::JournalWindow* journal)
{
    const std::vector<vorelin::testing::PanelButton> buttons = BurstButtons();
    std::vector<QPoint> points;
    std::string expected;
    expected.reserve(kBurstPresses);
    for (const auto& button : buttons) {
        points.push_back(panel.Centre(button.name));
    }
    for (int i = 0; i < kBurstPresses; ++i) {
        expected += buttons[static_cast<std::size_t>(i) % buttons.size()].byte;
    }

    vorelin::testing::MasterReader reader(panel.master());
    const auto start = Clock::now();
    for (int i = 0; i < kBurstPresses; ++i) {
        panel.Click(points[static_cast<std::size_t>(i) % points.size()]);
    }
    const auto clicked = Clock::now();
    // Anything after the last press is a doubled byte, which the comparison must see.
    (void)reader.WaitFor(expected.size(), std::chrono::duration_cast<std::chrono::milliseconds>(kBurstQuiet) * 60);
    const std::string received = reader.WaitQuiet(std::chrono::duration_cast<std::chrono::milliseconds>(kBurstQuiet));
    const auto completedAt = reader.ReachedAt(expected.size());

    std::size_t firstDifference = 0;
    while (firstDifference < std::min(received.size(), expected.size())
        && received[firstDifference] == expected[firstDifference]) {
        ++firstDifference;
    }
    const bool exact = received == expected;
    const double clickSeconds = std::chrono::duration<double>(clicked - start).count();
    std::printf("burst: %d clicks on the window, cycling %zu buttons%s\n", kBurstPresses, buttons.size(),
        journal != nullptr ? ", 「走行記録」 open" : "");
    if (exact && completedAt) {
        const double wireSeconds = std::chrono::duration<double>(*completedAt - start).count();
        std::printf("  wire: %zu bytes, all in order, none lost, none doubled\n", received.size());
        std::printf("  rate: %.0f presses/s to the last byte on the wire (%.2f s); clicks alone %.0f/s\n",
            kBurstPresses / wireSeconds, wireSeconds, kBurstPresses / clickSeconds);
    } else {
        std::printf("  WIRE WRONG: %zu bytes for %zu presses; first difference at byte %zu\n", received.size(),
            expected.size(), firstDifference);
    }
    bool journalled = true;
    if (journal != nullptr) {
        // The rows come in one batch once the presses let the event loop run; how long the window takes.
        const auto caughtUpFrom = Clock::now();
        const std::size_t rows = panel.JournalRows();
        while (static_cast<std::size_t>(journal->ShownRows()) < rows
            && Clock::now() - caughtUpFrom < std::chrono::seconds(10)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const double caughtUp = std::chrono::duration<double, std::milli>(Clock::now() - caughtUpFrom).count();
        journalled = static_cast<std::size_t>(journal->ShownRows()) == rows;
        std::printf("  journal: %zu rows, all shown %.1f ms after the last press%s\n", rows, caughtUp,
            journalled ? "" : " (NOT ALL)");
    }
    return exact && journalled && panel.failures().isEmpty();
}

} // namespace

int main(int argc, char* argv[])
{
    // A benchmark of the window, not of a display server; a caller may still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    try {
        // Before the application, so that Qt finds its runtime directory already private to this run.
        Registry registry;
        QApplication app(argc, argv);
        Panel panel(registry);
        const BareSlave bare;
        const QPoint go = panel.Centre("GO");
        const char forward = vorelin::CommandByte(vorelin::BoardCommand::Forward);
        std::vector<Sender> senders;
        senders.push_back({"click on GO", [&] { panel.ClickAlone(go); }, panel.master(), forward, {}, &Panel::Settle});
        senders.push_back(
            {"Drive(GO)", [&] { panel.Drive(vorelin::BoardCommand::Forward); }, panel.master(), forward, {}, {}});
        senders.push_back({"bare write()", [&] { bare.Write(forward); }, bare.master(), forward, {}, {}});
        TimeInTurn(senders);

        const Spread c = SpreadOf(senders[0].micros);
        const Spread d = SpreadOf(senders[1].micros);
        const Spread f = SpreadOf(senders[2].micros);
        std::printf("click to wire: %d rounds after %d warm-up, each a click on GO, a Drive(GO) and a bare "
                    "write, QPA %s\n",
            kLatencyPresses, kWarmUpPresses, qgetenv("QT_QPA_PLATFORM").constData());
        std::printf("  click on GO  -> byte on master: p50 %8.2f us   p99 %8.2f us\n", c.p50, c.p99);
        std::printf("  Drive(GO)    -> byte on master: p50 %8.2f us   p99 %8.2f us\n", d.p50, d.p99);
        std::printf("  bare write() -> byte on master: p50 %8.2f us   p99 %8.2f us   (the floor)\n", f.p50, f.p99);
        std::printf("  ratio click / floor           : p50 %8.1f x    p99 %8.1f x\n", c.p50 / f.p50, c.p99 / f.p99);
        std::printf("  click's share of one 9600 8N1 character (%.1f us): p50 %.1f %%   p99 %.1f %%\n",
            kCharacterMicros, 100.0 * c.p50 / kCharacterMicros, 100.0 * c.p99 / kCharacterMicros);
        std::fflush(stdout);

        const bool connected = Connects(panel);
        const bool burst = Burst(panel, nullptr);
        const bool journalled = Burst(panel, &panel.ShowJournal());
        return burst && journalled && connected ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorelin_click_bench: %s\n", error.what());
        return 1;
    }
}
