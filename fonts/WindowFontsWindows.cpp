// The families that stand in for the panel's on Windows.
#include "WindowFonts.h"

namespace vorelin {

QStringList PanelFontSubstitutes()
{
    // Windows lists a family under its name in the system's language: on a non-Japanese
    // Windows the same face answers only to "MS PGothic". MS UI Gothic is the same design cut
    // for user interfaces; Yu Gothic UI comes with every Windows 10 and 11 and has a real bold face;
    // Meiryo, the widest and tallest, leaves the least room in the buttons, so it comes late.
    // Wine has none of these but sees the host's fonts; without IPA's gothic last, Qt picked
    // an arbitrary face there (a maths font) and "SpeedDown" overflowed its button.
    return {QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"), QStringLiteral("Yu Gothic UI"),
        QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic")};
}

} // namespace vorelin
