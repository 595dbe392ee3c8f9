/*
 * Checks how CMyTabCtrl paints its tabs and body by grabbing the widget into an image and reading
 * single pixels. FlatTab sets up a shown control with three tabs and supplies tab positions and
 * the two palette colours to compare with. The selected tab must run into the body without a line,
 * the others must be closed by the border colour.
 */
#include "controls/flattab.h"

#include "support/screenshot.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

struct FlatTab {
    FlatTab()
    {
        // The pixel checks rely on this size: the bottom edge is row 200 - 1 = 199.
        tabs.resize(320, 200);
        for (const char* text : {"General", "Images", "Names"})
            tabs.addTab(new QWidget, QString::fromLatin1(text));
        // Selecting the middle tab leaves a closed one on either side of it.
        tabs.setCurrentIndex(1);
        tabs.show();
    }

    // tabRect() counts from the tab bar, the grabbed picture from the whole control, so the bar's
    // position is added.
    QRect Tab(int index) const { return tabs.tabBar()->tabRect(index).translated(tabs.tabBar()->pos()); }
    QRgb Face() const { return tabs.palette().color(QPalette::Button).rgb(); }
    QRgb Border() const { return tabs.palette().color(QPalette::Mid).rgb(); }

    CMyTabCtrl tabs;
};

} // namespace

TEST(FlatTabCtrl, OnlyTheSelectedTabIsOpenTowardsTheBody)
{
    FlatTab flat;
    const QImage picture = flat.tabs.grab().toImage();
    testsupport::SaveScreenshot(picture, QStringLiteral("flat-tab-control"));
    // With equal colours an open and a closed tab would look the same and the checks below would
    // prove nothing.
    ASSERT_NE(flat.Face(), flat.Border());
    for (int i = 0; i < 3; ++i) {
        const QRect tab = flat.Tab(i);
        const QPoint middleOfBottom(tab.center().x(), tab.bottom());
        const QRgb expected = i == 1 ? flat.Face() : flat.Border();
        EXPECT_EQ(picture.pixel(middleOfBottom), expected) << "tab " << i;
        EXPECT_EQ(picture.pixel(tab.center().x(), tab.top()), flat.Border()) << "tab " << i;
    }
    // The body's frame: its left and bottom edges.
    EXPECT_EQ(picture.pixel(0, 150), flat.Border());
    EXPECT_EQ(picture.pixel(160, 199), flat.Border());
    EXPECT_EQ(picture.pixel(160, 150), flat.Face());
}

TEST(FlatTabCtrl, SelectingAnotherTabMovesTheOpening)
{
    FlatTab flat;
    flat.tabs.setCurrentIndex(2);
    const QImage picture = flat.tabs.grab().toImage();
    // Tab 1 was selected by the fixture and must get its bottom line back.
    EXPECT_EQ(picture.pixel(flat.Tab(1).center().x(), flat.Tab(1).bottom()), flat.Border());
    EXPECT_EQ(picture.pixel(flat.Tab(2).center().x(), flat.Tab(2).bottom()), flat.Face());
}

TEST(FlatTabCtrl, WithoutTabsTheBodyIsStillFramed)
{
    // Built directly, since FlatTab would add tabs.
    CMyTabCtrl tabs;
    tabs.resize(200, 100);
    tabs.show();
    const QImage picture = tabs.grab().toImage();
    const QRgb border = tabs.palette().color(QPalette::Mid).rgb();
    EXPECT_EQ(picture.pixel(0, 50), border);
    EXPECT_EQ(picture.pixel(199, 50), border);
    EXPECT_EQ(picture.pixel(100, 99), border);
    EXPECT_EQ(picture.pixel(100, 50), tabs.palette().color(QPalette::Button).rgb());
}
