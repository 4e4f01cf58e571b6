// Start-up: the window, the link over its serial control, the controller, and the event loop; with
// --simulated-board also a simulated board in this process and its window.
#include "BoardLink.h"
#include "CommandLine.h"
#include "FontsAhead.h"
#include "InProcessBoard.h"
#include "MainWindow.h"
#include "NoDisplay.h"
#include "PanelController.h"
#include "PrintText.h"
#include "ProgramEnd.h"
#include "SerialControl.h"
#include "SessionEnd.h"
#include "Startup.h"

#include <QApplication>
#include <QLibraryInfo>

#include <memory>

namespace {

// Before QApplication, which needs a display: --help and --version must work without one.
[[nodiscard]] QStringList RawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    const vorelin::CommandLine commandLine =
        vorelin::ParseCommandLine(RawArguments(argc, argv), QStringLiteral(VORELIN_VERSION));
    switch (commandLine.outcome) {
    case vorelin::CommandLineOutcome::ShowHelp:
    case vorelin::CommandLineOutcome::ShowVersion:
        return vorelin::PrintText(commandLine.text, vorelin::TextStream::Out) ? 0 : 1;
    case vorelin::CommandLineOutcome::Refused:
        static_cast<void>(vorelin::PrintText(commandLine.text, vorelin::TextStream::Err));
        return vorelin::kExitBadArguments;
    case vorelin::CommandLineOutcome::Run:
        break;
    }

    vorelin::ExitUnlessDisplay(argc, argv);
    vorelin::FontsAhead fontsAhead;
    QApplication app(argc, argv);
    vorelin::EndDisplayWatch();
    fontsAhead.Wait();
    QApplication::setApplicationName(QStringLiteral("vorelin"));
    QApplication::setApplicationVersion(QStringLiteral(VORELIN_VERSION));
    const QStringList translationFolders = vorelin::QtTranslationFolders(
        QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const char* file : vorelin::kQtTranslations) {
        vorelin::InstallQtTranslations(app, translationFolders, file);
    }

    vorelin::MainWindow window;
    std::unique_ptr<vorelin::board::InProcessBoard> simulated;
    vorelin::CommControl* control = &window.serialControl();
    if (commandLine.simulatedBoard) {
        simulated = std::make_unique<vorelin::board::InProcessBoard>(window.serialControl(), true);
        control = &simulated->router;
    }
    vorelin::BoardLink link(*control);
    vorelin::PanelController controller(window, link);
    window.Attach(controller);
    QObject::connect(&window, &vorelin::MainWindow::programEnded, &app, vorelin::EndAfterProgram);

    // A signal or a window taken away by another client ends the panel as 終了 does: the port is
    // closed (its lock file removed) and no command is sent; the exit status is 0, as for 終了.
    vorelin::SessionEnd sessionEnd(window);
    QObject::connect(&sessionEnd, &vorelin::SessionEnd::endRequested, &window, [&controller] { controller.Exit(); });
    const vorelin::CloseAtExit closeAtExit([&link] { link.ClosePort(); });

    controller.StartUp();
    window.show();
    if (simulated) {
        simulated->window.show();
        simulated->window.move(window.frameGeometry().topRight() + QPoint(8, 0));
    }
    return QApplication::exec();
}
