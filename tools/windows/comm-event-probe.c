// Probe for how Wine completes a serial port's event wait, the way QSerialPort waits for input on
// Windows: the port is bound to an I/O completion port, WaitCommEvent(EV_RXCHAR) is started
// overlapped, and the completion port is expected to report it once a byte arrives. A plain overlapped
// ReadFile through the same completion port is the control. Run by wine-read-probe.sh.
#include <stdio.h>
#include <windows.h>

int main(void)
{
    HANDLE port =
        CreateFileA("\\\\.\\COM4", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, NULL);
    if (port == INVALID_HANDLE_VALUE) {
        printf("COM4 did not open: error %lu\n", GetLastError());
        return 1;
    }
    COMMTIMEOUTS timeouts = {0};
    timeouts.ReadIntervalTimeout = MAXDWORD; // as QSerialPort sets it: a read returns what is there
    SetCommTimeouts(port, &timeouts);
    SetCommMask(port, EV_RXCHAR);
    HANDLE completions = CreateIoCompletionPort(port, NULL, 1, 0);

    OVERLAPPED wait = {0};
    DWORD mask = 0;
    const DWORD started = GetTickCount();
    const BOOL completedAtOnce = WaitCommEvent(port, &mask, &wait);
    printf("WaitCommEvent: %s (error %lu), mask 0x%lx\n", completedAtOnce ? "returned TRUE at once" : "pending",
        completedAtOnce ? 0UL : GetLastError(), mask);

    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* done = NULL;
    const BOOL reported = GetQueuedCompletionStatus(completions, &bytes, &key, &done, 4000);
    printf("completion port after %lu ms: %s; the wait's mask is now 0x%lx\n", GetTickCount() - started,
        reported && done == &wait ? "reported the wait" : "reported nothing", mask);

    char data[64];
    OVERLAPPED read = {0};
    ReadFile(port, data, sizeof data, NULL, &read);
    done = NULL;
    const BOOL readReported = GetQueuedCompletionStatus(completions, &bytes, &key, &done, 2000);
    printf("overlapped ReadFile: %s, %lu bytes \"%.*s\"\n",
        readReported && done == &read ? "reported through the completion port" : "not reported", bytes, (int)bytes,
        data);
    CloseHandle(port);
    return 0;
}
