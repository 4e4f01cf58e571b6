// The hang-up watch's question to the descriptor, on Windows: a HANDLE is no descriptor, and
// QSerialPort reports a removed device itself.
#include "HangupWatch.h"

namespace vorelin {

bool HangupWatch::DescriptorHungUp(qintptr)
{
    return false;
}

} // namespace vorelin
