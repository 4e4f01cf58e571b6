// Real X input for a test that runs on an X server of its own: xdotool's XTEST requests on $DISPLAY.
#pragma once

#include <QProcess>
#include <QStringList>

namespace vorelin::testing {

// Runs xdotool with `arguments` and says whether it succeeded; it returns once the server has them.
[[nodiscard]] inline bool Xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace vorelin::testing
