// Windows has no device nodes to ask: what a COM port is shows only when it is opened.
#include "OpenFailure.h"

namespace vorelin {

std::optional<DeviceNode> ReadDeviceNode(const QString&)
{
    return std::nullopt;
}

} // namespace vorelin
