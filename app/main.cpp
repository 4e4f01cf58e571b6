// Start-up: the window, the link over its serial control, the controller, and the event loop.
#include "BoardLink.h"
#include "MainWindow.h"
#include "PanelController.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorelin"));

    vorelin::MainWindow window;
    vorelin::BoardLink link(window.serialControl());
    vorelin::PanelController controller(window, link);
    window.Attach(controller);
    QObject::connect(&window, &vorelin::MainWindow::programEnded, &app, &QCoreApplication::quit);

    controller.StartUp();
    window.show();
    return QApplication::exec();
}
