// Ending on SIGINT, SIGTERM and SIGHUP, and when another X client destroys the window.
#include "SessionEnd.h"

#include "Messages.h"
#include "SignalWake.h"
#include "StartupWords.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <csignal>
#include <memory>
#include <system_error>

namespace vorelin {

class SessionEnd::Watch : public QObject, public QAbstractNativeEventFilter {
public:
    Watch(SessionEnd& owner, QWidget& window)
        : QObject(&owner)
        , owner_(owner)
        , window_(&window)
    {
        try {
            signals_ = std::make_unique<pty::SignalWake>(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP});
            connect(signals_.get(), &pty::SignalWake::arrived, this, &Watch::End);
        } catch (const std::system_error& error) {
            qWarning("%s", qPrintable(SignalPipeWarning(QString::fromLocal8Bit(error.what()))));
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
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
    void End()
    {
        if (!ended_) {
            ended_ = true;
            Q_EMIT owner_.endRequested();
        }
    }

    SessionEnd& owner_;
    QPointer<QWidget> window_;
    std::unique_ptr<pty::SignalWake> signals_;
    bool ended_ = false;
};

SessionEnd::SessionEnd(QWidget& window, QObject* parent)
    : QObject(parent)
    , watch_(new Watch(*this, window))
{
}

SessionEnd::~SessionEnd() = default;

} // namespace vorelin
