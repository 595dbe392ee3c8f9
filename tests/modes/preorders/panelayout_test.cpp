// The arithmetic of the two-pane layout: where the bar goes for the settings, and what a
// drag does to them.

#include "modes/preorders/panelayout.h"

#include <gtest/gtest.h>

namespace {

// A layout made 407 pixels wide with its bar centred at 203, minimums of 75.
CPaneGeometry Geometry()
{
    CPaneGeometry geometry;
    geometry.barCentre = 203;
    geometry.initialExtent = 407;
    geometry.minimum1 = 75;
    geometry.minimum2 = 75;
    return geometry;
}

CPaneSettings Settings(unsigned char flags, int width1, int width2)
{
    CPaneSettings settings;
    settings.flags = flags;
    settings.width1 = width1;
    settings.width2 = width2;
    return settings;
}

struct PositionCase {
    const char* name;
    CPaneSettings settings;
    int right;
    int x;
    bool result;
};

TEST(PaneLayout, SplitterPosition)
{
    const PositionCase cases[] = {
        {"defaults: half the width", Settings(3, 75, 75), 800, 400, true},
        {"proportion kept", Settings(3, 100, 300), 800, 200, true},
        {"rounded to nearest", Settings(3, 1, 2), 100, 33, true},
        {"pane 1 hidden: left edge", Settings(2, 100, 300), 800, 0, true},
        {"pane 2 hidden: right edge", Settings(1, 100, 300), 800, 800, true},
        {"zero widths: left edge", Settings(3, 0, 0), 800, 0, true},
        {"none visible: bar centre scaled", Settings(0, 100, 300), 814, 406, false},
    };
    for (const PositionCase& c : cases) {
        int x = -7;
        EXPECT_EQ(Geometry().SplitterPosition(c.settings, 0, c.right, &x), c.result) << c.name;
        EXPECT_EQ(x, c.x) << c.name;
    }
}

struct DragCase {
    const char* name;
    CPaneSettings before;
    int right;
    int dragged;
    int x;
    CPaneSettings after;
    bool moved;
};

TEST(PaneLayout, ApplyDrag)
{
    const DragCase cases[] = {
        // The first drag starts from the bar as created: 203 of 407.
        {"first drag resets small proportions", Settings(3, 75, 75), 407, 300, 300, Settings(3, 300, 107), false},
        {"drag keeps the new proportion", Settings(3, 203, 204), 814, 406, 406, Settings(3, 203, 204), false},
        {"too near the left hides pane 1", Settings(3, 203, 204), 814, 60, 0, Settings(2, 30, 377), true},
        {"too near the right hides pane 2, keeping the proportion", Settings(3, 100, 307), 814, 780, 814,
         Settings(1, 100, 307), true},
        {"beyond the edge is clamped", Settings(3, 203, 204), 814, 900, 814, Settings(1, 203, 204), true},
        {"a page narrower than both minimums keeps the flags", Settings(3, 203, 204), 100, 10, 10,
         Settings(3, 41, 366), false},
    };
    for (const DragCase& c : cases) {
        CPaneSettings settings = c.before;
        int x = c.dragged;
        EXPECT_EQ(Geometry().ApplyDrag(settings, 0, c.right, &x), c.moved) << c.name;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(int(settings.flags), int(c.after.flags)) << c.name;
        EXPECT_EQ(settings.width1, c.after.width1) << c.name;
        EXPECT_EQ(settings.width2, c.after.width2) << c.name;
    }
}

} // namespace
