// Test support: the line a window test reads the panel's bytes off, as COMn. The one place that
// picks the platform: on Linux a pty of the test's own, registered in its private runtime folder; under
// Wine the pty that the test's runner (tools/windows/wine-run.sh) linked as the prefix's COMn.
#pragma once

#include <memory>

#if defined(_WIN32)
#include "ComLog.h"

namespace vorelin::testing {

using TestLine = ComLog;

// Why a test that hangs the line up cannot run here. Tried: the pty's master and slave closed under a
// driving pad, and no failure came in 5 s.
inline constexpr const char* kHangUpUnheard =
    "under Wine 8.0 the Windows build never hears that its pty was hung up: QSerialPort learns of a "
    "removed device only from a read, and on a pty Wine's comm event wait ends at once, so no read is "
    "ever started (tools/windows/wine-read-probe.sh)";

// The runner made the prefix's COM ports before the test began: there is nothing to register.
class Registry { };

inline std::unique_ptr<TestLine> OpenLine(Registry& /*registry*/, int port)
{
    return std::make_unique<ComLog>(port);
}

} // namespace vorelin::testing
#else
#include "PtyFixture.h"

namespace vorelin::testing {

using TestLine = Pty;

// Why a test that hangs the line up cannot run here: it can.
inline constexpr const char* kHangUpUnheard = nullptr;

inline std::unique_ptr<TestLine> OpenLine(Registry& registry, int port)
{
    auto line = std::make_unique<Pty>();
    registry.Register(port, line->slavePath());
    return line;
}

} // namespace vorelin::testing
#endif
