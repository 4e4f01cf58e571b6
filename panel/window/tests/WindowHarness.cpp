// Test support: the real window, link and controller over a pty registered as COM4.
#include "WindowHarness.h"

#include "SerialControl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace vorelin::testing {

WindowHarness::WindowHarness(Registry& registry_)
    : registry(registry_)
    , pty(std::make_unique<Pty>())
    , window(std::make_unique<MainWindow>())
    , link(std::make_unique<BoardLink>(window->serialControl()))
    , controller(std::make_unique<PanelController>(*window, *link))
{
    registry.Register(kPort, pty->slavePath());
    window->Attach(*controller);
    window->SetFailureSink([this](const QString& title, const QString& message) {
        titles << title;
        failures << message;
    });
    controller->StartUp();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qFatal("the window was never exposed");
    }
}

WindowHarness::~WindowHarness()
{
    controller.reset();
    link.reset();
    window.reset();
}

void WindowHarness::ClickAt(QPoint point) const
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
}

void WindowHarness::Click(const char* name) const
{
    ClickAt(Control(name)->geometry().center());
}

void WindowHarness::Paste(const QString& text) const
{
    auto* box = Control<QLineEdit>("Port_No_box");
    QGuiApplication::clipboard()->setText(text);
    box->selectAll();
    box->paste();
}

void WindowHarness::ReplaceDevice()
{
    pty = std::make_unique<Pty>();
    registry.Register(kPort, pty->slavePath());
}

} // namespace vorelin::testing
