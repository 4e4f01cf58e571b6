// The one error type the board link raises; its text is the message shown to the operator.
#pragma once

#include <stdexcept>
#include <string>

namespace vorelin {

enum class LinkFailure {
    NotOpen, // Send or ReadPending with the port closed
    NumberRefused, // SelectPort with a number outside 1..255
    DeviceMissing, // the number names no device, or the device does not exist
    PermissionDenied, // the operating system refuses access
    Busy, // another program holds the device
    Lost, // the device went away while the port was open
    Other, // any other failure of the serial device
};

class LinkError : public std::runtime_error {
public:
    LinkError(LinkFailure failure, const std::string& message)
        : std::runtime_error(message)
        , failure_(failure)
    {
    }

    [[nodiscard]] LinkFailure failure() const noexcept { return failure_; }

private:
    LinkFailure failure_;
};

} // namespace vorelin
