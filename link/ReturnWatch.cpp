// The same board back after a replug: directory watches on Linux, a slow look on Windows, and only
// while a port is lost.
#include "ReturnWatch.h"

#include "DeviceIdentity.h"
#include "Diagnosis.h"
#include "PortNaming.h"
#include "PortRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSerialPortInfo>
#include <QTimer>

namespace vorelin {
namespace {

constexpr int kRetryMs = 250;
// udev sets a new node's group a moment after it appears, and ModemManager holds a new modem-class
// device for a few seconds; past that a failing open is not going to pass by itself.
constexpr int kRetries = 24;
// Windows tells no process-wide change of its ports without a window of its own; look every so
// often, and only while a port is lost.
constexpr int kWindowsLookMs = 500;

const QString kById = QStringLiteral("/dev/serial/by-id");

} // namespace

bool CanKnowAgain(Platform platform, const BoardIdentity& identity)
{
    return identity.registered || (platform == Platform::Linux && !identity.byIdName.isEmpty())
        || !identity.serialNumber.isEmpty() || (platform == Platform::Windows && identity.usb.has_value());
}

bool SameBoard(Platform platform, const BoardIdentity& lost, const ReturnCandidate& candidate)
{
    if (candidate.sameNode || !CanKnowAgain(platform, lost)) {
        return false;
    }
    const BoardIdentity& now = candidate.identity;
    if (lost.registered) {
        return now.registered;
    }
    if (now.registered) {
        return false;
    }
    if (platform == Platform::Linux && !lost.byIdName.isEmpty()) {
        return now.byIdName == lost.byIdName;
    }
    if (!lost.serialNumber.isEmpty()) {
        return now.serialNumber == lost.serialNumber && now.usb == lost.usb;
    }
    // Windows keeps a COM number per adapter; without a serial number the ids are what is left.
    return now.usb == lost.usb;
}

BoardIdentity BoardIdentityOf(const DeviceIdentity& device, bool registered)
{
    BoardIdentity identity;
    identity.registered = registered;
    if (!registered) {
        identity.byIdName = device.byIdName;
        identity.serialNumber = device.serialNumber;
        identity.usb = device.usb;
    }
    return identity;
}

ReturnWatch::ReturnWatch(Platform platform, std::function<bool(const QString&)> returned, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , returned_(std::move(returned))
{
}

ReturnWatch::~ReturnWatch() = default;

void ReturnWatch::Start(int number, const QString& device, const BoardIdentity& identity)
{
    Stop();
    number_ = number;
    device_ = device;
    identity_ = identity;
    sawGone_ = !QFileInfo::exists(device);
    retriesLeft_ = kRetries;
    watching_ = true;
    if (retry_ == nullptr) {
        retry_ = new QTimer(this);
        retry_->setSingleShot(true);
        connect(retry_, &QTimer::timeout, this, &ReturnWatch::Look);
    }
    if (platform_ == Platform::Windows) {
        retry_->setSingleShot(false);
        retry_->start(kWindowsLookMs);
        return;
    }
    if (watcher_ == nullptr) {
        watcher_ = new QFileSystemWatcher(this);
        // A change of the directories (a node added, its group set by udev) restarts the patience
        // for an open that fails.
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
            retriesLeft_ = kRetries;
            Look();
        });
    }
    WatchWhatExists();
}

void ReturnWatch::Stop()
{
    watching_ = false;
    if (retry_ != nullptr) {
        retry_->stop();
    }
    if (watcher_ != nullptr && !watcher_->directories().isEmpty()) {
        watcher_->removePaths(watcher_->directories());
    }
}

void ReturnWatch::RetrySoon()
{
    if (!watching_ || platform_ == Platform::Windows || retriesLeft_ <= 0) {
        return;
    }
    --retriesLeft_;
    retry_->start(kRetryMs);
}

void ReturnWatch::WatchWhatExists()
{
    // /dev sees nodes come and go, by-id the names udev gives them (it and /dev/serial come and go
    // with the last adapter), the registration directory the simulated boards.
    QStringList wanted{QStringLiteral("/dev"), QStringLiteral("/dev/serial"), kById};
    if (identity_.registered) {
        wanted << RegistrationDirectory();
    }
    const QStringList watched = watcher_->directories();
    for (const QString& path : wanted) {
        if (!path.isEmpty() && !watched.contains(path) && QFileInfo(path).isDir()) {
            watcher_->addPath(path);
        }
    }
}

void ReturnWatch::Look()
{
    if (!watching_) {
        return;
    }
    if (platform_ == Platform::Linux) {
        WatchWhatExists();
    }
    sawGone_ = sawGone_ || !QFileInfo::exists(device_);
    const auto candidate = FindCandidate();
    if (!candidate || !SameBoard(platform_, identity_, *candidate)) {
        return;
    }
    if (returned_(candidate->device)) {
        Stop();
    }
}

std::optional<ReturnCandidate> ReturnWatch::FindCandidate() const
{
    ReturnCandidate candidate;
    if (platform_ == Platform::Windows) {
        candidate.device = device_; // COMn keeps its number
        candidate.identity = BoardIdentityOf(ReadDeviceIdentity(device_), false);
        return candidate.identity.usb ? std::optional(candidate) : std::nullopt;
    }
    if (identity_.registered) {
        const auto device = ResolvePort(platform_, number_, ReadRegistrations(), [] { return QStringList{}; });
        if (!device) {
            return std::nullopt;
        }
        candidate.device = *device;
        candidate.identity.registered = true;
    } else if (!identity_.byIdName.isEmpty()) {
        candidate.device = QDir(kById).filePath(identity_.byIdName);
        if (!QFileInfo::exists(candidate.device)) {
            return std::nullopt;
        }
        candidate.identity = BoardIdentityOf(ReadDeviceIdentity(candidate.device), false);
    } else {
        return std::nullopt;
    }
    const QString real = QFileInfo(candidate.device).canonicalFilePath();
    const QString lostReal = QFileInfo(device_).canonicalFilePath();
    candidate.sameNode = !sawGone_ && (candidate.device == device_ || (!real.isEmpty() && real == lostReal));
    return candidate;
}

} // namespace vorelin
