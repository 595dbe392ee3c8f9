// The packages dialog: the grids it fills, the checks of OK, the moves, and the price list
// it hands back.

#include "document/orders/packages.h"
#include "document/store/documentdialogs.h"
#include "document/ui/packagesdlg.h"
#include "document/ui/qtdocumentdialogs.h"
#include "foundation/localehelpers.h"
#include "platform/prompt.h"
#include "support/clicks.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the packages dialog on a small price list, edits its two grids through cells, buttons and
// typed keys, and compares the list afterwards as plain texts. Edits stay in the grids until OK,
// which checks them and then writes them into the list the dialog was given; Cancel leaves that
// list alone. Prices are given here in ten-thousandths, so 125000 stands for 12.5. The helpers
// count rows from 1 while the table widget counts from 0, hence the "- 1" in many calls.
COleCurrency Amount(LONGLONG tenThousandths) { return COleCurrency(CY{tenThousandths}); }

// A null price means that none is set and shows as an empty cell; it is not the same as a price of
// 0.
COleCurrency NullAmount()
{
    COleCurrency price;
    price.SetStatus(COleCurrency::null);
    return price;
}

CPackages Sample()
{
    // The three packages have a price, no price and a price of 0. The traditional group price is
    // left unset on purpose and reads back as null.
    CPackages packages;
    packages.AddPackage(u"P1", u"Basic", Amount(125000));
    packages.AddPackage(u"P2", u"Double", NullAmount());
    packages.AddPackage(u"P3", u"Triple", Amount(0));
    packages.AddComponent(u"C1", Amount(5000));
    packages.SetCompositeGroupPrice(Amount(200000));
    return packages;
}

// Texts of a grid row, in the dialog's numbering (row 1: the first row below the header).
QStringList Row(const QTableWidget* grid, int row)
{
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column) {
        // A cell may have no item, in which case the table returns null; it then counts as empty
        // text.
        const QTableWidgetItem* item = grid->item(row - 1, column);
        cells << (item ? item->text() : QString());
    }
    return cells;
}

QStringList Codes(const QTableWidget* grid, int firstRow = 1)
{
    // Passing 3 as the first row in the components grid skips the rows of the two group prices,
    // whose code cells are empty.
    QStringList codes;
    for (int row = firstRow; row <= grid->rowCount(); ++row)
        codes << Row(grid, row)[0];
    return codes;
}

void SetText(QTableWidget* grid, int row, int column, const QString& text)
{
    // Writes to the item without opening an editor, so the cell must already have an item. Flags
    // that stop a user from editing do not stop this.
    grid->item(row - 1, column)->setText(text);
}

// The focus cell on a row of the grid, as a click puts it.
void Focus(QTableWidget* grid, int row) { grid->setCurrentCell(row - 1, 0); }

QStringList Describe(const CPackages& packages)
{
    // Turns a list into texts that can be compared whole: code, description and price of the
    // packages, code and price of the components, then the two group prices. The list's name is
    // left out and has to be checked separately. In the sample, component C1 gives "C1|0.5".
    QStringList list;
    // Null is written out as a word, so a lost price cannot pass for a price of 0.
    const auto price = [](const COleCurrency& value) {
        return value.GetStatus() == COleCurrency::null ? QStringLiteral("null") : value.Format();
    };
    for (auto pos = packages.FirstPackage(); pos.IsValid(); pos = packages.NextPackage(pos))
        list << QString::fromStdU16String(pos.GetString()) + "|"
                    + QString::fromStdU16String(packages.GetPackageDescription(pos.GetString())) + "|"
                    + price(packages.GetPackagePrice(pos.GetString()));
    for (auto pos = packages.FirstComponent(); pos.IsValid(); pos = packages.NextComponent(pos))
        list << QString::fromStdU16String(pos.GetString()) + "|" + price(packages.GetComponentPrice(pos.GetString()));
    list << "composite " + price(packages.GetCompositeGroupPrice());
    list << "traditional " + price(packages.GetTraditionalGroupPrice());
    return list;
}

class PackagesDialog : public ::testing::Test {
protected:
    // Declared before the dialog, which is given this list and writes to it on OK. Members are
    // built in this order and destroyed in reverse, so the list outlives the dialog.
    CPackages packages = Sample();
    CPackagesDlg dialog{packages};
};

} // namespace

TEST_F(PackagesDialog, ShowsThePackagesAndTheComponentsUnderTheGroupPrices)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Packages"));
    QTableWidget* grid = dialog.packagesGrid();
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Code"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Description"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Price"));
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Row(grid, 1), QStringList({"P1", "Basic", FormatCurrency(Amount(125000))}));
    EXPECT_EQ(Row(grid, 2), QStringList({"P2", "Double", ""}));
    // The value is compared instead of the text: a price of 0 must come back as 0 and not as the
    // null of an empty cell.
    EXPECT_EQ(CPackagesDlg::CellPrice(grid, 3), Amount(0));

    QTableWidget* components = dialog.componentsGrid();
    // Two rows for the group prices come first, so the sample's single component stands in row 3.
    ASSERT_EQ(components->rowCount(), 3);
    EXPECT_EQ(Row(components, 1), QStringList({"", "Composite Group", FormatCurrency(Amount(200000))}));
    EXPECT_EQ(Row(components, 2), QStringList({"", "Traditional Group", ""}));
    EXPECT_EQ(Row(components, 3)[0], QStringLiteral("C1"));
    // Row and column of the grey cells, rows counted from 1: code and description of both group
    // prices, and the description of the component, which has none in the price list.
    const std::pair<int, int> readOnly[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 1}};
    for (const auto& [row, column] : readOnly) {
        const QTableWidgetItem* item = components->item(row - 1, column);
        EXPECT_FALSE(item->flags() & Qt::ItemIsEditable) << row << "," << column;
        EXPECT_EQ(item->background().color(), QColor(0xE0, 0xE0, 0xE0));
    }
    // These two use the table's own count from 0: the code of C1 and the price of the composite
    // group can be edited.
    EXPECT_TRUE(components->item(2, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(components->item(0, 2)->flags() & Qt::ItemIsEditable);
}

TEST_F(PackagesDialog, Screenshot)
{
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("packages"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PackagesDialog, ButtonsFollowTheFocusRow)
{
    QTableWidget* grid = dialog.packagesGrid();
    QTableWidget* components = dialog.componentsGrid();
    // Without a current cell there is no row to move or remove, so those buttons are off, while
    // 3404 and 3407 need no row and stay on.
    grid->setCurrentItem(nullptr);
    components->setCurrentItem(nullptr);
    EXPECT_FALSE(dialog.button(3402)->isEnabled());
    EXPECT_FALSE(dialog.button(3403)->isEnabled());
    EXPECT_FALSE(dialog.button(3405)->isEnabled());
    EXPECT_TRUE(dialog.button(3404)->isEnabled());
    EXPECT_TRUE(dialog.button(3407)->isEnabled());

    // The group prices stay fixed in rows 1 and 2. The single component in row 3 therefore has
    // nowhere to move, up or down, but can be removed.
    const struct {
        QTableWidget* grid;
        int row;
        bool up, down, remove;
        int upId, downId, removeId;
    } cases[] = {
        {grid, 1, false, true, true, 3402, 3403, 3405},        // the first package
        {grid, 2, true, true, true, 3402, 3403, 3405},
        {grid, 3, true, false, true, 3402, 3403, 3405},        // the last package
        {components, 1, false, false, false, 3409, 3410, 3408}, // the group prices stay
        {components, 2, false, false, false, 3409, 3410, 3408},
        {components, 3, false, false, true, 3409, 3410, 3408},  // the first and only component
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.grid == grid ? "packages" : "components") << " row " << c.row);
        Focus(c.grid, c.row);
        EXPECT_EQ(CPackagesDlg::FocusRow(c.grid), c.row);
        EXPECT_EQ(dialog.button(c.upId)->isEnabled(), c.up);
        EXPECT_EQ(dialog.button(c.downId)->isEnabled(), c.down);
        EXPECT_EQ(dialog.button(c.removeId)->isEnabled(), c.remove);
    }
}

TEST_F(PackagesDialog, MovesSwapRowsAndFollowTheMovedRow)
{
    QTableWidget* grid = dialog.packagesGrid();
    Focus(grid, 1);
    // The focus goes with the moved row, so clicking again moves the same package on: P1 P2 P3
    // becomes P2 P1 P3 and then P2 P3 P1. At the end of the grid the button turns itself off.
    dialog.button(3403)->click();
    EXPECT_EQ(Codes(grid), QStringList({"P2", "P1", "P3"}));
    EXPECT_EQ(CPackagesDlg::FocusRow(grid), 2);
    EXPECT_EQ(Row(grid, 2), QStringList({"P1", "Basic", FormatCurrency(Amount(125000))}));
    dialog.button(3403)->click();
    EXPECT_EQ(Codes(grid), QStringList({"P2", "P3", "P1"}));
    EXPECT_FALSE(dialog.button(3403)->isEnabled());
    dialog.button(3402)->click();
    dialog.button(3402)->click();
    EXPECT_EQ(Codes(grid), QStringList({"P1", "P2", "P3"}));
    EXPECT_FALSE(dialog.button(3402)->isEnabled());

    QTableWidget* components = dialog.componentsGrid();
    // Shown from here on, because the new row's editor is found through the keyboard focus, which
    // a hidden dialog cannot have.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.button(3407)->click();
    EXPECT_EQ(components->rowCount(), 4);
    EXPECT_EQ(CPackagesDlg::FocusRow(components), 4);
    auto* codeEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(codeEditor) << "the new row's code is being edited";
    QTest::keyClicks(codeEditor, QStringLiteral("C2"));
    QTest::keyClick(codeEditor, Qt::Key_Return);
    // Return closes the editor, but its text reaches the cell through a queued call, so events
    // must run before the code is read.
    QApplication::processEvents();
    EXPECT_FALSE(components->item(3, 1)->flags() & Qt::ItemIsEditable);
    // C2 was added in row 4 and still has the focus; the move swaps it with C1 in row 3.
    dialog.button(3409)->click();
    EXPECT_EQ(Codes(components, 3), QStringList({"C2", "C1"}));
    EXPECT_FALSE(dialog.button(3409)->isEnabled()); // row 3 does not go above the group prices
    // Removes the focused row, which is C2 after the move. The two empty codes left above C1
    // belong to the group prices.
    dialog.button(3408)->click();
    EXPECT_EQ(Codes(components), QStringList({"", "", "C1"}));
}

TEST_F(PackagesDialog, OkRefusesRepeatedCodesAndNegativePricesAndChangesNothing)
{
    // Each case gives an edit that OK must refuse, the message expected for it, and the cell that
    // must have the focus afterwards. For a repeated code that is the later of the two cells.
    const struct {
        const char* name;
        std::function<void(CPackagesDlg&)> change;
        const char* message;
        bool inPackages;
        int row, column;
    } cases[] = {
        {"package codes differing in case", [](CPackagesDlg& d) { SetText(d.packagesGrid(), 3, 0, "p1"); },
         "Duplicate codes not allowed.", true, 3, 0},
        {"component codes",
         [](CPackagesDlg& d) {
             // The new component lands in row 4, after the two group prices and C1. Its "c1"
             // repeats "C1", since codes are compared without regard to case.
             d.button(3407)->click();
             SetText(d.componentsGrid(), 4, 0, "c1");
         },
         "Duplicate codes not allowed.", false, 4, 0},
        {"a package price below 0",
         [](CPackagesDlg& d) { CPackagesDlg::SetCellPrice(d.packagesGrid(), 2, Amount(-100)); },
         "Illegal cost value.", true, 2, 2},
        {"a group price below 0",
         [](CPackagesDlg& d) { CPackagesDlg::SetCellPrice(d.componentsGrid(), 2, Amount(-1)); },
         "Illegal cost value.", false, 2, 2},
        {"codes before prices",
         [](CPackagesDlg& d) {
             // Both faults at once: a negative price in the first grid and a repeated code in the
             // second. The message about codes must come, so the codes of both grids are checked
             // before any price.
             CPackagesDlg::SetCellPrice(d.packagesGrid(), 1, Amount(-1));
             d.button(3407)->click();
             SetText(d.componentsGrid(), 4, 0, "C1");
         },
         "Duplicate codes not allowed.", false, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A list and a dialog of its own for each case, so that one case's edits cannot reach the
        // next.
        CPackages edited = Sample();
        CPackagesDlg refusing(edited);
        refusing.show();
        c.change(refusing);
        ScriptedPrompts prompts;
        // The answer has to be ready before the click, because the message is asked for while the
        // click is still being handled.
        prompts.answer(IDOK);
        refusing.button(IDOK)->click();
        // Exactly one message: the checks stop at the first fault found.
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(refusing.isVisible());
        EXPECT_NE(refusing.result(), QDialog::Accepted);
        QTableWidget* grid = c.inPackages ? refusing.packagesGrid() : refusing.componentsGrid();
        EXPECT_EQ(CPackagesDlg::FocusRow(grid), c.row);
        EXPECT_EQ(grid->currentColumn(), c.column);
        // Compared with a fresh sample, which shows that a refused OK has written nothing, not
        // even the rows before the fault.
        EXPECT_EQ(Describe(edited), Describe(Sample()));
    }
}

TEST_F(PackagesDialog, OkReplacesThePriceListWithTheGrids)
{
    SetText(dialog.packagesGrid(), 1, 0, QStringLiteral("C1")); // a package may share a component's code
    // Clears a price that was set, while the traditional group price goes from unset to 0 below;
    // the expected texts show "null" and "0" in those two places.
    CPackagesDlg::SetCellPrice(dialog.packagesGrid(), 1, NullAmount());
    dialog.button(3407)->click();
    SetText(dialog.componentsGrid(), 4, 0, QStringLiteral("c2"));
    CPackagesDlg::SetCellPrice(dialog.componentsGrid(), 2, Amount(0));
    // Named after the dialog was made. A dialog that put back a copy of the list taken when it
    // opened would lose the name on OK.
    packages.SetName(u"kept");
    dialog.button(IDOK)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Describe(packages), QStringList({"C1|Basic|null", "P2|Double|null", "P3|Triple|0", "C1|0.5", "c2|null",
                                               "composite 20", "traditional 0"}));
    EXPECT_EQ(packages.GetName(), u"kept");
}

TEST_F(PackagesDialog, OkWithNoPackagesKeepsTheGroupPricesAndComponents)
{
    // Removing row 1 moves the next package up into it, so the same row is removed three times
    // until the grid is empty.
    for (int i = 0; i < 3; ++i) {
        Focus(dialog.packagesGrid(), 1);
        dialog.button(3405)->click();
    }
    ASSERT_EQ(dialog.packagesGrid()->rowCount(), 0);
    dialog.button(IDOK)->click();
    // An empty package grid is accepted, and the components and group prices are still written
    // from the other grid.
    EXPECT_EQ(Describe(packages), QStringList({"C1|0.5", "composite 20", "traditional null"}));
}

TEST_F(PackagesDialog, CancelLeavesThePriceListAlone)
{
    SetText(dialog.packagesGrid(), 1, 0, QStringLiteral("changed"));
    dialog.button(IDCANCEL)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Describe(packages), Describe(Sample()));
}

// A price is read as the user meant it ("29.50" is 29,50 under German and Danish), text that is
// no amount is refused with words, and the column shows every price whole.
TEST(PackagesDialogPrices, TypedPricesAreReadAsMeantOrRefusedWithWords)
{
    // German and Danish write a decimal comma and group with dots, US English the other way round.
    // The same typed texts must give the same amounts under all three.
    for (const QLocale& l : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Danish, QLocale::Denmark),
                             QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(l.name().toStdString());
        // Set before the dialog is made and held for the whole pass, so the grid is filled, typed
        // into and read under the same locale.
        ScopedUserLocale locale(l);
        CPackages packages = Sample();
        CPackagesDlg dialog(packages);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* grid = dialog.packagesGrid();
        const auto type = [&](int row, const QString& text) {
            // A click in a cell starts editing it.
            grid->setCurrentItem(nullptr);
            // The click goes to the viewport, because the cells lie there and visualItemRect()
            // gives its rectangle in the viewport's coordinates.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row - 1, 2)).center());
            // The editor the table opened on the cell: the focus names it only once the dialog is
            // the active window, which may come late.
            auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row - 1, 2)));
            // A failed ASSERT leaves the lambda and not the test, so the lines after the call
            // still run.
            ASSERT_TRUE(editor);
            editor->clear();
            editor->insert(text); // as typed, also the currency sign no key event carries here
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents(); // the view commits a closed editor's data queued
        };
        type(1, QStringLiteral("29.50"));
        EXPECT_EQ(CPackagesDlg::CellPrice(grid, 1), Amount(295000));
        type(2, QStringLiteral("12.25"));
        EXPECT_EQ(CPackagesDlg::CellPrice(grid, 2), Amount(122500));
        // A text as the program itself writes it, in the form of the current locale, has to be
        // read back as the same amount.
        type(2, FormatCurrency(Amount(125000)));
        EXPECT_EQ(CPackagesDlg::CellPrice(grid, 2), Amount(125000));
        {
            // Limited to this block, so the scripted answer covers the one entry that is refused.
            ScriptedPrompts prompts;
            prompts.answer(IDOK);
            type(2, QStringLiteral("no amount"));
            QApplication::processEvents();
            // The amount from the entry before is still there: a refused text neither clears the
            // cell nor stays in it.
            EXPECT_EQ(CPackagesDlg::CellPrice(grid, 2), Amount(125000)) << "the cell keeps its price";
            ASSERT_EQ(prompts.asked().size(), 1u);
            EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("\"no amount\" is not an amount.")))
                << prompts.asked()[0].text.toStdString();
        }
        // An empty text is no mistake: it takes the price away, leaving null and not 0.
        type(2, QString());
        EXPECT_EQ(CPackagesDlg::CellPrice(grid, 2).GetStatus(), COleCurrency::null);

        // A price of six figures shows whole in its column.
        type(3, QStringLiteral("123456.78"));
        // 123456.78 times 10000 is 1234567800, in German and Danish too, where the dot could
        // otherwise be taken for a grouping mark.
        EXPECT_EQ(CPackagesDlg::CellPrice(grid, 3), Amount(1234567800));
        const QTableWidgetItem* item = grid->item(2, 2);
        // Measured with the grid's font on the text as shown, since the locale decides how long
        // the formatted amount gets.
        EXPECT_GE(grid->columnWidth(2), QFontMetrics(grid->font()).horizontalAdvance(item->text()))
            << item->text().toStdString();
        testsupport::SaveScreenshot(dialog, QStringLiteral("packages-prices-%1").arg(l.name()));

        dialog.button(IDOK)->click();
        // The first price typed, 29.50, must arrive in the price list as well as in the grid.
        EXPECT_EQ(packages.GetPackagePrice(u"P1"), Amount(295000));
    }
}

// The new row's code editor opens with New whether or not the dialog is the active window,
// as on a busy machine where another window (the busy window, say) took the activation last:
// its cells are typed into all the same.
TEST_F(PackagesDialog, ANewRowIsTypedIntoWhileAnotherWindowIsTheActiveOne)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget other;
    other.show();
    other.activateWindow();
    // Waits until the other window really is the active one; otherwise the dialog could still be
    // active and the case would not be tested.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTableWidget* grid = dialog.packagesGrid();
    QTest::mouseClick(dialog.button(CPackagesDlg::IDC_PACKAGE_NEW), Qt::LeftButton);
    // The last row counted from 0, as TypeIntoCell takes it here; Row counts from 1 and so gets
    // row + 1.
    const int row = grid->rowCount() - 1;
    // Stops the test if typing the code fails, instead of going on to the description with a
    // half-filled row.
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoCell(grid, row, 0, QStringLiteral("P9")));
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoCell(grid, row, 1, QStringLiteral("Ninefold")));
    EXPECT_EQ(Row(grid, row + 1).mid(0, 2), (QStringList{QStringLiteral("P9"), QStringLiteral("Ninefold")}));
}

TEST_F(PackagesDialog, EditRunsTheDialogThroughTheProgramsDialogs)
{
    // The dialogs in use before are kept and put back at the end, so that later tests find them as
    // they were.
    DocumentDialogs* previous = SetDocumentDialogs(nullptr);
    InstallDocumentDialogs();
    CPackages edited = Sample();
    // Queued before Edit is called, because Edit does not return while its modal dialog is open.
    // The timer fires inside that dialog's event loop, changes a description and clicks OK.
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<CPackagesDlg*>(QApplication::activeModalWidget());
        // Any other modal window, or none, gives null here; the failure is recorded and the
        // pointer is not used.
        if (!shown) {
            ADD_FAILURE() << "no packages dialog";
            return;
        }
        SetText(shown->packagesGrid(), 1, 1, QStringLiteral("Edited"));
        shown->button(IDOK)->click();
    });
    // True tells the caller that OK was chosen, and the changed description is then already in the
    // list that Edit was called on.
    EXPECT_TRUE(edited.Edit(nullptr));
    EXPECT_EQ(edited.GetPackageDescription(u"P1"), u"Edited");
    SetDocumentDialogs(previous);
}
