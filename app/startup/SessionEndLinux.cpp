// Ending on SIGINT, SIGTERM and SIGHUP, and when another X client destroys the window.
#include "SessionEnd.h"

#include "Messages.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace vorelin {
namespace {

constexpr std::array<int, 3> kEndSignals{SIGINT, SIGTERM, SIGHUP};

// The handler may run on any thread, Qt's X11 reader included; all it may do is write().
std::atomic<int> gWakeDescriptor{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void WakeOnSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gWakeDescriptor.load(), &byte, 1);
    errno = savedErrno;
}

// Owns one descriptor of the wake-up pipe.
class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    void Reset(int fd) { fd_ = fd; }
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace

class SessionEnd::Watch : public QObject, public QAbstractNativeEventFilter {
public:
    Watch(SessionEnd& owner, QWidget& window)
        : QObject(&owner)
        , owner_(owner)
        , window_(&window)
    {
        std::array<int, 2> ends{-1, -1};
        if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning("%s", qPrintable(SignalPipeWarning(QString::fromLocal8Bit(strerror(errno)))));
        } else {
            readEnd_.Reset(ends[0]);
            writeEnd_.Reset(ends[1]);
            gWakeDescriptor = writeEnd_.Get();
            notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
            connect(notifier_.get(), &QSocketNotifier::activated, this, &Watch::Drain);
            struct sigaction action { };
            action.sa_handler = WakeOnSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
                ::sigaction(kEndSignals[i], &action, &previous_[i]);
            }
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (!notifier_) {
            return;
        }
        for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
            ::sigaction(kEndSignals[i], &previous_[i], nullptr);
        }
        gWakeDescriptor = -1;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t" || window_.isNull()) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) {
            return false;
        }
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        // Qt forgets a native window's id before it destroys the window itself, so a match means
        // that another client (xdotool windowclose, a window manager's kill) took it; Qt 6.4 would
        // then live on with no window, holding the port. Queued, so that Qt finishes its own event.
        if (window_->internalWinId() != 0 && destroyed->window == window_->internalWinId()) {
            QMetaObject::invokeMethod(this, &Watch::End, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Drain()
    {
        std::array<char, 16> bytes{};
        while (::read(readEnd_.Get(), bytes.data(), bytes.size()) > 0) { }
        End();
    }

    void End()
    {
        if (!ended_) {
            ended_ = true;
            Q_EMIT owner_.endRequested();
        }
    }

    SessionEnd& owner_;
    QPointer<QWidget> window_;
    std::array<struct sigaction, kEndSignals.size()> previous_{};
    Descriptor readEnd_;
    Descriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_; // declared last: gone before the descriptor it watches
    bool ended_ = false;
};

SessionEnd::SessionEnd(QWidget& window, QObject* parent)
    : QObject(parent)
    , watch_(new Watch(*this, window))
{
}

SessionEnd::~SessionEnd() = default;

} // namespace vorelin
