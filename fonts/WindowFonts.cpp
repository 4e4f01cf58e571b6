// Which installed gothic draws the panel where its own family is missing.
#include "WindowFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace vorelin {

void InstallPanelFontSubstitutes()
{
    QFont::insertSubstitutions(QString::fromUtf8(kPanelFontFamily), PanelFontSubstitutes());
}

QString InstalledPanelFamily()
{
    const QStringList installed = QFontDatabase::families();
    const QString own = QString::fromUtf8(kPanelFontFamily);
    for (const QString& family : QStringList{own} + PanelFontSubstitutes()) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return own;
}

namespace {

// No glyph is wider than the font says its widest is, give or take a pixel of rounding; the font
// says so from its own tables, without a glyph loaded. Only for text the font has every letter of:
// a letter drawn from another font may be wider.
[[nodiscard]] std::optional<int> WidestPossible(const QFontMetrics& metrics, const QString& text)
{
    for (const QChar c : text) {
        if (!metrics.inFont(c)) {
            return std::nullopt;
        }
    }
    return static_cast<int>(text.size()) * (metrics.maxWidth() + 1);
}

[[nodiscard]] bool Fits(const QFontMetrics& metrics, const QString& text, int width, bool centred)
{
    // Shaping a caption to measure it shapes it a second time before its first frame, for painting;
    // a centred caption that would fit with room even if every letter were the widest the font has
    // is not shaped here. That is most of the panel's captions.
    if (centred) {
        if (const std::optional<int> widest = WidestPossible(metrics, text);
            widest && *widest <= width && (width - *widest) / 2 >= metrics.height() / 4) {
            return true;
        }
    }
    // A glyph may reach past its advance (italics, bold); the ink must stay inside at both ends
    // where the control puts the text.
    const int advance = metrics.horizontalAdvance(text);
    if (advance > width) {
        return false;
    }
    const int start = centred ? (width - advance) / 2 : 0;
    // Centred with a quarter of a line's height free at each end, no glyph reaches out: looking at
    // the ink would load every glyph's outline once more before painting loads it again, which cost
    // the panel's start-up more than any other measuring.
    if (centred && start >= metrics.height() / 4) {
        return true;
    }
    const QRect ink = metrics.boundingRect(text);
    return start + ink.left() >= 0 && start + ink.right() < width;
}

// The widths `texts` are drawn at in a face's unnarrowed sizes, worked out from the face's own table
// of advances in design units: no glyph is loaded, where measuring a text loads each of its letters'
// glyphs. Drawn, each letter's advance is its design advance scaled to the size in whole pixels and
// rounded to a pixel; hinting that moves advances breaks that, which measuring one text tells (see
// FontToFit). Narrowed sizes are drawn otherwise, and are not worked out here.
class DesignWidths {
public:
    // Empty where `font`'s face has no such table.
    [[nodiscard]] static std::optional<DesignWidths> Read(const QFont& font, const QStringList& texts)
    {
        const QRawFont raw = QRawFont::fromFont(font);
        const QByteArray head = raw.fontTable("head");
        const QByteArray hhea = raw.fontTable("hhea");
        const QByteArray hmtx = raw.fontTable("hmtx");
        const auto u16 = [](const QByteArray& table, qsizetype at) {
            return (static_cast<int>(static_cast<uchar>(table[at])) << 8) | static_cast<uchar>(table[at + 1]);
        };
        if (head.size() < 20 || hhea.size() < 36) {
            return std::nullopt;
        }
        const int unitsPerEm = u16(head, 18);
        const int advances = u16(hhea, 34); // glyphs past the last of these take its advance
        if (unitsPerEm == 0 || advances == 0 || hmtx.size() < qsizetype{advances} * 4) {
            return std::nullopt;
        }
        DesignWidths widths;
        widths.unitsPerEm_ = unitsPerEm;
        QHash<QChar, int> own;
        for (const QString& text : texts) {
            std::vector<int>& letters = widths.texts_.emplace_back(&text, std::vector<int>{}).second;
            for (const QChar c : text) {
                auto known = own.constFind(c);
                if (known == own.cend()) {
                    const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
                    const qsizetype glyph = glyphs.isEmpty() ? 0 : static_cast<qsizetype>(glyphs.front());
                    known = own.insert(c, u16(hmtx, 4 * std::min<qsizetype>(glyph, advances - 1)));
                }
                letters.push_back(*known);
            }
        }
        return widths;
    }

    // The widest text at a size of `pixels`, and its width in pixels.
    [[nodiscard]] std::pair<const QString*, qreal> Widest(int pixels) const
    {
        const qreal pixelsPerUnit = static_cast<qreal>(pixels) / unitsPerEm_;
        std::pair<const QString*, qreal> widest{nullptr, -1};
        for (const auto& [text, letters] : texts_) {
            qreal sum = 0;
            for (const int advance : letters) {
                sum += std::round(advance * pixelsPerUnit);
            }
            if (sum > widest.second) {
                widest = {text, sum};
            }
        }
        return widest;
    }

private:
    DesignWidths() = default;

    int unitsPerEm_ = 0;
    std::vector<std::pair<const QString*, std::vector<int>>> texts_;
};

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
    // Shaping each of the status line's 256 texts for every font tried cost more of the start-up than
    // anything else the window does. Most of them differ only in digits: a text is predicted from its
    // characters' own advances, texts predicted alike are measured once, and only those that come
    // near the width are measured at all; the rest keep a margin no kerning of these texts can use up.
    constexpr qreal kMargin = 1.5;
    const auto widestFirst = [&](const QFont& font) {
        const QFontMetricsF advances(font);
        QHash<QChar, qreal> own;
        std::vector<std::pair<qreal, const QString*>> predicted;
        predicted.reserve(static_cast<std::size_t>(texts.size()));
        for (const QString& text : texts) {
            qreal sum = 0;
            for (const QChar c : text) {
                auto known = own.constFind(c);
                if (known == own.cend()) {
                    known = own.insert(c, advances.horizontalAdvance(c));
                }
                sum += *known;
            }
            predicted.emplace_back(sum, &text);
        }
        std::stable_sort(
            predicted.begin(), predicted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        return predicted;
    };
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        const auto predicted = widestFirst(font);
        // The widest is refused at once when too wide. Texts that come near the width are measured
        // ink included: texts of one advance may differ in ink at their ends ("COM104" reaches a pixel
        // further than "COM100"), so texts alike in prediction and in their end letters are measured once.
        if (!Fits(metrics, *predicted.front().second, width, false)) {
            return false;
        }
        QSet<std::pair<qint64, qint64>> measured;
        for (const auto& [sum, text] : predicted) {
            if (sum + kMargin <= width) {
                break; // sorted: every text from here on has its margin
            }
            const std::pair key{qRound64(sum * 64),
                (qint64{text->size()} << 32) | (qint64{text->front().unicode()} << 16) | text->back().unicode()};
            if (measured.contains(key)) {
                continue;
            }
            measured.insert(key);
            if (!Fits(metrics, *text, width, false)) {
                return false;
            }
        }
        return true;
    };

    // Smaller before narrower: Windows' font engines narrow a face by squeezing each glyph, which at
    // this size runs letters together ("Port" read as "Part") where FreeType's narrowing stays clear.
    struct Candidate {
        qreal points;
        int stretch;
    };
    constexpr std::array<Candidate, 10> kCandidates{
        {{9.0, QFont::Unstretched}, {8.5, QFont::Unstretched}, {8.0, QFont::Unstretched}, {7.5, QFont::Unstretched},
            {7.0, QFont::Unstretched}, {7.0, 95}, {7.0, 90}, {7.0, 85}, {7.0, 80}, {7.0, QFont::Condensed}}};
    constexpr std::size_t kSmallestUnnarrowed = 4;
    static_assert(kCandidates[kSmallestUnnarrowed].stretch == QFont::Unstretched
        && kCandidates[kSmallestUnnarrowed + 1].stretch < QFont::Unstretched);
    const auto candidate = [&](std::size_t i) {
        base.setPointSizeF(kCandidates[i].points);
        base.setStretch(kCandidates[i].stretch);
        return base;
    };
    // Each candidate tried is one more font for Qt to load, which cost the start-up more than all the
    // measuring. The widest text's natural width predicts where the texts will fit (widths scale with
    // size and stretch, give or take the rounding to pixels); the search starts there and walks up
    // while the bigger neighbour fits too, or down until one fits. Each candidate is narrower than
    // the one before it, so once one is too wide so is every one before it: usually two fonts are
    // loaded, the one that fits and the one just too wide.
    // The prediction is read from the face's advance table in the smallest unnarrowed size, the one
    // the search ends at in the panel's window, so that the font it loads is the one painted; where
    // the face has no table, the widest text is measured in `base` as given, the application's font.
    const std::optional<DesignWidths> design = DesignWidths::Read(candidate(kSmallestUnnarrowed), texts);
    // A size in points is drawn in whole pixels at the screen's resolution, as Qt's fonts take it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal pixelsPerPoint = screen != nullptr ? qRound(screen->logicalDotsPerInchY()) / 72.0 : 0.0;
    const auto pixels = [&](std::size_t i) { return qRound(kCandidates[i].points * pixelsPerPoint); };
    const qreal natural = design && pixelsPerPoint > 0
        ? design->Widest(pixels(0)).second
        : QFontMetricsF(base).horizontalAdvance(*widestFirst(base).front().second) * kCandidates[0].points
            / base.pointSizeF();
    std::size_t guess = kCandidates.size() - 1;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
        const qreal scale =
            kCandidates[i].points / kCandidates[0].points * kCandidates[i].stretch / kCandidates[0].stretch;
        if (natural * scale <= width) {
            guess = i;
            break;
        }
    }
    if (fits(candidate(guess))) {
        // Where the face's advances are drawn as the table says, the widest text's drawn width is
        // known for every size without loading it, and a bigger neighbour too wide by more than a
        // pixel need not be loaded to be refused. The size that fitted tells whether they are: its
        // widest text is measured against what the table says.
        const auto unnarrowed = [&](std::size_t i) { return kCandidates[i].stretch == QFont::Unstretched; };
        const bool drawnAsTabled = design && pixelsPerPoint > 0 && unnarrowed(guess) && [&] {
            const auto [text, expected] = design->Widest(pixels(guess));
            return std::abs(QFontMetricsF(candidate(guess)).horizontalAdvance(*text) - expected) <= 0.5;
        }();
        const auto tooWide = [&](std::size_t i) {
            return drawnAsTabled && unnarrowed(i) && design->Widest(pixels(i)).second > width + 1;
        };
        while (guess > 0 && !tooWide(guess - 1) && fits(candidate(guess - 1))) {
            --guess;
        }
        return candidate(guess);
    }
    for (std::size_t i = guess + 1; i < kCandidates.size(); ++i) {
        if (fits(candidate(i))) {
            return base;
        }
    }
    return candidate(kCandidates.size() - 1);
}

} // namespace vorelin
