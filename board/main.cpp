// vorelin-board: a simulated microcontroller board on a pseudo-terminal, registered as COMn for the panel.
#include "BoardMessages.h"
#include "BoardOptions.h"
#include "BoardWindow.h"
#include "LiveBoard.h"
#include "PortRegistry.h"
#include "Pty.h"
#include "ReplyQueue.h"
#include "SignalWake.h"
#include "SimulatedBoard.h"
#include "TimedRead.h"
#include "UniqueFd.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

using namespace vorelin::board;
using vorelin::pty::UniqueFd;

enum ExitCode : int {
    kExitOk = 0, // also after a stop by signal
    kExitFailed = 1,
    kExitBadArguments = 2,
};

void Complain(const QString& message)
{
    std::fprintf(stderr, "vorelin-board: %s\n", message.toLocal8Bit().constData());
}

// The log is read live by people and scripts, so each line goes out whole and at once.
[[nodiscard]] bool EmitLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
        == static_cast<std::size_t>(bytes.size())
        && std::fflush(stdout) == 0;
}

[[nodiscard]] QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Short replies, so a full buffer means the panel has stopped reading; drop rather than block the loop.
void SendReply(int master, const std::string& reply)
{
    if (const vorelin::pty::WriteEnd end = vorelin::pty::WriteAll(master, reply); !end.Whole(reply)) {
        Complain(ReplyDropped(QString::fromStdString(reply),
            end.error != 0 ? QString::fromLocal8Bit(std::strerror(end.error)) : NothingWritten()));
    }
}

int Run(QCoreApplication& app, const BoardOptions& options)
{
    // Before anything is registered, so that a stop at any moment from here on reaches the cleanup.
    const vorelin::pty::SignalWake stop({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&stop, &vorelin::pty::SignalWake::arrived, &app, [&app](int signal) {
        Complain(StoppedBy(QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(signal))));
        app.exit(kExitOk);
    });

    const vorelin::pty::Pty pty = vorelin::pty::OpenPty();
    const QString device = QString::fromStdString(pty.device);
    vorelin::ClaimResult claim;
    QString name = options.link;
    if (options.link.isEmpty()) {
        const QString directory = vorelin::RegistrationDirectory();
        if (directory.isEmpty()) {
            Complain(NoRuntimeDirectory());
            return kExitFailed;
        }
        claim = vorelin::Registration::Claim(directory, options.port, device);
        name = vorelin::RegistrationLinkName(options.port);
    } else {
        claim = vorelin::Registration::ClaimPath(options.link, device);
    }
    if (!claim.registration) {
        Complain(ClaimRefused(claim, options.link.isEmpty() ? QStringLiteral("--port") : QStringLiteral("--link")));
        return kExitFailed;
    }
    if (const QString note = StaleNote(claim); !note.isEmpty()) {
        Complain(note);
    }
    if (!EmitLine(Registered(name, device))) {
        return kExitFailed;
    }

    LiveBoard board(SteadyClock());
    board.SetCommandTimeout(options.commandTimeout);
    QObject::connect(&board, &LiveBoard::logged, &app, [&app](const QString& line) {
        if (!EmitLine(line)) {
            app.exit(kExitFailed);
        }
    });
    std::unique_ptr<BoardWindow> window;
    if (qobject_cast<QApplication*>(&app) != nullptr) {
        window = std::make_unique<BoardWindow>(board, QStringLiteral(" — ") + name);
        window->show();
    }

    ReplyQueue replies(options.replyDelay, options.replyEnd);
    QTimer replyTimer;
    replyTimer.setSingleShot(true);
    replyTimer.setTimerType(Qt::PreciseTimer);
    const auto armFor = [&replyTimer, &board](Seconds due) {
        // Rounded up: a timer that fires a little early only comes back here, never sends early.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - board.Now());
        replyTimer.start(std::max(wait, std::chrono::milliseconds{0}));
    };
    QObject::connect(&replyTimer, &QTimer::timeout, &replyTimer, [&] {
        if (const std::string due = replies.TakeDue(board.Now()); !due.empty()) {
            SendReply(pty.master.Get(), due);
        }
        if (const auto next = replies.NextDue()) {
            armFor(*next);
        }
    });

    QSocketNotifier input(pty.master.Get(), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        std::array<unsigned char, 256> buffer{};
        const ssize_t n = ::read(pty.master.Get(), buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (n <= 0) {
            Complain(ReadingFailed(device, n < 0 ? ErrnoText() : LineClosed()));
            input.setEnabled(false);
            app.exit(kExitFailed);
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char byte = buffer[static_cast<std::size_t>(i)];
            const Reaction reaction = board.Receive(byte);
            if (reaction.reply) {
                replies.Add(board.Now(), *reaction.reply);
                if (!replyTimer.isActive()) {
                    armFor(*replies.NextDue());
                }
            }
        }
    });

    // A panel's QSerialPort puts the line in exclusive mode while it has it open, and a second program is
    // refused, as on a real port; the mode is never lifted here. A panel that ends without closing has
    // its lock watcher lift it, so nothing needs to wake while the board is idle.
    return app.exec(); // the registration goes with `claim`, after the loop
}

} // namespace

int main(int argc, char** argv)
{
    // A reader of the log going away must end in a write error here, not in death without cleanup.
    ::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const ParseResult parsed = ParseArguments(arguments);
    switch (parsed.outcome) {
    case ParseOutcome::ShowHelp:
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    case ParseOutcome::ShowVersion:
        std::fputs("vorelin-board " VORELIN_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    case ParseOutcome::Invalid:
        Complain(parsed.text);
        std::fprintf(stderr, "%s\n", TryHelp().toLocal8Bit().constData());
        return kExitBadArguments;
    case ParseOutcome::Run:
        break;
    }
    // The window needs a display; without one, or when told, the board is its log alone.
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    std::unique_ptr<QCoreApplication> app = parsed.options.window && display
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    try {
        return Run(*app, parsed.options);
    } catch (const std::exception& error) {
        Complain(QString::fromLocal8Bit(error.what()));
        return kExitFailed;
    }
}
