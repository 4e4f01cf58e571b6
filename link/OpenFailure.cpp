// Open failures as facts; see the header.
#include "OpenFailure.h"

#include "LockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vorelin {
namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsSystemText(const QString& reason, int error)
{
    return reason == SystemText(error);
}

// Qt words a lock it could not take in its own text, which its translations may change.
bool MeansLockFailed(const QString& reason)
{
    static const char* const kLockText = "Permission error while locking the device";
    return reason.contains(QStringLiteral("locking"))
        || reason == QCoreApplication::translate("QSerialPort", kLockText);
}

#ifdef EHOSTDOWN
constexpr int kHostDown = EHOSTDOWN;
#else
constexpr int kHostDown = -1; // Windows' C library has no such error, and no errno is negative
#endif

} // namespace

LinkFailure ClassifyOpenError(Platform platform, QSerialPort::SerialPortError error, const QString& reason)
{
    // An rfcomm tty's open connects the radio link, and fails with the socket's error when it cannot.
    const SystemCause cause = CauseOf(error, reason);
    if (cause == SystemCause::LinkNotUp || cause == SystemCause::LinkRefused) {
        return LinkFailure::RadioLinkDown;
    }
    // Qt opens a plain file or /dev/null and then fails on the first terminal call.
    if (platform == Platform::Linux && error != QSerialPort::DeviceNotFoundError && IsSystemText(reason, ENOTTY)) {
        return LinkFailure::NotATerminal;
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return LinkFailure::DeviceMissing;
    case QSerialPort::OpenError:
        return LinkFailure::Busy;
    case QSerialPort::PermissionError:
        // Windows refuses a second open of a COM port as access denied: there, that means busy.
        if (platform == Platform::Windows) {
            return LinkFailure::Busy;
        }
        // Qt files a lock held by another program, and an exclusively opened tty, under the
        // same error as a refused permission; only the reason tells them apart.
        if (MeansLockFailed(reason) || IsSystemText(reason, EBUSY)) {
            return LinkFailure::Busy;
        }
        return LinkFailure::PermissionDenied;
    default:
        return LinkFailure::Other;
    }
}

SystemCause CauseOf(QSerialPort::SerialPortError error, const QString& reason)
{
    if (MeansLockFailed(reason)) {
        return SystemCause::Locked;
    }
    static constexpr std::array<std::pair<int, SystemCause>, 24> kErrors{{
        {ENOENT, SystemCause::NoSuchFile},
        {ENODEV, SystemCause::NoSuchFile},
        {ENXIO, SystemCause::NoSuchDevice},
        {EACCES, SystemCause::PermissionDenied},
        {EPERM, SystemCause::PermissionDenied},
        {EBUSY, SystemCause::DeviceBusy},
        {EIO, SystemCause::IoError},
        {ENOTTY, SystemCause::NotATerminal},
        {ETIMEDOUT, SystemCause::TimedOut},
        {EAGAIN, SystemCause::TryAgain},
        {EINTR, SystemCause::Interrupted},
        {EINVAL, SystemCause::InvalidArgument},
        {ENOMEM, SystemCause::OutOfMemory},
        {EMFILE, SystemCause::TooManyFiles},
        {ENFILE, SystemCause::TooManyFiles},
        {EROFS, SystemCause::ReadOnly},
        // An rfcomm tty answers with these until its radio link is up, and after it drops.
        {ENOTCONN, SystemCause::LinkNotUp},
        {kHostDown, SystemCause::LinkNotUp},
        {ENETDOWN, SystemCause::LinkNotUp},
        {ECONNRESET, SystemCause::LinkNotUp},
        {ECONNABORTED, SystemCause::LinkNotUp},
        {ECONNREFUSED, SystemCause::LinkRefused},
        {EHOSTUNREACH, SystemCause::LinkRefused},
        {EPIPE, SystemCause::LinkNotUp},
    }};
    const int number = SystemErrorOf(reason);
    for (const auto& [code, cause] : kErrors) {
        if (number == code) {
            return cause;
        }
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return SystemCause::NoSuchFile;
    case QSerialPort::PermissionError:
        return SystemCause::PermissionDenied;
    case QSerialPort::ResourceError:
        return SystemCause::IoError;
    case QSerialPort::TimeoutError:
        return SystemCause::TimedOut;
    default:
        break;
    }
    return number != 0 ? SystemCause::Other : SystemCause::Unknown;
}

int SystemErrorOf(const QString& reason)
{
    if (reason.isEmpty()) {
        return 0;
    }
    // Linux numbers its errors below 134 and Windows' C library below 140; scan a little beyond.
    constexpr int kHighestError = 160;
    for (int number = 1; number <= kHighestError; ++number) {
        if (IsSystemText(reason, number)) {
            return number;
        }
    }
    return 0;
}

bool IsTerminalDevice(unsigned major, unsigned minor, const QString& sysRoot)
{
    // Pseudo-terminal slaves have no entry in sysfs.
    constexpr unsigned kFirstPtyMajor = 136;
    constexpr unsigned kLastPtyMajor = 143;
    if (major >= kFirstPtyMajor && major <= kLastPtyMajor) {
        return true;
    }
    const QString subsystem =
        QFileInfo(sysRoot + QStringLiteral("/dev/char/%1:%2/subsystem").arg(major).arg(minor)).symLinkTarget();
    return QFileInfo(subsystem).fileName() == QStringLiteral("tty");
}

PortKind PortKindOf(Platform platform, const QString& device, bool registered, const DeviceIdentity& identity)
{
    if (registered) {
        return PortKind::Registered;
    }
    if (identity.bluetooth) {
        return PortKind::Bluetooth;
    }
    if (platform == Platform::Windows) {
        if (identity.description.contains(QStringLiteral("Bluetooth"), Qt::CaseInsensitive)) {
            return PortKind::Bluetooth;
        }
        return identity.description.contains(QStringLiteral("USB"), Qt::CaseInsensitive) ? PortKind::Usb
                                                                                         : PortKind::Other;
    }
    const QString base = device.section(QLatin1Char('/'), -1);
    static constexpr std::array<std::pair<const char*, PortKind>, 5> kFamilies{{
        {"ttyUSB", PortKind::Usb},
        {"ttyACM", PortKind::Usb},
        {"ttyS", PortKind::BuiltIn},
        {"ttyAMA", PortKind::BuiltIn},
        {"rfcomm", PortKind::Bluetooth},
    }};
    for (const auto& [prefix, kind] : kFamilies) {
        if (base.startsWith(QLatin1String(prefix))) {
            return kind;
        }
    }
    return PortKind::Other;
}

bool WorthOffering(const OfferFacts& facts)
{
    return facts.exists && facts.terminal && facts.mayOpen && !facts.heldByLiveProgram && !facts.builtInWithoutUart;
}

OfferFacts ReadOfferFacts(Platform platform, const QString& device)
{
    OfferFacts facts;
    if (platform == Platform::Windows) {
        return facts;
    }
    const std::optional<DeviceNode> node = ReadDeviceNode(device);
    if (!node) {
        facts.exists = false;
        return facts;
    }
    facts.terminal = node->character && IsTerminalDevice(node->major, node->minor);
    facts.mayOpen = node->mayOpen;
    for (const QString& name : {device, QFileInfo(device).canonicalFilePath()}) {
        const auto owner = LiveLockOwner(LockFilePath(name));
        facts.heldByLiveProgram = facts.heldByLiveProgram || (owner && *owner != QCoreApplication::applicationPid());
    }
    const QString base = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (base.startsWith(QStringLiteral("ttyS"))) {
        QFile type(QStringLiteral("/sys/class/tty/") + base + QStringLiteral("/type"));
        facts.builtInWithoutUart = type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0";
    }
    return facts;
}

std::vector<NumberedPort> PortsThatWouldOpen(Platform platform, std::vector<NumberedPort> ports, const QString& missing,
    const std::function<OfferFacts(const QString&)>& factsOf)
{
    std::erase_if(ports, [&](const NumberedPort& port) {
        const QString& device = port.device;
        return device == missing || (platform == Platform::Linux && !WorthOffering(factsOf(device)));
    });
    return ports;
}

} // namespace vorelin
