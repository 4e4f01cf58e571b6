// Windows: the driver's output queue, as PurgeComm(PURGE_TXCLEAR) would empty it.
#include "OutputQueue.h"

#include <windows.h>

namespace vorelin {

std::size_t DriverOutputQueue(PortHandle handle)
{
    DWORD errors = 0;
    COMSTAT status{};
    // The handle is Qt's overlapped one; ClearCommError neither waits nor disturbs its I/O.
    if (handle == nullptr || !::ClearCommError(handle, &errors, &status)) {
        return 0;
    }
    return status.cbOutQue;
}

} // namespace vorelin
