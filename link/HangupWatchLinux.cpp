// The hang-up watch's question to the descriptor, on Linux.
#include "HangupWatch.h"

#include <poll.h>

namespace vorelin {

bool HangupWatch::DescriptorHungUp(qintptr handle)
{
    // No events asked for: poll() reports hang-ups and errors regardless, and returns at once.
    pollfd line{static_cast<int>(handle), 0, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace vorelin
