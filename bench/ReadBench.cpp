// Read-back cost: BoardLink::ReadPending over the serial control on a real pty, with little or much waiting.
#include "BoardLink.h"
#include "LinkError.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using vorelin::pty::UniqueFd;
using vorelin::testing::Pty;
using vorelin::testing::Registry;

namespace {

using Clock = std::chrono::steady_clock;

constexpr vorelin::PortNumber kPort = 4;
constexpr auto kFillTimeout = std::chrono::seconds(2);

// One for the program: making it points the whole process at a temporary runtime directory.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// An open link on its own pty, and a second descriptor on the slave that only counts, never reads:
// the kernel's input queue is shared by every open of the device.
class OpenLink {
public:
    OpenLink()
        : counter_(::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        TheRegistry().Register(kPort, pty_.slavePath());
        link_.Configure();
        link_.SelectPort(kPort);
        link_.OpenPort();
        // The board's side must not block when the kernel is full; the event loop then drains it.
        ::fcntl(pty_.master(), F_SETFL, ::fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
    }
    ~OpenLink() { TheRegistry().Unregister(kPort); }
    OpenLink(const OpenLink&) = delete;
    OpenLink& operator=(const OpenLink&) = delete;

    vorelin::BoardLink& link() { return link_; }
    [[nodiscard]] bool HasPort() const { return port_ != nullptr; }

    // Puts `bytes` in front of the next read as the board's replies would arrive: in the kernel while
    // they fit, and beyond that fetched into the port's own buffer by the event loop, as the panel's
    // event loop does between presses. False if they could not all be placed in time.
    [[nodiscard]] bool Fill(const std::string& bytes)
    {
        const auto deadline = Clock::now() + kFillTimeout;
        std::size_t written = 0;
        while (Clock::now() < deadline) {
            if (written < bytes.size()) {
                const ssize_t n = ::write(pty_.master(), bytes.data() + written, bytes.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                } else if (n < 0 && errno != EAGAIN) {
                    return false;
                }
            }
            if (written == bytes.size() && Waiting() == static_cast<qint64>(bytes.size())) {
                return true;
            }
            if (bytes.size() > kKernelShare) {
                QCoreApplication::processEvents();
            }
        }
        return false;
    }

private:
    // Below this the bytes are left in the kernel, where a short reply normally sits when read.
    static constexpr std::size_t kKernelShare = 1024;

    // Bytes the next read will find: the kernel's queue plus what Qt has already fetched.
    [[nodiscard]] qint64 Waiting() const
    {
        int inKernel = 0;
        ::ioctl(counter_.Get(), FIONREAD, &inKernel);
        return inKernel + port_->bytesAvailable();
    }

    Pty pty_;
    UniqueFd counter_;
    vorelin::SerialControl control_;
    vorelin::BoardLink link_{control_};
    // Looked at only to know when a fill is complete; the reads go through the link alone.
    const QSerialPort* port_ = control_.findChild<QSerialPort*>();
};

void ReadPending(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string reply;
    for (std::size_t i = 0; i < size; ++i) {
        reply += static_cast<char>('0' + i % 10);
    }
    std::unique_ptr<OpenLink> open;
    try {
        open = std::make_unique<OpenLink>();
    } catch (const vorelin::LinkError& error) {
        state.SkipWithError(error.what());
        return;
    }
    if (!open->HasPort()) {
        state.SkipWithError("the serial control has no port");
        return;
    }
    for (auto _ : state) {
        if (!open->Fill(reply)) {
            state.SkipWithError("could not put the bytes in front of the read");
            return;
        }
        const auto start = Clock::now();
        const std::string text = open->link().ReadPending().toStdString();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(text);
        if (text != reply) {
            state.SkipWithError("ReadPending did not return exactly what was waiting");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(ReadPending)
    ->ArgName("bytes")
    ->Arg(0)
    ->Arg(10)
    ->Arg(vorelin::SerialControl::kMaxPendingBytes)
    ->UseManualTime()
    // Each 64 KiB fill costs far more than the read it prepares; short repeated runs keep the
    // program quick while the median of five shows how steady the figure is.
    ->MinTime(0.05)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char* argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // QSerialPort's notifiers need an application object; its arguments are already consumed.
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
