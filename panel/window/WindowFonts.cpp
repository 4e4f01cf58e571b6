// Which installed gothic draws the panel where its own family is missing.
#include "WindowFonts.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>
#include <vector>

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

QFont FontToFit(QFont base, QStringList texts, int width)
{
    // Widest first, so that a candidate too wide is refused at its first text: start-up stays quick.
    base.setPointSize(9);
    const QFontMetrics natural(base);
    std::vector<std::pair<int, QString>> widest;
    for (QString& text : texts) {
        widest.emplace_back(-natural.horizontalAdvance(text), std::move(text));
    }
    std::stable_sort(widest.begin(), widest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < widest.size(); ++i) {
        texts[static_cast<qsizetype>(i)] = std::move(widest[i].second);
    }
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        // A glyph may reach past its advance; at the widest text that decides, so one look is enough.
        return metrics.boundingRect(texts.front()).right() < width
            && std::all_of(texts.begin(), texts.end(),
                [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; });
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
