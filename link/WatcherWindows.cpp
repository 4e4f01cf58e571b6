// vorelin-watch.exe: outlives the panel by a duplicate of its port, to send the stop when the panel
// ends or freezes during a hold (LockWatch). No window, no console, no Qt: it starts in a moment and
// holds next to nothing while it waits.
#include "BoardCommand.h"
#include "WatchPage.h"

#include <windows.h>

#include <string>

namespace {

using namespace vorelin;

// How long the stop may wait for the line to take it.
constexpr DWORD kRoomForHaltMs = 1000;

// What the port's driver still holds of the panel's bytes goes first: a stop queued behind a drive
// would reach the board after it. The panel opened the port for overlapped I/O, so the write is one.
void SendHalt(HANDLE port)
{
    (void)::PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR);
    const char halt = CommandByte(BoardCommand::Halt);
    OVERLAPPED write{};
    write.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (write.hEvent == nullptr) {
        return;
    }
    DWORD written = 0;
    if (!::WriteFile(port, &halt, 1, nullptr, &write) && ::GetLastError() == ERROR_IO_PENDING) {
        if (::WaitForSingleObject(write.hEvent, kRoomForHaltMs) != WAIT_OBJECT_0) {
            (void)::CancelIo(port);
        }
        (void)::GetOverlappedResult(port, &write, &written, TRUE);
    }
    ::CloseHandle(write.hEvent);
}

DWORD Milliseconds(std::chrono::nanoseconds wait)
{
    // Rounded up: a wait that ends before the mark is too old only wakes the watcher to wait again.
    return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()) + 1;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        arguments += std::string(i > 1 ? " " : "") + argv[i];
    }
    const auto handles = ParseWatcherArguments(arguments);
    if (!handles) {
        return 2;
    }
    const auto handle = [](std::uintptr_t number) { return reinterpret_cast<HANDLE>(number); };
    const HANDLE port = handle(handles->port);
    void* view = ::MapViewOfFile(handle(handles->page), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WatchPage));
    if (view == nullptr) {
        return 3;
    }
    WatchPage& page = *static_cast<WatchPage*>(view);
    const HANDLE waits[] = {handle(handles->panel), handle(handles->wake)};
    // Until the panel's process ends, whichever way; meanwhile a hold whose marks stop coming is a
    // frozen panel's.
    for (;;) {
        const WatchStep step = NextWatchStep(LookAt(page), WatchClockNow());
        if (step.stop) {
            SendHalt(port);
            page.stopped.store(1);
            continue;
        }
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, step.wait ? Milliseconds(*step.wait) : INFINITE);
        if (woke != WAIT_OBJECT_0 + 1 && woke != WAIT_TIMEOUT) {
            break;
        }
    }
    if (StopsAtPanelEnd(LookAt(page))) {
        SendHalt(port);
        // This copy may be the port's last: the stop must have left before it closes.
        (void)::FlushFileBuffers(port);
    }
    ::CloseHandle(port);
    return 0;
}
