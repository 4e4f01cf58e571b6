// The self-pipe behind SignalWake.
#include "SignalWake.h"

#include "Errno.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace vorelin::pty {
namespace {

// Carries signals from handler context into the Qt event loop. The handler writes the signal's
// number as one byte to a non-blocking pipe, whose descriptor it finds in this process-wide
// atomic; the notifier on the reading end then runs Drain(), which emits arrived() for each byte.
std::atomic<int> gWakeDescriptor{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void WakeOnSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to check.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gWakeDescriptor.load(), &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalWake::SignalWake(std::initializer_list<int> signals, QObject* parent)
    : QObject(parent)
    , signals_(signals)
{
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        ThrowErrno("pipe2");
    }
    readEnd_.Reset(ends[0]);
    writeEnd_.Reset(ends[1]);
    // Set before any handler is installed, so the first signal already finds the pipe.
    gWakeDescriptor = writeEnd_.Get();
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalWake::Drain);
    struct sigaction action { };
    action.sa_handler = WakeOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    previous_.resize(signals_.size());
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        ::sigaction(signals_[i], &action, &previous_[i]);
    }
}

SignalWake::~SignalWake()
{
    // Handlers go back first, while the pipe is still open; the members close it afterwards.
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        ::sigaction(signals_[i], &previous_[i], nullptr);
    }
    gWakeDescriptor = -1;
}

void SignalWake::Drain()
{
    std::array<unsigned char, 16> bytes{};
    ssize_t n = 0;
    // Reads until the pipe is empty: 20 waiting bytes come as 16, then 4, then -1 ends the loop.
    while ((n = ::read(readEnd_.Get(), bytes.data(), bytes.size())) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            Q_EMIT arrived(bytes[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace vorelin::pty
