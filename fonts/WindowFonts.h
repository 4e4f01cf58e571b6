// The panel's font family, and the families that stand in for it where it is not installed.
#pragma once

#include <QFont>
#include <QStringList>

namespace vorelin {

inline constexpr const char* kPanelFontFamily = "ＭＳ Ｐゴシック";

// This platform's, in the order they are tried; the first one installed wins. The families differ
// with what each platform ships and how it names them, so each platform has its own file.
[[nodiscard]] QStringList PanelFontSubstitutes();

// Tells Qt of those substitutes, so that every font naming the panel's family finds one of them;
// both windows call it before their first font.
void InstallPanelFontSubstitutes();

// The family the panel's fonts name: its own where installed, else the first of its substitutes that
// is, else its own (and Qt's fallback). Asking Qt for a family it does not have costs a search through
// every installed font for each size and weight, about a tenth of the start-up with the panel's dozen.
// Needs the application object.
[[nodiscard]] QString InstalledPanelFamily();

// The window's own font, which the status line keeps: `base` at the usual 9 points, made smaller in
// half points down to 7 (narrowed only where even that is too wide) just enough that every one of
// `texts` fits `width` pixels. Measured, not assumed: the family that draws it differs per platform
// and machine.
[[nodiscard]] QFont FontToFit(QFont base, QStringList texts, int width);

// `font` as it is, or narrowed in steps down to condensed, until `text`, left-aligned or centred,
// fits `width` pixels at both ends; size and weight stay as the control table gives them. The table's sizes were made
// for one face on one platform: another face (or Windows' synthetic bold, a pixel wider per letter) would otherwise
// clip "SpeedDown" at both ends of its button.
[[nodiscard]] QFont NarrowToFit(QFont font, const QString& text, int width, bool centred);

} // namespace vorelin
