// Where a second window goes so that all of it shows: beside the panel when the screen has room.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vorelin {

// `panel` is the panel's frame, `window` the size of the other window's frame, `screen` the part of
// the panel's screen that windows may take (without the task bar and the panels).
[[nodiscard]] QPoint BesidePanel(const QRect& panel, const QSize& window, const QRect& screen);

} // namespace vorelin
