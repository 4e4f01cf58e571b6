// Stop signals turned into an event-loop wake-up: the panel's way and the simulated board's, one way.
#pragma once

#include "UniqueFd.h"

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vorelin::pty {

// Installs a handler for each of `signals` that writes the signal's number to a pipe; the pipe's
// reading end wakes the event loop, which emits arrived() on this object's thread, where anything may
// be done. The handler may run on any thread (Qt's own included) and does nothing but write().
// One instance per process: the handlers have a single pipe to write to. The old handlers come back
// with its destruction.
class SignalWake : public QObject {
    Q_OBJECT

public:
    // Throws std::system_error when the pipe cannot be made; the signals then keep their old handlers.
    explicit SignalWake(std::initializer_list<int> signals, QObject* parent = nullptr);
    ~SignalWake() override;
    SignalWake(const SignalWake&) = delete;
    SignalWake& operator=(const SignalWake&) = delete;

Q_SIGNALS:
    void arrived(int signal);

private:
    void Drain();

    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::vector<int> signals_;
    std::vector<struct sigaction> previous_;
    std::unique_ptr<QSocketNotifier> notifier_; // declared last: gone before the descriptor it watches
};

} // namespace vorelin::pty
