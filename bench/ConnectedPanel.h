// The panel as the application assembles it, shown and connected by 通信開始, for the benchmark programs.
#pragma once

#include "BoardLink.h"
#include "Controls.h"
#include "DriveCore.h"
#include "MainWindow.h"
#include "PanelAssembly.h"

#include <stdexcept>
#include <string>

namespace vorelin::bench {

// A failure message ends the program: the figures after it would be of something else.
inline void StartConnected(PanelAssembly& panel)
{
    panel.window().SetFailureSink([](const QString&, const QString& message) {
        throw std::runtime_error("the panel failed: " + message.toStdString());
    });
    panel.StartUp();
    panel.window().show();
    panel.core().Click(kConnects);
    if (!panel.link().IsOpen()) {
        throw std::runtime_error("COM4 did not open");
    }
}

} // namespace vorelin::bench
