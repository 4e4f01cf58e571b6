// The lock watch on Windows: vorelin-watch.exe, started per open, holding a duplicate of the port, the
// panel's process and the shared page. The system keeps a port to one program by itself: no lock files.
#include "LockWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QWinEventNotifier>

#include <windows.h>

#include <array>
#include <new>
#include <string>
#include <vector>

namespace vorelin {
namespace {

HANDLE AsHandle(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

QString SystemReason()
{
    return qt_error_string(static_cast<int>(::GetLastError()));
}

// The watcher's own copies, inheritable for as long as it takes to start it and closed here after: a
// program the panel starts otherwise must not be handed the port.
class Inherited {
public:
    Inherited() = default;
    ~Inherited()
    {
        for (const HANDLE handle : handles_) {
            if (handle != nullptr) {
                ::CloseHandle(handle);
            }
        }
    }
    Inherited(const Inherited&) = delete;
    Inherited& operator=(const Inherited&) = delete;

    // A copy of `handle`, with `access` (0: the same as the original's).
    [[nodiscard]] bool Add(HANDLE handle, DWORD access, std::uintptr_t& number)
    {
        HANDLE copy = nullptr;
        const HANDLE self = ::GetCurrentProcess();
        if (!::DuplicateHandle(self, handle, self, &copy, access, TRUE, access == 0 ? DUPLICATE_SAME_ACCESS : 0)) {
            return false;
        }
        handles_[count_++] = copy;
        number = reinterpret_cast<std::uintptr_t>(copy);
        return true;
    }
    [[nodiscard]] HANDLE* data() { return handles_.data(); }
    [[nodiscard]] std::size_t size() const { return count_; }

private:
    std::array<HANDLE, 4> handles_{};
    std::size_t count_ = 0;
};

// Only the watcher's own copies go to it, not every inheritable handle the process has.
class OnlyThese {
public:
    explicit OnlyThese(Inherited& handles)
    {
        SIZE_T size = 0;
        (void)::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~OnlyThese()
    {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    OnlyThese(const OnlyThese&) = delete;
    OnlyThese& operator=(const OnlyThese&) = delete;

    [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::vector<char> buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

} // namespace

bool LockWatch::MapPage(QString& reason)
{
    if (page_ != nullptr) {
        return true;
    }
    const HANDLE mapping =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WatchPage), nullptr);
    void* view = mapping == nullptr ? nullptr : ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WatchPage));
    const HANDLE wake = view == nullptr ? nullptr : ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake == nullptr) {
        reason = SystemReason();
        if (view != nullptr) {
            ::UnmapViewOfFile(view);
        }
        if (mapping != nullptr) {
            ::CloseHandle(mapping);
        }
        return false;
    }
    page_ = new (view) WatchPage;
    page_->holding.store(holding_ ? 1 : 0);
    page_->heartbeat.store(WatchClockNow());
    pageHandle_ = reinterpret_cast<qintptr>(mapping);
    link_ = reinterpret_cast<qintptr>(wake);
    return true;
}

void LockWatch::UnmapPage()
{
    if (page_ == nullptr) {
        return;
    }
    page_->~WatchPage();
    ::UnmapViewOfFile(page_);
    ::CloseHandle(AsHandle(pageHandle_));
    ::CloseHandle(AsHandle(link_));
    page_ = nullptr;
    pageHandle_ = 0;
    link_ = -1;
}

bool LockWatch::StartWatcher(QString& reason)
{
    if (port_ == -1 || port_ == 0) {
        return false;
    }
    Inherited handles;
    WatcherHandles numbers;
    if (!handles.Add(AsHandle(port_), 0, numbers.port)
        || !handles.Add(::GetCurrentProcess(), SYNCHRONIZE, numbers.panel)
        || !handles.Add(AsHandle(pageHandle_), 0, numbers.page) || !handles.Add(AsHandle(link_), 0, numbers.wake)) {
        reason = SystemReason();
        return false;
    }
    const OnlyThese only(handles);
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QString::fromLatin1(WatcherName(Platform::Windows)));
    std::wstring commandLine =
        L"\"" + program.toStdWString() + L"\" " + QString::fromStdString(WatcherArguments(numbers)).toStdWString();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = only.list();
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_NO_WINDOW | (only.list() != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // Out of the panel's job where the job allows it: a job that kills its processes when it closes
    // (as a launcher's may) would take the watcher down with the panel.
    const auto start = [&](DWORD more) {
        return ::CreateProcessW(reinterpret_cast<const wchar_t*>(program.utf16()), commandLine.data(), nullptr, nullptr,
            TRUE, flags | more, nullptr, nullptr, &startup.StartupInfo, &started);
    };
    if (!start(CREATE_BREAKAWAY_FROM_JOB) && !start(0)) {
        reason = SystemReason();
        return false;
    }
    ::CloseHandle(started.hThread);
    process_ = reinterpret_cast<qintptr>(started.hProcess);
    watcher_ = started.dwProcessId;
    auto* gone = new QWinEventNotifier(started.hProcess, this);
    connect(gone, &QWinEventNotifier::activated, this, &LockWatch::OnWatcherGone);
    goneNotifier_ = gone;
    return true;
}

void LockWatch::EndWatcher()
{
    ::TerminateProcess(AsHandle(process_), 1);
    ::WaitForSingleObject(AsHandle(process_), INFINITE);
    ForgetDeadWatcher();
}

void LockWatch::ForgetDeadWatcher()
{
    // Perhaps from within its own signal: let go of it once that has returned.
    static_cast<QWinEventNotifier*>(goneNotifier_)->setEnabled(false);
    goneNotifier_->deleteLater();
    goneNotifier_ = nullptr;
    ::CloseHandle(AsHandle(process_));
    process_ = 0;
    watcher_ = 0;
}

void LockWatch::WakeWatcher()
{
    ::SetEvent(AsHandle(link_));
}

} // namespace vorelin
