// The group-names editor on a job file and on an SQL job: rows and positions filled by
// typing and by the subject search, commands that reorder them, what is saved and what a
// later session finds, and the editor's reactions to changes made elsewhere.

#include "groupnamesjob.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "controls/picklist.h"
#include "document/groups/groupevents.h"
#include "document/ui/folderselectdlg.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/printevents.h"
#include "foundation/options.h"
#include "support/screenshot.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

using namespace groupnamestest;

namespace {

// Drives the view in a real frame and document, once per kind of store, and compares the two
// grids, the view's working copy of the rows and the names the document holds. ShowPage is the
// usual start: it opens the folder's page, types row titles and selects the first. Names then
// enter the selected row by typing, by the search field or by PlaceSubject. Edits stay in the
// working copy until something commits them, such as SaveGroupNames or deactivating the frame, so
// Stored() is read after that. Grid rows count from 1, while View().Rows() and its positions count
// from 0.
class GroupNamesEditor : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp before the job is made. The test body then does not run, but
        // TearDown does, with m_job still null, which reset() accepts.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<GroupNamesJob>(GetParam());
        m_folder = Job().AddFolder(u"Class 1");
        // The subjects are chosen for the searches: Ben and Bea share the start "Bak" and the
        // initial B, only Ann has the number 17, and Otto is given no folder. The order of entry
        // matters too, since filling a row with the missing subjects is expected to give Ann
        // before Bea.
        m_ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), m_folder, QStringLiteral("17"));
        m_ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), m_folder);
        m_bea = Job().AddSubject(QStringLiteral("Bea"), QStringLiteral("Bakewell"), m_folder);
        m_otto = Job().AddSubject(QStringLiteral("Otto"), QStringLiteral("Outsider"));
    }
    void TearDown() override { m_job.reset(); }

    GroupNamesJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }
    CGroupNamesDataView& View() { return m_job->View(); }
    CGridCtrl& Rows() { return View().RowsGrid(); }
    CGridCtrl& Names() { return View().NamesGrid(); }

    // The editor on the folder's page with rows of the titles given, the first selected.
    void ShowPage(const QStringList& titles)
    {
        Job().ShowFrame();
        // A folder that has no page yet gets one here, so a test needs no page of its own unless
        // it wants to start from stored names.
        View().ShowFolderGroup(m_folder);
        // Typing into the new-entry row adds a row and leaves a fresh new-entry row below it, so
        // its index is asked for again on each pass.
        for (const QString& title : titles)
            TypeIntoCell(Rows(), NewEntryRow(Rows()), 0, title);
        // Without titles there is no row to select, and the names grid and search have nothing to
        // work on.
        if (!titles.isEmpty())
            View().SelectRowsGridRow(1);
    }

    // One name selected with the focus on its "Name" cell, as a click on it leaves them.
    void SelectName(int gridRow)
    {
        // The name commands work on the selection, so rows left selected by an earlier step have
        // to be dropped first or they would be changed as well.
        Names().SelectAll(false);
        Names().SetSelectedRows(gridRow, gridRow);
        Names().SetFocusCell(gridRow, 1);
    }

    // Setting the text is enough to refill the pick list: the tests read the list directly after
    // this call, without running the event loop.
    void Find(const QString& text)
    {
        View().FindEdit().setText(text);
    }

    // Gives the pick list from top to bottom, with the separator written as "--". Matches in the
    // folder stand above it and other subjects below, so the place of "--" shows which part a
    // match came from.
    QStringList PickTexts()
    {
        QStringList texts;
        for (int i = 0; i < View().PickList().GetCount(); ++i)
            texts << (View().PickList().IsSeparator(i) ? QStringLiteral("--") : View().PickList().item(i)->text());
        return texts;
    }

    QString Label(const CObjectID& subject) { return QString::fromStdU16String(Document().GetItemDisplayName(subject)); }
    // Written in the form StoredRow gives for a subject, "#" and the id, so a placed subject
    // cannot be mistaken for a typed name.
    QString Id(const CObjectID& subject) { return QStringLiteral("#") + subject.toQString(); }

    // Reads from the document and not from the view, so unsaved edits do not show here. The folder
    // must have a page.
    CGroupNames Stored() { return Document().GetGroupNames(Document().GetFolderGroup(m_folder)); }

    std::unique_ptr<GroupNamesJob> m_job;
    // Ids are kept instead of pointers to items, so they can still be compared with the stored
    // names after the job has been closed and reopened.
    CObjectID m_folder;
    CObjectID m_ann;
    CObjectID m_ben;
    CObjectID m_bea;
    CObjectID m_otto;
};

// Takes one page through a whole session. The back row becomes "Mr Teacher" and Ben, the front row
// Ann and Bea; both orders are then turned round, the frame is closed and the job reopened, and
// the result is checked first in the document and then in a new view.
TEST_P(GroupNamesEditor, RowsFilledByTypingAndSearchReorderedSavedAndFoundAfterReopening)
{
    ShowPage({QStringLiteral("Back row"), QStringLiteral("Front row")});
    ASSERT_EQ(View().Rows().size(), 2u);
    EXPECT_EQ(View().Title().text(), QStringLiteral("Class 1"));
    ASSERT_TRUE(View().FindEdit().isEnabled());

    // Back row: a typed name, then Ben found by the start of his last name.
    TypeIntoCell(Names(), NewEntryRow(Names()), 1, QStringLiteral("Mr Teacher"));
    // A picked subject goes to the focused position, so the focus is put on the new-entry row to
    // append Ben after the typed name instead of replacing it.
    Names().SetFocusCell(NewEntryRow(Names()), 1);
    Find(QStringLiteral("baker"));
    // "baker" is a start of Baker but not of Bakewell, so Bea is not listed and the separator is
    // last, with nobody from outside the folder.
    ASSERT_EQ(PickTexts(), QStringList({Label(m_ben), QStringLiteral("--")}));
    EXPECT_EQ(View().PickList().GetCurSel(), 0) << "the one match is current";
    QTest::keyClick(&View().FindEdit(), Qt::Key_Return);
    EXPECT_TRUE(View().FindEdit().text().isEmpty());
    EXPECT_EQ(Names().GetItemText(2, 1), Label(m_ben));
    // The second column of the rows grid holds the number of positions, which has to follow the
    // names grid: the typed name and Ben make 2.
    EXPECT_EQ(Rows().GetItemText(1, 1), QStringLiteral("2"));

    // Front row: Ann by a detail field, Bea by her name.
    View().SelectRowsGridRow(2);
    View().SearchKeyList().SelectValue(CMenuList::IntValue(2 + 2)); // "Number"
    // The signal is emitted by hand to stand for the user's choice in the list, on which the view
    // takes up the new key.
    emit View().SearchKeyList().picked();
    Find(QStringLiteral("17"));
    View().PlacePickedSubject();
    View().SearchKeyList().SelectValue(CMenuList::IntValue(0));
    emit View().SearchKeyList().picked();
    // The last name followed by the start of the first name narrows the search to Bea, so there is
    // one match and it can be placed without choosing.
    Find(QStringLiteral("bakewell b"));
    View().PlacePickedSubject();
    EXPECT_EQ(View().PlacedCount(m_bea), 1);

    // Bea before Ann, then the front row above the back row.
    SelectName(2);
    ASSERT_TRUE(View().OnUpdateCommand(GroupNamesCommand::MoveNameUp).value_or(false));
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::MoveNameUp));
    // Row commands go by the focused cell of the rows grid, so the focus is set there before the
    // front row, now grid row 2, is moved up.
    Rows().SetFocusCell(2, 0);
    ASSERT_TRUE(View().OnUpdateCommand(GroupNamesCommand::MoveRowUp).value_or(false));
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::MoveRowUp));
    EXPECT_EQ(Rows().GetItemText(1, 0), QStringLiteral("Front row"));
    View().FormatEdit().setText(QStringLiteral("@firstname"));
    // QLineEdit::setText does not emit textEdited, which is reserved for the user's typing, so the
    // test emits it to have the format taken as an edit.
    emit View().FormatEdit().textEdited(View().FormatEdit().text());

    // Deactivating the frame commits the working copy, which is why nothing is left modified
    // before the job is closed.
    Job().Frame().Deactivate();
    EXPECT_FALSE(View().IsModified());
    Job().CloseFrame();
    Job().Reopen();

    const CGroupNames names = Stored();
    // An assertion and not an expectation, because the lines below read rows 0 and 1.
    ASSERT_EQ(names.GetRowCount(), 2);
    EXPECT_EQ(QString::fromStdU16String(names.GetRow(0).description), QStringLiteral("Front row"));
    EXPECT_EQ(QString::fromStdU16String(names.GetRow(1).description), QStringLiteral("Back row"));
    EXPECT_EQ(StoredRow(names, 0), QStringList({Id(m_bea), Id(m_ann)}));
    EXPECT_EQ(StoredRow(names, 1), QStringList({QStringLiteral("Mr Teacher"), Id(m_ben)}));
    EXPECT_EQ(Document().GetGroupVersions(Document().GetFolderGroup(m_folder)).BaseVersion.NameFormat, u"@firstname");

    // A later session shows the same page.
    Job().ShowFrame();
    View().ShowFolderGroup(m_folder);
    EXPECT_EQ(Rows().GetItemText(1, 0), QStringLiteral("Front row"));
    EXPECT_EQ(Rows().GetItemText(2, 1), QStringLiteral("2"));
    View().SelectRowsGridRow(1);
    EXPECT_EQ(Names().GetItemText(1, 1), Label(m_bea));
    EXPECT_TRUE(Names().IsItemReadOnly(1, 1)) << "subject cells are not typed into";
    EXPECT_EQ(View().FormatEdit().text(), QStringLiteral("@firstname"));
}

// A typed count keeps every position up to the last one that is not blank.
TEST_P(GroupNamesEditor, TheNameColumnTakesTheWidthTheShortPrefixAndSuffixLeave)
{
    ShowPage({QStringLiteral("Row")});
    // A fixed width gives the columns a known space to share, and the events are run so that the
    // new layout is in place before any width is read.
    View().resize(1000, 520);
    QApplication::processEvents();
    // The limits are measured in the grid's own font instead of fixed pixels, so they hold
    // whatever font the test machine uses. Prefix and suffix must each stay below twice the width
    // of the word "Suffix".
    const QFontMetrics metrics(Names().font());
    for (const int column : {2, 3})
        EXPECT_LT(Names().GetColumnWidth(column), metrics.horizontalAdvance(QStringLiteral("Suffix")) * 2) << column;
    EXPECT_GT(Names().GetColumnWidth(1), Names().GetColumnWidth(2) + Names().GetColumnWidth(3));
    EXPECT_GT(Names().GetColumnWidth(1), metrics.horizontalAdvance(QStringLiteral("Þórsson, Ødegård"))) << "a name is not cut";
}

TEST_P(GroupNamesEditor, ATypedCountRemovesOnlyTrailingBlankPositions)
{
    struct Case {
        const char* typed;
        int positions;
        bool beeps;
    };
    // Each case starts with four positions of which only the second is filled. "2" cuts the two
    // blanks at the end; "1" and "0" would cut the name too, so they stop at 2 and beep, and "x"
    // ends the same way. "6" adds two blanks. The last number is too large for a 32-bit int and
    // leaves the 4 as it was, with a beep.
    const Case cases[] = {{"2", 2, false},  {"1", 2, true}, {"6", 6, false},
                          {"0", 2, true},   {"x", 2, true}, {"99999999999", 4, true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed);
        ShowPage({QStringLiteral("Row")});
        TypeIntoCell(Rows(), 1, 1, QStringLiteral("4"));
        TypeIntoCell(Names(), 2, 1, QStringLiteral("A"));
        // Taken after the starting state is typed, so that beeps from the preparation do not count
        // for the case.
        const int beeps = View().GetBeeps();
        TypeIntoCell(Rows(), 1, 1, QString::fromLatin1(each.typed));
        EXPECT_EQ(View().Rows()[0].positions.size(), each.positions);
        EXPECT_EQ(Rows().GetItemText(1, 1), QString::number(each.positions));
        // The new-entry row follows the last position directly, so the names grid must have been
        // resized along with the count.
        EXPECT_EQ(NewEntryRow(Names()), each.positions + 1);
        EXPECT_EQ(View().GetBeeps() > beeps, each.beeps);
        Job().CloseFrame();
    }
}

TEST_P(GroupNamesEditor, ANewEntryRowTitleAddsARowAndAnEmptyOneAddsNothing)
{
    ShowPage({});
    // Ending an edit with no text must not leave an untitled row behind.
    TypeIntoCell(Rows(), NewEntryRow(Rows()), 0, QString());
    EXPECT_TRUE(View().Rows().empty());
    TypeIntoCell(Rows(), NewEntryRow(Rows()), 0, QStringLiteral("Middle"));
    ASSERT_EQ(View().Rows().size(), 1u);
    // A row typed here gets type 0 and no positions, unlike a row loaded from a page, which keeps
    // the type it was stored with.
    EXPECT_EQ(View().Rows()[0].type, 0);
    EXPECT_TRUE(View().Rows()[0].positions.isEmpty());
    EXPECT_EQ(NewEntryRow(Rows()), 2);
}

TEST_P(GroupNamesEditor, TheSearchListsTheFolderFirstThenTheOthersAndPicksASingleMatch)
{
    ShowPage({QStringLiteral("Row")});
    Find(QString());
    EXPECT_TRUE(PickTexts().isEmpty()) << "no text, not even the separator";
    // Any text, even one that matches nobody, brings up the separator; an empty field clears the
    // list completely.
    Find(QStringLiteral("zz"));
    EXPECT_EQ(PickTexts(), QStringList({QStringLiteral("--")}));
    const int beeps = View().GetBeeps();
    View().PlacePickedSubject();
    EXPECT_EQ(View().GetBeeps(), beeps + 1) << "nothing to place";
    EXPECT_EQ(View().FindEdit().selectedText(), QStringLiteral("zz")) << "the next scan or typing replaces it";
    // The failed search left "zz" selected, so the keys replace it. Without the selection the
    // field would read "zzba".
    QTest::keyClicks(&View().FindEdit(), QStringLiteral("ba"));
    EXPECT_EQ(View().FindEdit().text(), QStringLiteral("ba"));

    // Capitals find the same names as small letters, and both matches come in the order the folder
    // gives them.
    Find(QStringLiteral("BAK"));
    EXPECT_EQ(PickTexts(), QStringList({Label(m_ben), Label(m_bea), QStringLiteral("--")}));
    EXPECT_EQ(View().PickList().GetCurSel(), -1) << "several matches: none is current";
    View().PlacePickedSubject();
    EXPECT_EQ(View().GetBeeps(), beeps + 2);
    // The arrow keys reach the pick list while the focus stays in the search field. From no
    // current entry the first press goes to index 0 and the second to index 1, Bea.
    QTest::keyClick(&View().FindEdit(), Qt::Key_Down);
    QTest::keyClick(&View().FindEdit(), Qt::Key_Down);
    EXPECT_EQ(View().PickList().GetCurSel(), 1);

    Find(QStringLiteral("out"));
    // The separator takes an index of its own, so with no match in the folder Otto is entry 1 and
    // not 0.
    EXPECT_EQ(PickTexts(), QStringList({QStringLiteral("--"), Label(m_otto)}));
    EXPECT_EQ(View().PickList().GetCurSel(), 1) << "the one other subject is current";

    // Initials search only the folder; changing the key lists its matches at once.
    Find(QStringLiteral("B"));
    View().SearchKeyList().SelectValue(CMenuList::IntValue(1));
    emit View().SearchKeyList().picked();
    EXPECT_EQ(PickTexts(), QStringList({Label(m_ben), Label(m_bea), QStringLiteral("--")}));
    // Otto's initials would match, but he is not in the folder, so the separator stands alone.
    Find(QStringLiteral("O"));
    EXPECT_EQ(PickTexts(), QStringList({QStringLiteral("--")}));
}

TEST_P(GroupNamesEditor, APlacedSubjectIsGreyAndPlacingItTwiceBeepsAndColoursBothRed)
{
    ShowPage({QStringLiteral("Row")});
    View().PlaceSubject(m_ben);
    Find(QStringLiteral("baker"));
    // One entry for Ben and one for the separator: a placed subject stays in the list and is only
    // marked by its flag, so it can be placed again.
    ASSERT_EQ(View().PickList().GetCount(), 2);
    EXPECT_NE(View().PickList().GetItemFlag(0), 0) << "already placed";
    const int beeps = View().GetBeeps();
    View().PlacePickedSubject();
    EXPECT_EQ(View().GetBeeps(), beeps + 1);
    EXPECT_EQ(View().PlacedCount(m_ben), 2);
    EXPECT_EQ(View().Rows()[0].positions.size(), 2) << "successive places fill the row one after another";
    GridItem cell;
    // Grid row 1 is the first of the two places. Checking it shows that the earlier cell is
    // coloured as well and not just the one added last.
    cell.row = 1;
    cell.column = 1;
    cell.mask = GVIF_FGCLR;
    ASSERT_TRUE(Names().GetItem(cell));
    EXPECT_EQ(cell.fgColour, 0x000000FFu);

    // Emptying one turns the other back to the default colour and makes the cell editable.
    SelectName(2);
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::EmptyPositions));
    // Emptying keeps the position as a blank, so names after it would not move up; DeletePositions
    // is the command that closes the gap.
    EXPECT_EQ(View().Rows()[0].positions.size(), 2);
    EXPECT_FALSE(Names().IsItemReadOnly(2, 1));
    EXPECT_EQ(View().PlacedCount(m_ben), 1);
}

TEST_P(GroupNamesEditor, InsertAndDeleteShiftThePositionsAndKeepTheIndex)
{
    ShowPage({QStringLiteral("Row")});
    // The new-entry row moves down with each name, so it is looked up again every time and the
    // names land in positions 1 to 4.
    for (const char* name : {"A", "B", "C", "D"})
        TypeIntoCell(Names(), NewEntryRow(Names()), 1, QString::fromLatin1(name));
    Names().SetFocusCell(NewEntryRow(Names()), 1);
    View().PlaceSubject(m_ann); // position 5

    // Insert at position 3.
    SelectName(3);
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::InsertPosition));
    // Shows a row as plain strings, with "ann" for any subject position and an empty string for a
    // blank. Ann is the only subject placed in this test.
    const auto texts = [&] {
        QStringList list;
        for (const CGroupNamePosition& position : View().Rows()[0].positions)
            list << (position.type == CGroupNamePosition::Subject ? QStringLiteral("ann")
                                                                  : QString::fromStdU16String(position.text));
        return list;
    };
    EXPECT_EQ(texts(), QStringList({"A", "B", "", "C", "D", "ann"}));
    EXPECT_EQ(Names().GetItemText(6, 0), QStringLiteral("6"));
    EXPECT_EQ(Names().GetItemText(6, 1), Label(m_ann));

    // Delete positions 2 and 4, and the new-entry row with them changes nothing more.
    Names().SelectAll(false);
    Names().SetRowSelected(2, true);
    Names().SetRowSelected(4, true);
    Names().SetRowSelected(NewEntryRow(Names()), true);
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::DeletePositions));
    EXPECT_EQ(texts(), QStringList({"A", "", "D", "ann"}));
    EXPECT_EQ(Rows().GetItemText(1, 1), QStringLiteral("4"));
    EXPECT_EQ(Names().GetItemText(4, 1), Label(m_ann));

    // Remove row is grey while the row has positions.
    Rows().SetFocusCell(1, 0);
    // The fallback is true so that a command without an answer fails here; where a command should
    // be enabled the fallback is false for the same reason.
    EXPECT_FALSE(View().OnUpdateCommand(GroupNamesCommand::RemoveRow).value_or(true));
}

TEST_P(GroupNamesEditor, MovesAreGreyAtTheEndsOfTheirGrid)
{
    ShowPage({QStringLiteral("Top"), QStringLiteral("Bottom")});
    for (const char* name : {"A", "B", "C"})
        TypeIntoCell(Names(), NewEntryRow(Names()), 1, QString::fromLatin1(name));
    struct Case {
        int gridRow;
        bool up;
        bool down;
    };
    // Three names make grid row 4 the new-entry row, which cannot move at all. The rows grid below
    // has two rows, so there it is row 3.
    for (const Case& each : {Case{1, false, true}, Case{2, true, true}, Case{3, true, false}, Case{4, false, false}}) {
        SCOPED_TRACE(each.gridRow);
        SelectName(each.gridRow);
        // The answer is compared as an optional, so a command that gives none matches neither true
        // nor false and fails in every case.
        EXPECT_EQ(View().OnUpdateCommand(GroupNamesCommand::MoveNameUp), each.up);
        EXPECT_EQ(View().OnUpdateCommand(GroupNamesCommand::MoveNameDown), each.down);
    }
    for (const Case& each : {Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
        SCOPED_TRACE(each.gridRow);
        Rows().SetFocusCell(each.gridRow, 0);
        EXPECT_EQ(View().OnUpdateCommand(GroupNamesCommand::MoveRowUp), each.up);
        EXPECT_EQ(View().OnUpdateCommand(GroupNamesCommand::MoveRowDown), each.down);
    }
}

TEST_P(GroupNamesEditor, ThePagesOwnNameListOutsideTheRowsSurvivesASave)
{
    CGroupNames names;
    names.AppendRow(u"Row", 0);
    CGroupNamePosition loose;
    loose.type = CGroupNamePosition::Text;
    loose.text = u"Absent: Dan";
    // Row -1 puts the name in the page's own list, which the view shows in neither grid. It must
    // be carried through a save untouched.
    names.AppendName(-1, loose);
    const CObjectID page =
        Document().AddGroup(m_folder, CGroupDescription(), CGroupVersions(), CGroupCopies(), QList<CGroupImage>());
    Document().SetGroupNames(page, names);
    Job().ShowFrame();
    View().ShowFolderGroup(m_folder);
    // A real edit is needed, so that the save writes the whole set of names back and could lose
    // the loose one.
    TypeIntoCell(Rows(), 1, 0, QStringLiteral("Renamed"));
    View().SaveGroupNames();
    ASSERT_EQ(Stored().Data().pageNames.names.size(), 1);
    EXPECT_EQ(Stored().Data().pageNames.names.first().text, u"Absent: Dan");
    EXPECT_EQ(Stored().GetRow(0).description, u"Renamed");
}

TEST_P(GroupNamesEditor, FillWithMissingAppendsTheFoldersUnplacedSubjectsInOrder)
{
    ShowPage({QStringLiteral("Back"), QStringLiteral("Front")});
    View().PlaceSubject(m_ben);
    View().SelectRowsGridRow(2);
    // Both the selection and the focus go to the second row, so that the command has this row as
    // its target and not the one Ben stands in.
    Rows().SetFocusCell(2, 0);
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::FillRowWithMissing));
    QStringList placed;
    for (const CGroupNamePosition& position : View().Rows()[1].positions)
        placed << position.subjectId.toQString();
    EXPECT_EQ(placed, QStringList({m_ann.toQString(), m_bea.toQString()})) << "Ben stands in another row";
    // A second run finds nobody to add. It is still accepted as a command, and it must not place
    // Ann and Bea again.
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::FillRowWithMissing));
    EXPECT_EQ(View().Rows()[1].positions.size(), 2) << "nobody is missing any more";
}

// The page exists only because the view made it when the folder was shown. Once its last row is
// gone a save removes it and leaves the view without a current page, so the folder is as it was
// before.
TEST_P(GroupNamesEditor, RemovingAllRowsOfACreatedPageRemovesThePage)
{
    ShowPage({QStringLiteral("Only")});
    Rows().SetFocusCell(1, 0);
    ASSERT_TRUE(View().OnUpdateCommand(GroupNamesCommand::RemoveRow).value_or(false));
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::RemoveRow));
    EXPECT_TRUE(View().Rows().empty());
    View().SaveGroupNames();
    EXPECT_FALSE(Document().FolderHasGroup(m_folder));
    EXPECT_TRUE(View().GetCurrentPage().IsEmpty());
}

TEST_P(GroupNamesEditor, AnOlderPageSavedWithoutRowsStaysAPage)
{
    CGroupNames names;
    names.AppendRow(u"Old", 7);
    // This page is in the document before the view opens it, and that makes the difference: the
    // save stores it with no rows and does not remove it.
    const CObjectID page =
        Document().AddGroup(m_folder, CGroupDescription(), CGroupVersions(), CGroupCopies(), QList<CGroupImage>());
    Document().SetGroupNames(page, names);
    Job().ShowFrame();
    View().ShowFolderGroup(m_folder);
    ASSERT_EQ(View().Rows().size(), 1u);
    EXPECT_EQ(View().Rows()[0].type, 7);
    Rows().SetFocusCell(1, 0);
    ASSERT_TRUE(View().OnCommand(GroupNamesCommand::RemoveRow));
    View().SaveGroupNames();
    ASSERT_TRUE(Document().FolderHasGroup(m_folder));
    EXPECT_EQ(Stored().GetRowCount(), 0);
}

TEST_P(GroupNamesEditor, ChangesFromElsewhereReplaceUnsavedEditsButTheOwnSaveDoesNotReload)
{
    ShowPage({QStringLiteral("Mine")});
    View().SaveGroupNames();
    TypeIntoCell(Rows(), 1, 0, QStringLiteral("Unsaved"));
    ASSERT_TRUE(View().IsModified());

    CGroupNames other;
    other.AppendRow(u"Theirs", 0);
    // Written to the document directly, as another part of the program would do it. The view
    // follows within the call, so the unsaved title is already gone on the next line.
    Document().SetGroupNames(View().GetCurrentPage(), other);
    EXPECT_FALSE(View().IsModified());
    EXPECT_EQ(Rows().GetItemText(1, 0), QStringLiteral("Theirs"));

    TypeIntoCell(Rows(), 1, 0, QStringLiteral("Saved"));
    View().SelectRowsGridRow(1);
    View().SaveGroupNames();
    // The search field is enabled while a row is selected, so it shows that the change event from
    // the view's own save did not reload the grids.
    EXPECT_TRUE(View().FindEdit().isEnabled()) << "the own save keeps the selection";
    EXPECT_EQ(QString::fromStdU16String(Stored().GetRow(0).description), QStringLiteral("Saved"));
}

TEST_P(GroupNamesEditor, AutoCopyAddsPlacedSubjectsOfOtherFoldersAsMembers)
{
    ShowPage({QStringLiteral("Row")});
    View().PlaceSubject(m_ann);
    View().PlaceSubject(m_otto);
    // A click toggles the box, so the test relies on the option being off when the page is shown.
    View().AutoCopyBox().click();
    EXPECT_TRUE(GetOptions().GroupAutoReference);
    EXPECT_FALSE(View().IsModified()) << "the click saves";
    EXPECT_TRUE(Document().IsItemInFolder(m_otto, m_folder));
    // Otto becomes a member of the folder by reference and is not moved: his home is still the
    // empty id, as he was entered without a folder.
    EXPECT_EQ(Document().GetItemFolder(m_otto), CObjectID()) << "Otto keeps his own home";
    EXPECT_EQ(Document().GetItemFolder(m_ann), m_folder);
}

TEST_P(GroupNamesEditor, ScannedCodesPlaceSubjectsOnlyWhileTheModeIsActiveAndARowSelected)
{
    const CStringW key = Document().RenewItemKey(m_bea);
    ShowPage({QStringLiteral("Row")});
    // The view stays subscribed while it is inactive, so it has to ignore the code by itself.
    View().SetActive(false);
    BCKeyEvent ignored(key);
    Job().AppEvents().FireEvent(ignored);
    EXPECT_EQ(View().PlacedCount(m_bea), 0);

    View().SetActive(true);
    BCKeyEvent scanned(key);
    Job().AppEvents().FireEvent(scanned);
    EXPECT_EQ(View().PlacedCount(m_bea), 1);
    // Scanning the same code again is not filtered out. It fills the next position, as
    // PlaceSubject does when called twice.
    Job().AppEvents().FireEvent(scanned);
    EXPECT_EQ(View().Rows()[0].positions.size(), 2);

    View().SelectRowsGridRow(1);
    const int beeps = View().GetBeeps();
    BCKeyEvent unknown(u"no such key");
    Job().AppEvents().FireEvent(unknown);
    EXPECT_EQ(View().GetBeeps(), beeps) << "the beep waits a moment";
    // The wait runs the event loop, without which the delayed beep could not happen.
    QTest::qWait(300);
    EXPECT_EQ(View().GetBeeps(), beeps + 1);

    // Grid row 0 stands for no selection. The count of 2 from the earlier scans must not grow.
    View().SelectRowsGridRow(0);
    Job().AppEvents().FireEvent(scanned);
    EXPECT_EQ(View().PlacedCount(m_bea), 2) << "no row selected";
}

TEST_P(GroupNamesEditor, RemovingASubjectBlanksItsPositions)
{
    ShowPage({QStringLiteral("Row")});
    View().PlaceSubject(m_ben);
    Document().RemoveItem(m_ben);
    // The position is kept as a blank, so the people after a removed subject would keep their
    // places.
    ASSERT_EQ(View().Rows()[0].positions.size(), 1);
    EXPECT_EQ(View().Rows()[0].positions[0].type, CGroupNamePosition::Blank);
    EXPECT_TRUE(Names().GetItemText(1, 1).isEmpty());
}

TEST_P(GroupNamesEditor, LeavingTheModeAndPrePrintCommitTheWorkingCopy)
{
    ShowPage({QStringLiteral("Row")});
    View().PlaceSubject(m_ann);
    // Printing takes the names from the document, so the view has to commit its edits when this
    // event announces it.
    Document().FireEvent(PrePrintEvent());
    EXPECT_EQ(StoredRow(Stored(), 0), QStringList({Id(m_ann)}));
    View().PlaceSubject(m_ben);
    Job().Frame().Deactivate();
    EXPECT_EQ(StoredRow(Stored(), 0), QStringList({Id(m_ann), Id(m_ben)}));
    EXPECT_FALSE(View().IsActive());
}

TEST_P(GroupNamesEditor, ChoosingAFolderShowsItsPageAndChoosingTheSameOneChangesNothing)
{
    ShowPage({QStringLiteral("Row")});
    const CObjectID other = Job().AddFolder(u"Class 2");
    const auto pick = [&](const QString& name) {
        // The command opens a modal dialog and returns only when that is closed, so the choice is
        // queued beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, [name] {
            auto* dialog = qobject_cast<CFolderSelectDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tree = dialog->findChild<QTreeWidget*>();
            const QList<QTreeWidgetItem*> items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(items.size(), 1);
            tree->setCurrentItem(items.first());
            dialog->accept();
        });
        EXPECT_TRUE(Job().Frame().OnCommand(GroupNamesCommand::ChooseFolder));
    };
    pick(QStringLiteral("Class 1"));
    // ShowPage typed a row and nothing has saved it since, so the page is modified before the
    // choice; a reload or a save would have cleared that.
    EXPECT_TRUE(View().IsModified()) << "the same folder keeps the unsaved edits";
    pick(QStringLiteral("Class 2"));
    EXPECT_EQ(View().GetCurrentFolder(), other);
    EXPECT_TRUE(Document().FolderHasGroup(other)) << "a folder without a page gets one";
    EXPECT_EQ(Stored().GetRowCount(), 1) << "the page left was saved";
}

TEST_P(GroupNamesEditor, ClosingTheJobEmptiesTheViewAndGreysTheFolderCommand)
{
    ShowPage({QStringLiteral("Row")});
    QAction* folderButton = nullptr;
    // The button is found by the command id kept in its action's data, so the test does not depend
    // on its place in the bar.
    for (QAction* action : Job().Frame().GetToolBar()->actions()) {
        if (action->data().toInt() == GroupNamesCommand::ChooseFolder)
            folderButton = action;
    }
    ASSERT_TRUE(folderButton);
    EXPECT_TRUE(folderButton->isEnabled());
    if (GetParam().kind == CTheDocument::StoreJobFile) {
        ASSERT_TRUE(Document().SaveFile());
    }
    ASSERT_TRUE(Document().CloseFile());
    // Lets pending events run, so that the view and the tool bar have taken up the closing before
    // their states are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(View().GetCurrentPage().IsEmpty());
    EXPECT_FALSE(Rows().isEnabled());
    EXPECT_FALSE(View().SearchKeyList().isEnabled());
    EXPECT_FALSE(folderButton->isEnabled());
}

TEST_P(GroupNamesEditor, AViewSmallerThanItsTemplateHidesItsControlsAndLargerOnesGrow)
{
    Job().ShowFrame(QSize(1000, 520));
    CGroupNamesDataView& view = View();
    ASSERT_FALSE(view.IsTooSmall());
    const int pickWidth = view.PickList().width();
    const int rowsHeight = Rows().height();
    Job().Frame().resize(1200, 620);
    QCoreApplication::processEvents();
    EXPECT_GT(view.PickList().width(), pickWidth);
    // The frame grew from 520 to 620 in height, and the rows grid must take all of those 100
    // pixels.
    EXPECT_EQ(Rows().height(), rowsHeight + 100);
    EXPECT_EQ(view.FindEdit().width(), DialogUnitsToPixelsX(82)) << "the upper controls keep their size";

    const DialogBaseUnits units = GetDialogBaseUnits();
    // 364 is the template's width in dialog units, and four horizontal units make one base unit.
    // With a base unit of 6 pixels the limit is 364 * 6 / 4 = 546: at 545 the controls are hidden,
    // at 546 they are back.
    view.resize(364 * units.x / 4 - 1, view.height());
    EXPECT_TRUE(view.IsTooSmall());
    EXPECT_FALSE(Rows().isVisible());
    view.resize(364 * units.x / 4, view.height());
    EXPECT_FALSE(view.IsTooSmall());
    EXPECT_TRUE(Rows().isVisible());
}

TEST_P(GroupNamesEditor, Screenshot)
{
    if (GetParam().kind != CTheDocument::StoreJobFile)
        GTEST_SKIP() << "one picture is enough";
    ShowPage({QStringLiteral("Back row"), QStringLiteral("Front row")});
    TypeIntoCell(Names(), NewEntryRow(Names()), 1, QStringLiteral("Mr Teacher"));
    Names().SetFocusCell(NewEntryRow(Names()), 1);
    // Ben is placed twice to have the red cells in the picture, and the search after it adds a
    // list with one placed and one unplaced subject.
    View().PlaceSubject(m_ben);
    View().PlaceSubject(m_ben);
    Find(QStringLiteral("ba"));
    testsupport::SaveScreenshot(Job().Frame(), QStringLiteral("groupnames-editor"));
    Job().Frame().resize(300, 200);
    testsupport::SaveScreenshot(Job().Frame(), QStringLiteral("groupnames-too-small"));
    EXPECT_TRUE(View().IsTooSmall());
}

// The store's name becomes the end of each test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Stores, GroupNamesEditor, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
