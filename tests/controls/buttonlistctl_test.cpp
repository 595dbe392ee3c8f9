/*
 * Checks a one-column list whose entries pair a value with a text and which reports to an owner
 * object. Add puts in the entry and keeps its value as the row's data, Select finds a row by
 * value, and GetSelectedValue reads the value back. The fixture records the owner's calls in order
 * and counts the grid notifications that get out of the list; that count has to stay at zero,
 * since the owner alone is to be told.
 */
#include "controls/buttonlistctl.h"

#include "controls/dialogunits.h"
#include "foundation/comerror.h"
#include "tests/support/screenshot.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The owner's calls in order: "selection <value>", "click", "double click".
class RecordingOwner : public CButtonListCtlOwner {
public:
    void SelectionChanged(CButtonListCtl* /*list*/, const QString& value) override
    {
        calls.push_back("selection " + value.toStdString());
    }
    void Clicked(CButtonListCtl* /*list*/) override { calls.push_back("click"); }
    void DoubleClicked(CButtonListCtl* /*list*/) override { calls.push_back("double click"); }
    std::vector<std::string> calls;
};

// A list of three entries in a dialog that counts the notifications reaching it.
class ButtonListTest : public ::testing::Test {
protected:
    ButtonListTest() : m_list(new CButtonListCtl(&m_owner, &m_dialog, 1200))
    {
        m_dialog.setWindowTitle(QStringLiteral("Sheet designs"));
        auto* layout = new QVBoxLayout(&m_dialog);
        layout->addWidget(m_list);
        m_dialog.resize(260, 200);
        // Listens where a dialog would listen to an ordinary grid, so a notification that slips
        // past the list is counted.
        QObject::connect(m_list, &CGridCtrl::Notify, [this](const GridNotify&) { ++m_parentNotifications; });
        m_list->Add(QStringLiteral("A"), QStringLiteral("Portrait 8x10"), false);
        m_list->Add(QStringLiteral("B"), QStringLiteral("Class composite"), false);
        m_list->Add(QStringLiteral("C"), QStringLiteral("Wallets"), false);
    }

    // The rectangle is in viewport coordinates, which is where the mouse events of the tests are
    // sent.
    QPoint RowCentre(int row) const
    {
        QRect rect;
        EXPECT_TRUE(m_list->GetCellRect(row, 0, &rect));
        return rect.center();
    }

    // The search begins after row -1 and gives -1 again when no further row is selected.
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (int row = m_list->GetNextSelectedRow(-1); row != -1; row = m_list->GetNextSelectedRow(row))
            rows.push_back(row);
        return rows;
    }

    // The owner and the dialog are declared ahead of m_list because its initialiser uses both. The
    // dialog deletes the list as its child, and as it is destroyed before the owner, the list does
    // not outlive the owner it points to.
    RecordingOwner m_owner;
    QDialog m_dialog;
    CButtonListCtl* m_list;
    int m_parentNotifications = 0;
};

TEST_F(ButtonListTest, IsOneFullWidthReadOnlyColumnOfRowSelection)
{
    m_dialog.show();
    // The column gets its full width with the layout, so pending events are handled before the
    // widths are compared.
    QApplication::processEvents();
    EXPECT_EQ(m_list->GetColumnCount(), 1);
    EXPECT_EQ(m_list->GetRowCount(), 3);
    EXPECT_EQ(m_list->GetColumnWidth(0), m_list->viewport()->width());
    EXPECT_EQ(m_list->GetItemText(1, 0), QStringLiteral("Class composite"));
    EXPECT_TRUE(m_list->GetItemFont(1, 0).bold());
    EXPECT_FALSE(m_list->IsCellEditable(1, 0));
    EXPECT_EQ(m_list->GetSelectedValue(), QString());
    // Entries are 11 dialog units high, their text 7.5, whenever they are added.
    const int row = m_list->Add(QStringLiteral("D"), QStringLiteral("Later"), false);
    EXPECT_EQ(m_list->GetRowHeight(row), DialogUnitsToPixelsY(11));
    EXPECT_EQ(m_list->GetItemFont(row, 0).pixelSize(), DialogUnitsToPixelsY(7.5));
    GridItem item;
    item.row = row;
    item.column = 0;
    // The mask names the fields that GetItem is to fill in; the same holds for GVIF_ELLIPSIS
    // further down.
    item.mask = GVIF_FORMAT;
    ASSERT_TRUE(m_list->GetItem(item));
    // Compared as a whole, so any additional format flag fails as well.
    EXPECT_EQ(item.format, uint32_t(DT_VCENTER | DT_SINGLELINE));
    m_list->Select(QStringLiteral("B"), false);
    testsupport::SaveScreenshot(m_dialog.grab().toImage(), QStringLiteral("buttonlistctl"));
}

TEST_F(ButtonListTest, SelectMakesTheEntryTheOnlySelectedFocusRow)
{
    // Selected first so that row 0 has something to lose: Select must clear the old selection and
    // not add to it.
    m_list->Select(QStringLiteral("A"), false);
    m_list->Select(QStringLiteral("C"), true);
    EXPECT_EQ(m_list->GetFocusCell().row, 2);
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(m_list->GetSelectedValue(), QStringLiteral("C"));
}

TEST_F(ButtonListTest, SelectScrollsTheEntryIntoViewOnlyWhenAsked)
{
    // Forty entries after the three of the fixture put V39 in row 42, well below the visible part.
    for (int entry = 0; entry < 40; ++entry)
        m_list->Add(QStringLiteral("V%1").arg(entry), QStringLiteral("Design %1").arg(entry), false);
    m_dialog.show();
    QApplication::processEvents();
    const int last = m_list->GetRowCount() - 1;
    ASSERT_FALSE(m_list->GetVisibleNonFixedCellRange().Contains(last, 0));

    m_list->Select(QStringLiteral("V39"), false);
    EXPECT_EQ(m_list->GetFocusCell().row, last);
    // Focus and scrolling are separate: row 42 holds the focus while it is still out of view.
    EXPECT_FALSE(m_list->GetVisibleNonFixedCellRange().Contains(last, 0));

    m_list->Select(QStringLiteral("V39"), true);
    EXPECT_TRUE(m_list->GetVisibleNonFixedCellRange().Contains(last, 0));
}

TEST_F(ButtonListTest, MovingWithTheKeysTellsTheOwnerTheNewValue)
{
    m_dialog.show();
    QApplication::processEvents();
    m_list->Select(QStringLiteral("B"), false);
    // Forgets what came before, so that the call caused by the key stands alone.
    m_owner.calls.clear();
    QTest::keyClick(m_list, Qt::Key_Down);
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"selection C"});
    EXPECT_EQ(m_list->GetSelectedValue(), QStringLiteral("C"));
    EXPECT_EQ(m_parentNotifications, 0);
}

TEST_F(ButtonListTest, SelectingAValueNeverAddedClearsTheSelectionAndCallsNothing)
{
    m_list->Select(QStringLiteral("B"), false);
    m_owner.calls.clear();
    // An unknown value takes away both the selection and the focus cell, and the owner hears
    // nothing of it.
    m_list->Select(QStringLiteral("Z"), false);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(m_list->GetFocusCell().row, -1);
    EXPECT_EQ(m_list->GetSelectedValue(), QString());
    EXPECT_TRUE(m_owner.calls.empty());
    EXPECT_EQ(m_parentNotifications, 0);
}

TEST_F(ButtonListTest, ValuesAreFoundInTheIdentifierOrder)
{
    struct Case {
        const char* name;
        std::vector<const char*> values;
        const char* select;
        int row;
    };
    // Rows are numbered in the order of adding, so in {"10", "9"} the value "9" is row 1. Values
    // made of digits are matched as numbers, by which "7" finds "07"; other texts must match
    // exactly, capitals included. Of two equal values the later one is found, which is row 2 in
    // {"7", "8", "7"}.
    const Case cases[] = {
        {"numbers of different length", {"10", "9"}, "9", 1},
        {"numbers of different length", {"10", "9"}, "10", 0},
        {"the same value twice: the later entry", {"7", "8", "7"}, "7", 2},
        {"leading zeros name the same number", {"07"}, "7", 0},
        {"texts stay exact", {"a", "A"}, "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the entries of the fixture or of the case before, which would shift the expected
        // rows.
        m_list->Clear();
        for (const char* value : c.values)
            m_list->Add(QString::fromLatin1(value), QStringLiteral("entry"), false);
        m_list->Select(QString::fromLatin1(c.select), false);
        EXPECT_EQ(m_list->GetFocusCell().row, c.row);
    }
}

TEST_F(ButtonListTest, AddCanSelectAndGivesTheEllipsisMode)
{
    // Set before the Add whose entry is to carry it.
    m_list->m_ellipsis = kEllipsisPath;
    const int row = m_list->Add(QStringLiteral("D"), QStringLiteral("A very long design name"), true);
    EXPECT_EQ(row, 3);
    EXPECT_TRUE(m_list->IsRowSelected(row));
    GridItem item;
    item.row = row;
    item.column = 0;
    item.mask = GVIF_ELLIPSIS;
    ASSERT_TRUE(m_list->GetItem(item));
    EXPECT_EQ(item.ellipsis, kEllipsisPath);
    EXPECT_EQ(m_list->GetRowData(row), QVariant(QStringLiteral("D")));
}

TEST_F(ButtonListTest, ClearEmptiesTheListAndItsIndex)
{
    m_list->Select(QStringLiteral("B"), false);
    m_list->Clear();
    EXPECT_EQ(m_list->GetRowCount(), 0);
    EXPECT_EQ(m_list->GetSelectedValue(), QString());
    // The value must be forgotten together with its row; an index left over from before would
    // still lead to row 1.
    m_list->Select(QStringLiteral("B"), false);
    EXPECT_EQ(m_list->GetFocusCell().row, -1);
}

TEST_F(ButtonListTest, AClickTellsTheOwnerAndNotTheParent)
{
    m_dialog.show();
    QApplication::processEvents();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(1));
    // The click is reported before the change of selection, so an owner that asks for the value in
    // Clicked must not count on the new one.
    EXPECT_EQ(m_owner.calls, (std::vector<std::string>{"click", "selection B"}));
    EXPECT_EQ(m_list->GetSelectedValue(), QStringLiteral("B"));

    // The same row again: a click, no change of selection.
    m_owner.calls.clear();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(1));
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"click"});

    m_owner.calls.clear();
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(2));
    // A double click also brings other calls with it, so the test just looks for this one among
    // them.
    EXPECT_NE(std::find(m_owner.calls.begin(), m_owner.calls.end(), "double click"), m_owner.calls.end());
    EXPECT_FALSE(m_list->IsEditing());

    // Keys go to the parent straight from the grid elsewhere; not from this list.
    QTest::keyClick(m_list, Qt::Key_Down);
    EXPECT_EQ(m_parentNotifications, 0);
}

TEST_F(ButtonListTest, WithoutAnOwnerClicksReachNobody)
{
    // The dialog is the parent and deletes the list; there is no owner to call, and a click must
    // work all the same.
    auto* orphan = new CButtonListCtl(nullptr, &m_dialog);
    int notifications = 0;
    QObject::connect(orphan, &CGridCtrl::Notify, [&](const GridNotify&) { ++notifications; });
    orphan->Add(QStringLiteral("X"), QStringLiteral("Only"), false);
    orphan->resize(200, 100);
    orphan->show();
    QRect rect;
    ASSERT_TRUE(orphan->GetCellRect(0, 0, &rect));
    QTest::mouseClick(orphan->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(orphan->GetSelectedValue(), QStringLiteral("X"));
    // Without an owner the notification is dropped and not passed on to the parent instead.
    EXPECT_EQ(notifications, 0);
}

TEST_F(ButtonListTest, AValueThatIsNoTextRaisesOnReading)
{
    m_list->Select(QStringLiteral("A"), false);
    // A rectangle cannot be converted to a string, so reading the value must raise an error and
    // not return an empty text, which would look like no selection.
    m_list->SetRowData(0, QVariant(QRect(1, 2, 3, 4)));
    EXPECT_THROW(m_list->GetSelectedValue(), _com_error);
}

} // namespace
