// Test support: pty pairs, their registration, and the test program's application object.
#include "PtyFixture.h"

#include <QCoreApplication>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vorelin::testing {
namespace {

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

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

Pty::Pty()
    : pty_(board::OpenPty())
{
}

std::string Pty::Read(std::size_t count, std::chrono::milliseconds timeout)
{
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{pty_.master.Get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0 || !(pfd.revents & POLLIN)) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pty_.master.Get(), buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string Pty::ReadRest(std::chrono::milliseconds quiet)
{
    std::string bytes;
    while (pty_.master) {
        pollfd pfd{pty_.master.Get(), POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(quiet.count())) <= 0 || !(pfd.revents & POLLIN)) {
            return bytes;
        }
        char buffer[4096];
        const ssize_t n = ::read(pty_.master.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void Pty::Write(std::string_view bytes)
{
    // The master is non-blocking: wait for room rather than spin when the panel reads slowly.
    while (!bytes.empty()) {
        const ssize_t n = ::write(pty_.master.Get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{pty_.master.Get(), POLLOUT, 0};
            ::poll(&pfd, 1, 100);
            continue;
        }
        if (n < 0) {
            ThrowErrno("write to pty master");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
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
        ThrowErrno("tcgetattr");
    }
    return settings;
}

Registry::Registry()
{
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot make a temporary runtime directory");
    }
    ::setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1);
    std::filesystem::create_directory(std::filesystem::path(dir_.path().toStdString()) / "vorelin");
}

void Registry::Register(int number, const std::string& device)
{
    const auto link = std::filesystem::path(dir_.path().toStdString()) / "vorelin" / ("COM" + std::to_string(number));
    std::filesystem::remove(link);
    std::filesystem::create_symlink(device, link);
}

void Registry::Unregister(int number)
{
    std::filesystem::remove(
        std::filesystem::path(dir_.path().toStdString()) / "vorelin" / ("COM" + std::to_string(number)));
}

} // namespace vorelin::testing
