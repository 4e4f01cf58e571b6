// Press to board state: a click on the panel until the simulated board has taken the byte, in the
// panel's own process (vorelin --simulated-board) and through a pty to the built vorelin-board.
#include "BoardLink.h"
#include "InProcessBoard.h"
#include "MainWindow.h"
#include "NearestRank.h"
#include "PanelAssembly.h"
#include "PanelButtons.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef VORELIN_BOARD_BINARY
#error "VORELIN_BOARD_BINARY must name the vorelin-board executable"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kWarmUp = 500;
constexpr int kPresses = 10'000; // p99 rests on 100 samples
constexpr int kPtyPort = 9;
constexpr int kLineTimeoutMs = 2000;

// The drive and LED buttons: a speed press would also wait for its read-back, which is not the board's.
std::vector<const char*> Buttons()
{
    std::vector<const char*> names;
    for (const auto& button : vorelin::testing::kSendingButtons) {
        if (button.byte != 'r' && button.byte != 'v') {
            names.push_back(button.name);
        }
    }
    return names;
}

// The panel wired as vorelin wires it, with or without --simulated-board.
struct Panel {
    explicit Panel(bool simulatedBoard, vorelin::board::BoardClock clock = vorelin::board::SteadyClock())
        : assembly(simulatedBoard ? vorelin::PanelAssembly::Front([this, &clock](vorelin::SerialControl& ports) {
            auto made = std::make_shared<vorelin::board::InProcessBoard>(ports, false, std::move(clock));
            board = made.get();
            return std::shared_ptr<vorelin::CommControl>(made, &made->router);
        })
                                  : vorelin::PanelAssembly::Front())
        , window(assembly.window())
        , link(assembly.link())
    {
        window.SetFailureSink([](const QString&, const QString& message) {
            throw std::runtime_error("the panel failed: " + message.toStdString());
        });
        assembly.StartUp();
        window.show();
    }

    void Connect(int number)
    {
        window.findChild<QLineEdit*>(QStringLiteral("Port_No_box"))->setText(QString::number(number));
        Press("Comm_Start");
        if (!link.IsOpen()) {
            throw std::runtime_error("COM" + std::to_string(number) + " did not open");
        }
    }

    void Press(const char* name)
    {
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }

    vorelin::board::InProcessBoard* board = nullptr;
    vorelin::PanelAssembly assembly;
    vorelin::MainWindow& window;
    vorelin::BoardLink& link;
};

void Report(const char* what, std::vector<double> micros)
{
    std::printf("  %-34s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", what, vorelin::Percentile(micros, 0.50),
        vorelin::Percentile(micros, 0.99), vorelin::Percentile(micros, 1.0));
}

struct InProcessTimes {
    std::vector<double> state; // to the moment the board took the byte and changed its state
    std::vector<double> shown; // to the end of the click, the board's window updated within it
};

// The board takes the byte inside the click, on the same thread. It reads its clock at the moment it
// takes the byte, before anything shows it: the first reading after the press starts is that moment.
// `showWindow`: the board's window on screen, painting on the panel's thread as in vorelin.
InProcessTimes InProcess(bool showWindow)
{
    const Clock::time_point origin = Clock::now();
    Clock::time_point taken;
    bool pressing = false;
    Panel panel(true, [&] {
        const auto now = Clock::now();
        if (pressing) {
            taken = now;
            pressing = false;
        }
        return vorelin::board::Seconds{now - origin};
    });
    if (showWindow) {
        panel.board->window.show();
    }
    panel.Connect(vorelin::kInProcessPort);
    const std::vector<const char*> names = Buttons();
    InProcessTimes times;
    times.state.reserve(kPresses);
    times.shown.reserve(kPresses);
    for (int i = 0; i < kWarmUp + kPresses; ++i) {
        taken = {};
        pressing = true;
        const auto start = Clock::now();
        panel.Press(names[static_cast<std::size_t>(i) % names.size()]);
        const auto end = Clock::now();
        if (taken == Clock::time_point{}) {
            throw std::runtime_error("a press did not reach the in-process board");
        }
        if (i >= kWarmUp) {
            times.state.push_back(Micros(taken - start).count());
            times.shown.push_back(Micros(end - start).count());
        }
        // Let the board window's frames run as they would between presses.
        QCoreApplication::processEvents();
    }
    return times;
}

// The real vorelin-board on a registered pty; its state has changed when its log line for the byte
// arrives, which it writes right after taking the byte.
std::vector<double> ThroughPty()
{
    QProcess board;
    board.setProgram(QStringLiteral(VORELIN_BOARD_BINARY));
    board.setArguments({QStringLiteral("--port"), QString::number(kPtyPort), QStringLiteral("--no-window")});
    board.start();
    if (!board.waitForStarted() || !board.waitForReadyRead(kLineTimeoutMs) || !board.canReadLine()) {
        throw std::runtime_error("vorelin-board did not start: " + board.readAllStandardError().toStdString());
    }
    (void)board.readLine(); // its start line
    std::vector<double> micros;
    {
        Panel panel(false);
        panel.Connect(kPtyPort);
        const std::vector<const char*> names = Buttons();
        micros.reserve(kPresses);
        for (int i = 0; i < kWarmUp + kPresses; ++i) {
            const auto start = Clock::now();
            panel.Press(names[static_cast<std::size_t>(i) % names.size()]);
            while (!board.canReadLine()) {
                if (!board.waitForReadyRead(kLineTimeoutMs)) {
                    throw std::runtime_error("the board logged nothing for a press");
                }
            }
            const auto logged = Clock::now();
            (void)board.readLine();
            if (i >= kWarmUp) {
                micros.push_back(Micros(logged - start).count());
            }
        }
    }
    board.terminate();
    board.waitForFinished();
    return micros;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    try {
        // Before the application, so that Qt and the board register in a directory of this run's own.
        const vorelin::testing::RuntimeDir runtime;
        QApplication app(argc, argv);
        const InProcessTimes inProcess = InProcess(true);
        const InProcessTimes hidden = InProcess(false);
        const std::vector<double> pty = ThroughPty();
        std::printf("press to board state: %d presses after %d warm-up, drive and LED buttons in turn, QPA %s\n",
            kPresses, kWarmUp, qgetenv("QT_QPA_PLATFORM").constData());
        Report("in-process: board took the byte", inProcess.state);
        Report("in-process: click done, window too", inProcess.shown);
        Report("in-process, window hidden: took it", hidden.state);
        Report("pty: vorelin-board logged the byte", pty);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorelin_board_bench: %s\n", error.what());
        return 1;
    }
}
