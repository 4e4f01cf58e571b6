// Notices that an open serial device hung up, without waiting for QSerialPort to say so.
#pragma once

#include "Platform.h"

#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>

class QFileSystemWatcher;
class QSocketNotifier;

namespace vorelin {

// What poll() said of a descriptor, reduced to what the watch acts on.
enum class LineState { Open, HungUp };

// QSerialPort's handle is a descriptor on Linux and a HANDLE on Windows, where nothing is watched.
template <typename Handle> [[nodiscard]] qintptr WatchableHandle(Handle handle)
{
    if constexpr (std::is_integral_v<Handle>) {
        return handle;
    } else {
        return -1;
    }
}

// QSerialPort 6.4 may miss a hang-up: after a pulled USB adapter or a vhangup() its read returns
// 0 bytes, and Qt then acts on a stale errno, sometimes by silently no longer reading. The watch
// listens on the descriptor itself and on the device node, so the loss is seen at once, and an idle
// line wakes nothing: no timer polls.
class HangupWatch : public QObject {
    Q_OBJECT

public:
    // hungUp is called once per Watch(), from the event loop, when the line is found hung up.
    HangupWatch(Platform platform, std::function<void()> hungUp, QObject* parent = nullptr);
    ~HangupWatch() override;

    // handle is the open descriptor of device; watching stops at Stop() or after hungUp was called.
    // On Windows this does nothing: there QSerialPort reports a removed device itself.
    void Watch(qintptr handle, const QString& device);
    // Must be called before the descriptor is closed.
    void Stop();

    [[nodiscard]] bool Watching() const { return watching_; }

    // The state of a descriptor now, without waiting and without reading from it.
    [[nodiscard]] static LineState Probe(qintptr handle, const QString& device);

private:
    void OnActivated();
    // Whether the descriptor reports a hang-up or an error now; in each platform's own file.
    [[nodiscard]] static bool DescriptorHungUp(qintptr handle);

    Platform platform_;
    std::function<void()> hungUp_;
    // Made on the first Watch() and kept: a watcher per connect would cost an inotify instance each
    // until the event loop deletes it, and every process of the user shares a small limit of those.
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* node_ = nullptr;
    bool watching_ = false;
    qintptr handle_ = -1;
    QString device_;
};

} // namespace vorelin
