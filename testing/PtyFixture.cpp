// Test support: pty pairs, their registration, and the test program's application object.
#include "PtyFixture.h"

#include "Errno.h"
#include "PortRegistry.h"
#include "TimedRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace vorelin::testing {
namespace {

// Far beyond any pause of a loaded event loop, so that only a panel that stopped reading trips it.
constexpr auto kWriteRoomTimeout = std::chrono::seconds(30);

} // namespace

QCoreApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "vorelin-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = limit.count() - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, static_cast<int>(left));
    }
    return true;
}

Pty::Pty()
    : pty_(pty::OpenPty())
{
}

std::string Pty::Read(std::size_t count, std::chrono::milliseconds timeout)
{
    return pty::ReadUntil(pty_.master.Get(), count, pty::Clock::now() + timeout);
}

std::string Pty::ReadRest(std::chrono::milliseconds quiet)
{
    std::string bytes;
    if (pty_.master) {
        static_cast<void>(pty::ReadInto(bytes, pty_.master.Get(), {.quiet = quiet}));
    }
    return bytes;
}

void Pty::Write(std::string_view bytes)
{
    // The master is non-blocking: wait for room rather than spin when the panel reads slowly.
    const pty::WriteEnd end = pty::WriteAll(pty_.master.Get(), bytes, pty::Clock::now() + kWriteRoomTimeout);
    if (end.error == EAGAIN) {
        throw std::runtime_error("the panel read nothing off the pty for too long");
    }
    if (!end.Whole(bytes)) {
        errno = end.error;
        pty::ThrowErrno("write to pty master");
    }
}

void Pty::CloseMaster()
{
    pty_.master.Reset();
    pty_.slave.Reset();
}

termios Pty::SlaveSettings() const
{
    termios settings{};
    if (::tcgetattr(pty_.slave.Get(), &settings) != 0) {
        pty::ThrowErrno("tcgetattr");
    }
    return settings;
}

Registry::~Registry() = default;

Registry::Registry()
{
    if (!QDir().mkpath(RegistrationDirectory())) {
        throw std::runtime_error("cannot make the registration directory");
    }
}

// Registered as the simulated board registers, its owner this test process.
void Registry::Register(int number, const std::string& device)
{
    registrations_.erase(number);
    ClaimResult claim = Registration::Claim(RegistrationDirectory(), number, QFile::decodeName(device.c_str()));
    if (!claim.registration) {
        throw std::runtime_error("cannot register COM" + std::to_string(number) + " at " + claim.path.toStdString());
    }
    registrations_[number] = std::move(claim.registration);
}

void Registry::Unregister(int number)
{
    registrations_.erase(number);
}

} // namespace vorelin::testing
