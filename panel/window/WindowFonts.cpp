// Which installed gothic draws the panel where its own family is missing.
#include "WindowFonts.h"

#include <QFontMetrics>

#include <algorithm>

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

QFont FontToFit(QFont base, const QStringList& texts, int width)
{
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        return std::all_of(texts.begin(), texts.end(), [&](const QString& text) {
            // Bold or italic glyphs may reach past their advance; either end must stay inside.
            return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1) <= width;
        });
    };
    for (const int points : {9, 8, 7}) {
        base.setPointSize(points);
        for (int stretch = QFont::Unstretched; stretch >= QFont::Condensed; stretch -= 5) {
            base.setStretch(stretch);
            if (fits(base)) {
                return base;
            }
        }
    }
    return base;
}

} // namespace vorelin
