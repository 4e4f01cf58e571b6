// A device node's kind and permission, from stat() and access().
#include "OpenFailure.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vorelin {

// stat() follows symbolic links, so a link is described by the node behind it.
std::optional<DeviceNode> ReadDeviceNode(const QString& device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat info { };
    // Each stat() failure gives nothing, not just a missing path.
    if (::stat(path.constData(), &info) != 0) {
        return std::nullopt;
    }
    DeviceNode node;
    node.character = S_ISCHR(info.st_mode);
    // st_rdev is the device the node stands for; st_dev would be the filesystem holding it.
    node.major = ::major(info.st_rdev);
    node.minor = ::minor(info.st_rdev);
    node.mayOpen = ::access(path.constData(), R_OK | W_OK) == 0;
    return node;
}

} // namespace vorelin
