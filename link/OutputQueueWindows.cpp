// Windows: the driver's output queue, as PurgeComm(PURGE_TXCLEAR) would empty it.
#include "OutputQueue.h"

#include <windows.h>

namespace vorelin {

std::size_t DriverOutputQueue(qintptr handle)
{
    DWORD errors = 0;
    COMSTAT status{};
    // The handle is Qt's overlapped one; ClearCommError neither waits nor disturbs its I/O.
    if (handle == 0 || !::ClearCommError(reinterpret_cast<HANDLE>(handle), &errors, &status)) {
        return 0;
    }
    return status.cbOutQue;
}

} // namespace vorelin
