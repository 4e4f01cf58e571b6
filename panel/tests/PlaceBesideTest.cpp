// The board's window goes where all of it shows, beside the panel when there is room.
#include "PlaceBeside.h"

#include <gtest/gtest.h>

namespace vorelin {
namespace {

// Checks where BesidePanel puts a window for a given panel, window and screen. Each row carries
// its expected corner, compared exactly, and the general rule, the whole window on the screen, is
// checked on top of that wherever the window fits.
struct Placing {
    const char* name;
    QRect panel;
    QSize window;
    QRect screen;
    QPoint at;
};

void PrintTo(const Placing& placing, std::ostream* out)
{
    *out << placing.name;
}

class Placings : public ::testing::TestWithParam<Placing> { };

TEST_P(Placings, WholeWindowOnTheScreen)
{
    const Placing& c = GetParam();
    // The rows show the order: 8 pixels right of the panel (544 + 8 = 552), else 8 left of it
    // (1300 - 8 - 1040 = 252), else against the screen's right edge, over the panel (1920 - 1040 =
    // 880). A window reaching too low moves up: 30 + 994 - 720 = 304.
    const QPoint at = BesidePanel(c.panel, c.window, c.screen);
    EXPECT_EQ(at, c.at);
    const QRect placed(at, c.window);
    if (c.window.width() <= c.screen.width() && c.window.height() <= c.screen.height()) {
        EXPECT_TRUE(c.screen.contains(placed)) << placed.x() << ',' << placed.y();
    }
}

// The panel's frame is 544 x 476 with its title bar; the board's 1040 x 720.
INSTANTIATE_TEST_SUITE_P(Screens, Placings,
    ::testing::Values(Placing{"WideScreenRightOfThePanel", {0, 0, 544, 476}, {1040, 720}, {0, 0, 2560, 1440}, {552, 0}},
        Placing{"FullHdOverlapsTheRightEdgeNever", {0, 0, 544, 476}, {1040, 720}, {0, 0, 1920, 1080}, {552, 0}},
        Placing{"PanelInTheMiddleOfFullHd", {688, 302, 544, 476}, {1040, 720}, {0, 0, 1920, 1080}, {880, 302}},
        Placing{"SmallScreenOverlapsThePanel", {0, 0, 544, 476}, {1040, 720}, {0, 0, 1280, 1024}, {240, 0}},
        Placing{"LeftOfThePanelWhenOnlyThatHasRoom", {1300, 100, 544, 476}, {1040, 720}, {0, 0, 1920, 1080}, {252, 100}},
        Placing{"BelowTheTaskBarAndAbovePanels", {0, 400, 544, 476}, {1040, 720}, {0, 30, 1280, 994}, {240, 304}},
        Placing{"SecondScreenOnTheRight", {1920, 0, 544, 476}, {1040, 720}, {1920, 0, 1280, 1024}, {2160, 0}},
        Placing{"TooSmallKeepsTheTitleBarOnTheScreen", {0, 0, 544, 476}, {1040, 720}, {0, 0, 800, 600}, {0, 0}}));

} // namespace
} // namespace vorelin
