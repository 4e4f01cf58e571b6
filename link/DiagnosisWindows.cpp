// Windows has no device groups: every permission trap is None there, and no access is read.
#include "Diagnosis.h"

namespace vorelin {

std::optional<GroupFacts> ReadProcessGroups(const QString&)
{
    return std::nullopt;
}

std::optional<DeviceAccess> ReadNodeAccess(const QString&)
{
    return std::nullopt;
}

} // namespace vorelin
