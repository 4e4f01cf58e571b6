// Test support: the panel as the program assembles it, over a line at COM4 (a pty on both platforms).
#include "WindowHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace vorelin::testing {

// Opens the line before the panel is built, as the members' order demands, so StartUp() runs with
// it in place. Window, link and controller are borrowed from the panel, and clicks and pastes act
// on its real widgets.
WindowHarness::WindowHarness(Registry& registry_)
    : registry(registry_)
    , pty(OpenLine(registry, kPort))
    , panel(std::make_unique<PanelAssembly>())
    , window(&panel->window())
    , link(&panel->link())
    , controller(&panel->controller())
{
    // Set before StartUp(), so a failure reported while starting is recorded too.
    window->SetFailureSink([this](const QString& title, const QString& message) {
        titles << title;
        failures << message;
    });
    panel->StartUp();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        qFatal("the window was never exposed");
    }
}

WindowHarness::~WindowHarness() = default;

void WindowHarness::ClickAt(QPoint point) const
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
}

void WindowHarness::Click(const char* name) const
{
    // geometry() is relative to the parent widget, so this suits controls placed directly in the
    // window.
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
    pty = OpenLine(registry, kPort);
}

} // namespace vorelin::testing
