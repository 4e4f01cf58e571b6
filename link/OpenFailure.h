// What a failed open means: pure functions of what Qt reported and what the lock and device files say.
#pragma once

#include "LinkError.h"
#include "Platform.h"
#include "PortNaming.h"

#include <QSerialPort>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vorelin {

// What an open failure means to the operator, from what QSerialPort reported.
[[nodiscard]] LinkFailure ClassifyOpenError(
    Platform platform, QSerialPort::SerialPortError error, const QString& reason);

// The common system reasons, recognised from Qt's text (the C library's, in the running locale)
// and, failing that, from Qt's error code.
[[nodiscard]] SystemCause CauseOf(QSerialPort::SerialPortError error, const QString& reason);

// Where Qt keeps the lock of a device: "/dev/ttyUSB0" locks as "<directory>/LCK..ttyUSB0".
[[nodiscard]] QString LockFilePath(const QString& device, const QString& lockDirectory = QStringLiteral("/run/lock"));

// The process id that a lock file (Qt's QLockFile format: the pid on the first line) names, when
// that process no longer runs; nothing when there is no such file, it names nobody, or its owner runs.
[[nodiscard]] std::optional<qint64> DeadLockOwner(
    const QString& lockFile, const QString& procRoot = QStringLiteral("/proc"));

// The numbered ports worth offering after `missing` was not found: only those that would open by
// their number. On Linux a device that does not exist is left out; on Windows the list comes from
// the system's own port list, so every entry exists.
[[nodiscard]] std::vector<NumberedPort> PortsThatWouldOpen(Platform platform, std::vector<NumberedPort> ports,
    const QString& missing, const std::function<bool(const QString&)>& exists);

} // namespace vorelin
