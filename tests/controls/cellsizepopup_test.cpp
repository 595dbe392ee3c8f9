/*
 * Opens a CCellSizeCtl popup on a described screen, drives it with mouse and key events, and
 * checks the counts it holds and where its window lies. The counts go in through across and down
 * before the popup opens, change while it is open, and are read from the same members after it
 * closes. Opened and MoveTo carry this for many of the tests. Those that call Track queue their
 * input beforehand, because Track returns when the popup has closed.
 */
#include "controls/cellsizepopup.h"

#include "sendinput.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace controlstest;

namespace {

// 1280 x 1024 at 96 dpi: boxes of 30 pixels, gaps of 1, 31 a cell; the frame 6 across.
CellSizeScreen TestScreen()
{
    // A described screen keeps the expected pixels the same whatever display the tests run on.
    CellSizeScreen screen;
    screen.workArea = QRect(0, 0, 1280, 1024);
    screen.virtualScreen = QSize(1280, 1024);
    screen.dpiX = screen.dpiY = 96;
    screen.frameMetric = 4;
    return screen;
}

void MoveTo(CCellSizeCtl& ctl, QPoint screen)
{
    // The offset is taken from the window's present geometry, since an earlier move may have
    // resized the window or shifted its top left corner.
    const QPoint local = screen - ctl.geometry().topLeft();
    QMouseEvent event(QEvent::MouseMove, local, screen, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ctl, &event);
}

// Keeps a popup open for one scope and closes it on the way out, also after a test has already
// closed it by key or click.
struct Opened {
    Opened(int across, int down, QPoint at) : ctl(TestScreen())
    {
        // The counts have to be set before Open, which sizes and places the window from them.
        ctl.across = across;
        ctl.down = down;
        ctl.Open(at, nullptr);
    }
    ~Opened() { ctl.close(); }
    CCellSizeCtl ctl;
};

} // namespace

TEST(CellSizeCtl, MetricsAndMaximaFollowTheScreen)
{
    CCellSizeCtl ctl(TestScreen());
    EXPECT_EQ(ctl.BoxSize(), QSize(30, 30));
    EXPECT_EQ(ctl.GapSize(), QSize(1, 1));
    // 1275 / 31 gives 41 columns and 1019 / 31 gives 32 rows; a part of a cell is dropped.
    EXPECT_EQ(ctl.GetMaximumAcross(), (1280 - 4 - 1) / 31);
    EXPECT_EQ(ctl.GetMaximumDown(), (1024 - 4 - 1) / 31);
    EXPECT_EQ(ctl.WindowSize(3, 2), QSize(1 + 31 * 3 + 6, 1 + 31 * 2 + 6));

    // The work area stays large, so the maximum comes from virtualScreen: (20 - 4 - 1) / 31 is 0,
    // which is raised to 1.
    CellSizeScreen tiny = TestScreen();
    tiny.virtualScreen = QSize(20, 20);
    EXPECT_EQ(CCellSizeCtl(tiny).GetMaximumAcross(), 1);
}

TEST(CellSizeCtl, OpensGrowingTowardsTheMiddleOfTheScreen)
{
    // The fixed corner lies opposite the growing directions and is inclusive: a window at x 897
    // that is 100 wide ends at 996. The opening point sits at the selection's growing corner, so
    // opening at x 300 puts the selection on 206 to 299. In the last case the window would start
    // at 1267, 1017 and is pushed back to 1280 - 100 and 1024 - 69.
    struct Case {
        QPoint at;
        CCellSizeCtl::Direction direction;
        QRect window;
        QPoint fixed;
        QRect selection;
    };
    // 3 x 2: the window is 100 x 69, the selection 94 x 63.
    const Case cases[] = {
        {{300, 200}, CCellSizeCtl::RightDown, {203, 134, 100, 69}, {203, 134}, {206, 137, 94, 63}},
        {{900, 200}, CCellSizeCtl::LeftDown, {897, 134, 100, 69}, {996, 134}, {900, 137, 94, 63}},
        {{100, 900}, CCellSizeCtl::RightUp, {3, 897, 100, 69}, {3, 965}, {6, 900, 94, 63}},
        {{900, 900}, CCellSizeCtl::LeftUp, {897, 897, 100, 69}, {996, 965}, {900, 900, 94, 63}},
        // Kept on the work area.
        {{1270, 1020}, CCellSizeCtl::LeftUp, {1180, 955, 100, 69}, {1279, 1023}, {1183, 958, 94, 63}},
    };
    for (const Case& c : cases) {
        Opened opened(3, 2, c.at);
        EXPECT_EQ(opened.ctl.GetDirection(), c.direction) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(opened.ctl.geometry(), c.window) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(opened.ctl.GetFixedCorner(), c.fixed) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(opened.ctl.GetSelection(), c.selection) << c.at.x() << "," << c.at.y();
    }
}

TEST(CellSizeCtl, StaysOnAWorkAreaThatDoesNotStartAtTheOrigin)
{
    CellSizeScreen screen = TestScreen();
    screen.workArea = QRect(50, 40, 1200, 900); // its middle is at x 650, y 490
    CCellSizeCtl ctl(screen);
    ctl.across = 3;
    ctl.down = 2;
    // Placed by the pointer alone, the window would start at 60 - 97, left of the work area, so it
    // is pushed to the area's corner.
    ctl.Open({60, 50}, nullptr);
    EXPECT_EQ(ctl.GetDirection(), CCellSizeCtl::RightDown);
    EXPECT_EQ(ctl.geometry(), QRect(50, 40, 100, 69));
    ctl.close();

    // This point is past half the area's width and height, 600 and 450, but before its middle, so
    // the answer is right only if the area's own origin is counted.
    ctl.Open({620, 480}, nullptr);
    EXPECT_EQ(ctl.GetDirection(), CCellSizeCtl::RightDown);
    ctl.close();
    ctl.Open({660, 500}, nullptr);
    EXPECT_EQ(ctl.GetDirection(), CCellSizeCtl::LeftUp);
    ctl.close();
}

TEST(CellSizeCtl, DraggingPastTheSelectionAddsColumnsAndBackTakesThemAway)
{
    Opened opened(3, 2, {100, 900});
    CCellSizeCtl& ctl = opened.ctl;
    const QPoint start(100, 900);

    MoveTo(ctl, start + QPoint(30, 0)); // one box width right of the selection
    EXPECT_EQ(ctl.across, 4);
    EXPECT_EQ(ctl.down, 2);
    EXPECT_EQ(ctl.geometry(), QRect(3, 897, 131, 69)); // wider to the right, same corner
    testsupport::SaveScreenshot(ctl, QStringLiteral("cell-size-popup"));

    MoveTo(ctl, start);
    EXPECT_EQ(ctl.across, 3);
    // The pointer has been at the growing edge by now, so one cell of 31 pixels back takes a
    // column away.
    MoveTo(ctl, start - QPoint(31, 0));
    EXPECT_EQ(ctl.across, 2);
    EXPECT_EQ(ctl.GetShownColumns(), 3); // the columns it opened with stay drawn
    EXPECT_EQ(ctl.geometry().width(), 100);

    // The pointer is now 40 above the opening point, more than one cell of 31, which takes the
    // rows from 2 to 4.
    MoveTo(ctl, start - QPoint(31, 40)); // up: more rows, growing upwards
    EXPECT_EQ(ctl.down, 4);
    EXPECT_EQ(ctl.geometry().bottom(), 965);
}

TEST(CellSizeCtl, MovesInsideTheSelectionBeforeReachingItsEdgeChangeNothing)
{
    Opened opened(3, 3, {300, 200});
    CCellSizeCtl& ctl = opened.ctl;
    const QRect selection = ctl.GetSelection();
    // So near the top left corner the pointer would stand for a single cell if it counted at once.
    // It starts to count when it has reached the growing edge.
    MoveTo(ctl, selection.topLeft() + QPoint(5, 5));
    EXPECT_EQ(ctl.across, 3);
    EXPECT_EQ(ctl.down, 3);
}

TEST(CellSizeCtl, EscapeRestoresTheOpeningCounts)
{
    Opened opened(3, 2, {300, 200});
    CCellSizeCtl& ctl = opened.ctl;
    // Pointer and key both act before Escape, so the restore must go back to the opening counts
    // and not undo just the last step.
    MoveTo(ctl, {360, 300});
    Key(&ctl, Qt::Key_Right);
    EXPECT_NE(ctl.across, 3);
    Key(&ctl, Qt::Key_Escape);
    EXPECT_FALSE(ctl.IsOpen());
    EXPECT_EQ(ctl.across, 3);
    EXPECT_EQ(ctl.down, 2);
}

TEST(CellSizeCtl, ArrowKeysFollowTheDirectionAndStopAtOne)
{
    // This popup grows left and up, so Left and Up add a cell; in the one below, which grows right
    // and down, the same keys take one away.
    Opened leftUp(2, 2, {900, 900});
    Key(&leftUp.ctl, Qt::Key_Left);
    Key(&leftUp.ctl, Qt::Key_Up);
    EXPECT_EQ(leftUp.ctl.across, 3);
    EXPECT_EQ(leftUp.ctl.down, 3);

    Opened rightDown(2, 1, {300, 200});
    // The first press brings 2 down to 1 and the other three must leave it there.
    for (int i = 0; i < 4; ++i)
        Key(&rightDown.ctl, Qt::Key_Left);
    Key(&rightDown.ctl, Qt::Key_Up);
    EXPECT_EQ(rightDown.ctl.across, 1);
    EXPECT_EQ(rightDown.ctl.down, 1);
    Key(&rightDown.ctl, Qt::Key_Down);
    EXPECT_EQ(rightDown.ctl.down, 2);
    Key(&rightDown.ctl, Qt::Key_Return);
    EXPECT_FALSE(rightDown.ctl.IsOpen());
    EXPECT_EQ(rightDown.ctl.down, 2);
}

TEST(CellSizeCtl, TheOpeningReleaseDoesNothingAndAClickCloses)
{
    Opened opened(2, 2, {300, 200});
    CCellSizeCtl& ctl = opened.ctl;
    // No press came before this release, so it counts as the end of the click that opened the
    // popup.
    Release(&ctl, {10, 10});
    EXPECT_TRUE(ctl.IsOpen());
    Press(&ctl, {10, 10});
    Release(&ctl, {10, 10});
    EXPECT_FALSE(ctl.IsOpen());
}

TEST(CellSizeCtl, PaintsTheSelectedBoxes)
{
    Opened opened(2, 1, {900, 900}); // grows left and up: the selection is bottom-right
    CCellSizeCtl& ctl = opened.ctl;
    Key(&ctl, Qt::Key_Left);
    Key(&ctl, Qt::Key_Down); // stays at one row
    const QImage picture = ctl.grab().toImage();
    const QPoint client = ctl.contentsRect().topLeft();
    // Reads the middle of a box: after a leading gap of 1, box 2 is sampled at x 1 + 62 + 15 = 78
    // inside the frame.
    auto box = [&](int c, int r) { return picture.pixel(client + QPoint(1 + 31 * c + 15, 1 + 31 * r + 15)); };
    EXPECT_EQ(ctl.across, 3);
    EXPECT_EQ(box(0, 0), qRgb(0, 0, 128));
    EXPECT_EQ(box(2, 0), qRgb(0, 0, 128));
}

TEST(CellSizeCtl, TrackRunsUntilThePopupCloses)
{
    CCellSizeCtl ctl(TestScreen());
    ctl.across = 3;
    ctl.down = 3;
    // Queued before Track, because the keys can be delivered only by the event loop that Track
    // runs; Return then ends that loop.
    QTimer::singleShot(0, [&] {
        Key(&ctl, Qt::Key_Right);
        Key(&ctl, Qt::Key_Return);
    });
    EXPECT_TRUE(ctl.Track({300, 200}, nullptr));
    EXPECT_FALSE(ctl.IsOpen());
    EXPECT_EQ(ctl.across, 4);
}

TEST(CellSizeCtl, AQuitWhileOpenClosesThePopupAndStillQuits)
{
    CCellSizeCtl ctl(TestScreen());
    bool tracked = false;
    QTimer::singleShot(0, [&] {
        // The exit fires inside Track's loop while the application's loop waits beneath it, so
        // Track has to end its own and let the code 7 through.
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        tracked = ctl.Track({300, 200}, nullptr);
    });
    // The application's own loop, which also clears the quit once it has ended.
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(tracked);
    EXPECT_FALSE(ctl.IsOpen());
    EXPECT_FALSE(ctl.isVisible());
}

TEST(CellSizeCtl, GrowsNoFurtherThanTheEdgeOfTheWorkArea)
{
    struct Case {
        QPoint at;
        Qt::Key wider;
        Qt::Key taller;
        QPoint far; // a pointer far past the work area in the growing directions
    };
    const Case cases[] = {
        {{300, 200}, Qt::Key_Right, Qt::Key_Down, {5000, 5000}},
        {{900, 200}, Qt::Key_Left, Qt::Key_Down, {-5000, 5000}},
        {{100, 900}, Qt::Key_Right, Qt::Key_Up, {5000, -5000}},
        {{900, 900}, Qt::Key_Left, Qt::Key_Up, {-5000, -5000}},
    };
    const QRect work = TestScreen().workArea;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opened at " << c.at.x() << "," << c.at.y());
        Opened byKeys(3, 2, c.at);
        // Sixty presses exceed the maxima of 41 columns and 32 rows, so a limit stops the growth
        // and not the end of the loop.
        for (int i = 0; i < 60; ++i) {
            Key(&byKeys.ctl, c.wider);
            Key(&byKeys.ctl, c.taller);
        }
        const QRect grown = byKeys.ctl.geometry();
        EXPECT_TRUE(work.contains(grown)) << grown.x() << "," << grown.y() << " " << grown.width() << "x" << grown.height();
        // As large as fits: one more column or row would leave the work area.
        const int spareAcross = c.wider == Qt::Key_Right ? work.right() - grown.right() : grown.left() - work.left();
        const int spareDown = c.taller == Qt::Key_Down ? work.bottom() - grown.bottom() : grown.top() - work.top();
        // Another cell needs 31 pixels. Opened at 300, 200 the left edge is 203, so 34 columns
        // make the window 1061 wide and end it at 1263, 16 short of 1279.
        EXPECT_LT(spareAcross, 31);
        EXPECT_LT(spareDown, 31);
        EXPECT_LE(byKeys.ctl.across, byKeys.ctl.GetMaximumAcross());
        EXPECT_LE(byKeys.ctl.down, byKeys.ctl.GetMaximumDown());

        // A single jump of the pointer must end at the same size as the many steps by key.
        Opened byMouse(3, 2, c.at);
        MoveTo(byMouse.ctl, c.far);
        EXPECT_EQ(byMouse.ctl.geometry(), grown);
        EXPECT_EQ(byMouse.ctl.across, byKeys.ctl.across);
        EXPECT_EQ(byMouse.ctl.down, byKeys.ctl.down);
    }
}

TEST(CellSizeCtl, CountsBeyondTheWorkAreaOpenCutToItAndEscapeGivesThemBack)
{
    CellSizeScreen screen = TestScreen();
    screen.workArea = QRect(1280, 100, 400, 300); // a small second screen right of the first
    screen.virtualScreen = QSize(1680, 1024);
    CCellSizeCtl ctl(screen);
    // Twenty is below the maxima of this virtual screen, so the cut comes from the work area: 393
    // / 31 gives 12 columns and 293 / 31 gives 9 rows.
    ctl.across = 20;
    ctl.down = 20;
    ctl.Open({1300, 380}, nullptr);
    EXPECT_EQ(ctl.across, (400 - 1 - 6) / 31);
    EXPECT_EQ(ctl.down, (300 - 1 - 6) / 31);
    EXPECT_TRUE(screen.workArea.contains(ctl.geometry()));
    // x 1300 is left of the area's middle at 1480, and y 380 is below its middle at 250.
    EXPECT_EQ(ctl.GetDirection(), CCellSizeCtl::RightUp);
    Key(&ctl, Qt::Key_Escape);
    EXPECT_EQ(ctl.across, 20);
    EXPECT_EQ(ctl.down, 20);
}

TEST(CellSizeCtl, WithoutAScreenGivenKeepsToTheScreenItOpensOn)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The expectations come from the real primary screen, so they hold for whatever size it has.
    const QRect work = screen->availableGeometry();
    CCellSizeCtl ctl;
    ctl.across = ctl.GetMaximumAcross();
    ctl.down = ctl.GetMaximumDown();
    ctl.Open(work.bottomRight() - QPoint(2, 2), nullptr);
    EXPECT_TRUE(work.contains(ctl.geometry()));
    EXPECT_EQ(ctl.GetDirection(), CCellSizeCtl::LeftUp);
    ctl.close();
}
