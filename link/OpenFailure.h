// What a failed open means: pure functions of what Qt reported and what the lock and device files say.
#pragma once

#include "LinkError.h"
#include "Platform.h"
#include "PortNaming.h"

#include <QSerialPort>
#include <QString>

#include <functional>
#include <vector>

namespace vorelin {

// What an open failure means to the operator, from what QSerialPort reported.
[[nodiscard]] LinkFailure ClassifyOpenError(
    Platform platform, QSerialPort::SerialPortError error, const QString& reason);

// The common system reasons, recognised from Qt's text (the C library's, in the running locale)
// and, failing that, from Qt's error code.
[[nodiscard]] SystemCause CauseOf(QSerialPort::SerialPortError error, const QString& reason);

// The errno whose C library text (in the running locale) `reason` is, or 0.
[[nodiscard]] int SystemErrorOf(const QString& reason);

// A character device major:minor is a terminal: a pty slave, or a device of sysfs's tty class.
[[nodiscard]] bool IsTerminalDevice(unsigned major, unsigned minor, const QString& sysRoot = QStringLiteral("/sys"));

// The kind of a port by where it came from and what it is called; `registered` when its number is a
// registration (a simulated board or a harness) rather than the system's.
[[nodiscard]] PortKind PortKindOf(
    Platform platform, const QString& device, bool registered, const DeviceIdentity& identity = {});

// What decides whether a port is worth offering to this user now, read without opening it (an open
// would reset many boards).
struct OfferFacts {
    bool exists = true;
    bool terminal = true; // a terminal character device, not a plain file or another kind of device
    bool mayOpen = true; // this user may read and write it
    bool heldByLiveProgram = false; // its lock file names a process that runs
    bool builtInWithoutUart = false; // a ttyS number that the kernel found no UART behind
};

[[nodiscard]] bool WorthOffering(const OfferFacts& facts);

// The facts of one device on this machine; on Windows every listed port exists and nothing else can be
// seen without opening it.
[[nodiscard]] OfferFacts ReadOfferFacts(Platform platform, const QString& device);

// A device node as the system describes it, in each platform's own file; nothing where it does not
// exist, and always nothing on Windows, which has no nodes to ask.
struct DeviceNode {
    bool character = false; // a character device, whose major:minor follow
    unsigned major = 0;
    unsigned minor = 0;
    bool mayOpen = false; // this user may read and write it
};
[[nodiscard]] std::optional<DeviceNode> ReadDeviceNode(const QString& device);

// The numbered ports worth offering after `missing` was not found: only those that this user could
// open now by their number.
[[nodiscard]] std::vector<NumberedPort> PortsThatWouldOpen(Platform platform, std::vector<NumberedPort> ports,
    const QString& missing, const std::function<OfferFacts(const QString&)>& factsOf);

} // namespace vorelin
