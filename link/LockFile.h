// A serial port's lock file as QSerialPort keeps it: where it lies, whom it names, whether they run.
#pragma once

#include "Platform.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace vorelin {

// Where Qt keeps the lock of a device: "/dev/ttyUSB0" locks as "<directory>/LCK..ttyUSB0".
[[nodiscard]] QString LockFilePath(const QString& device, const QString& lockDirectory = QStringLiteral("/run/lock"));

// The directories where QSerialPort may have put a device's lock, in the order it tries them; none on
// Windows, where the system itself keeps a port to one program.
[[nodiscard]] QStringList LockDirectories(Platform platform);

// The process id that a lock file's opening bytes name: its first line, which Qt writes as the bare
// pid and older programs pad with spaces to ten columns. Nothing for anything else, for 0, or for a
// number no process id reaches. Touches no allocator and no locale, so that it may run between
// fork() and _exit().
[[nodiscard]] std::optional<qint64> LockOwnerPid(std::string_view head) noexcept;

// Whether a lock file's opening bytes name `pid`; as safe after fork() as LockOwnerPid.
[[nodiscard]] bool LockNames(std::string_view head, qint64 pid) noexcept;

// The process id on the first line of the lock file at `lockFile`, whether or not it runs.
[[nodiscard]] std::optional<qint64> LockHolder(const QString& lockFile);

// Whether process `pid` runs, as the process tree at `procRoot` shows it.
[[nodiscard]] bool ProcessRuns(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

// The process id the lock file names while that process runs; nothing when there is no such file, it
// names nobody, or its owner is gone.
[[nodiscard]] std::optional<qint64> LiveLockOwner(
    const QString& lockFile, const QString& procRoot = QStringLiteral("/proc"));

// The process id the lock file names once that process no longer runs: a stale lock. Nothing when
// there is no such file, it names nobody, or its owner runs.
[[nodiscard]] std::optional<qint64> DeadLockOwner(
    const QString& lockFile, const QString& procRoot = QStringLiteral("/proc"));

// The lock file of `device` that names this process, among `directories`; empty when none does.
[[nodiscard]] QString HeldLockFile(const QString& device, const QStringList& directories);

} // namespace vorelin
