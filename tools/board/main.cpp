// vorelin-board: a simulated microcontroller board on a pseudo-terminal, registered as COMn for the panel.
#include "LogLine.h"
#include "Pty.h"
#include "Registration.h"
#include "ReplyQueue.h"
#include "SimOptions.h"
#include "SimulatedBoard.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vorelin::board;

constexpr std::string_view kProgram = "vorelin-board";
constexpr std::chrono::milliseconds kExclusiveCheck{1000};

enum ExitCode : int {
    kExitOk = 0, // also after a stop by signal
    kExitFailed = 1,
    kExitBadArguments = 2,
};

void Complain(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram.data(), message.c_str());
}

// The log is read live by people and scripts, so each line goes out whole and at once.
[[nodiscard]] bool EmitLine(const std::string& line)
{
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fputc('\n', stdout) != EOF
        && std::fflush(stdout) == 0;
}

// Short replies, so a full buffer means the panel has stopped reading; drop rather than block the loop.
void SendReply(int master, const std::string& reply)
{
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::write(master, reply.data() + sent, reply.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            Complain("reply \"" + reply + "\" dropped: " + (n < 0 ? std::strerror(errno) : "nothing written"));
            return;
        }
    }
}

int Run(const SimOptions& options)
{
    // Blocked before anything is registered, so that a stop at any moment still reaches the cleanup below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    if (::sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        Complain(std::string("sigprocmask: ") + std::strerror(errno));
        return kExitFailed;
    }
    // A reader of the log going away must end in a write error here, not in death without cleanup.
    ::signal(SIGPIPE, SIG_IGN);
    const UniqueFd signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals) {
        Complain(std::string("signalfd: ") + std::strerror(errno));
        return kExitFailed;
    }

    const Pty pty = OpenPty();
    const auto directory = RegistrationDirectory();
    if (directory.empty()) {
        Complain("no runtime directory to register the port in (is XDG_RUNTIME_DIR usable?)");
        return kExitFailed;
    }
    ClaimResult claim = Registration::Claim(directory, options.port, pty.device);
    if (!claim.registration) {
        Complain(claim.message);
        return kExitFailed;
    }
    if (!claim.message.empty()) {
        Complain(claim.message);
    }
    const Registration registration = std::move(*claim.registration);

    if (!EmitLine(
            std::string(kProgram) + ": " + LinkName(options.port) + " -> " + pty.device + " (press Ctrl+C to stop)")) {
        return kExitFailed;
    }

    SimulatedBoard board;
    ReplyQueue replies;
    std::array<unsigned char, 256> buffer{};
    for (;;) {
        // Qt opens a serial port exclusively and lifts that on close; a panel killed before it closed
        // leaves the flag on this pty, which our own slave descriptor keeps alive, and an ordinary
        // user's next panel would be refused as busy. Lifting it now and then keeps the board usable;
        // two panels are still kept apart by the lock file Qt takes.
        ::ioctl(pty.slave.Get(), TIOCNXCL);
        auto wait = replies.TimeToNext(ReplyQueue::Clock::now());
        if (!wait || *wait > kExclusiveCheck) {
            wait = kExclusiveCheck;
        }
        std::array<pollfd, 2> fds{{{pty.master.Get(), POLLIN, 0}, {signals.Get(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait->count()));
        if (ready < 0 && errno != EINTR) {
            Complain(std::string("poll: ") + std::strerror(errno));
            return kExitFailed;
        }

        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                Complain(std::string("stopped by SIG") + sigabbrev_np(static_cast<int>(info.ssi_signo)));
            }
            return kExitOk;
        }

        if (ready > 0 && fds[0].revents != 0) {
            const ssize_t n = ::read(pty.master.Get(), buffer.data(), buffer.size());
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                Complain("reading " + pty.device + ": " + std::strerror(errno));
                return kExitFailed;
            }
            if (n == 0) {
                Complain("the pseudo-terminal " + pty.device + " closed");
                return kExitFailed;
            }
            for (ssize_t i = 0; i < n; ++i) {
                const unsigned char byte = buffer[static_cast<std::size_t>(i)];
                const Reaction reaction = board.Receive(static_cast<char>(byte));
                if (!EmitLine(FormatLogLine(LocalTimeOfDay(std::chrono::system_clock::now()), byte, reaction))) {
                    return kExitFailed;
                }
                if (reaction.reply) {
                    replies.Push(ReplyQueue::Clock::now() + options.replyDelay, *reaction.reply);
                }
            }
        }

        for (const std::string& reply : replies.TakeDue(ReplyQueue::Clock::now())) {
            SendReply(pty.master.Get(), reply);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = ParseArguments(args);
    switch (parsed.outcome) {
    case ParseOutcome::ShowHelp:
        std::fputs(HelpText(kProgram).c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    case ParseOutcome::Invalid:
        Complain(parsed.error);
        std::fprintf(stderr, "Try '%s --help'.\n", kProgram.data());
        return kExitBadArguments;
    case ParseOutcome::Run:
        break;
    }
    try {
        return Run(parsed.options);
    } catch (const std::exception& error) {
        Complain(error.what());
        return kExitFailed;
    }
}
