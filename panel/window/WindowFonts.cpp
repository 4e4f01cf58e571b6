// Which installed gothic draws the panel where its own family is missing.
#include "WindowFonts.h"

#include <QFontDatabase>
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
        // Windows the same face answers only to "MS PGothic". MS UI Gothic is the same design cut
        // for user interfaces; Yu Gothic UI comes with every Windows 10 and 11 and has a real bold face;
        // Meiryo, the widest and tallest, leaves the least room in the buttons, so it comes late.
        // Wine has none of these but sees the host's fonts; without IPA's gothic last, Qt picked
        // an arbitrary face there (a maths font) and "SpeedDown" overflowed its button.
        return {QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"), QStringLiteral("Yu Gothic UI"),
            QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic")};
    case Platform::Linux:
        // Without a substitute Qt falls back to a monospaced face, or to boxes where no Japanese font
        // is installed; IPA's proportional gothic is the closest in widths.
        return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    }
    return {};
}

QString InstalledPanelFamily(Platform platform)
{
    const QStringList installed = QFontDatabase::families();
    const QString own = QString::fromUtf8(kPanelFontFamily);
    for (const QString& family : QStringList{own} + PanelFontSubstitutes(platform)) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return own;
}

namespace {

[[nodiscard]] bool Fits(const QFontMetrics& metrics, const QString& text, int width, bool centred)
{
    // A glyph may reach past its advance (italics, bold); the ink must stay inside at both ends
    // where the control puts the text.
    const int advance = metrics.horizontalAdvance(text);
    const int start = centred ? (width - advance) / 2 : 0;
    const QRect ink = metrics.boundingRect(text);
    return advance <= width && start + ink.left() >= 0 && start + ink.right() < width;
}

} // namespace

QFont NarrowToFit(QFont font, const QString& text, int width, bool centred)
{
    for (int stretch = QFont::Unstretched; stretch > QFont::Condensed; stretch -= 5) {
        font.setStretch(stretch);
        if (Fits(QFontMetrics(font), text, width, centred)) {
            return font;
        }
    }
    font.setStretch(QFont::Condensed);
    return font;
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
        // The widest text decides whether the ink stays inside, so one close look is enough.
        return Fits(metrics, texts.front(), width, false)
            && std::all_of(texts.begin(), texts.end(),
                [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; });
    };
    // Each stretch tried is a font Qt has to load, so start at the one the natural width asks for: a
    // stretch scales the advances, so a wider one would not fit.
    const int natural9 = -widest.front().first;
    const int asked = natural9 > width ? width * QFont::Unstretched / natural9 / 5 * 5 : QFont::Unstretched;
    for (const int points : {9, 8, 7}) {
        base.setPointSize(points);
        const int first =
            points == 9 ? std::clamp(asked, int(QFont::Condensed), int(QFont::Unstretched)) : int(QFont::Unstretched);
        for (int stretch = first; stretch >= QFont::Condensed; stretch -= 5) {
            base.setStretch(stretch);
            if (fits(base)) {
                return base;
            }
        }
    }
    return base;
}

} // namespace vorelin
