// Test support: the panel as the program assembles it, over a line at COM4 (a pty on both platforms).
#pragma once

#include "BoardLink.h"
#include "DriveCore.h"
#include "MainWindow.h"
#include "PanelAssembly.h"
#include "PanelController.h"
#include "TestLine.h"

#include <QLabel>
#include <QStringList>

#include <memory>

namespace vorelin::testing {

class WindowHarness {
public:
    static constexpr int kPort = 4;

    // The registry must outlive the harness; the window is shown and exposed on return.
    explicit WindowHarness(Registry& registry);
    ~WindowHarness();

    template <typename T = QWidget> [[nodiscard]] T* Control(const char* name) const
    {
        T* widget = window->findChild<T*>(QString::fromUtf8(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }
    [[nodiscard]] QString LabelText(const char* name) const { return Control<QLabel>(name)->text(); }

    // Through the window's own hit-testing, as a real pointer would arrive.
    void ClickAt(QPoint point) const;
    void Click(const char* name) const;
    // Replaces the port box's text as a paste from its context menu would.
    void Paste(const QString& text) const;
    // Swaps in a fresh line under the same number, as a board plugged back in.
    void ReplaceDevice();

    Registry& registry;
    std::unique_ptr<TestLine> pty;
    std::unique_ptr<PanelAssembly> panel;
    MainWindow* window;
    BoardLink* link;
    PanelController* controller;
    QStringList failures;
    QStringList titles;
};

} // namespace vorelin::testing
