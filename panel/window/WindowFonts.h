// The panel's font family, and the families that stand in for it where it is not installed.
#pragma once

#include "Platform.h"

#include <QStringList>

namespace vorelin {

inline constexpr const char* kPanelFontFamily = "ＭＳ Ｐゴシック";

// In the order they are tried; the first one installed wins.
[[nodiscard]] QStringList PanelFontSubstitutes(Platform platform);

} // namespace vorelin
