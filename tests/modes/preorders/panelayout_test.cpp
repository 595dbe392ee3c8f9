// The arithmetic of the two-pane layout: where the bar goes for the settings, and what a
// drag does to them; and the same layout turned by a quarter, panes one above the other, as
// the retouching page has it.

#include "modes/preorders/panelayout.h"

#include "controls/dialogunits.h"
#include "controls/splitters.h"
#include "platform/profile.h"

#include <QWidget>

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

// Bit 1 of the flags shows pane 1 and bit 2 shows pane 2, so 3 means both. The two widths matter
// as a proportion, not as pixels: 100 and 300 on a page of 800 put the bar at 200.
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

// With both panes shown the bar is expected at the page's extent times width1 / (width1 + width2),
// rounded: 100 * 1 / 3 gives 33. With neither shown the widths are ignored and the bar as created
// is scaled instead, 814 * 203 / 407 = 406, and the result is false.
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
        // A value no case expects, so a position that was not written shows up as a failure.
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
    // True where the bar ends up somewhere other than where it was dropped, because it snapped to
    // an edge or was clamped.
    bool moved;
};

TEST(PaneLayout, ApplyDrag)
{
    // New widths are the bar's place scaled to the created extent of 407: 406 on a page of 814
    // gives 203 and 204. Widths that are still the minimums are first replaced by the created 203
    // and 204. A drop at 60, under the minimum of 75, hides pane 1 and stores 60 * 407 / 814 = 30,
    // while hiding pane 2 leaves both widths as they were. On a page of 100, less than 75 + 75,
    // neither pane is hidden.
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

// Pane 1 (the grid) 200 high, the bar 7, pane 2 (the strip) 200, all 100 wide: the bar's
// centre at 203 of 407. With a horizontal base unit of 6 both minimums are 75.
class VerticalPanes : public ::testing::Test {
protected:
    VerticalPanes()
        : m_units({6, 13}), m_grid(new QWidget(&m_page)), m_marker(new QWidget(&m_page)),
          m_strip(new QWidget(&m_page))
    {
        // The profile is filled before the layout is made, so each run starts from both panes
        // visible and heights of 75, whatever an earlier run saved.
        for (const char* value : {"Pane1Visible", "Pane2Visible"})
            WriteProfileInt(kSection, QString::fromLatin1(value), 1);
        for (const char* value : {"Pane1Height", "Pane2Height"})
            WriteProfileInt(kSection, QString::fromLatin1(value), 75);
        m_grid->setGeometry(0, 0, 100, 200);
        m_marker->setGeometry(0, 200, 100, 7);
        m_strip->setGeometry(0, 207, 100, 200);
        m_layout = std::make_unique<CPaneLayout>(m_page, *m_grid, *m_marker, *m_strip, kSection, Qt::Vertical);
        m_layout->Init(QRect(0, 0, 100, 407));
        m_layout->SetActive(true);
    }

    static inline const QString kSection = QStringLiteral("Test\\VerticalPanes");
    DialogBaseUnitsOverride m_units;
    // The page owns the three child widgets, so they are plain pointers. The layout refers to the
    // page and is declared after it, hence destroyed first.
    QWidget m_page;
    QWidget* m_grid;
    QWidget* m_marker;
    QWidget* m_strip;
    std::unique_ptr<CPaneLayout> m_layout;
};

struct VerticalStep {
    const char* name;
    enum { Resize, Drag, DoubleClick } action;
    QSize size; // Resize
    int dragged; // Drag
    int bar;
    unsigned char flags;
    int height1;
    int height2;
    QRect grid; // empty: hidden
    QRect strip;
};

// The steps run on one layout and each starts from the state the last one left, so their order
// matters. At 300 of 814 the bar covers 297 to 304: the grid gets 297 rows and the strip 814 - 304
// = 510. The stored heights become 300 * 407 / 814 = 150 and 257, which is why a double-click can
// bring the bar back to 300.
TEST_F(VerticalPanes, StepsOfResizingDraggingAndDoubleClicking)
{
    const VerticalStep steps[] = {
        {"defaults put the bar at half the height", VerticalStep::Resize, QSize(300, 814), 0, 407, 3, 75, 75,
         QRect(0, 0, 300, 404), QRect(0, 411, 300, 403)},
        {"the first drag starts from the bar as created", VerticalStep::Drag, {}, 300, 300, 3, 150, 257,
         QRect(0, 0, 300, 297), QRect(0, 304, 300, 510)},
        {"near the bottom hides the strip, keeping the proportion", VerticalStep::Drag, {}, 790, 814, 1, 150, 257,
         QRect(0, 0, 300, 811), QRect()},
        {"a double-click shows the strip again", VerticalStep::DoubleClick, {}, 0, 300, 3, 150, 257,
         QRect(0, 0, 300, 297), QRect(0, 304, 300, 510)},
        {"another hides it", VerticalStep::DoubleClick, {}, 0, 814, 1, 150, 257, QRect(0, 0, 300, 811), QRect()},
        {"and one more shows it", VerticalStep::DoubleClick, {}, 0, 300, 3, 150, 257, QRect(0, 0, 300, 297),
         QRect(0, 304, 300, 510)},
        {"near the top hides the grid", VerticalStep::Drag, {}, 40, 0, 2, 20, 387, QRect(), QRect(0, 4, 300, 810)},
        {"a page of no width is not laid out", VerticalStep::Resize, QSize(0, 600), 0, 0, 2, 20, 387, QRect(),
         QRect(0, 4, 300, 810)},
    };
    for (const VerticalStep& step : steps) {
        switch (step.action) {
        case VerticalStep::Resize:
            m_page.resize(step.size);
            m_layout->OnSize();
            break;
        case VerticalStep::Drag:
            // Moves the bar first and announces it afterwards, since the message itself carries no
            // position.
            m_layout->Splitter().SetRows({step.dragged});
            m_layout->OnSplitterMessage(CSplitter::BarsMoved, 0);
            break;
        case VerticalStep::DoubleClick:
            m_layout->OnSplitterMessage(CSplitter::BarDoubleClicked, 1 << 16);
            break;
        }
        EXPECT_EQ(m_layout->BarPosition(), step.bar) << step.name;
        // Panes one above the other have their bar among the splitter's rows, so no column may
        // appear.
        EXPECT_TRUE(m_layout->Splitter().GetColumns().isEmpty()) << step.name;
        const CPaneSettings& settings = m_layout->Settings();
        EXPECT_EQ(int(settings.flags), int(step.flags)) << step.name;
        EXPECT_EQ(settings.width1, step.height1) << step.name;
        EXPECT_EQ(settings.width2, step.height2) << step.name;
        // The page is not shown here, so isVisible() would be false for each child; isHidden()
        // tells what the layout itself asked for.
        EXPECT_EQ(!m_grid->isHidden(), !step.grid.isNull()) << step.name;
        if (!step.grid.isNull())
            EXPECT_EQ(m_grid->geometry(), step.grid) << step.name;
        EXPECT_EQ(!m_strip->isHidden(), !step.strip.isNull()) << step.name;
        if (!step.strip.isNull())
            EXPECT_EQ(m_strip->geometry(), step.strip) << step.name;
        EXPECT_TRUE(m_marker->isHidden()) << step.name;
    }

    // The last steps left flags 2 and heights 20 and 387, so pane 1 is saved as not visible. The
    // default of -1 would give away a key that was not written.
    m_layout->Save();
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Pane1Visible"), -1), 0);
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Pane2Height"), -1), 387);
}

} // namespace
