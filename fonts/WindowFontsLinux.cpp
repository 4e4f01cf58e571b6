// The families that stand in for the panel's on Linux.
#include "WindowFonts.h"

namespace vorelin {

QStringList PanelFontSubstitutes()
{
    // Without a substitute Qt falls back to a monospaced face, or to boxes where no Japanese font
    // is installed; IPA's proportional gothic is the closest in widths.
    return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
}

} // namespace vorelin
