// Where a second window goes so that all of it shows.
#include "PlaceBeside.h"

#include <algorithm>

namespace vorelin {
namespace {

constexpr int kGap = 8;

[[nodiscard]] int Clamp(int at, int length, int first, int room)
{
    // Too big for the screen: its top left corner stays on it, where the title bar and the floor start.
    return std::max(first, std::min(at, first + room - length));
}

} // namespace

QPoint BesidePanel(const QRect& panel, const QSize& window, const QRect& screen)
{
    const int right = panel.right() + 1 + kGap;
    const int left = panel.left() - kGap - window.width();
    int x = right;
    if (right + window.width() > screen.right() + 1 && left >= screen.left()) {
        x = left;
    }
    return {Clamp(x, window.width(), screen.left(), screen.width()),
        Clamp(panel.top(), window.height(), screen.top(), screen.height())};
}

} // namespace vorelin
