// Test support: a real pseudo-terminal pair registered as COMn, read and written from the master side.
#pragma once

#include "Pty.h"
#include "RuntimeDir.h"

#include <QTemporaryDir>

#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QCoreApplication;

namespace vorelin {
class Registration;
}

namespace vorelin::testing {

// One QCoreApplication for the whole test program, made on first use.
QCoreApplication& TestApp();

// Processes events until done() or the time runs out; returns whether done() became true.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A raw pty pair, opened as the simulated board opens its own. The test keeps its own slave
// descriptor open so that the master never reads a hang-up while the code under test opens and
// closes the slave.
class Pty {
public:
    Pty();

    [[nodiscard]] const std::string& slavePath() const { return pty_.device; }
    [[nodiscard]] int master() const { return pty_.master.Get(); }

    // Reads until `count` bytes came or `timeout` passed; returns what came.
    [[nodiscard]] std::string Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // Reads whatever arrives until `quiet` of silence; for proving that nothing (more) was sent.
    // Nothing, once the master is closed.
    [[nodiscard]] std::string ReadRest(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
    void Write(std::string_view bytes);
    // The device goes away as a pulled USB adapter would.
    void CloseMaster();

    // Line settings as the device holds them now.
    [[nodiscard]] termios SlaveSettings() const;

private:
    pty::Pty pty_;
};

// A private runtime directory, where ports are registered as COMn links, for as long as this lives.
class Registry {
public:
    Registry();
    ~Registry();
    void Register(int number, const std::string& device);
    void Unregister(int number);

private:
    RuntimeDir runtime_;
    std::map<int, std::unique_ptr<Registration>> registrations_; // after runtime_, so gone before it
};

} // namespace vorelin::testing
