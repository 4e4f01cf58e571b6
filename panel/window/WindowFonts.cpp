// Which installed gothic draws the panel where its own family is missing.
#include "WindowFonts.h"

namespace vorelin {

QStringList PanelFontSubstitutes(Platform platform)
{
    switch (platform) {
    case Platform::Windows:
        // Windows lists a family under its name in the system's language: on a non-Japanese
        // Windows the same face answers only to "MS PGothic". MS UI Gothic is its design with the
        // same widths; Yu Gothic UI comes with every Windows 10 and 11 and has a real bold face;
        // Meiryo, the widest and tallest, leaves the least room in the buttons, so it comes last.
        return {QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"), QStringLiteral("Yu Gothic UI"),
            QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo")};
    case Platform::Linux:
        // Without a substitute Qt falls back to a monospaced face, or to boxes where no Japanese font
        // is installed; IPA's proportional gothic is the closest in widths.
        return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    }
    return {};
}

} // namespace vorelin
