// The panel's font family, and the families that stand in for it where it is not installed.
#pragma once

#include "Platform.h"

#include <QFont>
#include <QStringList>

namespace vorelin {

inline constexpr const char* kPanelFontFamily = "ＭＳ Ｐゴシック";

// In the order they are tried; the first one installed wins.
[[nodiscard]] QStringList PanelFontSubstitutes(Platform platform);

// The window's own font, which the status line keeps: `base` at the usual 9 points, narrowed (or,
// where the font will not narrow, made smaller) just enough that every one of `texts` fits `width`
// pixels. Measured, not assumed: the family that draws it differs per platform and machine.
[[nodiscard]] QFont FontToFit(QFont base, QStringList texts, int width);

} // namespace vorelin
