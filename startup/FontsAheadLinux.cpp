// Linux: fontconfig's configuration and font caches loaded on a thread of their own.
#include "FontsAhead.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace vorelin {

namespace {

// A new thread often starts on its creator's CPU and stays there, where the two take turns and
// the display connection waits for the reading instead of overlapping it (seen here on half the
// starts, costing the panel 2 to 3 ms). The reading keeps off the CPU the GUI thread is on when
// there is another to go to.
void KeepOffCpu(int cpu)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (cpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
        return;
    }
    CPU_CLR(cpu, &allowed);
    static_cast<void>(pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed));
}

} // namespace

class FontsAhead::Reader {
public:
    // FcInit's answer is not needed: where it fails, Qt's own call fails the same way and says so.
    std::jthread thread{[gui = sched_getcpu()] {
        KeepOffCpu(gui);
        static_cast<void>(FcInit());
    }};
};

FontsAhead::FontsAhead()
    : reader_(std::make_unique<Reader>())
{
}

FontsAhead::~FontsAhead() = default;

void FontsAhead::Wait()
{
    if (reader_->thread.joinable()) {
        reader_->thread.join();
    }
}

} // namespace vorelin
