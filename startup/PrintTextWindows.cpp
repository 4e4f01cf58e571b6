// Windows: a redirected stream gets UTF-8, a console gets UTF-16 through WriteConsoleW (whatever its
// code page), and with neither a message box shows the text.
#include "PrintText.h"

#include <windows.h>

#include <QByteArray>

namespace vorelin {
namespace {

bool Redirected(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A console handle inherited from a console the process is not attached to cannot be written.
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

bool WriteAll(HANDLE handle, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.constData() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)
            || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool WriteToConsole(const QString& text)
{
    // The attached console's screen, whatever the standard handles say.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The shell has printed its prompt already, as it does not wait for a window program: the text
    // starts on a line of its own.
    const QString lines = QStringLiteral("\r\n") + text;
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < lines.size()) {
        DWORD written = 0;
        ok = WriteConsoleW(console, reinterpret_cast<const wchar_t*>(lines.utf16()) + done,
                 static_cast<DWORD>(lines.size() - done), &written, nullptr)
            && written > 0;
        done += written;
    }
    CloseHandle(console);
    return ok;
}

} // namespace

bool PrintText(const QString& text, TextStream stream)
{
    const HANDLE handle = GetStdHandle(stream == TextStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    const bool redirected = Redirected(handle);
    // A process attached to a console already (Wine attaches a window program to its starter's) is
    // refused with ERROR_ACCESS_DENIED, and has the console all the same.
    const bool attached =
        !redirected && (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED);
    QString windowsText = text;
    windowsText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    switch (ChooseTextSink(Platform::Windows, redirected, attached)) {
    case TextSink::Stream:
        return WriteAll(handle, windowsText.toUtf8());
    case TextSink::ParentConsole:
        return WriteToConsole(windowsText);
    case TextSink::Dialog:
        break;
    }
    const UINT icon = stream == TextStream::Out ? MB_ICONINFORMATION : MB_ICONWARNING;
    return MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.trimmed().utf16()), L"Vorelin", MB_OK | icon)
        != 0;
}

} // namespace vorelin
