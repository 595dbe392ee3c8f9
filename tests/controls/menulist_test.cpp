/*
 * Tests a drop-down list control by clicking it, answering the menu it pops up and reading back
 * its choice. The fixture holds one shown list and counts its picked signal. ClickAndPick records
 * what the menu offered and picks or closes it, and the tests compare that record, the current
 * choice and the count. Other tests leave the menu out and go through selection by value, sorting,
 * the DDX functions, keys and painted pixels. The answer to the menu has to be queued before the
 * click, since the click may not return while the menu is open.
 */
#include "controls/menulist.h"

#include "foundation/comerror.h"
#include "sendinput.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace controlstest;

namespace {

VARIANT Int(int v)
{
    return CMenuList::IntValue(v);
}

VARIANT Text(const char* text)
{
    return VariantFromQString(QString::fromUtf8(text));
}

// What the menu offered: "text" or "[x] text" for the checked item.
struct MenuSeen {
    // Stays false when no popup was found, so a test can tell a missing menu from an empty one.
    bool shown = false;
    QStringList items;
};

// Clicks the list; when its menu shows, records it and picks the item (or -1: closes it).
MenuSeen ClickAndPick(CMenuList& list, int item)
{
    MenuSeen seen;
    // A zero timer fires the next time an event loop runs: inside the menu's own loop if one
    // opens, otherwise in processEvents below. The lambda holds seen and item by reference, so it
    // has to run before this function returns.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.shown = true;
        for (QAction* action : menu->actions())
            seen.items << (action->isChecked() ? QStringLiteral("[x] ") : QString()) + action->text();
        if (item < 0) {
            menu->close();
            return;
        }
        // item is an index into the menu's actions and must be in range. Return triggers the
        // active action, so that has to be set first.
        menu->setActiveAction(menu->actions().at(item));
        Key(menu, Qt::Key_Return);
    });
    Press(&list, {5, 5});
    Release(&list, {5, 5});
    QApplication::processEvents(); // the look runs now even when no menu showed
    return seen;
}

struct MenuListTest : ::testing::Test {
    MenuListTest()
    {
        // The pixel tests rest on this size: column 119 is the last one.
        list.resize(120, 20);
        list.show();
        QObject::connect(&list, &CMenuList::picked, [this] { ++picks; });
    }
    CMenuList list;
    int picks = 0;
};

} // namespace

TEST_F(MenuListTest, PickingFromTheMenuSelectsAndNotifies)
{
    list.AddItem(Int(10), QStringLiteral("ten"));
    list.AddItem(Int(20), QStringLiteral("twenty"), true);
    list.AddItem(Int(30), QStringLiteral("thirty"));

    const MenuSeen seen = ClickAndPick(list, 2);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.items, (QStringList{"ten", "[x] twenty", "thirty"}));
    EXPECT_EQ(list.GetCurInt(), 30);
    EXPECT_EQ(list.GetCurText(), QStringLiteral("thirty"));
    EXPECT_EQ(picks, 1);
}

// picked reports the act of choosing, not a change: item 0 is current already, yet picks goes from
// 0 to 1.
TEST_F(MenuListTest, PickingTheCurrentChoiceAgainStillNotifies)
{
    list.AddItem(Int(1), QStringLiteral("one"), true);
    list.AddItem(Int(2), QStringLiteral("two"));
    ClickAndPick(list, 0);
    EXPECT_EQ(list.GetCurInt(), 1);
    EXPECT_EQ(picks, 1);
}

TEST_F(MenuListTest, ClosingTheMenuWithoutAPickChangesNothing)
{
    list.AddItem(Int(1), QStringLiteral("one"), true);
    list.AddItem(Int(2), QStringLiteral("two"));
    EXPECT_TRUE(ClickAndPick(list, -1).shown);
    EXPECT_EQ(list.GetCurInt(), 1);
    EXPECT_EQ(picks, 0);
}

// A pick selects by value, and the search stops at the first match. Item 1 is clicked, but its
// value 5 is found at item 0 first, so the current text is "five".
TEST_F(MenuListTest, AmongEqualValuesThePickSelectsTheFirst)
{
    list.AddItem(Int(5), QStringLiteral("five"));
    list.AddItem(Int(5), QStringLiteral("also five"));
    ClickAndPick(list, 1);
    EXPECT_EQ(list.GetCurText(), QStringLiteral("five"));
}

// With a single item that is already current there is nothing to choose, so no menu opens. After
// RemoveAllItems the same item comes back without being current; now the menu opens, and it shows
// "only" without the "[x] " mark.
TEST_F(MenuListTest, OneChoiceThatIsCurrentIgnoresClicks)
{
    list.AddItem(Int(1), QStringLiteral("only"), true);
    EXPECT_FALSE(ClickAndPick(list, 0).shown);
    EXPECT_EQ(picks, 0);

    list.RemoveAllItems();
    list.AddItem(Int(1), QStringLiteral("only"));
    const MenuSeen seen = ClickAndPick(list, 0);
    EXPECT_EQ(seen.items, QStringList{"only"});
    EXPECT_EQ(list.GetCurInt(), 1);
}

// The number 3 and the text "3" are different values, so both can be in one list and be selected
// apart. An empty VARIANT clears the choice, unlike a value that matches nothing, which leaves it
// alone.
TEST_F(MenuListTest, SelectValueMatchesTypeAndValue)
{
    list.AddItem(Int(3), QStringLiteral("number"));
    list.AddItem(Text("3"), QStringLiteral("text"));
    list.AddItem(Text("a"), QStringLiteral("lower"));

    list.SelectValue(Text("3"));
    EXPECT_EQ(list.GetCurText(), QStringLiteral("text"));
    list.SelectValue(Int(3));
    EXPECT_EQ(list.GetCurText(), QStringLiteral("number"));
    list.SelectValue(Text("A")); // texts compare exactly: no match keeps the choice
    EXPECT_EQ(list.GetCurText(), QStringLiteral("number"));
    list.SelectValue(VARIANT());
    EXPECT_FALSE(list.HasCurValue());
    EXPECT_EQ(list.GetCurValue().vt, VT_EMPTY);
    EXPECT_EQ(list.GetValueText(Text("a")), QStringLiteral("lower"));
    EXPECT_EQ(list.GetValueText(Int(4)), QString());
}

TEST_F(MenuListTest, CurrentChoiceIsACopyThatOnlyRemoveAllDrops)
{
    // The third argument makes the new item current. Sorting and inserting in front of it then
    // leave the choice alone, since it is not held as an index.
    list.AddItem(Int(7), QStringLiteral("seven"), true);
    list.SortItems();
    list.InsertItem(0, Int(8), QStringLiteral("eight"));
    EXPECT_EQ(list.GetCurText(), QStringLiteral("seven"));
    list.RemoveAllItems();
    EXPECT_FALSE(list.HasCurValue());
    EXPECT_EQ(list.GetCount(), 0);
    // 0 is also the answer when nothing is chosen, so HasCurValue is needed to tell that from a
    // chosen 0.
    EXPECT_EQ(list.GetCurInt(), 0);
}

TEST_F(MenuListTest, SortsByTextWithoutRegardToCase)
{
    list.AddItem(Int(1), QStringLiteral("beta"));
    list.AddItem(Int(2), QStringLiteral("Alpha"));
    list.AddItem(Int(3), QStringLiteral("gamma"));
    // Gives beta, Delta, Alpha, gamma before the sort. An order that minded case would put Delta
    // before beta, as capitals have the lower codes.
    list.InsertItem(1, Int(4), QStringLiteral("Delta"));
    list.SortItems();
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts << list.GetItemText(i);
    EXPECT_EQ(texts, (QStringList{"Alpha", "beta", "Delta", "gamma"}));
}

TEST_F(MenuListTest, DataExchangeAsAnInteger)
{
    list.AddItem(Text("12"), QStringLiteral("twelve"), true);
    int value = 0;
    // true moves the list's choice into the variable, converting the text "12" to 12; false
    // selects the item that matches the variable. A choice that is no number, such as "many",
    // throws instead of leaving a made-up value.
    DDX_MenuList(true, &list, value);
    EXPECT_EQ(value, 12);

    list.AddItem(Int(40), QStringLiteral("forty"));
    value = 40;
    DDX_MenuList(false, &list, value);
    EXPECT_EQ(list.GetCurText(), QStringLiteral("forty"));

    list.AddItem(Text("many"), QStringLiteral("many"), true);
    EXPECT_THROW(DDX_MenuList(true, &list, value), _com_error);
}

TEST_F(MenuListTest, DataExchangeOfTheValue)
{
    list.AddItem(Text("x"), QStringLiteral("ex"));
    VARIANT value = Text("x");
    DDX_MenuListValue(false, &list, value);
    EXPECT_EQ(list.GetCurText(), QStringLiteral("ex"));
    VARIANT saved;
    DDX_MenuListValue(true, &list, saved);
    EXPECT_TRUE(SameMenuListValue(saved, Text("x")));
}

TEST_F(MenuListTest, KeysAndWheelDoNotChangeTheChoice)
{
    list.AddItem(Int(1), QStringLiteral("one"), true);
    list.AddItem(Int(2), QStringLiteral("two"));
    Key(&list, Qt::Key_Down);
    Key(&list, Qt::Key_Up);
    // The letter is the first one of "two", so a list that searched by typing would move to that
    // item.
    Key(&list, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    QWheelEvent wheel(QPointF(5, 5), list.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&list, &wheel);
    EXPECT_EQ(list.GetCurInt(), 1);
}

TEST_F(MenuListTest, PaintsTheFrameTheFaceAndTheText)
{
    list.AddItem(Int(1), QStringLiteral("Portrait"), true);
    QImage picture = list.grab().toImage();
    testsupport::SaveScreenshot(picture, QStringLiteral("menu-list"));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(64, 64, 64));
    EXPECT_EQ(picture.pixel(119, 10), qRgb(64, 64, 64));
    EXPECT_EQ(picture.pixel(118, 10), qRgb(64, 64, 64)); // two pixels at the right
    EXPECT_EQ(picture.pixel(3, 10), qRgb(255, 255, 255));
    // Glyph pixels depend on the font, so one dark pixel in row 9 between x = 30 and 89 is enough
    // to prove that text was drawn.
    bool dark = false;
    for (int x = 30; x < 90; ++x)
        dark = dark || qGray(picture.pixel(x, 9)) < 100;
    EXPECT_TRUE(dark) << "the text";

    list.setEnabled(false);
    picture = list.grab().toImage();
    EXPECT_EQ(picture.pixel(3, 10), qRgb(194, 194, 194));

    list.setEnabled(true);
    list.RemoveAllItems();
    picture = list.grab().toImage();
    // With the items gone the row that held the text must be all face colour. The range leaves out
    // the frame and what lies beside it, and ASSERT stops at the first wrong pixel instead of
    // reporting up to 115.
    for (int x = 2; x < 117; ++x)
        ASSERT_EQ(picture.pixel(x, 9), qRgb(255, 255, 255)) << x;
}
