// Linux: the tty's output queue, as tcflush(TCOFLUSH) would empty it.
#include "OutputQueue.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace vorelin {

std::size_t DriverOutputQueue(PortHandle handle)
{
    int queued = 0;
    if (handle < 0 || ::ioctl(handle, TIOCOUTQ, &queued) != 0 || queued < 0) {
        return 0;
    }
    return static_cast<std::size_t>(queued);
}

} // namespace vorelin
