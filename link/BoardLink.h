// The board link: the thin layer that turns panel requests into serial control operations.
#pragma once

#include "BoardCommand.h"
#include "LinkError.h"

#include <QString>

#include <functional>

namespace vorelin {

class CommControl;

// Every operation that fails raises LinkError, with the effects before the failure kept.
class BoardLink {
public:
    explicit BoardLink(CommControl& control);

    void Configure();
    void ClosePort();
    void SelectPort(PortNumber number);
    void OpenPort();
    void Send(BoardCommand command);
    // Received text, decoded as UTF-8; a character split across two reads comes out whole at the second.
    [[nodiscard]] QString ReadPending();
    [[nodiscard]] bool IsOpen() const;

    // Told when the device goes away while the port is open; the port is closed by then.
    void SetPortLostHandler(std::function<void(const LinkError&)> handler);
    // Told when the same board came back after a loss and its port is open again, with its number.
    void SetPortBackHandler(std::function<void(PortNumber)> handler);

private:
    CommControl& control_;
};

} // namespace vorelin
