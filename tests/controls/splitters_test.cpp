/*
 * Checks the lookup of splitter bars, the window-less CSplitter and the CMySplitterWnd widget. The
 * CSplitter tests send mouse events to a Page, which passes them on to the splitter attached to
 * it, and then read positions and cursor back from the splitter. Notices of moves and double
 * clicks can still be queued when the mouse call returns, so those tests read them through Posted.
 * The window tests write pane sizes to a profile file in a temporary directory and load them from
 * there.
 */
#include "controls/splitters.h"

#include "platform/profile.h"
#include "sendinput.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace controlstest;

namespace {

// Given to the CSplitter constructor and expected back as the message of each notice.
constexpr unsigned SplitterMessage = 1124;

// One Notify signal as received. In these tests wParam 0 with lParam 0 reports a finished move. A
// wParam of 1 reports a double click, with the one-based column number in the low 16 bits of
// lParam and the row number above them.
struct Notification {
    unsigned message;
    quintptr wParam;
    qintptr lParam;
    bool operator==(const Notification& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows the three
// numbers instead of raw bytes.
void PrintTo(const Notification& n, std::ostream* out)
{
    *out << "(" << n.message << ", " << n.wParam << ", " << n.lParam << ")";
}

// A page that lays out its own panes and hands its events to a window-less splitter.
class Page : public QWidget {
public:
    // The splitter is held by reference and must outlive the page. The tests declare it first,
    // since locals are destroyed in reverse order.
    explicit Page(CSplitter& splitter) : m_splitter(splitter)
    {
        // The tests count on this size: a column bar dragged too far right stops at 300.
        resize(300, 200);
        // From here on the splitter sees the page's mouse events, which is why Page overrides no
        // mouse handler.
        splitter.Attach(this);
        // With the page as context object the connection ends when the page is destroyed, so the
        // captured pointer is not used after that.
        QObject::connect(&splitter, &CSplitter::Notify, this,
                         [this](unsigned m, quintptr w, qintptr l) { notifications.push_back({m, w, l}); });
    }

    // In order of arrival and not cleared during a test, so each check sees all notices since the
    // page was made.
    std::vector<Notification> notifications;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int x : m_splitter.GetColumns())
            painter.fillRect(x - 1, 0, 3, height(), Qt::darkGray);
        for (int y : m_splitter.GetRows())
            painter.fillRect(0, y - 1, width(), 3, Qt::darkGray);
        // Comes last because the white fill and the bars would otherwise cover the tracking line.
        m_splitter.OnPaint(this, painter);
    }

private:
    CSplitter& m_splitter;
};

// Delivers what is still queued and returns a copy of all notices so far. Tests that expect no
// notice need it too, or an empty list might only mean that nothing was delivered yet.
std::vector<Notification> Posted(Page& page)
{
    QCoreApplication::processEvents();
    return page.notifications;
}

} // namespace

TEST(SplitterPositions, InsertKeepsOrderAndPlacesEqualPositionsLast)
{
    QVector<int> positions;
    // The result is the index of the new entry: 40 goes to 0, 10 goes before it at 0, and the
    // second 40 goes behind the first at 2.
    EXPECT_EQ(InsertSplitterPosition(positions, 40), 0);
    EXPECT_EQ(InsertSplitterPosition(positions, 10), 0);
    EXPECT_EQ(InsertSplitterPosition(positions, 40), 2);
    EXPECT_EQ(positions, (QVector<int>{10, 40, 40}));
}

// A bar is hit from up to 3 pixels away, and the hit gives the first and last index of the bars in
// reach, or -1 twice for none. At 101 in {50, 100, 102, 103} the distances are 51, 1, 1 and 2, so
// the run is 1 to 3. At 99 in {50, 100, 102, 200} the bar at 102 is just within reach, so the run
// is 1 to 2.
TEST(SplitterPositions, HitTestTakesTheRunOfBarsWithinReach)
{
    struct Case {
        QVector<int> bars;
        int at;
        SplitterHit hit;
    };
    const Case cases[] = {
        {{100}, 100, {0, -1}},
        {{100}, 103, {0, -1}},
        {{100}, 96, {-1, -1}}, // 4 pixels away is out of reach
        {{100}, 104, {-1, -1}},
        {{100, 102}, 101, {0, 1}},
        {{50, 100, 102, 103}, 101, {1, 3}},
        {{50, 100, 102, 200}, 99, {1, 2}},
        {{50, 100, 200}, 150, {-1, -1}},
        {{}, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        const SplitterHit hit = HitTestSplitterBars(c.bars, c.at);
        EXPECT_EQ(hit.first, c.hit.first) << "at " << c.at;
        EXPECT_EQ(hit.last, c.hit.last) << "at " << c.at;
    }
}

TEST(Splitter, SetAndGetKeepThePositionsSorted)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({200, 50, 120});
    splitter.AddColumn(60);
    splitter.SetRows({30});
    EXPECT_EQ(splitter.GetColumns(), (QVector<int>{50, 60, 120, 200}));
    EXPECT_EQ(splitter.GetRows(), (QVector<int>{30}));
}

TEST(Splitter, DraggingAColumnBarMovesItAndPostsTheMove)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    Page page(splitter);

    // The press is one pixel off the bar, yet the bar ends at 150 and not at 149: it goes to the
    // pointer, without keeping the distance at which it was taken.
    Press(&page, {101, 50});
    EXPECT_TRUE(splitter.IsDragging());
    Drag(&page, {150, 60});
    EXPECT_EQ(splitter.GetColumns(), QVector<int>{100}); // moved only on release
    EXPECT_TRUE(page.notifications.empty());
    Release(&page, {150, 60});

    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_EQ(splitter.GetColumns(), QVector<int>{150});
    EXPECT_EQ(Posted(page), (std::vector<Notification>{{SplitterMessage, 0, 0}}));
}

TEST(Splitter, ADragStopsAtTheNeighboursAndTheWindowEdges)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({50, 100, 200});
    splitter.SetRows({80});
    Page page(splitter);

    // The pointer is at y = 10, far from the row bar at 80, so only the column bar is taken. Its
    // left neighbour at 50 stops it on the way to 10.
    Press(&page, {100, 10});
    Drag(&page, {10, 10});
    Release(&page, {10, 10});
    EXPECT_EQ(splitter.GetColumns(), (QVector<int>{50, 50, 200})); // may come to lie on its neighbour

    // The last bar has no neighbour to its right, so the page's width of 300 stops it.
    Press(&page, {200, 10});
    Drag(&page, {999, 10});
    Release(&page, {999, 10});
    EXPECT_EQ(splitter.GetColumns(), (QVector<int>{50, 50, 300}));

    // By now the columns are at 50, 50 and 300, so x = 150 touches none of them and only the row
    // bar moves. The top edge stops it at 0.
    Press(&page, {150, 80});
    Drag(&page, {150, -40});
    Release(&page, {150, -40});
    EXPECT_EQ(splitter.GetRows(), QVector<int>{0});
}

TEST(Splitter, BarsTakenTogetherSeparateInTheDirectionOfTheDrag)
{
    CSplitter splitter(SplitterMessage);
    Page page(splitter);

    splitter.SetColumns({100, 102});
    // 101 is one pixel from both bars. Dragged left, the lower one goes along and 102 stays.
    // Dragged right, below, the upper one goes and 100 stays, so the order holds either way.
    Press(&page, {101, 10});
    Drag(&page, {60, 10});
    Release(&page, {60, 10});
    EXPECT_EQ(splitter.GetColumns(), (QVector<int>{60, 102}));

    splitter.SetColumns({100, 102});
    Press(&page, {101, 10});
    Drag(&page, {140, 10});
    Release(&page, {140, 10});
    EXPECT_EQ(splitter.GetColumns(), (QVector<int>{100, 140}));
}

TEST(Splitter, ACrossingDragsBothBars)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    splitter.SetRows({80});
    Page page(splitter);

    // The point is one pixel from each bar. The cursor has to show the crossing before a button is
    // down.
    Hover(&page, {101, 79});
    EXPECT_EQ(splitter.CurrentCursor(), CSplitter::CrossCursor);
    Press(&page, {101, 79});
    Drag(&page, {120, 90});
    Release(&page, {120, 90});
    EXPECT_EQ(splitter.GetColumns(), QVector<int>{120});
    EXPECT_EQ(splitter.GetRows(), QVector<int>{90});
}

TEST(Splitter, APressAwayFromTheBarsReachesTheHost)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    Page page(splitter);
    // 96 is 4 pixels from the bar, one beyond reach. The event goes straight to OnMessage because
    // its result is what is tested: false leaves the press to the host.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(96, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(splitter.OnMessage(&page, &press));
    EXPECT_FALSE(splitter.IsDragging());
}

TEST(Splitter, APressAndReleaseWithoutMovingChangesNothing)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    Page page(splitter);
    // Pressed 2 pixels beside the bar. Without a move the bar stays at 100 instead of jumping to
    // 102, and no notice is sent.
    Press(&page, {102, 10});
    Release(&page, {102, 10});
    EXPECT_EQ(splitter.GetColumns(), QVector<int>{100});
    EXPECT_TRUE(Posted(page).empty());
}

TEST(Splitter, AResizeOrAListChangeEndsTheDragUnapplied)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    Page page(splitter);
    // A hidden widget gets its resize event only when it is shown, so without this the resize
    // below would not reach the splitter during the drag.
    page.show();

    Press(&page, {100, 10});
    Drag(&page, {150, 10});
    page.resize(320, 200);
    EXPECT_FALSE(splitter.IsDragging());
    // The button is still down when the drag ends early, so a release follows, and it must not
    // apply the position reached before.
    Release(&page, {150, 10});
    EXPECT_EQ(splitter.GetColumns(), QVector<int>{100});

    Press(&page, {100, 10});
    Drag(&page, {150, 10});
    // A change to the row list ends the drag of a column bar as well.
    splitter.AddRow(20);
    EXPECT_FALSE(splitter.IsDragging());
    Release(&page, {150, 10});
    EXPECT_EQ(splitter.GetColumns(), QVector<int>{100});
    EXPECT_TRUE(Posted(page).empty());
}

TEST(Splitter, DoubleClickPostsTheOneBasedBarNumbers)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({50, 100, 150});
    splitter.SetRows({120});
    Page page(splitter);

    // The bar at 100 is the second column, so lParam is 2. The only row gives 1 << 16, which is
    // 65536, with a zero column half because no column was hit. The crossing of 150 and 120 gives
    // 3 | 65536, which is 65539.
    DoubleClick(&page, {101, 10});
    DoubleClick(&page, {10, 121});
    DoubleClick(&page, {150, 120});
    EXPECT_EQ(Posted(page), (std::vector<Notification>{{SplitterMessage, 1, 2},
                                                       {SplitterMessage, 1, 1 << 16},
                                                       {SplitterMessage, 1, 3 | 1 << 16}}));
    EXPECT_EQ(splitter.GetColumns(), (QVector<int>{50, 100, 150}));
}

TEST(Splitter, CursorFollowsWhatLiesUnderThePointer)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    splitter.SetRows({80});
    Page page(splitter);

    struct Case {
        QPoint at;
        CSplitter::Cursor cursor;
        Qt::CursorShape shape;
    };
    // The cases run in order on one page, so the last also checks that the arrow returns after a
    // bar cursor was set.
    const Case cases[] = {
        {{100, 10}, CSplitter::ColumnCursor, Qt::SplitHCursor},
        {{10, 82}, CSplitter::RowCursor, Qt::SplitVCursor},
        {{98, 81}, CSplitter::CrossCursor, Qt::SizeAllCursor},
        {{10, 10}, CSplitter::NoCursor, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        Hover(&page, c.at);
        EXPECT_EQ(splitter.CurrentCursor(), c.cursor) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(page.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

TEST(Splitter, TrackingLineIsDrawnOverTheHostDuringADrag)
{
    CSplitter splitter(SplitterMessage);
    splitter.SetColumns({100});
    Page page(splitter);
    page.show();

    Press(&page, {100, 10});
    Drag(&page, {200, 10});
    // The grab paints through paintEvent, so it holds the panes, the bar and whatever OnPaint
    // adds.
    const QImage during = page.grab().toImage();
    testsupport::SaveScreenshot(during, QStringLiteral("splitter-drag"));
    // The line shows as black on the white page. Each row counts once if x = 199 or 200 is black,
    // and more than 66 of the 200 rows must count, which leaves room for a line with gaps.
    int inverted = 0;
    for (int y = 0; y < page.height(); ++y)
        inverted += during.pixelColor(199, y) == QColor(Qt::black) || during.pixelColor(200, y) == QColor(Qt::black);
    EXPECT_GT(inverted, page.height() / 3);

    Release(&page, {200, 10});
    const QImage after = page.grab().toImage();
    EXPECT_EQ(after.pixelColor(200, 10), QColor(Qt::darkGray)); // the bar itself now
    EXPECT_EQ(after.pixelColor(150, 10), QColor(Qt::white));
}

// --- the splitter window ---

namespace {

struct SplitterWindowTest : ::testing::Test {
    // Must stay before profile, whose initialiser asks it for a path. Destruction runs the other
    // way, so the override ends before the directory is removed.
    QTemporaryDir dir;
    ProfileFileOverride profile{dir.filePath(QStringLiteral("profile.ini"))};
};

} // namespace

namespace {

// A shown splitter of two labelled panes.
struct TwoPanes {
    // The orientation decides whether the panes are two columns or two rows. Across them the
    // splitter counts as a single row or column of full extent, which is why Row0 Size is 300
    // below.
    explicit TwoPanes(Qt::Orientation orientation) : splitter(orientation)
    {
        splitter.addWidget(new QLabel(QStringLiteral("first")));
        splitter.addWidget(new QLabel(QStringLiteral("second")));
        splitter.resize(400, 300);
        splitter.show();
    }
    CMySplitterWnd splitter;
};

} // namespace

TEST_F(SplitterWindowTest, SavedSizesComeBackOnLoad)
{
    const QString section = QStringLiteral("Details Frame\\Split 1\\");
    QList<int> saved;
    {
        TwoPanes panes(Qt::Horizontal);
        panes.splitter.SetColumnInfo(0, 150, 20);
        panes.splitter.SetColumnInfo(1, 240, 30);
        // Read back instead of assuming 150 and 240, since the splitter may fit the sizes to its
        // width.
        saved = panes.splitter.sizes();
        panes.splitter.SaveState(section);
        testsupport::SaveScreenshot(panes.splitter, QStringLiteral("splitter-window"));
    }
    // The default of -1 differs from the expected values, so a missing entry cannot pass for a
    // saved one.
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Row0 Size"), -1), 300);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Row0 Minumum"), -1), 0);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Col0 Size"), -1), saved[0]);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Col1 Size"), -1), saved[1]);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Col1 Minumum"), -1), 30);
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("Col2 Size")));
    EXPECT_LT(saved[0], saved[1]);

    TwoPanes again(Qt::Horizontal);
    // If a fresh splitter already had these sizes, the check after loading would prove nothing.
    EXPECT_NE(again.splitter.sizes(), saved);
    EXPECT_TRUE(again.splitter.LoadState(section));
    EXPECT_EQ(again.splitter.sizes(), saved);
    int current = 0;
    int minimum = 0;
    again.splitter.GetColumnInfo(0, current, minimum);
    EXPECT_EQ(current, saved[0]);
    EXPECT_EQ(minimum, 20);
    again.splitter.GetRowInfo(0, current, minimum);
    EXPECT_EQ(current, 300);
}

TEST_F(SplitterWindowTest, LoadStopsAtTheFirstMissingValueAndKeepsTheSizes)
{
    const QString section = QStringLiteral("Poses Frame\\Split 2\\");
    TwoPanes panes(Qt::Vertical);
    panes.splitter.SetRowInfo(0, 100, 5);
    const QList<int> before = panes.splitter.sizes();

    // Only the size of row 0 is missing. It is the first value needed, so nothing is applied: the
    // minimum stays 5 although 10 is in the profile.
    WriteProfileInt(section, QStringLiteral("Row0 Minumum"), 10);
    WriteProfileInt(section, QStringLiteral("Row1 Size"), 200);
    WriteProfileInt(section, QStringLiteral("Row1 Minumum"), 10);
    EXPECT_FALSE(panes.splitter.LoadState(section));
    EXPECT_EQ(panes.splitter.sizes(), before);
    int current = 0;
    int minimum = 0;
    panes.splitter.GetRowInfo(0, current, minimum);
    EXPECT_EQ(minimum, 5);

    // Row 0 complete, row 1 half there: row 0 keeps what it read.
    WriteProfileInt(section, QStringLiteral("Row0 Size"), 60);
    DeleteProfileEntry(section, QStringLiteral("Row1 Minumum"));
    // False means that the load was incomplete, not that nothing changed: row 0 now has 60 and 10,
    // so a caller cannot count on the old sizes.
    EXPECT_FALSE(panes.splitter.LoadState(section));
    panes.splitter.GetRowInfo(0, current, minimum);
    EXPECT_EQ(current, 60);
    EXPECT_EQ(minimum, 10);
}

TEST_F(SplitterWindowTest, LayoutChangesAreNotifiedWithTheControlId)
{
    CMySplitterWnd splitter(Qt::Horizontal);
    splitter.addWidget(new QLabel(QStringLiteral("a")));
    splitter.addWidget(new QLabel(QStringLiteral("b")));
    std::vector<std::pair<int, int>> seen;
    QObject::connect(&splitter, &CMySplitterWnd::Notify, [&](int id, int code) { seen.emplace_back(id, code); });
    splitter.RecalcLayout();
    splitter.resize(200, 100);
    splitter.show();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(seen.empty());
    for (const auto& [id, code] : seen) {
        EXPECT_EQ(id, CMySplitterWnd::FirstPaneId);
        EXPECT_EQ(code, 1);
    }
}
