// Under Wine: a panel on COM4 (a pty the runner logs) ended from Task Manager's way (taskkill /f) or
// frozen (every thread suspended) while a drive is held must have vorelin-watch.exe send the stop.
#include "ComLog.h"
#include "TestTables.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

// windows.h first: the tool help header needs its types.
#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <string>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;
using namespace std::chrono_literals;

// QCoreApplication keeps using argc and argv for as long as it lives, so both are static. The
// first call builds the one application a process may have; later rows get the same one, and it is
// never deleted.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "lock_watch_windows_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Suspends or resumes every thread of process `pid`, as a debugger's pause does; how many it reached.
int EachThread(DWORD pid, bool suspend)
{
    // The snapshot lists the threads of the whole system whatever the second argument says, so the
    // loop has to pick out those of `pid` itself.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int reached = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid) {
            continue;
        }
        const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread == nullptr) {
            continue;
        }
        // Both calls return the thread's previous suspend count, so 0 is a success and only -1 is
        // a failure. Suspends add up: each needs its own resume.
        if ((suspend ? ::SuspendThread(thread) : ::ResumeThread(thread)) != static_cast<DWORD>(-1)) {
            ++reached;
        }
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return reached;
}

enum class Ending { Taskkill, Frozen };

struct EndCase {
    const char* name;
    Ending ending;
    bool holding;
};

class StandInEnds : public ::testing::TestWithParam<EndCase> { };

TEST_P(StandInEnds, TheWatcherStopsTheBoardOnlyDuringAHold)
{
    const EndCase& c = GetParam();
    App();
    testing::ComLog com4(4);
    QProcess panel;
    QStringList arguments;
    if (c.holding) {
        arguments << QStringLiteral("--hold");
    }
    panel.start(QCoreApplication::applicationDirPath() + QStringLiteral("/watch_stand_in.exe"), arguments);
    ASSERT_TRUE(panel.waitForStarted(20000));
    ASSERT_TRUE(panel.waitForReadyRead(20000) && panel.readLine().trimmed() == "ready")
        << "the stand-in did not open COM4";
    ASSERT_EQ(com4.Read(1, 5s), "x");
    const auto pid = static_cast<DWORD>(panel.processId());

    // Taken before the ending starts, so `took` includes taskkill's own run time. Only the freeze,
    // which starts no other process, is held to 300 ms.
    const auto ended = std::chrono::steady_clock::now();
    if (c.ending == Ending::Taskkill) {
        ASSERT_EQ(QProcess::execute(
                      QStringLiteral("taskkill"), {QStringLiteral("/f"), QStringLiteral("/pid"), QString::number(pid)}),
            0);
    } else {
        ASSERT_GT(EachThread(pid, true), 0) << "no thread of the stand-in suspended";
    }
    if (c.holding) {
        EXPECT_EQ(com4.Read(1, 2s), "s");
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended);
        std::printf(
            "lock watch under Wine: %s: the stop came %lld ms after\n", c.name, static_cast<long long>(took.count()));
        if (c.ending == Ending::Frozen) {
            EXPECT_LT(took, 300ms) << "the stop came " << took.count() << " ms after the freeze";
        }
    }
    // After a hold the one "s" has been read already, so this catches a second stop; with nothing
    // held it catches a stop that was not due.
    EXPECT_EQ(com4.ReadRest(400ms), "") << "sent while the panel was gone or frozen";
    if (c.ending == Ending::Frozen) {
        ASSERT_GT(EachThread(pid, false), 0);
        if (c.holding) {
            EXPECT_TRUE(panel.waitForReadyRead(5000) && panel.readLine().trimmed() == "stopped")
                << "the stand-in was not told of the stop";
        }
        EXPECT_EQ(com4.ReadRest(300ms), "") << "sent once the panel ran again";
        panel.kill();
    }
    EXPECT_TRUE(panel.waitForFinished(10000));
    EXPECT_EQ(com4.ReadRest(300ms), "") << "sent after the stand-in ended";
}

INSTANTIATE_TEST_SUITE_P(Endings, StandInEnds,
    ::testing::Values(EndCase{"TaskkillDuringAHold", Ending::Taskkill, true},
        EndCase{"TaskkillWithNothingHeld", Ending::Taskkill, false}, EndCase{"FrozenDuringAHold", Ending::Frozen, true},
        EndCase{"FrozenWithNothingHeld", Ending::Frozen, false}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin
