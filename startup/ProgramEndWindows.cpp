// Windows: the process ends at once, exit status 0 as for every 終了, its windows still up.
#include "ProgramEnd.h"

#include <windows.h>

#include <cstdio>

namespace vorelin {

void EndAfterProgram()
{
    // What the simulated board logged is already flushed line by line; anything else buffered goes now.
    std::fflush(nullptr);
    // Not exit(): that would run the DLLs' own teardown (Qt's among them) under a QApplication that
    // is still alive. TerminateProcess ends the process with no code of ours or theirs run after it.
    TerminateProcess(GetCurrentProcess(), 0);
}

} // namespace vorelin
