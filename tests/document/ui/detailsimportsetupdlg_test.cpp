// The setup dialog of the subject details import, driven as a user drives it: which rows and
// columns of the field map it shows for the choices made, and what OK writes.

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/menulist.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsfields.h"
#include "document/ui/detailsimportsetupdlg.h"
#include "platform/profile.h"
#include "support/menulistpick.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

namespace {

using Dlg = CItemsDetailsImportSetupDlg;

// Works the import setup dialog through its controls and then reads either its grid or the
// settings object it was built on. Choices of file type, grouping, search and image matching
// decide which columns and rows are visible; the hidden ones have size zero but keep their
// numbers. The settings are filled before the dialog is built and read again after accept(), which
// writes the choices and the grid back into them. Helpers find controls by object name and rows by
// title, so tests need no row numbers. Two parameterised suites cover the choices that show rows
// and the entries of the search list.
const QStringList kFixedRows{"Folder",
                             "Folder (extra)",
                             "Family",
                             "Group - name row & position",
                             "Group - name row",
                             "Group - name position in row",
                             "Group folder name",
                             "Group row name",
                             "Key",
                             "Image-id (number/tag/filename)",
                             "Image-pose",
                             "Image-primary",
                             "Image-background",
                             "Image-cropping",
                             "Image-corrections",
                             "Image-mask",
                             "Image-chromakey",
                             "Image-chromakey-protect",
                             "Retouch-flag",
                             "Order"};

CDetailsFields SubjectFields()
{
    // In the grid these fields come after the fixed rows and before "Label". Their three types
    // differ, but the tests here treat their rows alike.
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(QStringLiteral("i1")), QStringLiteral("Lastname")));
    fields.Add(CDetailsField(CObjectID(QStringLiteral("i2")), QStringLiteral("Born"), DetailTypeDate));
    fields.Add(CDetailsField(CObjectID(QStringLiteral("i3")), QStringLiteral("Seat"), DetailTypeInteger));
    return fields;
}

template <class T>
T* Named(QWidget& dialog, const QString& name)
{
    // The check is not fatal because a fatal one needs a function that returns void. After a
    // failure the caller gets the null pointer, so it must not rely on the control being there.
    T* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
}

// Lets string literals be passed as names; the lookup itself is done by the overload above.
template <class T>
T* Named(QWidget& dialog, const char* name)
{
    return Named<T>(dialog, QString::fromLatin1(name));
}

// A click on the button's indicator: a wide button's middle may lie past its text.
void Click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    // A button 20 pixels high is clicked at (10, 10), however wide it is.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

CGridCtrl* Grid(Dlg& dialog)
{
    return Named<CGridCtrl>(dialog, Dlg::Grid);
}

// The grid row whose first column shows the text.
int RowOf(CGridCtrl* grid, const QString& title)
{
    // Row 0 holds the column titles and is skipped.
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        // The comparison is exact, case included, and the first match wins.
        if (grid->GetItemText(row, Dlg::ColumnPosition) == title)
            return row;
    }
    ADD_FAILURE() << "no row " << title.toStdString();
    // The failure is recorded but the test goes on, with a row number that fits no row.
    return -1;
}

// The titles of the rows shown, in order.
QStringList ShownRows(CGridCtrl* grid)
{
    QStringList shown;
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        // Rows are hidden by a height of zero and not removed, so their texts and numbers are
        // still in the grid.
        if (grid->GetRowHeight(row) > 0) {
            // A row that comes back must have its full default height; one that is merely not zero
            // would be a failure.
            EXPECT_EQ(grid->GetRowHeight(row), grid->GetDefCellHeight());
            shown << grid->GetItemText(row, Dlg::ColumnPosition);
        }
    }
    return shown;
}

// Types into a cell as a user does: a click on it, the text, Enter.
void TypeInCell(CGridCtrl* grid, int row, int column, const QString& text)
{
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(row, column, &rect));
    grid->EnsureVisible(row, column);
    // Scrolling the cell into view may move it, so the rectangle is read again before its centre
    // is clicked.
    ASSERT_TRUE(grid->GetCellRect(row, column, &rect));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    // The first key opens the cell's editor, which takes the rest.
    QTest::keyClicks(grid, text.left(1));
    QWidget* editor = grid->GetEditor();
    // No editor opens on a cell that cannot be edited, and then the rest of the text has nowhere
    // to go.
    ASSERT_NE(editor, nullptr);
    // For "12", the grid got "1" and the editor gets "2" here. For a single digit nothing is left
    // to type, and Return alone ends the edit.
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// The rows visible when no grouping, search by key, matching or order is chosen.
const QStringList kAlwaysShown{"Folder", "Folder (extra)", "Family", "Lastname", "Born", "Seat", "Label"};

// The always-shown rows with the extra rows in grid order.
QStringList WithRows(const QStringList& extra)
{
    QStringList rows;
    // Walks the titles in grid order and picks out the wanted ones, so "extra" may be in any
    // order. A title that is in neither list is dropped without a message, so its spelling has to
    // match.
    for (const QString& row : kFixedRows + QStringList{"Lastname", "Born", "Seat", "Label"}) {
        if (kAlwaysShown.contains(row) || extra.contains(row))
            rows << row;
    }
    return rows;
}

class DetailsImportSetupDialog : public ::testing::Test {
protected:
    // The dialog writes into this object, so it has to outlive the dialog. As a member it does:
    // each dialog is a local of its test.
    DetailsImportSettings settings;
    CDetailsFields fields = SubjectFields();
};

TEST_F(DetailsImportSetupDialog, OpensWithTheFieldMapOfTheSettings)
{
    settings.FileType = 1;
    // A column is given as From, To and Field#, so {0, 0, 3} is field 3 of a delimited line with
    // no character positions.
    settings.FieldFolder = {0, 0, 3};
    settings.FieldLabel = {0, 0, 9};
    // The map's key differs from the field's "Lastname" in case only, and its number is still
    // expected in that row.
    settings.SetImportFieldColumn(QStringLiteral("LASTNAME"), {0, 0, 2});
    settings.ItemUniqueField = QStringLiteral("seat");
    Dlg dialog(settings, fields);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Setup subject details text file import"));
    CGridCtrl* grid = Grid(dialog);
    ASSERT_EQ(grid->GetColumnCount(), 4);
    EXPECT_EQ(grid->GetFixedRowCount(), 1);
    QStringList titles, rows;
    for (int column = 0; column < 4; ++column)
        titles << grid->GetItemText(0, column);
    EXPECT_EQ(titles, (QStringList{"Position", "From", "To", "Field#"}));
    for (int row = 1; row < grid->GetRowCount(); ++row)
        rows << grid->GetItemText(row, Dlg::ColumnPosition);
    EXPECT_EQ(rows, (kFixedRows + QStringList{"Lastname", "Born", "Seat", "Label"}));
    EXPECT_EQ(Dlg::StandardRows(), kFixedRows);

    EXPECT_EQ(grid->GetItemText(RowOf(grid, "Folder"), Dlg::ColumnNo), QStringLiteral("3"));
    EXPECT_EQ(grid->GetItemText(RowOf(grid, "Folder"), Dlg::ColumnFrom), QString()) << "0 is left empty";
    EXPECT_EQ(grid->GetItemText(RowOf(grid, "Lastname"), Dlg::ColumnNo), QStringLiteral("2"));
    EXPECT_EQ(grid->GetItemText(RowOf(grid, "Label"), Dlg::ColumnNo), QStringLiteral("9"));
    // "Born" has no entry in the map, which shows as empty cells just as zeros do.
    for (int column : {Dlg::ColumnFrom, Dlg::ColumnTo, Dlg::ColumnNo})
        EXPECT_EQ(grid->GetItemText(RowOf(grid, "Born"), column), QString()) << "no entry in the map";

    // The first column cannot be edited; the fixed rows have it grey, the fields do not.
    for (const char* title : {"Folder", "Order", "Label", "Lastname"}) {
        const int row = RowOf(grid, title);
        EXPECT_FALSE(grid->IsCellEditable(row, Dlg::ColumnPosition)) << title;
        EXPECT_TRUE(grid->IsCellEditable(row, Dlg::ColumnNo)) << title;
        GridItem item;
        item.row = row;
        item.column = Dlg::ColumnPosition;
        // The mask asks for the background colour only; row and column say which cell.
        item.mask = GVIF_BKCLR;
        ASSERT_TRUE(grid->GetItem(item));
        // "Label" stands below the subject fields but is not one of them, so it is grey like the
        // fixed rows.
        EXPECT_EQ(item.bkColour, QLatin1String(title) == QLatin1String("Lastname") ? kGridDefaultColour : 0xE0E0E0u) << title;
    }

    CMenuList* search = Named<CMenuList>(dialog, Dlg::SearchWith);
    // Two fixed entries come first and then the subject fields in their own order.
    EXPECT_EQ(MenuListTexts(search), (QStringList{"[none] - don't search", "[key]", "Lastname", "Born", "Seat"}));
    EXPECT_EQ(search->GetCurText(), QStringLiteral("Seat")) << "found without regard to case";
    // The dialog has not been shown yet, so isVisible() would be false for every control.
    // isVisibleTo() tells whether this one would appear along with the dialog.
    EXPECT_FALSE(Named<QCheckBox>(dialog, Dlg::ImportOrderQueue)->isVisibleTo(&dialog));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::SaveScreenshot(dialog.grab().toImage(), QStringLiteral("detailsimportsetup"));
}

// Fixed files are read by From and To, delimited ones by Field#; the hidden columns keep
// what is typed into them.
TEST_F(DetailsImportSetupDialog, TheFileTypeShowsItsColumnsAndHiddenNumbersAreStored)
{
    settings.FileType = 1;
    // From and To are hidden for a delimited file, so these numbers can only survive if OK also
    // stores the hidden columns.
    settings.FieldFolder = {4, 7, 0};
    Dlg dialog(settings, fields);
    dialog.show();
    CGridCtrl* grid = Grid(dialog);
    // Shown columns are 20 dialog units wide, or as wide as their titles need.
    const auto widths = [&] {
        QList<int> shown;
        for (int column : {Dlg::ColumnFrom, Dlg::ColumnTo, Dlg::ColumnNo}) {
            const int width = grid->GetColumnWidth(column);
            shown << (width == 0 ? 0 : 1);
            if (width != 0) {
                EXPECT_GE(width, DialogUnitsToPixelsX(20));
                EXPECT_GE(width, grid->GetCellExtent(0, column).width());
            }
        }
        return shown;
    };
    EXPECT_EQ(widths(), (QList<int>{0, 0, 1}));
    // The separator choices matter to delimited files only: they are enabled here and disabled
    // once the fixed type is chosen below.
    EXPECT_TRUE(Named<QRadioButton>(dialog, Dlg::ByTab)->isEnabled());

    // Field# is typed while its column is visible; the click that follows hides it.
    TypeInCell(grid, RowOf(grid, "Seat"), Dlg::ColumnNo, QStringLiteral("6"));
    Click(Named<QRadioButton>(dialog, Dlg::FileTypeFixed));
    EXPECT_EQ(widths(), (QList<int>{1, 1, 0}));
    EXPECT_FALSE(Named<QRadioButton>(dialog, Dlg::ByTab)->isEnabled());
    EXPECT_FALSE(Named<QLineEdit>(dialog, Dlg::Delimiter)->isEnabled());
    TypeInCell(grid, RowOf(grid, "Seat"), Dlg::ColumnFrom, QStringLiteral("12"));
    // The letter is not meant to be stored: "14x" ends up as 14.
    TypeInCell(grid, RowOf(grid, "Seat"), Dlg::ColumnTo, QStringLiteral("14x"));
    dialog.accept();

    EXPECT_EQ(settings.FileType, 0);
    EXPECT_EQ(settings.FieldFolder, (ImportColumn{4, 7, 0}));
    // One row gathers numbers from both file types: 12 and 14 typed after the switch, and 6 typed
    // before it.
    EXPECT_EQ(settings.GetImportFieldColumn(QStringLiteral("Seat")), (ImportColumn{12, 14, 6}));
}

struct RowsCase {
    const char* name;
    // Makes its choices on a dialog that is already shown, because they are mouse clicks.
    std::function<void(Dlg&)> choose;
    QStringList extraRows;
};

// A std::function has no readable form, so failures show the case's name.
void PrintTo(const RowsCase& c, std::ostream* out)
{
    *out << c.name;
}

class DetailsImportSetupRows : public ::testing::TestWithParam<RowsCase> {};

// The rows that the choices made with the controls show; all others are hidden.
TEST_P(DetailsImportSetupRows, ShowTheRowsOfTheChoices)
{
    // The suite is not built on the dialog fixture, so each case makes its own settings and
    // subject fields.
    DetailsImportSettings settings;
    // With the order off, the "Order" row starts hidden, and the ImportOrder case can bring it up
    // with a click.
    settings.ImportOrder = 0;
    Dlg dialog(settings, SubjectFields());
    dialog.show();
    // Checks the starting point first, so that any row seen later is due to the choices made in
    // between.
    EXPECT_EQ(ShownRows(Grid(dialog)), kAlwaysShown);
    GetParam().choose(dialog);
    EXPECT_EQ(ShownRows(Grid(dialog)), WithRows(GetParam().extraRows));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, DetailsImportSetupRows,
    ::testing::Values(
        RowsCase{"GroupNamesFromOneField",
                 [](Dlg& d) { Click(Named<QRadioButton>(d, "formGroup1")); },
                 {"Group - name row & position"}},
        RowsCase{"GroupNamesFromTwoFieldsNamedWithRowNames",
                 [](Dlg& d) {
                     // The form with two fields splits row and position into rows of their own
                     // instead of the combined one. The two ticks then add the rows for the folder
                     // name and the row name.
                     Click(Named<QRadioButton>(d, "formGroup2"));
                     Click(Named<QCheckBox>(d, "groupNamed"));
                     Click(Named<QCheckBox>(d, "groupRowNames"));
                 },
                 {"Group - name row", "Group - name position in row", "Group folder name", "Group row name"}},
        RowsCase{"SearchByKey",
                 [](Dlg& d) { PickMenuListText(Named<CMenuList>(d, Dlg::SearchWith), QStringLiteral("[key]")); },
                 {"Key"}},
        RowsCase{"MatchingByTheImageIdWithPoseAndRetouch",
                 [](Dlg& d) {
                     // Matching is ticked first, because its options are disabled while it is off
                     // and a click on a disabled button does nothing.
                     Click(Named<QCheckBox>(d, Dlg::MatchImages));
                     Click(Named<QRadioButton>(d, "matchBy1"));
                     Click(Named<QCheckBox>(d, "image0"));
                     Click(Named<QCheckBox>(d, "image8"));
                 },
                 {"Image-id (number/tag/filename)", "Image-pose", "Retouch-flag"}},
        RowsCase{"MatchingByOrderWithEverySetting",
                 [](Dlg& d) {
                     // No "matchBy1" here, so the Image-id row is not expected. The nine ticks
                     // bring nine rows in grid order, from image0 for "Image-pose" to image8 for
                     // "Retouch-flag".
                     Click(Named<QCheckBox>(d, Dlg::MatchImages));
                     for (int i = 0; i < 9; ++i)
                         Click(Named<QCheckBox>(d, QStringLiteral("image%1").arg(i)));
                 },
                 {"Image-pose", "Image-primary", "Image-background", "Image-cropping", "Image-corrections",
                  "Image-mask", "Image-chromakey", "Image-chromakey-protect", "Retouch-flag"}},
        RowsCase{"ImportOrder", [](Dlg& d) { Click(Named<QCheckBox>(d, Dlg::ImportOrder)); }, {"Order"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing the matching hides the image rows and disables their options, but what they hold
// is still stored.
TEST_F(DetailsImportSetupDialog, ClearingTheMatchingHidesTheImageRowsAndKeepsTheirValues)
{
    settings.FileType = 1;
    settings.ImportOrder = 0;
    settings.ItemMatchImage = true;
    // Matching by the image id, which is what shows the Image-id row and enables its label.
    settings.MatchBy = 1;
    settings.ImportMask = true;
    settings.FieldImage = {0, 0, 4};
    settings.FieldMask = {0, 0, 5};
    Dlg dialog(settings, fields);
    dialog.show();
    CGridCtrl* grid = Grid(dialog);
    EXPECT_TRUE(ShownRows(grid).contains(QStringLiteral("Image-mask")));
    EXPECT_TRUE(Named<QLabel>(dialog, Dlg::ImageIdLabel)->isEnabled());
    // The first key replaces the cell's content, so the 5 from the settings becomes 8 and not 58.
    TypeInCell(grid, RowOf(grid, "Image-mask"), Dlg::ColumnNo, QStringLiteral("8"));

    // Matching starts ticked from the settings, so this click clears it.
    Click(Named<QCheckBox>(dialog, Dlg::MatchImages));
    EXPECT_EQ(ShownRows(grid), kAlwaysShown);
    // The names are samples from both groups of radio buttons, the first and the last of the group
    // where it has four.
    for (const char* name : {"matchBy0", "matchBy1", "matchImage0", "matchImage3"})
        EXPECT_FALSE(Named<QRadioButton>(dialog, name)->isEnabled()) << name;
    EXPECT_FALSE(Named<QCheckBox>(dialog, "image5")->isEnabled());
    EXPECT_FALSE(Named<QLabel>(dialog, Dlg::ImageIdLabel)->isEnabled());
    // Disabled but still ticked: "image5" is the option for the mask, and its state is what OK
    // stores in ImportMask.
    EXPECT_TRUE(Named<QCheckBox>(dialog, "image5")->isChecked());
    dialog.accept();

    EXPECT_FALSE(settings.ItemMatchImage);
    EXPECT_EQ(settings.MatchBy, 1);
    EXPECT_TRUE(settings.ImportMask);
    // Nothing was typed into the Image-id row, so its number goes through the hidden row
    // unchanged, while the mask has the 8 typed before its row was hidden.
    EXPECT_EQ(settings.FieldImage, (ImportColumn{0, 0, 4}));
    EXPECT_EQ(settings.FieldMask, (ImportColumn{0, 0, 8}));
}

// An entry to pick in the search list, with the field name and the column that OK should store for
// it.
struct SearchCase {
    const char* name;
    const char* pick;
    QString uniqueField;
    ImportColumn item;
};

void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class DetailsImportSetupSearch : public ::testing::TestWithParam<SearchCase> {};

// The search column is the column of the row searched by: the key's, a field's, or none.
TEST_P(DetailsImportSetupSearch, StoresTheSearchedRowsNumbersAsTheItemColumn)
{
    DetailsImportSettings settings;
    settings.FileType = 1;
    // The key, "Born" and the old item column have the different numbers 1, 7 and 9, so the result
    // shows where it was taken from.
    settings.FieldKey = {0, 0, 1};
    settings.SetImportFieldColumn(QStringLiteral("Born"), {0, 0, 7});
    settings.FieldItem = {0, 0, 9};
    // The search starts on a field that none of the cases picks, so each case makes a real change.
    settings.ItemUniqueField = QStringLiteral("Lastname");
    Dlg dialog(settings, SubjectFields());
    dialog.show();
    PickMenuListText(Named<CMenuList>(dialog, Dlg::SearchWith), QString::fromUtf8(GetParam().pick));
    dialog.accept();
    EXPECT_EQ(settings.ItemUniqueField, GetParam().uniqueField);
    EXPECT_EQ(settings.FieldItem, GetParam().item);
    // The key's numbers are copied to the item column, not moved, and they stay whatever was
    // picked.
    EXPECT_EQ(settings.FieldKey, (ImportColumn{0, 0, 1}));
}

// The list shows "[key]" but the settings hold "{key}", while a field is stored under its own
// name. Without a search the item column goes back to its default, so the 9 set before is not left
// behind.
INSTANTIATE_TEST_SUITE_P(Entries, DetailsImportSetupSearch,
                         ::testing::Values(SearchCase{"Key", "[key]", QStringLiteral("{key}"), {0, 0, 1}},
                                           SearchCase{"Field", "Born", QStringLiteral("Born"), {0, 0, 7}},
                                           SearchCase{"None", "[none] - don't search", QString(), {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailsImportSetupDialog, OkStoresTheControlsTheLabelRowAndAnEmptyDelimiterAsZero)
{
    settings.FileType = 1;
    settings.FieldDelimiter = QLatin1Char(';');
    // A value other than 1 leaves the box clear, and OK then stores 0: the 2 does not survive.
    settings.ImportOrder = 2;
    settings.Different = 7;
    Dlg dialog(settings, fields);
    dialog.show();
    EXPECT_FALSE(Named<QCheckBox>(dialog, Dlg::ImportOrder)->isChecked()) << "only 1 ticks it";
    QLineEdit* delimiter = Named<QLineEdit>(dialog, Dlg::Delimiter);
    EXPECT_EQ(delimiter->text(), QStringLiteral(";"));
    delimiter->setFocus();
    // End puts the cursor after the semicolon, so that Backspace removes it and leaves the edit
    // empty.
    QTest::keyClick(delimiter, Qt::Key_End);
    QTest::keyClick(delimiter, Qt::Key_Backspace);
    CGridCtrl* grid = Grid(dialog);
    TypeInCell(grid, RowOf(grid, "Label"), Dlg::ColumnNo, QStringLiteral("5"));
    Click(Named<QCheckBox>(dialog, Dlg::SkipFirstLine));
    // Picks a valid choice in place of the 7 from the settings, which has no button among those
    // used here.
    Click(Named<QRadioButton>(dialog, "different3"));
    Click(Named<QRadioButton>(dialog, "formGroup1"));
    dialog.accept();

    // An empty edit is stored as the null character, not as the old semicolon.
    EXPECT_TRUE(settings.FieldDelimiter.isNull());
    EXPECT_EQ(settings.ImportOrder, 0);
    EXPECT_TRUE(settings.SkipFirstLine);
    EXPECT_EQ(settings.Different, 3);
    EXPECT_EQ(settings.FormGroup, 1);
    EXPECT_EQ(settings.FieldLabel, (ImportColumn{0, 0, 5}));
    // The label's numbers are also found by name, in the same way as those of a subject field.
    EXPECT_EQ(settings.GetImportFieldColumn(QStringLiteral("Label")), (ImportColumn{0, 0, 5}));

    // What OK wrote survives a restart of the program.
    QTemporaryDir folder;
    // Sends the profile to a file in the temporary folder, so the user's own settings are not
    // touched. The folder is declared first and is therefore destroyed last, after the override
    // has ended.
    ProfileFileOverride profile(QDir(folder.path()).filePath(QStringLiteral("restart.ini")));
    SaveDetailsImportSettings(settings);
    // A fresh object is filled, so nothing from the dialog's settings can be mistaken for a value
    // read from the file.
    DetailsImportSettings reread;
    LoadDetailsImportSettings(reread);
    // The null character is the delicate value here, as it has to come back from a text file as
    // null and not as some other character.
    EXPECT_TRUE(reread.FieldDelimiter.isNull());
    EXPECT_EQ(reread.FieldLabel, (ImportColumn{0, 0, 5}));
    EXPECT_EQ(reread.Different, 3);
}

TEST_F(DetailsImportSetupDialog, ChoicesOutOfRangeAreStoredAsTheFirst)
{
    // Each number is one past the last choice: the file types are 0 and 1, for example, and the
    // form groups end at 2. With no button to tick for such a number, OK stores 0.
    settings.FileType = 2;
    settings.Different = 4;
    settings.FormGroup = 3;
    settings.MatchBy = 2;
    settings.MatchImage = 4;
    Dlg dialog(settings, fields);
    // Accepting works without showing the dialog, since the controls are filled when it is built.
    dialog.accept();
    EXPECT_EQ(settings.FileType, 0);
    EXPECT_EQ(settings.Different, 0);
    EXPECT_EQ(settings.FormGroup, 0);
    EXPECT_EQ(settings.MatchBy, 0);
    EXPECT_EQ(settings.MatchImage, 0);
}

} // namespace
