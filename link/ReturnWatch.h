// After an open port is lost: notices the same board coming back, without polling on Linux.
#pragma once

#include "DeviceIdentity.h"
#include "Platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace vorelin {

// What tells one board from another across an unplug: read while the port is open, because after
// the loss sysfs has nothing left to say.
struct BoardIdentity {
    bool registered = false; // the number was a registration (a simulated board, a harness)
    QString byIdName; // Linux: its name under /dev/serial/by-id, which udev makes from maker and serial
    QString serialNumber; // the USB serial number
    std::optional<UsbId> usb;

    bool operator==(const BoardIdentity&) const = default;
};

// A device now present under the lost number's rules, as found after a change.
struct ReturnCandidate {
    QString device;
    BoardIdentity identity;
    bool sameNode = false; // the very device node that was lost, never seen gone in between
};

// Whether a board can be known again after a loss: registered, or with a by-id name or a serial
// number; on Windows, where the COM number stays with the adapter, its USB ids are enough.
[[nodiscard]] bool CanKnowAgain(Platform platform, const BoardIdentity& identity);

// Whether a candidate is the lost board come back. A board that cannot be told from another (no
// by-id name, no serial number, not registered) is never taken back, and neither is the lost node
// itself while it never went away (a hung-up line that would only hang up again).
[[nodiscard]] bool SameBoard(Platform platform, const BoardIdentity& lost, const ReturnCandidate& candidate);

// What of a device's identity tells the board again; a registered number is known by that alone.
[[nodiscard]] BoardIdentity BoardIdentityOf(const DeviceIdentity& device, bool registered);

class ReturnWatch : public QObject {
    Q_OBJECT

public:
    // returned is called, from the event loop, with the device to open; it answers whether the open
    // succeeded. Watching stops after a success or at Stop().
    ReturnWatch(Platform platform, std::function<bool(const QString& device)> returned, QObject* parent = nullptr);
    ~ReturnWatch() override;

    void Start(int number, const QString& device, const BoardIdentity& identity);
    void Stop();
    [[nodiscard]] bool Watching() const { return watching_; }

    // After an open that failed for a reason that passes by itself (a busy or not yet permitted node
    // while udev and ModemManager look at the new device), try again shortly.
    void RetrySoon();

private:
    void Look();
    void WatchWhatExists();
    [[nodiscard]] std::optional<ReturnCandidate> FindCandidate() const;

    Platform platform_;
    std::function<bool(const QString&)> returned_;
    // Made on the first Start() and kept, as inotify instances are a scarce per-user resource.
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* retry_ = nullptr;
    bool watching_ = false;
    int number_ = 0;
    QString device_;
    BoardIdentity identity_;
    bool sawGone_ = false;
    int retriesLeft_ = 0;
};

} // namespace vorelin
