// "Setup details for text file export" over a job file's subject fields, driven with QTest:
// the defaults of a kind without a setup, the file type's controls, the field map read and
// written by name without regard to case, the buttons of the rows, and OK against Cancel.

#include "../core/documentwkz_testing.h"

#include "controls/gridctrl.h"
#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/ui/detailsexportsetupdlg.h"
#include "resources/qtresources.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace wkztest;
using testsupport::Control;
using Dlg = CDetailsExportSetupDlg;

namespace {

// Each test gets a new job file with two subject fields, and with the export setup and the text
// encoding at known values. The order of the fields matters: in the grid a field's value is its
// position, so Lastname is 1 and Grade is 2.
class ExportSetupDialog : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        InitQtResources();
        const CStringW file = path(QStringLiteral("export.wkz")).toStdU16String();
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        CDetailsSetup setup = Store(document).GetDetails().setup;
        setup.ItemFields.Clear();
        setup.ItemFields.Add(CDetailsField(CObjectID(u"i1"), QStringLiteral("Lastname")));
        setup.ItemFields.Add(CDetailsField(CObjectID(u"i2"), QStringLiteral("Grade")));
        Store(document).SetDetailsSetup(setup);
        // The setup and the UTF-8 flag are kept outside the document, so they are reset by hand.
        // Otherwise the test that saves them would change what the others start from.
        SetDetailsExportSetup(DetailsKindSubjects, DetailsExportSetup());
        SetUtf8TextFiles(false);
    }

    // Looks up a control by its id. T may be a base class: the tests ask for QWidget when only the
    // enabled state matters.
    template <class T>
    T* At(Dlg& dialog, int id)
    {
        return Control<T>(dialog, id);
    }

    CTheDocument document{CTheDocument::StoreJobFile};
};

TEST_F(ExportSetupDialog, AKindWithoutASetupOpensDelimitedByCommaWithoutRows)
{
    Dlg dialog(document, DetailsKindSubjects);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Setup details for text file export"));
    EXPECT_TRUE(At<QRadioButton>(dialog, Dlg::IdDelimited)->isChecked());
    // The comma has no button of its own; it is the text of the "other" delimiter.
    EXPECT_TRUE(At<QRadioButton>(dialog, Dlg::IdByOther)->isChecked());
    EXPECT_EQ(At<QLineEdit>(dialog, Dlg::IdDelimiter)->text(), QStringLiteral(","));
    EXPECT_TRUE(At<QLineEdit>(dialog, Dlg::IdDelimiter)->isEnabled());
    EXPECT_TRUE(At<QRadioButton>(dialog, Dlg::IdMainImageOnly)->isChecked());
    EXPECT_TRUE(At<QCheckBox>(dialog, Dlg::IdIncludeUnmatched)->isChecked());
    EXPECT_FALSE(At<QCheckBox>(dialog, Dlg::IdUtf8)->isChecked());
    // Row 0 holds the titles, so a setup with n columns gives n + 1 rows, and the first column is
    // row 1.
    EXPECT_EQ(dialog.Grid()->GetRowCount(), 1) << "the titles only";
    EXPECT_EQ(dialog.Grid()->GetItemText(0, Dlg::ColumnNumber), QStringLiteral("Field#"));
    // The column is hidden by a width of 0 and not removed, so the column numbers are the same for
    // both file types.
    EXPECT_EQ(dialog.Grid()->GetColumnWidth(Dlg::ColumnLength), 0) << "no lengths in a delimited file";

    QStringList choices;
    for (const GridChoice& choice : dialog.Grid()->GetColumnChoices(Dlg::ColumnField))
        choices << choice.text;
    // [nothing], the two fields of the fixture and 27 built-in entries make 30.
    ASSERT_EQ(choices.size(), 1 + 2 + 27);
    EXPECT_EQ(choices.mid(0, 4), (QStringList{"[nothing]", "Lastname", "Grade", "[name]"}));
    EXPECT_EQ(choices.last(), QStringLiteral("[created-by]"));
    // Fields count up from 1 and built-in entries count down from -1, so [name] is -1 and the last
    // of the 27 is -27. The sign keeps the two groups apart however many fields there are.
    EXPECT_EQ(dialog.Grid()->GetColumnChoices(Dlg::ColumnField).last().value.toInt(), -27);
}

TEST_F(ExportSetupDialog, FixedWidthShowsTheLengthsAndTurnsTheDelimiterOff)
{
    Dlg dialog(document, DetailsKindSubjects);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(At<QRadioButton>(dialog, Dlg::IdFixed), Qt::LeftButton);
    EXPECT_GT(dialog.Grid()->GetColumnWidth(Dlg::ColumnLength), 0);
    for (int id : {Dlg::IdByTab, Dlg::IdByOther, Dlg::IdDelimiter})
        EXPECT_FALSE(At<QWidget>(dialog, id)->isEnabled()) << id;

    QTest::mouseClick(At<QRadioButton>(dialog, Dlg::IdDelimited), Qt::LeftButton);
    EXPECT_EQ(dialog.Grid()->GetColumnWidth(Dlg::ColumnLength), 0);
    EXPECT_TRUE(At<QWidget>(dialog, Dlg::IdDelimiter)->isEnabled());
    // The delimiter edit belongs to "other" alone, so it goes off with Tab even though the file is
    // still delimited.
    QTest::mouseClick(At<QRadioButton>(dialog, Dlg::IdByTab), Qt::LeftButton);
    EXPECT_FALSE(At<QWidget>(dialog, Dlg::IdDelimiter)->isEnabled());
}

TEST_F(ExportSetupDialog, TheFieldMapIsReadWithoutCaseAndWrittenAsTheFieldsAreSpelled)
{
    DetailsExportSetup stored;
    // 0 is a fixed-width file and 1 a delimited one; How 1 means a row for each image. The radio
    // buttons checked below show both.
    stored.FileType = 0;
    stored.How = 1;
    stored.IncludeUnmatched = false;
    stored.ImageCroppingFormat = 3;
    // Each column has an ID for a built-in entry or a Name for a field, and then a length. The
    // five cover a name in capitals, an ID in capitals, a field the document doesn't have, and the
    // same field twice in different spellings.
    stored.Columns = {{QString(), QStringLiteral("LASTNAME"), 12},
                      {QStringLiteral("{IMAGE:NO}"), QString(), 0},
                      {QString(), QStringLiteral("Gone"), 4},
                      {QString(), QStringLiteral("grade"), 0},
                      {QString(), QStringLiteral("Grade"), 0}};
    SetDetailsExportSetup(DetailsKindSubjects, stored);

    Dlg dialog(document, DetailsKindSubjects);
    CGridCtrl& grid = *dialog.Grid();
    ASSERT_EQ(grid.GetRowCount(), 6);
    const QStringList shown{"Lastname", "[image-number]", "[nothing]", "Grade", "Grade"};
    for (int row = 1; row <= 5; ++row) {
        // Row numbers start at 1 and the list at 0, hence the shift. "Gone" matches no field and
        // shows as [nothing], but its row stays, so the columns after it keep their places.
        EXPECT_EQ(grid.GetItemText(row, Dlg::ColumnField), shown.at(row - 1)) << row;
        EXPECT_EQ(grid.GetItemText(row, Dlg::ColumnNumber), QString::number(row)) << row;
    }
    EXPECT_EQ(grid.GetItemText(1, Dlg::ColumnLength), QStringLiteral("12"));
    EXPECT_TRUE(grid.GetItemText(2, Dlg::ColumnLength).isEmpty()) << "a length of 0 leaves the cell empty";
    EXPECT_TRUE(At<QRadioButton>(dialog, Dlg::IdFixed)->isChecked());
    EXPECT_TRUE(At<QRadioButton>(dialog, Dlg::IdEachImage)->isChecked());
    EXPECT_FALSE(At<QCheckBox>(dialog, Dlg::IdIncludeUnmatched)->isChecked());

    At<QLineEdit>(dialog, Dlg::IdDelimiter)->clear();
    // The encoding is no part of the export setup. OK writes it separately, which is why it is
    // read back with its own function at the end.
    At<QCheckBox>(dialog, Dlg::IdUtf8)->setChecked(true);
    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdOk), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    const DetailsExportSetup saved = GetDetailsExportSetup(DetailsKindSubjects);
    ASSERT_EQ(saved.Columns.size(), 5);
    // OK writes the spelling of the document and not the stored one: "LASTNAME" comes back as
    // "Lastname", and "{IMAGE:NO}" as "{image:no}".
    EXPECT_EQ(saved.Columns[0].Name, QStringLiteral("Lastname"));
    EXPECT_EQ(saved.Columns[0].Length, 12);
    EXPECT_EQ(saved.Columns[1].ID, QStringLiteral("{image:no}"));
    // The lost name is not written back. What remains is an empty column that still has its length
    // of 4.
    EXPECT_TRUE(saved.Columns[2].ID.isEmpty() && saved.Columns[2].Name.isEmpty()) << "a field that went";
    EXPECT_EQ(saved.Columns[2].Length, 4);
    EXPECT_EQ(saved.Columns[3].Name, QStringLiteral("Grade"));
    EXPECT_EQ(saved.Columns[4].Name, QStringLiteral("Grade"));
    EXPECT_EQ(saved.FieldDelimiter, QChar()) << "an empty delimiter text";
    EXPECT_EQ(saved.FileType, 0);
    EXPECT_EQ(saved.How, 1);
    EXPECT_FALSE(saved.IncludeUnmatched);
    EXPECT_EQ(saved.ImageCroppingFormat, 3) << "passed through";
    EXPECT_TRUE(GetUtf8TextFiles());
}

TEST_F(ExportSetupDialog, CancelLeavesTheSetupAndTheEncoding)
{
    Dlg dialog(document, DetailsKindSubjects);
    // The encoding, the file type and the rows are all changed before Cancel, so each of the
    // checks below would notice a value that was stored too early.
    At<QCheckBox>(dialog, Dlg::IdUtf8)->setChecked(true);
    QTest::mouseClick(At<QRadioButton>(dialog, Dlg::IdFixed), Qt::LeftButton);
    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdNew), Qt::LeftButton);
    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdCancel), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(GetUtf8TextFiles());
    const DetailsExportSetup saved = GetDetailsExportSetup(DetailsKindSubjects);
    // 1 is the delimited type from the default setup; the click on the fixed type would have
    // stored 0.
    EXPECT_EQ(saved.FileType, 1);
    EXPECT_TRUE(saved.Columns.isEmpty());
}

TEST_F(ExportSetupDialog, RowsAreAddedMovedAndRemovedWithTheirNumbersFollowing)
{
    Dlg dialog(document, DetailsKindSubjects);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CGridCtrl& grid = *dialog.Grid();
    // Asks again on each call, because the buttons follow the focused row and the number of rows.
    const auto enabled = [&](int id) { return At<QPushButton>(dialog, id)->isEnabled(); };
    EXPECT_FALSE(enabled(Dlg::IdRemove));

    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdNew), Qt::LeftButton);
    // Editing is ended before the cell is read or set, so no open editor holds a text of its own.
    grid.EndEditing();
    EXPECT_EQ(grid.GetItemText(1, Dlg::ColumnField), QStringLiteral("[nothing]"));
    EXPECT_TRUE(enabled(Dlg::IdRemove)) << "the new row has the focus";
    EXPECT_FALSE(enabled(Dlg::IdUp));
    EXPECT_FALSE(enabled(Dlg::IdDown)) << "one row moves nowhere";

    // The value of the second field, Grade. The -1 given to row 2 below is [name].
    grid.SetItemValue(1, Dlg::ColumnField, QVariant::fromValue(short(2)));
    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdNew), Qt::LeftButton);
    grid.EndEditing();
    grid.SetItemValue(2, Dlg::ColumnField, QVariant::fromValue(short(-1)));
    EXPECT_TRUE(enabled(Dlg::IdUp));
    // Row 2 has the focus and trades places with row 1: Grade, [name] becomes [name], Grade. The
    // number belongs to the place and not to the entry, so Grade now shows 2, and the focus moves
    // up with [name].
    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdUp), Qt::LeftButton);
    EXPECT_EQ(grid.GetItemText(1, Dlg::ColumnField), QStringLiteral("[name]"));
    EXPECT_EQ(grid.GetItemText(2, Dlg::ColumnField), QStringLiteral("Grade"));
    EXPECT_EQ(grid.GetItemText(2, Dlg::ColumnNumber), QStringLiteral("2"));
    EXPECT_EQ(grid.GetFocusCell().row, 1);
    EXPECT_TRUE(enabled(Dlg::IdDown));
    testsupport::SaveScreenshot(dialog, QStringLiteral("detailsexport-setup"));

    // Removes the focused row, [name]. Grade moves up from row 2 and its number changes from 2 to
    // 1; with the titles, two rows are left.
    QTest::mouseClick(At<QPushButton>(dialog, Dlg::IdRemove), Qt::LeftButton);
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetItemText(1, Dlg::ColumnField), QStringLiteral("Grade"));
    EXPECT_EQ(grid.GetItemText(1, Dlg::ColumnNumber), QStringLiteral("1"));
}

} // namespace
