/*
 * Exercises a pop-up list that edits one grid cell, from the entry it opens on to the item it
 * emits through EndEdit. The fixture holds a bare widget as the list's parent, plus helpers that
 * open a list over value and text pairs or over plain texts. Watch() records the emitted items in
 * m_results, and Ended() checks that exactly one arrived and that the list is gone. The order is
 * to open a list, send it keys or a click, and call Ended() last, because the list pointer dangles
 * afterwards.
 */
#include "controls/inplacelist.h"

#include "support/printers.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Delivers both events synchronously and straight to the widget, whatever has the focus. The
// release follows even when the press has ended the edit, so the widget must still exist then;
// deferred deletions wait for Ended().
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// The values rise in tens, so the entry index is value / 10 - 1: 30 is entry 2.
const GridChoices kSizes{{QVariant(10), QStringLiteral("Small")},
                         {QVariant(20), QStringLiteral("Medium")},
                         {QVariant(30), QStringLiteral("Large")},
                         {QVariant(40), QStringLiteral("Extra large")},
                         {QVariant(50), QStringLiteral("Poster")},
                         {QVariant(60), QStringLiteral("Wall")}};

const QRect kCell(40, 30, 160, 20);

// The grid stand-in in an active window; the list pops up under one of its cells.
class InPlaceListTest : public ::testing::Test {
protected:
    InPlaceListTest()
    {
        // setFocus() gives the keyboard focus only within the active window, so the grid is shown
        // and activated first.
        m_grid.resize(320, 200);
        m_grid.setFocusPolicy(Qt::StrongFocus);
        m_grid.show();
        QApplication::setActiveWindow(&m_grid);
        m_grid.setFocus();
    }

    // Must run before anything can end the edit, or the emitted item is missed. The returned
    // pointer is the one passed in, so calls can wrap a new list.
    CInPlaceList* Watch(CInPlaceList* list)
    {
        m_list = list;
        QObject::connect(list, &CInPlaceList::EndEdit, [this](const GridItem& item) { m_results.push_back(item); });
        return list;
    }

    CInPlaceList* OpenValues(const QVariant& value)
    {
        return Watch(new CInPlaceList(&m_grid, kCell, kInPlaceEditorId, 4, 1, kSizes, value, kEditStartMouse));
    }

    CInPlaceList* OpenTexts(const QStringList& texts, const QString& text)
    {
        return Watch(new CInPlaceList(&m_grid, kCell, kInPlaceEditorId, 4, 1, texts, text, ' '));
    }

    // Uses EXPECT rather than ASSERT because the function returns a value. A test that ends
    // several lists must clear m_results in between, since exactly one item is accepted.
    GridItem Ended()
    {
        EXPECT_EQ(m_results.size(), 1u);
        // Without a running event loop, a deletion requested by the list would stay pending; this
        // carries it out at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_list.isNull());
        // The fallback keeps a missing result an ordinary test failure, as back() on an empty
        // vector is undefined.
        return m_results.empty() ? GridItem() : m_results.back();
    }

    QWidget m_grid;
    // Turns null by itself when the list is destroyed, which is how Ended() notices the deletion.
    QPointer<CInPlaceList> m_list;
    std::vector<GridItem> m_results;
};

TEST_F(InPlaceListTest, OpensUnderTheCellWithTheCellsValueCurrent)
{
    // Set before the list is opened, so that the list can be compared with a font other than the
    // default.
    m_grid.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    CInPlaceList* list = OpenValues(QVariant(30));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isWindow());
    EXPECT_EQ(list->GetStyle(), int(CPickList::PLS_TRACK));
    EXPECT_EQ(list->font(), m_grid.font());
    EXPECT_EQ(list->GetCount(), kSizes.size());
    EXPECT_EQ(list->GetCurSel(), 2);
    // The top left corner is expected at (40, 50) in the grid: 30 + 20. QRect::bottom() would give
    // 49, one pixel too high.
    const QPoint under = m_grid.mapToGlobal(QPoint(kCell.left(), kCell.top() + kCell.height()));
    EXPECT_EQ(list->geometry().topLeft(), under);
    EXPECT_EQ(list->VisibleLines(), kSizes.size()) << "every choice in sight";
    EXPECT_EQ(list->width(), kCell.width()); // the texts are narrower than the cell

    const QStringList wide{QStringLiteral("A choice much wider than the cell it drops from")};
    CInPlaceList* wider = new CInPlaceList(&m_grid, kCell, kInPlaceEditorId, 4, 1, wide, QString(), ' ');
    const QFontMetrics metrics(m_grid.font());
    // A text wider than the cell sets the width itself: its own advance, two spaces and room for a
    // scroll bar.
    EXPECT_EQ(wider->width(), metrics.horizontalAdvance(wide[0]) + 2 * metrics.horizontalAdvance(QLatin1Char(' ')) +
                                  wider->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, wider));
}

TEST_F(InPlaceListTest, AValueMatchingNoChoiceStartsWithNoEntryAndSendsAnEmptyValue)
{
    // 35 lies between two choices; the list must not settle for a neighbour.
    CInPlaceList* list = OpenValues(QVariant(35));
    EXPECT_EQ(list->GetCurSel(), -1);
    // Closing without a key still ends the edit, which is why the item carries kEndKeyNone.
    list->close(); // the focus moves away
    const GridItem result = Ended();
    // The mask announces a value although the value is invalid, so a receiver has to check
    // isValid() as well.
    EXPECT_EQ(result.mask, uint32_t(GVIF_PARAM | GVIF_VALUE));
    EXPECT_FALSE(result.value.isValid());
    EXPECT_EQ(result.param, kEndKeyNone);
    EXPECT_EQ(result.row, 4);
    EXPECT_EQ(result.column, 1);
}

TEST_F(InPlaceListTest, TheCurrentEntryIsTheChoiceOfTheSameValueAndKind)
{
    // The grid shows these cells with the same choice texts; a number and its digits differ.
    const GridChoices mixed{{QVariant(1), QStringLiteral("One as a number")},
                            {QVariant(QStringLiteral("1")), QStringLiteral("One as a text")},
                            {QVariant(2.0), QStringLiteral("Two")}};
    CInPlaceList* list = Watch(new CInPlaceList(&m_grid, kCell, kInPlaceEditorId, 0, 0, mixed, QVariant(QStringLiteral("1")),
                                                kEditStartMouse));
    // The text "1" picks entry 1 and not entry 0, which holds the number 1.
    EXPECT_EQ(list->GetCurSel(), 1);
    list->close();
    Ended();

    // An int 2 must not match the double 2.0, though QVariant's own comparison calls them equal.
    // This list stays open: m_results still holds the first item, so Ended() would count two.
    list = Watch(new CInPlaceList(&m_grid, kCell, kInPlaceEditorId, 0, 0, mixed, QVariant(2), kEditStartMouse));
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(InPlaceListTest, TextModeMatchesTheCellsTextExactly)
{
    const QStringList texts{QStringLiteral("matte"), QStringLiteral("Gloss"), QStringLiteral("gloss")};
    // "gloss" is entry 2, while a match that ignored case would stop at "Gloss", entry 1. Up then
    // moves to entry 1, so Return sends "Gloss".
    CInPlaceList* list = OpenTexts(texts, QStringLiteral("gloss"));
    EXPECT_EQ(list->GetCurSel(), 2);
    Press(list, Qt::Key_Up);
    Press(list, Qt::Key_Return);
    const GridItem result = Ended();
    EXPECT_EQ(result.mask, uint32_t(GVIF_PARAM | GVIF_TEXT));
    EXPECT_EQ(result.text, QStringLiteral("Gloss"));
    EXPECT_FALSE(result.textIsNull);
    EXPECT_EQ(result.param, kEndKeyReturn);
}

TEST_F(InPlaceListTest, TextModeWithoutAnEntrySendsANullText)
{
    // "Matte" and "matte" differ in case, so no entry is current, and Tab reports that through
    // textIsNull.
    CInPlaceList* list = OpenTexts({QStringLiteral("matte")}, QStringLiteral("Matte"));
    EXPECT_EQ(list->GetCurSel(), -1);
    Press(list, Qt::Key_Tab);
    const GridItem result = Ended();
    EXPECT_TRUE(result.textIsNull);
    EXPECT_EQ(result.param, kEndKeyTab);
}

struct ListKeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int endKey;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListKeyCase; otherwise a failure prints the raw bytes.
void PrintTo(const ListKeyCase& c, std::ostream* out) { *out << c.name; }

class InPlaceListKeys : public InPlaceListTest, public ::testing::WithParamInterface<ListKeyCase> {};

TEST_P(InPlaceListKeys, EndTheEditWithTheirKey)
{
    const ListKeyCase& c = GetParam();
    CInPlaceList* list = OpenValues(QVariant(20));
    Press(list, c.key, c.modifiers);
    const GridItem result = Ended();
    EXPECT_EQ(result.param, c.endKey);
    // The value is still the starting one, so the Ctrl combinations end the edit without first
    // moving the current entry.
    EXPECT_EQ(result.value, QVariant(20));
}

// Up and Down appear here with Ctrl because without it they move inside the list. Left and Right
// end the edit on their own, and both enter keys report kEndKeyReturn unless Ctrl is held.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceListKeys,
    ::testing::Values(ListKeyCase{"left", Qt::Key_Left, Qt::NoModifier, kEndKeyLeft},
                      ListKeyCase{"right", Qt::Key_Right, Qt::NoModifier, kEndKeyRight},
                      ListKeyCase{"ctrl up", Qt::Key_Up, Qt::ControlModifier, kEndKeyUp},
                      ListKeyCase{"ctrl down", Qt::Key_Down, Qt::ControlModifier, kEndKeyDown},
                      ListKeyCase{"ctrl page up", Qt::Key_PageUp, Qt::ControlModifier, kEndKeyPageUp},
                      ListKeyCase{"ctrl page down", Qt::Key_PageDown, Qt::ControlModifier, kEndKeyPageDown},
                      ListKeyCase{"tab", Qt::Key_Tab, Qt::NoModifier, kEndKeyTab},
                      ListKeyCase{"return", Qt::Key_Return, Qt::NoModifier, kEndKeyReturn},
                      ListKeyCase{"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, kEndKeyReturn},
                      ListKeyCase{"ctrl return", Qt::Key_Return, Qt::ControlModifier, kEndKeyCtrlEnter}),
    testsupport::CaseNameFromField(&ListKeyCase::name));

TEST_F(InPlaceListTest, UpAndDownWithoutCtrlMoveTheCurrentEntry)
{
    // Starts at entry 1 and goes 2, 3, 2. No choice begins with A, so that key changes nothing and
    // must not end the edit either.
    CInPlaceList* list = OpenValues(QVariant(20));
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Up);
    Press(list, Qt::Key_A);
    EXPECT_TRUE(m_results.empty());
    EXPECT_EQ(list->GetCurSel(), 2);
    Press(list, Qt::Key_Return);
    EXPECT_EQ(Ended().value, QVariant(30));
}

// Letters typed find the entry that begins with them: one letter again steps to the next
// such entry and round, letters typed together narrow the search, a key between them starts
// it anew; Home and End go to the ends.
TEST_F(InPlaceListTest, TypedLettersFindTheirEntryAndHomeAndEndTheEnds)
{
    // From "Gloss" the first "m" wraps round the end to "Matte". Down moves on to "Metallic" and
    // ends that search, so "mi" is looked up afresh and finds "Mirror". "x" matches nothing and
    // leaves "Lustre" current.
    const QStringList finishes{"Matte", "Metallic", "Mirror", "Gloss", "Lustre"};
    CInPlaceList* list = OpenTexts(finishes, QStringLiteral("Gloss"));
    const struct {
        const char* typed; // letters, or a key's name
        int key;
        const char* current;
    } steps[] = {{"m", 0, "Matte"},    {"m", 0, "Metallic"}, {"m", 0, "Mirror"},   {"m", 0, "Matte"},
                 {"", Qt::Key_Down, "Metallic"}, {"mi", 0, "Mirror"},  {"L", 0, "Lustre"},  {"", Qt::Key_Home, "Matte"},
                 {"", Qt::Key_End, "Lustre"},    {"x", 0, "Lustre"}};
    for (const auto& step : steps) {
        // A key of 0 marks a step that types letters. QTest's helpers fill in the text of the key
        // event, which Press() leaves empty.
        if (step.key)
            QTest::keyClick(list, Qt::Key(step.key));
        else
            QTest::keyClicks(list, QString::fromLatin1(step.typed));
        EXPECT_EQ(list->GetCurText(), QString::fromLatin1(step.current)) << step.typed << " " << step.key;
    }
    EXPECT_TRUE(m_results.empty()) << "typing picks nothing by itself";
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Ended().text, QStringLiteral("Lustre"));
}

TEST_F(InPlaceListTest, EscPutsTheStartingEntryBack)
{
    for (const QVariant& start : {QVariant(20), QVariant()}) {
        // Each round ends a list of its own, and Ended() accepts a single item.
        m_results.clear();
        CInPlaceList* list = OpenValues(start);
        // From 20 two steps down reach 40, yet Esc must send 20. The invalid start has no entry,
        // and Esc must send an invalid value again.
        Press(list, Qt::Key_Down);
        Press(list, Qt::Key_Down);
        Press(list, Qt::Key_Escape);
        const GridItem result = Ended();
        EXPECT_EQ(result.value, start);
        EXPECT_EQ(result.param, kEndKeyEscape);
    }
}

TEST_F(InPlaceListTest, ClickingAnEntryPicksItAsReturnDoes)
{
    CInPlaceList* list = OpenValues(QVariant(10));
    const int line = list->GetItemHeight();
    const QPoint fourth(10, 3 * line + line / 2);
    QMouseEvent press(QEvent::MouseButtonPress, fourth, list->viewport()->mapToGlobal(fourth), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Item views take mouse events on their viewport, so the position is in its coordinates. The
    // press alone picks the entry; no release is sent.
    QApplication::sendEvent(list->viewport(), &press);
    const GridItem result = Ended();
    EXPECT_EQ(result.value, QVariant(40));
    EXPECT_EQ(result.param, kEndKeyReturn);
}

TEST_F(InPlaceListTest, Screenshot)
{
    m_grid.resize(260, 180);
    m_grid.setAutoFillBackground(true);
    CInPlaceList* list = OpenValues(QVariant(30));
    // Every choice in sight, each text whole, no scroll bar.
    const int lines = list->VisibleLines();
    // Fatal, because the loops below use this count to index both kSizes and the list's items.
    ASSERT_EQ(lines, kSizes.size());
    EXPECT_EQ(list->GetTopIndex(), 0);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    const QRect room = list->viewport()->rect();
    for (int entry = 0; entry < lines; ++entry) {
        const QRect line = list->visualItemRect(list->item(entry));
        EXPECT_TRUE(room.contains(line)) << entry;
        EXPECT_LE(list->fontMetrics().horizontalAdvance(kSizes[entry].text), line.width()) << entry;
    }
    // "Large", the cell's value, is the highlighted line; the others are not.
    const QImage drawn = list->viewport()->grab().toImage();
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    for (int entry = 0; entry < lines; ++entry) {
        const QRect line = list->visualItemRect(list->item(entry));
        // Three pixels in from the right edge, to sample the line's background and not a letter.
        const QPoint past(line.right() - 3, line.center().y());
        // The grabbed image is in device pixels: at a ratio of 2, the point (100, 10) is read at
        // (200, 20).
        EXPECT_EQ(drawn.pixelColor(past * drawn.devicePixelRatio()) == highlight, entry == 2) << entry;
    }
    // The pop-up is a window of its own: draw it over the grid where it stands.
    QImage picture = m_grid.grab().toImage();
    QPainter painter(&picture);
    // drawRect() with a one-pixel pen covers one pixel more each way, so the rectangle is shrunk
    // to outline exactly 160 by 20.
    painter.drawRect(kCell.adjusted(0, 0, -1, -1));
    painter.drawText(kCell.adjusted(3, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Large"));
    // A window's pos() is in screen coordinates and has to be mapped back into the grid.
    painter.drawImage(m_grid.mapFromGlobal(list->pos()), list->grab().toImage());
    painter.end();
    testsupport::SaveScreenshot(picture, QStringLiteral("inplacelist"));
}

} // namespace
