// Ending the panel the way 終了 does when the system, not the operator, asks it to go.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace vorelin {

// Turns the requests to end that arrive from outside the window (SIGINT, SIGTERM, SIGHUP, the
// window destroyed by another X client) into one Qt signal, delivered on the GUI thread.
// One instance per process: the signal handlers have a single place to write to.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    // Watches `window`'s native window for being destroyed behind Qt's back.
    explicit SessionEnd(QWidget& window, QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

Q_SIGNALS:
    void endRequested();

private:
    class Watch;
    Watch* watch_;
};

// Runs `close` if the process is ended by exit() while this guard lives: Qt's X11 plugin calls
// exit() itself when the display goes away, and no destructor on main's stack runs then.
class CloseAtExit {
public:
    explicit CloseAtExit(std::function<void()> close);
    ~CloseAtExit();
    CloseAtExit(const CloseAtExit&) = delete;
    CloseAtExit& operator=(const CloseAtExit&) = delete;
};

} // namespace vorelin
