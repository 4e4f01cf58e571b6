// A panel for the Windows watch test: COM4 opened through the real link, a drive sent (held, with
// --hold), then the event loop, as the panel runs. It says on its output when it is ready and when it
// is told that its watcher stopped the board; told, it ends the hold, as the drive core does.
#include "BoardLink.h"
#include "SerialControl.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    vorelin::SerialControl control;
    vorelin::BoardLink link(control);
    link.SetWatcherStopHandler([&link] {
        std::printf("stopped\n");
        std::fflush(stdout);
        link.SetHolding(false);
    });
    try {
        link.Configure();
        link.SelectPort(4);
        link.OpenPort();
        if (QCoreApplication::arguments().contains(QStringLiteral("--hold"))) {
            link.SetHolding(true);
        }
        link.Send(vorelin::BoardCommand::Forward);
    } catch (const vorelin::LinkError&) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
