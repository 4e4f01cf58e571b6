// One connect of the serial control to a registered pty, as 「通信開始」 does it while the port is open
// (close, resolve, open, line set-up), and the pieces it is made of, each timed on its own.
#include "ModemLines.h"
#include "NearestRank.h"
#include "PortNaming.h"
#include "PortRegistry.h"
#include "PtyFixture.h"
#include "SerialControl.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr int kWarmUp = 20;
constexpr int kRounds = 500;
constexpr int kPort = 4;

// What one round measures: by default the whole call, or the part the row times itself.
struct Row {
    // Printed padded to 62 columns. The pointer is not owned, so it must outlive the row, as the
    // string literals in main do.
    const char* what;
    // Runs one round and returns its milliseconds. Work done inside it but outside Timed, such as
    // a reopen, stays out of the figure.
    std::function<double()> once;
};

// Uses the steady clock, so a change of the system time during a round cannot distort the result.
double Timed(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return Millis(Clock::now() - start).count();
}

void Report(const Row& row)
{
    // Same closure as the measured rounds, so these also leave the port in the state the next
    // round expects.
    for (int i = 0; i < kWarmUp; ++i) {
        (void)row.once();
    }
    std::vector<double> samples;
    samples.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        samples.push_back(row.once());
    }
    // With 500 samples, about five lie beyond the p99, so a handful of slow rounds moves it.
    std::printf("  %-62s p50 %8.3f ms   p99 %8.3f ms\n", row.what, vorelin::Percentile(samples, 0.5),
        vorelin::Percentile(samples, 0.99));
}

} // namespace

int main()
{
    QCoreApplication& app = vorelin::testing::TestApp();
    (void)app;
    vorelin::testing::Registry registry;
    // Declared before the control, so it is destroyed after it and the pty outlasts the port
    // opened on it.
    vorelin::testing::Pty pty;
    registry.Register(kPort, pty.slavePath());
    const QString device = QString::fromStdString(pty.slavePath());

    vorelin::SerialControl control;
    control.SetSettings(QStringLiteral("9600,n,8,1"));
    control.SetCommPort(kPort);
    // The first row closes before it opens, so the port has to be open already; each round then
    // leaves it open again.
    control.SetPortOpen(true);

    std::printf("one connect to COM%d, a registered pty (%d rounds after %d)\n", kPort, kRounds, kWarmUp);
    Report({"connect: close and reopen (SetPortOpen false, true)", [&] {
                return Timed([&] {
                    control.SetPortOpen(false);
                    control.SetPortOpen(true);
                });
            }});

    std::printf("its pieces\n");
    Report({"close an open port", [&] {
                // Untimed: the round before left the port closed. In the first round it is still
                // open from the row above.
                control.SetPortOpen(true);
                return Timed([&] { control.SetPortOpen(false); });
            }});
    control.SetPortOpen(false);
    Report({"open a closed port (resolve, open, line set-up, watch)", [&] {
                // The time is kept while the port is closed again untimed, so each round starts
                // from a closed port.
                const double open = Timed([&] { control.SetPortOpen(true); });
                control.SetPortOpen(false);
                return open;
            }});
    Report({"  read the registrations", [] { return Timed([] { (void)vorelin::ReadRegistrations(); }); }});
    // The registrations are read inside the timed call, so this figure includes the cost of the
    // row above. The system list is passed as a callable, not as a finished list.
    Report({"  resolve COM4 (registered: no system list)", [] {
                return Timed([] {
                    (void)vorelin::ResolvePort(vorelin::kThisPlatform, kPort, vorelin::ReadRegistrations(),
                        [] { return vorelin::ListSystemPorts(); });
                });
            }});
    Report({"  read the device's identity, whose USB ids decide DTR (sysfs)",
        [&] { return Timed([&] { (void)vorelin::ReadDeviceIdentity(device); }); }});
    // The control's port is closed by now, so the two don't hold the device together. Only the
    // baud rate is set, since 8N1 is QSerialPort's default.
    QSerialPort bare(device);
    bare.setBaudRate(9600);
    Report({"  QSerialPort open, 9600 8N1 (and its close, untimed)", [&] {
                const double open = Timed([&] { (void)bare.open(QIODevice::ReadWrite); });
                bare.close();
                return open;
            }});
    std::printf("what a registered number no longer pays\n");
    Report({"  list the system's ports (udev's whole tty list)",
        [] { return Timed([] { (void)vorelin::ListSystemPorts(); }); }});
    return 0;
}
