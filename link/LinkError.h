// The one error type the board link raises: what happened, as facts; the panel words them.
#pragma once

#include "DeviceIdentity.h"
#include "Diagnosis.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorelin {

enum class LinkFailure {
    NotOpen, // Send or ReadPending with the port closed
    NumberRefused, // a number outside 1..255
    SettingsRefused, // a line settings text the serial control cannot apply
    DeviceMissing, // the number names no device, or the device does not exist
    NotATerminal, // the number names something that is not a serial device (a plain file, /dev/null)
    PermissionDenied, // the operating system refuses access
    Busy, // another program holds the device
    StaleLock, // a lock file left by a program that no longer runs, which this user cannot remove
    RadioLinkDown, // a Bluetooth serial port whose radio link could not be made
    SendFailed, // the byte did not leave
    Lost, // the device went away while the port was open
    Other, // any other failure of the serial device
    OtherBoard, // the number opened a board other than the one this panel is kept to; closed, nothing sent
};

// The system's reason, recognised where it is one of the common ones, so that it can be told in
// the operator's language; the system's own text stays in LinkFacts::reason.
enum class SystemCause {
    Unknown,
    NoSuchFile,
    PermissionDenied,
    DeviceBusy,
    IoError,
    NotATerminal,
    Locked,
    TimedOut,
    NoSuchDevice, // the node is there, the hardware behind it is not (ENXIO)
    TryAgain,
    Interrupted,
    InvalidArgument,
    OutOfMemory,
    TooManyFiles,
    ReadOnly,
    LinkNotUp, // a Bluetooth serial port whose radio link is not (or no longer) connected
    LinkRefused, // the remote device refused or did not answer the connection
    Other, // a system error with no wording of its own; LinkFacts::systemError has its number
};

// Why a listed port is worth trying: what kind of port it is.
enum class PortKind { Other, Registered, Usb, BuiltIn, Bluetooth };

// A port that would open by its number, for the list in a missing-port message.
struct ExistingPort {
    int number = 0;
    QString device;
    DeviceIdentity identity;
    PortKind kind = PortKind::Other;
};

// Every field is optional: each failure fills what its message needs.
struct LinkFacts {
    int port = 0; // the number the operator chose
    QString device; // what that number resolved to
    QString reason; // the system's own text (Qt's errorString)
    SystemCause cause = SystemCause::Unknown;
    int systemError = 0; // the errno whose text `reason` is, when it is one
    QString entered; // text given by the operator or the caller, as given
    std::vector<ExistingPort> ports; // ordered by number
    DeviceTrap trap = DeviceTrap::None;
    QString lockFile; // the stale lock's path
    qint64 lockOwner = 0; // the process id the stale lock names
    bool deviceGone = false; // after a loss: the device node no longer exists
    // A Bluetooth serial port: its remote device's address (for the command that binds it), and on
    // Windows whether this is the incoming one of the module's two ports.
    QString bluetoothAddress;
    bool bluetoothPort = false;
    bool bluetoothIncoming = false;
    bool awaitingReturn = false; // after a loss: the same board, plugged in again, is reopened by itself
    // After a refused permission (Linux): who may open the device, and who asked.
    QString deviceGroup; // the group that owns the device node
    bool groupMayOpen = false; // the node's mode lets that group read and write
    QString userName;
    // OtherBoard: what the board found is known by, and the board this panel is kept to.
    QString boardFound;
    QString boardWanted;
};

class LinkError : public std::runtime_error {
public:
    // what() is a short English summary for logs and tools; the operator never reads it.
    explicit LinkError(LinkFailure failure, LinkFacts facts = {})
        : std::runtime_error(Summary(failure, facts))
        , failure_(failure)
        , facts_(std::move(facts))
    {
    }

    [[nodiscard]] LinkFailure failure() const noexcept { return failure_; }
    [[nodiscard]] const LinkFacts& facts() const noexcept { return facts_; }

private:
    static std::string Summary(LinkFailure failure, const LinkFacts& facts)
    {
        std::string summary = "board link failure " + std::to_string(static_cast<int>(failure));
        if (facts.port != 0) {
            summary += " at COM" + std::to_string(facts.port);
        }
        if (!facts.device.isEmpty()) {
            summary += " (" + facts.device.toStdString() + ")";
        }
        if (!facts.reason.isEmpty()) {
            summary += ": " + facts.reason.toStdString();
        }
        return summary;
    }

    LinkFailure failure_;
    LinkFacts facts_;
};

} // namespace vorelin
