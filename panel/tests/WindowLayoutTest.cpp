// The panel's other windows never cover it, at the screens testers have: one table, each row a desk.
#include "WindowLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace vorelin {

void PrintTo(const Box& box, std::ostream* out)
{
    *out << box.x << ',' << box.y << ' ' << box.width << 'x' << box.height;
}

namespace {

// Frames as they are without a window manager: the panel 542 x 446, the board's window and the
// journal at the sizes they open with, and the least their layouts can be drawn in.
constexpr Box kPanelAtTheCorner{0, 0, 542, 446};
constexpr FrameWish kBoard{{1040, 480}, {766, 286}};
constexpr FrameWish kJournal{{720, 480}, {360, 157}};
// With a window manager's title bar and borders.
constexpr FrameWish kBoardFramed{{1042, 510}, {768, 316}};
constexpr FrameWish kJournalFramed{{722, 510}, {362, 187}};

struct Desk {
    const char* name;
    std::vector<Box> screens;
    Box panel;
    std::optional<FrameWish> board;
    std::optional<FrameWish> journal;
    std::optional<Box> boardAt;
    std::optional<Box> journalAt;
    bool wholeOnScreens = true; // room enough for every window's minimum
    bool apart = true; // room enough for both without the journal over the board
};

void PrintTo(const Desk& desk, std::ostream* out)
{
    *out << desk.name;
}

[[nodiscard]] bool OnOneScreen(const std::vector<Box>& screens, const Box& window)
{
    return std::any_of(screens.begin(), screens.end(), [&](const Box& screen) { return screen.contains(window); });
}

void ExpectWithinWish(const Box& window, const FrameWish& wish)
{
    EXPECT_LE(window.width, wish.wanted.width);
    EXPECT_LE(window.height, wish.wanted.height);
    EXPECT_GE(window.width, wish.minimum.width);
    EXPECT_GE(window.height, wish.minimum.height);
}

class Desks : public ::testing::TestWithParam<Desk> { };

TEST_P(Desks, NothingCoversThePanel)
{
    const Desk& desk = GetParam();
    const WindowLayout layout = LayOutWindows(desk.screens, desk.panel, desk.board, desk.journal);
    EXPECT_EQ(layout.board, desk.boardAt);
    EXPECT_EQ(layout.journal, desk.journalAt);
    for (const auto& [placed, wish] : {std::pair{layout.board, desk.board}, std::pair{layout.journal, desk.journal}}) {
        ASSERT_EQ(placed.has_value(), wish.has_value());
        if (!placed) {
            continue;
        }
        EXPECT_FALSE(placed->intersects(desk.panel)) << ::testing::PrintToString(*placed);
        ExpectWithinWish(*placed, *wish);
        if (desk.wholeOnScreens) {
            EXPECT_TRUE(OnOneScreen(desk.screens, *placed)) << ::testing::PrintToString(*placed);
        }
    }
    if (layout.board && layout.journal) {
        EXPECT_EQ(desk.apart, !layout.journal->intersects(*layout.board));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Desks,
    ::testing::Values(
        // Neither fits beside: the board's window below, as wide as the screen and as high as the
        // room left; the journal beside the panel, above the board's window.
        Desk{"Xga1024x768", {{0, 0, 1024, 768}}, kPanelAtTheCorner, kBoard, kJournal, Box{0, 454, 1024, 314},
            Box{550, 0, 474, 446}},
        // The board's window whole below the panel, where the vehicle starts in sight; the journal
        // shrunk to the panel's height beside it.
        Desk{"Sxga1280x1024", {{0, 0, 1280, 1024}}, kPanelAtTheCorner, kBoard, kJournal, Box{0, 454, 1040, 480},
            Box{550, 0, 720, 446}},
        // Shrunk beside (816 wide) keeps more of the board's window than shrunk below (314 high).
        Desk{"Wxga1366x768", {{0, 0, 1366, 768}}, kPanelAtTheCorner, kBoard, kJournal, Box{550, 0, 816, 480},
            Box{550, 488, 720, 280}},
        Desk{"FullHd1920x1080", {{0, 0, 1920, 1080}}, kPanelAtTheCorner, kBoard, kJournal, Box{550, 0, 1040, 480},
            Box{550, 488, 720, 480}},
        // The task bar's strip is not room.
        Desk{"FullHdAboveATaskBar", {{0, 0, 1920, 1040}}, {0, 0, 544, 476}, kBoardFramed, kJournalFramed,
            Box{552, 0, 1042, 510}, Box{552, 518, 722, 510}},
        // Whole on the second screen rather than shrunk on the first.
        Desk{"TwoScreensTheJournalOnTheSecond", {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}}, kPanelAtTheCorner, kBoard,
            kJournal, Box{0, 454, 1040, 480}, Box{1280, 0, 720, 480}},
        // The panel at the right edge of the second screen: below it, then the other screen, nearest the panel.
        Desk{"TwoScreensThePanelAtTheRightEdge", {{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}}, {2658, 0, 542, 446},
            kBoard, kJournal, Box{2160, 454, 1040, 480}, Box{1200, 0, 720, 480}},
        Desk{"TheOtherSideWhenOnlyItHasRoom", {{0, 0, 1920, 1080}}, {1370, 500, 542, 446}, kBoard, std::nullopt,
            Box{322, 500, 1040, 480}, std::nullopt},
        // With no board's window the journal takes the best of the room: shrunk beside.
        Desk{"TheJournalAloneXga", {{0, 0, 1024, 768}}, kPanelAtTheCorner, std::nullopt, kJournal, std::nullopt,
            Box{550, 0, 474, 480}},
        // Placed in the middle by a window manager, the panel leaves no room for the board's minimum:
        // it runs off the right edge rather than over the panel, and the journal goes below, clear of it.
        Desk{"CentredPanelAtSxga", {{0, 0, 1280, 994}}, {368, 259, 544, 476}, kBoardFramed, kJournalFramed,
            Box{920, 259, 768, 510}, Box{190, 743, 722, 251}, false},
        // Room for neither: off the screen's edges, and the journal over the board's window, never the panel.
        Desk{"Svga800x600", {{0, 0, 800, 600}}, kPanelAtTheCorner, kBoard, kJournal, Box{550, 0, 766, 480},
            Box{550, 0, 360, 480}, false, false}));

} // namespace
} // namespace vorelin
