// Where the panel's other windows go: into the room the panel leaves, shrunk before they cover anything.
#include "WindowLayout.h"

#include <algorithm>

namespace vorelin {
namespace {

// The room left of `area` around `obstacle` and its gap: right of it, below, left and above, in the
// order a window is looked for a place (the panel is read from the left, and its title bar is on top).
[[nodiscard]] std::vector<Box> Around(const Box& area, const Box& obstacle)
{
    const Box grown{obstacle.x - kWindowGap, obstacle.y - kWindowGap, obstacle.width + 2 * kWindowGap,
        obstacle.height + 2 * kWindowGap};
    if (!area.intersects(grown)) {
        return {area};
    }
    std::vector<Box> rooms;
    for (const Box& room : {Box{grown.right(), area.y, area.right() - grown.right(), area.height},
             Box{area.x, grown.bottom(), area.width, area.bottom() - grown.bottom()},
             Box{area.x, area.y, grown.x - area.x, area.height}, Box{area.x, area.y, area.width, grown.y - area.y}}) {
        if (!room.empty()) {
            rooms.push_back(room);
        }
    }
    return rooms;
}

[[nodiscard]] std::vector<Box> Around(const std::vector<Box>& areas, const Box& obstacle)
{
    std::vector<Box> rooms;
    for (const Box& area : areas) {
        const std::vector<Box> left = Around(area, obstacle);
        rooms.insert(rooms.end(), left.begin(), left.end());
    }
    return rooms;
}

[[nodiscard]] bool Fits(const Extent& size, const Box& room)
{
    return size.width <= room.width && size.height <= room.height;
}

[[nodiscard]] long long Area(const Extent& size)
{
    return static_cast<long long>(size.width) * size.height;
}

// As near the panel's corner as the room lets it, so that the eye goes from one to the other; never
// left of or above the room, where the panel may be.
[[nodiscard]] Box PlaceIn(const Box& room, const Extent& size, const Box& panel)
{
    return {std::max(room.x, std::min(panel.x, room.right() - size.width)),
        std::max(room.y, std::min(panel.y, room.bottom() - size.height)), size.width, size.height};
}

// The first room the window fits in whole, else the one it is shrunk least in (down to its minimum).
[[nodiscard]] std::optional<Box> Choose(const std::vector<Box>& rooms, const FrameWish& wish, const Box& panel)
{
    for (const Box& room : rooms) {
        if (Fits(wish.wanted, room)) {
            return PlaceIn(room, wish.wanted, panel);
        }
    }
    std::optional<Box> best;
    for (const Box& room : rooms) {
        const Extent shrunk{std::min(wish.wanted.width, room.width), std::min(wish.wanted.height, room.height)};
        if (Fits(wish.minimum, room) && (!best || Area(shrunk) > Area({best->width, best->height}))) {
            best = PlaceIn(room, shrunk, panel);
        }
    }
    return best;
}

// No room holds even the minimum: the window at its minimum in the largest room where, running over
// the room's far edges (and off the screen), it still leaves the panel uncovered.
[[nodiscard]] Box Squeeze(const std::vector<Box>& rooms, const FrameWish& wish, const Box& panel)
{
    std::optional<Box> best;
    long long bestArea = -1;
    for (const Box& room : rooms) {
        const Extent size{std::clamp(room.width, wish.minimum.width, std::max(wish.minimum.width, wish.wanted.width)),
            std::clamp(room.height, wish.minimum.height, std::max(wish.minimum.height, wish.wanted.height))};
        const Box placed = PlaceIn(room, size, panel);
        if (!placed.intersects(panel) && Area({room.width, room.height}) > bestArea) {
            best = placed;
            bestArea = Area({room.width, room.height});
        }
    }
    return best.value_or(Box{panel.right() + kWindowGap, panel.y, wish.wanted.width, wish.wanted.height});
}

} // namespace

WindowLayout LayOutWindows(
    const std::vector<Box>& screens, const Box& panel, std::optional<FrameWish> board, std::optional<FrameWish> journal)
{
    WindowLayout layout;
    const std::vector<Box> free = Around(screens, panel);
    if (board) {
        layout.board = Choose(free, *board, panel).value_or(Squeeze(free, *board, panel));
    }
    if (journal) {
        std::optional<Box> chosen;
        if (layout.board) {
            chosen = Choose(Around(free, *layout.board), *journal, panel);
        }
        layout.journal = chosen ? *chosen : Choose(free, *journal, panel).value_or(Squeeze(free, *journal, panel));
    }
    return layout;
}

} // namespace vorelin
