// The boards of this machine, for listing.
#include "BoardList.h"

#include "LockFile.h"
#include "OpenFailure.h"

#include <QFile>

#include <algorithm>

namespace vorelin {

// Joins what is known of each numbered port into one row: its identity, its kind and the program
// holding it. ListBoards gets the readers of these facts as functions, and ListBoardsHere supplies
// the ones that ask this machine. Rows keep the order of the ports given, and a port without a
// holder is still listed.
std::vector<ListedBoard> ListBoards(Platform platform, const std::vector<NumberedPort>& ports,
    const std::vector<PortRegistration>& registrations, const std::function<DeviceIdentity(const QString&)>& identityOf,
    const std::function<std::optional<PortHolder>(const QString&)>& holderOf)
{
    std::vector<ListedBoard> boards;
    boards.reserve(ports.size());
    for (const NumberedPort& port : ports) {
        const bool registered = std::any_of(registrations.begin(), registrations.end(),
            [&](const PortRegistration& each) { return each.number == port.number && each.device == port.device; });
        // A registration names a pty or a harness: sysfs has nothing of it.
        DeviceIdentity identity = registered ? DeviceIdentity{} : identityOf(port.device);
        // Must come before the next line, which moves the identity away.
        const PortKind kind = PortKindOf(platform, port.device, registered, identity);
        boards.push_back({{port.number, port.device, std::move(identity), kind}, holderOf(port.device)});
    }
    return boards;
}

std::optional<PortHolder> ReadPortHolder(const QString& device, const QStringList& directories)
{
    // The first directory with a live lock decides; later ones are not looked at.
    for (const QString& directory : directories) {
        const QString path = LockFilePath(device, directory);
        const auto pid = LiveLockOwner(path);
        if (!pid) {
            continue;
        }
        // Qt's lock file gives the program's name on its second line.
        QFile file(path);
        // Stays empty when the file cannot be opened, for instance because the lock was just
        // released; the process id is still returned.
        QString program;
        if (file.open(QIODevice::ReadOnly)) {
            (void)file.readLine(64);
            program = QString::fromUtf8(file.readLine(256)).trimmed();
        }
        return PortHolder{*pid, program};
    }
    return std::nullopt;
}

std::vector<ListedBoard> ListBoardsHere()
{
    const auto registrations = ReadRegistrations();
    const QStringList directories = LockDirectories(kThisPlatform);
    // ReadDeviceIdentity needs the lambda because its default second argument is lost in a
    // std::function. Capturing the directories by reference works because ListBoards calls the
    // readers before it returns.
    return ListBoards(
        kThisPlatform, NumberPorts(kThisPlatform, registrations, ListSystemPorts()), registrations,
        [](const QString& device) { return ReadDeviceIdentity(device); },
        [&directories](const QString& device) { return ReadPortHolder(device, directories); });
}

} // namespace vorelin
