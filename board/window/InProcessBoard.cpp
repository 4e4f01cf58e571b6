// The in-process board's wiring.
#include "InProcessBoard.h"

#include "PortRegistry.h"

#include <cstdio>

namespace vorelin::board {

InProcessBoard::InProcessBoard(CommControl& ports, bool logToStdout, BoardClock clock)
    : live(std::move(clock))
    , router(ports, kInProcessPort, line)
    , window(live, QStringLiteral(" — ") + ComName(kInProcessPort))
{
    // Closing the board's window leaves the board running; the panel's window ends the program.
    window.setAttribute(Qt::WA_QuitOnClose, false);
    if (logToStdout) {
        // A program without a console (Windows, started from the menu) has nowhere to put it, which
        // costs nothing.
        QObject::connect(&live, &LiveBoard::logged, &window, [](const QString& text) {
            const QByteArray bytes = text.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
            std::fflush(stdout);
        });
    }
}

} // namespace vorelin::board
