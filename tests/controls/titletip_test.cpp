/*
 * Checks a title tip, the small window that shows a grid cell's cut-off text in full: when it
 * appears, where it sits and where input goes while it is up. Every test builds a Grid, whose
 * constructor shows the window, waits for the focus and only then creates the tip, since the tip
 * does not show without the focus. SendMouse and SendKey give events to whole windows, so Qt's
 * grabs choose the receiver. Cells and Grid log what reaches them, and the tests compare those
 * logs with the tip's visibility, the mouse grabber and the focus widget.
 */
#include "controls/titletip.h"

#include "support/screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// What a grid's cell area was told, in its own coordinates.
struct Received {
    QEvent::Type type;
    QPoint at;
    Qt::MouseButton button;
    // Record puts 0 here for mouse events; key presses are logged in Grid::keys instead.
    int key;
};

// A grid stand-in: a window whose cell area is a child, as a scroll area's viewport is.
class Grid : public QWidget {
public:
    class Cells : public QWidget {
    public:
        // Without tracking Qt does not deliver a move while no button is held, and the test of
        // moves outside the hover area would find nothing logged.
        explicit Cells(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
        std::vector<Received> received;

    protected:
        void mousePressEvent(QMouseEvent* event) override { Record(event); }
        void mouseReleaseEvent(QMouseEvent* event) override { Record(event); }
        void mouseMoveEvent(QMouseEvent* event) override { Record(event); }

    private:
        void Record(QMouseEvent* event) { received.push_back({event->type(), event->pos(), event->button(), 0}); }
    };

    Grid() : cells(this)
    {
        setFocusPolicy(Qt::StrongFocus);
        // The offset (10, 20) keeps the grid's coordinates apart from the cell area's, so a
        // position handed on without being mapped would not match.
        cells.setGeometry(10, 20, 380, 260);
        setGeometry(200, 150, 400, 300);
        show();
        activateWindow();
        setFocus();
        // Under a real window system the focus arrives later.
        QElapsedTimer waited;
        waited.start();
        // The wait ends after five seconds, so a window system that never gives the focus leads to
        // failed checks and not to a hang.
        while (QGuiApplication::focusWindow() != windowHandle() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        tip.Create(this);
    }

    // A cell of the cell area, in the grid's coordinates.
    QRect Cell(int width) const { return QRect(cells.pos() + QPoint(30, 40), QSize(width, 18)); }

    // As members, the cells and the tip are destroyed before the QWidget base, so the cells have
    // already left their parent when it deletes its remaining children.
    Cells cells;
    CTitleTip tip;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

QString LongText()
{
    return QStringLiteral("A subject name far too long for its narrow cell");
}

// Input as the window system gives it: to the window under the pointer or the focused one,
// from where the program's grabs route it.
void SendMouse(QWidget& window, QEvent::Type type, const QPoint& global, Qt::MouseButton button)
{
    const QPointF local = window.mapFromGlobal(global);
    // A release reports no buttons still held, while a press reports its own button as held, as Qt
    // does for a single button.
    QMouseEvent event(type, local, local, QPointF(global), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    // Sent to the window handle and not to the widget, so that a widget holding the mouse grab
    // receives the event even for a point outside it. The handle exists only once the window has
    // been created.
    QApplication::sendEvent(window.windowHandle(), &event);
    QApplication::processEvents();
}

void SendKey(QWidget& window, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Qt hands a key given to the window to the keyboard grabber if there is one, otherwise to the
    // focus widget.
    QApplication::sendEvent(window.windowHandle(), &press);
    QApplication::processEvents();
}

struct FitCase {
    const char* name;
    // 0 is the exact limit: the text still fits there and is cut off at -1.
    int extra; // the cell's width less what the text needs
    bool shown;
};

// GoogleTest finds this by argument type and prints the case by name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class TitleTipFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(TitleTipFit, ShowsOnlyATextThatIsCutOff)
{
    const FitCase& c = GetParam();
    Grid grid;
    const int xOffset = 3;
    // The cell needs room for the text with a blank either side, the inset before it and
    // twice the inset after it.
    const QString shown = QLatin1Char(' ') + LongText() + QLatin1Char(' ');
    // With an xOffset of 3 this is the width of the padded text plus 9: 3 before it and 6 after
    // it.
    const int needed = QFontMetrics(grid.font()).horizontalAdvance(shown) + 3 * xOffset;
    const QRect cell = grid.Cell(needed + c.extra);

    grid.tip.Show(cell, LongText(), xOffset);
    ASSERT_EQ(grid.tip.isVisible(), c.shown);
    if (!c.shown)
        return;
    // Text() includes the blank on either side, not just the text handed to Show.
    EXPECT_EQ(grid.tip.Text(), shown);
    const QPoint cellOnScreen = grid.mapToGlobal(cell.topLeft());
    EXPECT_EQ(grid.tip.geometry().topLeft(), cellOnScreen + QPoint(xOffset, 0));
    EXPECT_EQ(grid.tip.height(), cell.height());
    EXPECT_GE(grid.tip.width(), needed - 2 * xOffset);
    // The grab is what brings the tip the moves and clicks made outside its own rectangle.
    EXPECT_EQ(QWidget::mouseGrabber(), &grid.tip);
    // The focus stays where it was.
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// which is why they are written as one word.
INSTANTIATE_TEST_SUITE_P(Cases, TitleTipFit,
                         ::testing::Values(FitCase{"ATextThatJustFitsShowsNoTip", 0, false},
                                           FitCase{"ATextInAWideCellShowsNoTip", 200, false},
                                           FitCase{"ATextOnePixelTooWideShowsTheTip", -1, true},
                                           FitCase{"ATextInANarrowCellShowsTheTip", -200, true}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(TitleTip, NothingIsShownWithoutAWindowACellOrTheFocus)
{
    CTitleTip uncreated;
    // Show and Hide must both be harmless before Create.
    uncreated.Show(QRect(0, 0, 10, 18), LongText(), 2);
    uncreated.Hide();
    EXPECT_FALSE(uncreated.isVisible());

    Grid grid;
    // A cell without width shows nothing, however much of the text is cut off.
    grid.tip.Show(QRect(40, 40, 0, 18), LongText(), 2);
    EXPECT_FALSE(grid.tip.isVisible());

    grid.clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    grid.tip.Show(grid.Cell(20), LongText(), 2);
    EXPECT_FALSE(grid.tip.isVisible());
}

TEST(TitleTip, TheTipUsesTheFontGiven)
{
    Grid grid;
    QFont big = grid.font();
    big.setPixelSize(30);
    // At 30 pixels even this short name overflows the 40 pixel cell, so both the decision to show
    // and the width of the tip must come from the font passed in.
    grid.tip.Show(grid.Cell(40), QStringLiteral("Ann"), 2, std::nullopt, big);
    ASSERT_TRUE(grid.tip.isVisible());
    EXPECT_GE(grid.tip.width(), QFontMetrics(big).horizontalAdvance(QStringLiteral(" Ann ")));
}

struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    QEvent::Type type;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class TitleTipClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(TitleTipClick, AClickOnTheTipReachesTheCellBeneath)
{
    const ClickCase& c = GetParam();
    Grid grid;
    const QRect cell = grid.Cell(60);
    grid.tip.Show(cell, LongText(), 3);
    ASSERT_TRUE(grid.tip.isVisible());

    // With the inset of 3 the tip starts at (43, 60) in the grid, so this point is (63, 65) there
    // and (53, 45) in the cell area.
    const QPoint onTip = grid.tip.mapToGlobal(QPoint(20, 5));
    SendMouse(grid.tip, c.type, onTip, c.button);
    // The release goes where the press went.
    QMouseEvent release(QEvent::MouseButtonRelease, grid.tip.mapFromGlobal(onTip), onTip, c.button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&grid.tip, &release);
    QApplication::processEvents();

    EXPECT_FALSE(grid.tip.isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    const QPoint inCells = grid.cells.mapFromGlobal(onTip);
    // Exactly two: the press and the release each arrive once. A double click on the tip is logged
    // as a plain press.
    ASSERT_EQ(grid.cells.received.size(), 2u);
    EXPECT_EQ(grid.cells.received[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(grid.cells.received[0].at, inCells);
    EXPECT_EQ(grid.cells.received[0].button, c.button);
    EXPECT_EQ(grid.cells.received[1].type, QEvent::MouseButtonRelease);
    // Makes sure the point compared above really lies on the cell area.
    EXPECT_TRUE(grid.cells.rect().contains(inCells));
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleTipClick,
                         ::testing::Values(ClickCase{"Left", Qt::LeftButton, QEvent::MouseButtonPress},
                                           ClickCase{"Right", Qt::RightButton, QEvent::MouseButtonPress},
                                           ClickCase{"Middle", Qt::MiddleButton, QEvent::MouseButtonPress},
                                           ClickCase{"DoubleClickComesAsAPress", Qt::LeftButton,
                                                     QEvent::MouseButtonDblClick}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(TitleTip, AKeyHidesTheTipAndReachesTheGridOnce)
{
    Grid grid;
    grid.tip.Show(grid.Cell(60), LongText(), 3);
    ASSERT_TRUE(grid.tip.isVisible());

    SendKey(grid, Qt::Key_Down);
    EXPECT_FALSE(grid.tip.isVisible());
    // Comparing the whole list also catches a key that is delivered twice.
    EXPECT_EQ(grid.keys, std::vector<int>{Qt::Key_Down});

    // Hidden, the tip no longer stands in the way.
    SendKey(grid, Qt::Key_Up);
    EXPECT_EQ(grid.keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Up}));
}

TEST(TitleTip, MovesInsideTheHoverAreaKeepTheTipAndAMoveOutsideGoesToTheWindowBeneath)
{
    Grid grid;
    const QRect cell = grid.Cell(60);
    // A hover area wider than the cell, as a grid gives for a whole row.
    const QRect hover = cell.adjusted(0, 0, 100, 0);
    grid.tip.Show(cell, LongText(), 3, hover);
    ASSERT_TRUE(grid.tip.isVisible());
    QApplication::processEvents();

    SendMouse(grid.tip, QEvent::MouseMove, grid.mapToGlobal(hover.center()), Qt::NoButton);
    // The bottom right of a QRect is its last pixel inside, here (199, 77) in the grid, so the
    // edge still counts as hovering. Both points lie right of the cell, which ends at x = 99.
    SendMouse(grid.tip, QEvent::MouseMove, grid.mapToGlobal(hover.bottomRight()), Qt::NoButton);
    EXPECT_TRUE(grid.tip.isVisible());
    EXPECT_TRUE(grid.cells.received.empty());

    // This is (45, 107) in the grid, 30 pixels under the hover area but still on the cell area,
    // where it becomes (35, 87).
    const QPoint below = grid.mapToGlobal(hover.bottomLeft() + QPoint(5, 30));
    SendMouse(grid.tip, QEvent::MouseMove, below, Qt::NoButton);
    EXPECT_FALSE(grid.tip.isVisible());
    ASSERT_EQ(grid.cells.received.size(), 1u);
    EXPECT_EQ(grid.cells.received[0].type, QEvent::MouseMove);
    EXPECT_EQ(grid.cells.received[0].at, grid.cells.mapFromGlobal(below));

    // A move onto no window of the program only hides the tip.
    grid.tip.Show(cell, LongText(), 3, hover);
    ASSERT_TRUE(grid.tip.isVisible());
    // The grid stands at (200, 150), which puts this point at (50, 30) on the screen, outside the
    // grid.
    SendMouse(grid.tip, QEvent::MouseMove, grid.mapToGlobal(QPoint(-150, -120)), Qt::NoButton);
    EXPECT_FALSE(grid.tip.isVisible());
    EXPECT_EQ(grid.cells.received.size(), 1u);
}

TEST(TitleTip, AShownTipStaysWhereItIsAndOnlyTakesTheNewHoverArea)
{
    Grid grid;
    const QRect cell = grid.Cell(60);
    grid.tip.Show(cell, LongText(), 3);
    const QRect where = grid.tip.geometry();
    const QRect elsewhere = cell.translated(0, 100);
    // No hover area is passed, so the new cell serves as one although the tip keeps its old text
    // and place.
    grid.tip.Show(elsewhere, QStringLiteral("Another text, long enough to be cut off"), 3);
    EXPECT_EQ(grid.tip.geometry(), where);
    EXPECT_EQ(grid.tip.Text(), QLatin1Char(' ') + LongText() + QLatin1Char(' '));
    // The pointer over the old cell is now outside the hover area.
    SendMouse(grid.tip, QEvent::MouseMove, grid.mapToGlobal(cell.center()), Qt::NoButton);
    EXPECT_FALSE(grid.tip.isVisible());
}

TEST(TitleTip, HideLetsGoOfTheMouse)
{
    Grid grid;
    grid.tip.Show(grid.Cell(60), LongText(), 3);
    ASSERT_TRUE(grid.tip.isVisible());
    grid.tip.Hide();
    EXPECT_FALSE(grid.tip.isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The focus never left the grid.
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

TEST(TitleTip, WithNoWindowFocusedTheTipHidesAndDropsWhatComes)
{
    Grid grid;
    grid.tip.Show(grid.Cell(60), LongText(), 3);
    ASSERT_TRUE(grid.tip.isVisible());
    grid.clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QEvent wheelish(QEvent::Enter);
    // A true result means the tip counts the event as handled, even though there is no focused
    // widget to pass it to.
    EXPECT_TRUE(QApplication::sendEvent(&grid.tip, &wheelish));
    EXPECT_FALSE(grid.tip.isVisible());
}

TEST(TitleTip, Screenshot)
{
    Grid grid;
    grid.tip.Show(grid.Cell(90), LongText(), 3);
    ASSERT_TRUE(grid.tip.isVisible());
    // Lets the tip paint before its picture is taken.
    QApplication::processEvents();
    testsupport::SaveScreenshot(grid.tip, QStringLiteral("titletip"));
    grid.tip.Hide();
}

} // namespace
