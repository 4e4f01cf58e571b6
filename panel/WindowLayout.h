// Where the panel's other windows go: the panel is what the operator works, so nothing may cover it.
#pragma once

#include <optional>
#include <vector>

namespace vorelin {

// A rectangle of the desktop in pixels; x + width is the first column right of it.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] int right() const { return x + width; }
    [[nodiscard]] int bottom() const { return y + height; }
    [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
    [[nodiscard]] bool intersects(const Box& other) const
    {
        return !empty() && !other.empty() && x < other.right() && other.x < right() && y < other.bottom()
            && other.y < bottom();
    }
    [[nodiscard]] bool contains(const Box& other) const
    {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    friend bool operator==(const Box&, const Box&) = default;
};

struct Extent {
    int width = 0;
    int height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// A window's frame as it would like to be, and the least it can be drawn in.
struct FrameWish {
    Extent wanted;
    Extent minimum;
};

struct WindowLayout {
    std::optional<Box> board;
    std::optional<Box> journal;
};

// The pixels between two windows placed side by side.
inline constexpr int kWindowGap = 8;

// `screens`: each screen's area that windows may take (without task bars and docks), the panel's
// first; `panel`: the panel's frame as it stands. Each window asked for gets a frame that never
// covers the panel. The board's window goes beside the panel, else below it, else on its other side,
// shrunk toward its minimum before it overlaps anything; the journal goes into the room left the same
// way, and overlaps the board's window when nothing else is left, never the panel. A window whose
// minimum finds no room at all keeps its top left corner on the screen, away from the panel.
[[nodiscard]] WindowLayout LayOutWindows(const std::vector<Box>& screens, const Box& panel,
    std::optional<FrameWish> board, std::optional<FrameWish> journal);

} // namespace vorelin
