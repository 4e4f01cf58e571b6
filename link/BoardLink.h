// The board link: the thin layer that turns panel requests into serial control operations.
#pragma once

#include "BoardCommand.h"
#include "CommControl.h"
#include "LinkError.h"

#include <QString>

#include <functional>

namespace vorelin {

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
    // Whether a drive command is held on the line: say true before the drive's byte is sent and false
    // once the Halt that ends it has gone, so that no moment of driving goes unguarded. A panel that
    // dies or freezes during a hold then still stops the board, where the line can do so (a real port).
    // Cheap and never waits: call it on every change of the hold.
    void SetHolding(bool holding);
    // What the line holds that the board has not taken yet, and letting it go (before a stop).
    [[nodiscard]] std::size_t Backlog() const;
    std::size_t DropBacklog();
    // Told once, when the panel runs again, that the line's watcher sent the stop while the panel was
    // frozen during a hold: the board is stopped, whatever the panel still shows as held.
    void SetWatcherStopHandler(std::function<void()> handler);
    // Told when the line's watcher died and none could take its place: a panel that dies during a hold
    // would now leave the board driving.
    void SetWatchLostHandler(std::function<void()> handler);

    // Told of each byte from the board as it arrives, read or not, with when it came.
    void SetArrivalListener(CommControl::ArrivalListener listener);

    // Told when the device goes away while the port is open; the port is closed by then.
    void SetPortLostHandler(std::function<void(const LinkError&)> handler);
    // Told when the same board came back after a loss and its port is open again, with its number.
    void SetPortBackHandler(std::function<void(PortNumber)> handler);

private:
    CommControl& control_;
};

} // namespace vorelin
