// Device traps and identities; see the header.
#include "Diagnosis.h"

namespace vorelin {

DeviceTrap DiagnoseMissing(Platform, const QString&)
{
    return DeviceTrap::None;
}

DeviceTrap DiagnoseBusy(Platform, const QString&)
{
    return DeviceTrap::None;
}

DeviceTrap DiagnosePermission(Platform, const QString&, const QString&)
{
    return DeviceTrap::None;
}

PortIdentity IdentifyPort(Platform, const QString&, const QString&)
{
    return {};
}

} // namespace vorelin
