// The hang-up watch over a socket notifier on the device's descriptor and a watch on its node.
#include "HangupWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

namespace vorelin {

HangupWatch::HangupWatch(Platform platform, std::function<void()> hungUp, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , hungUp_(std::move(hungUp))
{
}

HangupWatch::~HangupWatch() = default;

void HangupWatch::Watch(qintptr handle, const QString& device)
{
    Stop();
    if (platform_ == Platform::Windows || handle < 0) {
        return;
    }
    if (notifier_ == nullptr) {
        // An exception notifier, not a read one: QSerialPort already has the read notifier on
        // this descriptor, and a second one of the same kind displaces it under Qt's own event
        // dispatcher. Both dispatchers wake an exception notifier on POLLERR, which a hung-up tty
        // always reports; a tty slave never raises POLLPRI, so an idle or busy line does not wake it.
        notifier_ = new QSocketNotifier(QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, &HangupWatch::OnActivated);
        // A node that goes away changes its link count, which inotify reports at once.
        node_ = new QFileSystemWatcher(this);
        connect(node_, &QFileSystemWatcher::fileChanged, this, &HangupWatch::OnActivated);
    }
    handle_ = handle;
    device_ = device;
    notifier_->setSocket(handle);
    notifier_->setEnabled(true);
    node_->addPath(device);
    watching_ = true;
}

void HangupWatch::Stop()
{
    // Must not destroy the notifier: this runs inside its own signal when the loss closes the port.
    if (!watching_) {
        return;
    }
    watching_ = false;
    notifier_->setEnabled(false);
    if (!node_->files().isEmpty()) {
        node_->removePaths(node_->files());
    }
    handle_ = -1;
}

LineState HangupWatch::Probe(qintptr handle, const QString& device)
{
    if (!QFileInfo::exists(device) || DescriptorHungUp(handle)) {
        return LineState::HungUp;
    }
    return LineState::Open;
}

void HangupWatch::OnActivated()
{
    if (!watching_ || Probe(handle_, device_) == LineState::Open) {
        return;
    }
    Stop();
    if (hungUp_) {
        hungUp_();
    }
}

} // namespace vorelin
