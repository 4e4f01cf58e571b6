// `vorelin --list-boards`: every numbered port of this machine with what the system knows of it, and
// which program holds it now, so that in a room of twenty alike boards each can be told apart.
#pragma once

#include "LinkError.h"
#include "PortNaming.h"
#include "PortRegistry.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vorelin {

// The program whose lock a port carries: its process id and the name its lock gives.
struct PortHolder {
    qint64 pid = 0;
    QString program;

    bool operator==(const PortHolder&) const = default;
};

struct ListedBoard {
    ExistingPort port;
    std::optional<PortHolder> holder;
};

// `ports` as NumberPorts gives them; `identityOf` and `holderOf` read a device's facts.
[[nodiscard]] std::vector<ListedBoard> ListBoards(Platform platform, const std::vector<NumberedPort>& ports,
    const std::vector<PortRegistration>& registrations, const std::function<DeviceIdentity(const QString&)>& identityOf,
    const std::function<std::optional<PortHolder>(const QString&)>& holderOf);

// The same for this machine now: its registrations and system ports, sysfs, and the lock files.
[[nodiscard]] std::vector<ListedBoard> ListBoardsHere();

// The live program whose lock file (Qt's, in `directories`) holds `device`; none on Windows.
[[nodiscard]] std::optional<PortHolder> ReadPortHolder(const QString& device, const QStringList& directories);

} // namespace vorelin
