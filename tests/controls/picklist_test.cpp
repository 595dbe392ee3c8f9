/*
 * Checks the selection, scrolling, sizing and signals of CPickList by calling it directly and by
 * sending synthetic mouse, key, wheel and focus events. Mouse events for entries go to the
 * viewport and those for resizing to the grip child, while keys go to the list itself. Spy and
 * RecordingList collect the indexes carried by signals and virtual hooks, so tests can tell a
 * silent change from a reported one. ShowLines and LineCentre share the line height kLine, which
 * lets a test aim at an entry by its line number.
 */
#include "controls/picklist.h"

#include "tests/support/screenshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QKeyEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The indexes a signal of the list carried.
class Spy {
public:
    // Accepts any CPickList signal that carries an index. The lambda writes through this, so a Spy
    // must stay in place and alive for as long as the list emits.
    template <class Signal>
    Spy(CPickList* list, Signal signal)
    {
        QObject::connect(list, signal, [this](int index) { indexes.push_back(index); });
    }
    std::vector<int> indexes;
};

void Mouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    // A release names the left button as its cause but reports no button as held, while the other
    // types report it held. Dragging the grip depends on that state.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class PickListTest : public ::testing::Test {
protected:
    PickListTest()
    {
        // AddItem returns the new index, which SetItemData then uses. Entry 3 gets the text "entry
        // 3", the flag 1 and the value 30.
        for (int i = 0; i < 30; ++i)
            m_list.SetItemData(m_list.AddItem(QStringLiteral("entry %1").arg(i), i % 2, false), i * 10);
        m_list.SetItemHeight(12);
        // With 12 pixel lines, a height of 120 holds at most ten of the 30 entries, so the paging
        // test has something to scroll.
        m_list.resize(200, 120);
    }

    CPickList m_list;
};

TEST_F(PickListTest, EntriesKeepTheirTextFlagAndValue)
{
    EXPECT_EQ(m_list.GetCount(), 30);
    EXPECT_EQ(m_list.GetCurSel(), -1);
    EXPECT_EQ(m_list.GetCurText(), QString());
    EXPECT_EQ(m_list.GetItemData(3).toInt(), 30);
    EXPECT_EQ(m_list.GetItemFlag(3), 1);
    // The last index is 29, so 30 is the first one out of range and gives an invalid QVariant.
    EXPECT_FALSE(m_list.GetItemData(30).isValid());
    m_list.SetItemData(99, 1); // out of range: ignored
    // A flagged entry is drawn in the grey text colour.
    EXPECT_NE(m_list.item(1)->foreground().color(), m_list.item(0)->foreground().color());
    EXPECT_EQ(m_list.visualItemRect(m_list.item(0)).height(), 12);
}

TEST_F(PickListTest, TheCurrentEntryChangesOnlyWithinRangeAndTellsItsOwner)
{
    Spy changed(&m_list, &CPickList::currentChanged);
    // Neither one past the end nor -1 is accepted, so SetCurSel cannot be used to clear the
    // current entry.
    m_list.SetCurSel(30);
    m_list.SetCurSel(-1);
    EXPECT_TRUE(changed.indexes.empty());
    m_list.SetCurSel(2);
    // Setting the entry that is already current emits nothing, hence the single 2 in the list of
    // changes.
    m_list.SetCurSel(2);
    EXPECT_EQ(changed.indexes, std::vector<int>{2});
    EXPECT_EQ(m_list.GetCurText(), QStringLiteral("entry 2"));

    m_list.SelectNextItem();
    EXPECT_EQ(m_list.GetCurSel(), 3);
    // Four steps back from 3 go 2, 1, 0 and then stay at 0. There is no wrapping round, and the
    // same holds at entry 29 below.
    m_list.SelectPrevItem();
    m_list.SelectPrevItem();
    m_list.SelectPrevItem();
    m_list.SelectPrevItem();
    EXPECT_EQ(m_list.GetCurSel(), 0);
    m_list.SetCurSel(29);
    m_list.SelectNextItem();
    EXPECT_EQ(m_list.GetCurSel(), 29);

    // The last argument makes the new entry current at once.
    const int selected = m_list.AddItem(QStringLiteral("new"), 0, true);
    EXPECT_EQ(m_list.GetCurSel(), selected);

    changed.indexes.clear();
    // Emptying the list drops the current entry without a currentChanged signal, so callers have
    // to account for that themselves.
    m_list.RemoveAllItems();
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(m_list.GetCurSel(), -1);
    EXPECT_TRUE(changed.indexes.empty());
}

TEST_F(PickListTest, PagingScrollsAndKeepsTheCurrentEntry)
{
    // The list is shown first so that it is laid out and the scroll bar has its range.
    m_list.show();
    m_list.SetCurSel(0);
    m_list.PageDown();
    EXPECT_GT(m_list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_list.GetCurSel(), 0);
    m_list.PageUp();
    EXPECT_EQ(m_list.verticalScrollBar()->value(), 0);
}

TEST_F(PickListTest, DoubleClickingTheCurrentEntryPicksIt)
{
    // Two things share a name here: this vector is filled by the OnItemPicked hook, while the Spy
    // below listens to the picked signal. The click calls the hook, and the double click emits the
    // signal.
    class Recording : public CPickList {
    public:
        std::vector<int> picked;

    protected:
        void OnItemPicked(int index) override { picked.push_back(index); }
    } list;
    list.AddItem(QStringLiteral("a"), 0, false);
    list.AddItem(QStringLiteral("b"), 0, false);
    list.resize(100, 100);
    list.show();
    Spy picked(&list, &CPickList::picked);
    const QPoint second = list.visualItemRect(list.item(1)).center();
    // The four events follow the order of a real double click. The first press makes "b" current,
    // and the double click needs that in order to pick it.
    Mouse(list.viewport(), QEvent::MouseButtonPress, second);
    Mouse(list.viewport(), QEvent::MouseButtonRelease, second);
    Mouse(list.viewport(), QEvent::MouseButtonDblClick, second);
    Mouse(list.viewport(), QEvent::MouseButtonRelease, second);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.picked, std::vector<int>{1});
    EXPECT_EQ(picked.indexes, std::vector<int>{1});
}

// Records what the list tells its subclass and its owner.
class RecordingList : public CPickList {
public:
    explicit RecordingList(int styleBits = 0) : CPickList(nullptr, styleBits)
    {
        QObject::connect(this, &CPickList::currentChanged, [this](int index) { changed.push_back(index); });
        QObject::connect(this, &CPickList::entryClicked, [this](int index) { clicked.push_back(index); });
        QObject::connect(this, &CPickList::picked, [this](int index) { doubleClicked.push_back(index); });
    }
    // The names do not match the signals one to one: clicked holds entryClicked, and doubleClicked
    // holds the picked signal. itemPicked and itemDblClk are filled by the virtual hooks.
    std::vector<int> changed, clicked, doubleClicked, itemPicked, itemDblClk;

protected:
    void OnItemPicked(int index) override { itemPicked.push_back(index); }
    void OnItemDblClk(int index) override { itemDblClk.push_back(index); }
};

// The height that ShowLines gives the list and LineCentre computes with; the two must agree for
// clicks to land on the intended line.
constexpr int kLine = 12;

// Delivers only the press, straight to the widget, so the list needs no focus.
void Key(QWidget* widget, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A list showing exactly `lines` whole entries.
void ShowLines(CPickList& list, int lines)
{
    list.SetItemHeight(kLine);
    // The frame is added on both sides because it takes space from the entries. Five lines need 60
    // pixels plus two frame widths.
    list.resize(200, lines * kLine + 2 * list.frameWidth());
    list.show();
    // In a helper function an ASSERT only leaves the helper. The test is marked as failed but its
    // remaining lines still run.
    ASSERT_EQ(list.VisibleLines(), lines);
}

// "A", a separator, "B", the last entry dimmed.
void FillWithSeparator(CPickList& list)
{
    list.AddItem(QStringLiteral("A"), 0, false);
    // A separator occupies an index of its own, so "A" is 0, the separator is 1 and "B" is 2.
    list.AddSeparator();
    list.AddItem(QStringLiteral("B"), 1, false);
}

QPoint LineCentre(int line)
{
    return QPoint(20, line * kLine + kLine / 2);
}

TEST(PickList, UpAndDownSkipSeparatorsStopAtTheEndsAndTellNobody)
{
    struct Case {
        int from;
        Qt::Key key;
        int expected;
    };
    // From 0, Down passes over the separator at 1 and reaches 2. With nothing current, Down starts
    // at the first entry and Up at the last.
    const Case cases[] = {
        {0, Qt::Key_Down, 2}, {2, Qt::Key_Up, 0}, {2, Qt::Key_Down, 2}, {0, Qt::Key_Up, 0},
        {-1, Qt::Key_Down, 0}, {-1, Qt::Key_Up, 2},
    };
    for (const Case& c : cases) {
        RecordingList list;
        FillWithSeparator(list);
        // For the cases starting at -1 this call is ignored, which leaves the fresh list without a
        // current entry, as those cases need.
        list.SetCurSel(c.from);
        // SetCurSel has reported its own change by now. Clearing the list leaves only what the key
        // causes, which must be nothing.
        list.changed.clear();
        Key(&list, c.key);
        EXPECT_EQ(list.GetCurSel(), c.expected) << c.from << " " << c.key;
        EXPECT_TRUE(list.changed.empty());
    }
}

TEST(PickList, SelectingWithoutACurrentEntryStartsAtTheEnds)
{
    CPickList list;
    list.AddItem(QStringLiteral("A"), 0, false);
    list.AddItem(QStringLiteral("B"), 0, false);
    list.AddSeparator();
    // With nothing current the search starts at the end, skips the separator at 2 and settles on
    // "B" at 1.
    list.SelectPrevItem();
    EXPECT_EQ(list.GetCurSel(), 1);

    CPickList onlySeparators;
    onlySeparators.AddSeparator();
    onlySeparators.SelectNextItem();
    onlySeparators.SelectPrevItem();
    // Index 0 is in range but is a separator, so it is refused just like an index outside the
    // list.
    onlySeparators.SetCurSel(0);
    EXPECT_EQ(onlySeparators.GetCurSel(), -1);
    EXPECT_TRUE(onlySeparators.IsSeparator(0));
}

TEST(PickList, AClickPicksADimmedEntryButNotASeparator)
{
    RecordingList list;
    FillWithSeparator(list);
    ShowLines(list, 5);

    Mouse(list.viewport(), QEvent::MouseButtonPress, LineCentre(1)); // the separator
    Mouse(list.viewport(), QEvent::MouseButtonPress, LineCentre(4)); // past the end
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(list.changed.empty());
    EXPECT_TRUE(list.itemPicked.empty());

    Mouse(list.viewport(), QEvent::MouseButtonPress, LineCentre(2)); // "B", dimmed
    // Press and release together count as one click, so the hook and both signals are expected to
    // carry 2 once.
    Mouse(list.viewport(), QEvent::MouseButtonRelease, LineCentre(2));
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.GetItemFlag(2), 1);
    EXPECT_EQ(list.changed, std::vector<int>{2});
    EXPECT_EQ(list.itemPicked, std::vector<int>{2});
    EXPECT_EQ(list.clicked, std::vector<int>{2});

    // Clicking the current entry again picks it again without a change.
    Mouse(list.viewport(), QEvent::MouseButtonPress, LineCentre(2));
    EXPECT_EQ(list.changed, std::vector<int>{2});
    EXPECT_EQ(list.clicked, (std::vector<int>{2, 2}));
}

TEST(PickList, ADoubleClickPicksOnlyTheCurrentEntry)
{
    RecordingList list;
    FillWithSeparator(list);
    ShowLines(list, 5);
    // Sent without a press before it, so the double click alone has to decide. It does not make an
    // entry current, and it ignores one that is not.
    Mouse(list.viewport(), QEvent::MouseButtonDblClick, LineCentre(4)); // past the end, nothing current
    Mouse(list.viewport(), QEvent::MouseButtonDblClick, LineCentre(0)); // not current
    EXPECT_TRUE(list.doubleClicked.empty());
    list.SetCurSel(0);
    Mouse(list.viewport(), QEvent::MouseButtonDblClick, LineCentre(0));
    EXPECT_EQ(list.itemDblClk, std::vector<int>{0});
    EXPECT_EQ(list.doubleClicked, std::vector<int>{0});
}

TEST(PickList, TrackingMakesTheEntryUnderTheMouseCurrent)
{
    for (const bool track : {false, true}) {
        RecordingList list(track ? CPickList::PLS_TRACK : 0);
        FillWithSeparator(list);
        ShowLines(list, 5);
        Mouse(list.viewport(), QEvent::MouseMove, LineCentre(2));
        Mouse(list.viewport(), QEvent::MouseMove, LineCentre(1)); // the separator: no change
        Mouse(list.viewport(), QEvent::MouseMove, LineCentre(4)); // past the end: no change
        EXPECT_EQ(list.GetCurSel(), track ? 2 : -1) << track;
        EXPECT_EQ(list.changed, track ? std::vector<int>{2} : std::vector<int>{}) << track;
        // Compares both ways: a tracking list must refuse the focus, and an ordinary one must not.
        EXPECT_EQ(list.focusPolicy() == Qt::NoFocus, track);
    }
}

TEST(PickList, PagingAShortListLeavesItAtTheTopWithoutAScrollBar)
{
    CPickList list;
    for (const char* text : {"a", "b", "c"})
        list.AddItem(QString::fromLatin1(text), 0, false);
    ShowLines(list, 10);
    // Three entries fit into ten lines, so neither the key nor the call has anywhere to scroll.
    Key(&list, Qt::Key_PageDown);
    list.PageDown();
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
}

TEST(PickList, PagesKeepOneLineOfTheOldPageAndTheScrollBarDoesTheSame)
{
    CPickList list;
    for (int i = 0; i < 30; ++i)
        list.AddItem(QString::number(i), 0, false);
    ShowLines(list, 10);
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    list.SetCurSel(5);
    // A page moves ten visible lines less one, so the top goes from 0 to 9 and then 18. The next
    // step would reach 27 but stops at 30 - 10 = 20, and paging back from there gives 11.
    Key(&list, Qt::Key_PageDown);
    EXPECT_EQ(list.GetTopIndex(), 9);
    list.PageDown();
    EXPECT_EQ(list.GetTopIndex(), 18);
    list.PageDown();
    EXPECT_EQ(list.GetTopIndex(), 20); // never past the last page
    Key(&list, Qt::Key_PageUp);
    EXPECT_EQ(list.GetTopIndex(), 11);
    EXPECT_EQ(list.GetCurSel(), 5);

    list.SetTopIndex(0);
    // Triggers the same action as a click in the scroll bar's trough, whose page step must also be
    // 9.
    list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(list.GetTopIndex(), 9);
    list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetTopIndex(-4);
    EXPECT_EQ(list.GetTopIndex(), 0);

    // The wheel does not scroll the list.
    QWheelEvent wheel(QPointF(20, 20), list.viewport()->mapToGlobal(QPoint(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST(PickList, SettingTheCurrentEntryDoesNotScrollButMovingToItDoes)
{
    CPickList list;
    for (int i = 0; i < 30; ++i)
        list.AddItem(QString::number(i), 0, false);
    ShowLines(list, 10);
    list.SetCurSel(20);
    EXPECT_EQ(list.GetTopIndex(), 0);
    // Entry 9 is the last one visible while the top is 0, so the next step is the first that has
    // to scroll.
    list.SetCurSel(9);
    list.SelectNextItem(); // below: it becomes the last whole line
    EXPECT_EQ(list.GetCurSel(), 10);
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.SetTopIndex(15);
    // The current entry is still 10, above the view that now starts at 15. Stepping back to 9
    // scrolls up just far enough to show it.
    list.SelectPrevItem(); // above: it becomes the top line
    EXPECT_EQ(list.GetTopIndex(), 9);
    list.EnsureVisible(12); // in view: nothing moves
    EXPECT_EQ(list.GetTopIndex(), 9);
}

TEST(PickList, DeletingKeepsTheCurrentEntryOrLeavesNone)
{
    struct Case {
        int deleted;
        // What DeleteItem returns: the deleted index, or -1 when the index was out of range.
        int result;
        int current;
        QString currentText;
    };
    // Entry "c" at 2 is current before each deletion. Removing entry 0 shifts it to 1, so the
    // index changes while the text stays the same.
    const Case cases[] = {
        {0, 0, 1, QStringLiteral("c")},  // before the current entry
        {2, 2, -1, QString()},           // the current entry
        {3, 3, 2, QStringLiteral("c")},  // after it
        {4, -1, 2, QStringLiteral("c")}, // out of range
        {-1, -1, 2, QStringLiteral("c")},
    };
    for (const Case& c : cases) {
        RecordingList list;
        for (const char* text : {"a", "b", "c", "d"})
            list.AddItem(QString::fromLatin1(text), 0, false);
        list.SetCurSel(2);
        list.changed.clear();
        EXPECT_EQ(list.DeleteItem(c.deleted), c.result) << c.deleted;
        EXPECT_EQ(list.GetCurSel(), c.current) << c.deleted;
        EXPECT_EQ(list.GetCurText(), c.currentText) << c.deleted;
        // No deletion emits currentChanged, not even the one that removes the current entry and
        // leaves -1.
        EXPECT_TRUE(list.changed.empty()) << c.deleted;
    }
}

TEST(PickList, TextsChangeInPlace)
{
    CPickList list;
    list.AddItem(QStringLiteral("old"), 0, true);
    list.SetItemText(0, QStringLiteral("new"));
    // An index outside the list is ignored; no entry is added for it.
    list.SetItemText(5, QStringLiteral("ignored"));
    EXPECT_EQ(list.GetCurText(), QStringLiteral("new"));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(PickList, TheEntryHeightComesFromTheFontOnceUnlessSet)
{
    CPickList list;
    const int measured = list.fontMetrics().lineSpacing();
    EXPECT_EQ(list.GetItemHeight(), measured);
    QFont bigger = list.font();
    bigger.setPointSize(bigger.pointSize() * 3);
    // The height already measured survives the change of font. A caller who wants it to follow has
    // to ask with SetItemHeight(-1), as below.
    list.setFont(bigger);
    EXPECT_EQ(list.GetItemHeight(), measured); // kept
    list.SetItemHeight(-1);
    EXPECT_EQ(list.GetItemHeight(), list.fontMetrics().lineSpacing());
    EXPECT_GT(list.GetItemHeight(), measured);
    list.SetItemHeight(17);
    list.AddItem(QStringLiteral("a"), 0, false);
    list.show();
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 17);
}

TEST(PickList, EscapeWhileDraggingTheGripRestoresTheSize)
{
    CPickList list(nullptr, CPickList::PLS_SIZEGRIP);
    FillWithSeparator(list);
    list.setGeometry(100, 100, 200, 120);
    list.show();
    // The grip is a child widget found by its object name, so that name is part of what the test
    // relies on.
    auto* grip = list.findChild<QWidget*>(QStringLiteral("sizeGrip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->geometry().bottomRight(), list.contentsRect().bottomRight());
    EXPECT_EQ(grip->cursor().shape(), Qt::SizeFDiagCursor);
    // Positions are relative to the grip, which moves along with the corner of the list. Mouse
    // converts them to screen positions at the time of each call.
    const QPoint at = grip->rect().center();

    Mouse(grip, QEvent::MouseButtonPress, at);
    // The list grows by the distance dragged: 200 + 30 by 120 + 20.
    Mouse(grip, QEvent::MouseMove, at + QPoint(30, 20));
    EXPECT_EQ(list.size(), QSize(230, 140));
    Mouse(grip, QEvent::MouseMove, at - QPoint(500, 500)); // never smaller than the grip
    EXPECT_EQ(list.size(), grip->size());
    // Escape is sent to the list and not to the grip, although the grip has the drag. It restores
    // the whole geometry from before the press.
    Key(&list, Qt::Key_Escape);
    EXPECT_EQ(list.geometry(), QRect(100, 100, 200, 120));
    Mouse(grip, QEvent::MouseMove, at + QPoint(30, 20)); // the resize is over
    EXPECT_EQ(list.size(), QSize(200, 120));

    Mouse(grip, QEvent::MouseButtonPress, at);
    Mouse(grip, QEvent::MouseMove, at + QPoint(10, 5));
    // The release ends the drag without resizing again, so the size stays as the move left it,
    // 210x125.
    Mouse(grip, QEvent::MouseButtonRelease, at + QPoint(10, 5));
    Key(&list, Qt::Key_Escape); // not dragging: nothing changes
    EXPECT_EQ(list.size(), QSize(210, 125));
    EXPECT_EQ(grip->geometry().bottomRight(), list.contentsRect().bottomRight());
}

TEST(PickList, FocusIsReported)
{
    CPickList list;
    int gained = 0, lost = 0;
    QObject::connect(&list, &CPickList::focusGained, [&] { ++gained; });
    QObject::connect(&list, &CPickList::focusLost, [&] { ++lost; });
    // The focus events are made by hand because the list is not shown and could not get the real
    // focus.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&list, &in);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&list, &out);
    EXPECT_EQ(gained, 1);
    EXPECT_EQ(lost, 1);
}

TEST(PickList, Screenshot)
{
    CPickList list(nullptr, CPickList::PLS_TRACK | CPickList::PLS_SIZEGRIP);
    list.AddItem(QStringLiteral("Spring portraits"), 0, false);
    list.AddItem(QStringLiteral("Summer camp groups"), 0, false);
    list.AddSeparator();
    list.AddItem(QStringLiteral("Autumn class photos (in use)"), 1, false);
    list.AddItem(QStringLiteral("Winter graduation portraits with a name too long to show"), 0, false);
    // Dims every third job, 3 and 6, so the picture has both kinds of entry. With the five rows
    // above, the list is too long for its 110 pixels.
    for (int i = 1; i <= 8; ++i)
        list.AddItem(QStringLiteral("Job %1").arg(i), i % 3 == 0 ? 1 : 0, false);
    list.resize(220, 110);
    list.show();
    list.SetCurSel(1);
    const QImage picture = list.grab().toImage();
    // Checks only that a picture was made. How the list looks is left to whoever opens the saved
    // image.
    EXPECT_FALSE(picture.isNull());
    testsupport::SaveScreenshot(picture, QStringLiteral("picklist"));
}

} // namespace
