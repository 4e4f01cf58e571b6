// Start-up: the window, the link over its serial control, the controller, and the event loop.
#include "BoardLink.h"
#include "MainWindow.h"
#include "NoDisplay.h"
#include "PanelController.h"
#include "SessionEnd.h"
#include "Startup.h"

#include <QApplication>
#include <QLibraryInfo>

int main(int argc, char* argv[])
{
    vorelin::ExitUnlessDisplay(argc, argv);
    QApplication app(argc, argv);
    vorelin::EndDisplayWatch();
    QApplication::setApplicationName(QStringLiteral("vorelin"));
    QApplication::setApplicationVersion(QStringLiteral(VORELIN_VERSION));
    const QStringList translationFolders = vorelin::QtTranslationFolders(
        QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const char* file : vorelin::kQtTranslations) {
        vorelin::InstallQtTranslations(app, translationFolders, file);
    }

    vorelin::MainWindow window;
    vorelin::BoardLink link(window.serialControl());
    vorelin::PanelController controller(window, link);
    window.Attach(controller);
    QObject::connect(&window, &vorelin::MainWindow::programEnded, &app, &QCoreApplication::quit);

    // A signal or a window taken away by another client ends the panel as 終了 does: the port is
    // closed (its lock file removed) and no command is sent; the exit status is 0, as for 終了.
    vorelin::SessionEnd sessionEnd(window);
    QObject::connect(&sessionEnd, &vorelin::SessionEnd::endRequested, &window, [&controller] { controller.Exit(); });
    const vorelin::CloseAtExit closeAtExit([&link] { link.ClosePort(); });

    controller.StartUp();
    window.show();
    return QApplication::exec();
}
