// The Details mode on a job file and on an SQL job: edits in the grid pages, the double
// entry of subjects, filing subjects by dragging them onto the folder tree, the tree's
// rescoping of the pages, the customer panel's scanned order numbers, and what of it a later
// session finds.

#include "detailsjob.h"

#include "controls/splitters.h"
#include "document/details/detailsexport.h"
#include "document/store/barcodeevents.h"
#include "document/ui/filedialogs.h"
#include "modes/details/detailscolumns.h"
#include "modes/common/commandids.h"
#include "foundation/options.h"
#include "modes/details/detailsdrag.h"
#include "modes/details/detailsexportpath.h"
#include "modes/details/detailsfoldersview.h"
#include "modes/details/otherdetailsview.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace detailstest;

namespace {

// Fixture for the tests below, each run once per store kind. The accessors go through m_job on
// each call instead of keeping references, so a test that replaces m_job part way, as the case
// loops do, reaches the pages of the new job.
class DetailsMode : public DetailsJobTest {
protected:
    CDetailsDataItemsPage& Subjects() { return m_job->Subjects(); }
    CGridCtrl& Grid() { return Subjects().Grid(); }

    // Goes from the field's name to its id in the current job and then to the column that shows
    // it. A key without a column gives -1, and data columns start at 1, which is why callers that
    // type into the result first assert it is at least 1.
    int Column(const QString& field) { return Subjects().ColumnOf(Job().Field(field).toQString()); }

    // Chooses an item as a user would and then runs the pending events, so that work the selection
    // change posted is done before the caller reads the pages.
    void SelectTree(QTreeWidgetItem* item)
    {
        Job().Frame().Tree().Tree().setCurrentItem(item);
        QCoreApplication::processEvents();
    }
};

TEST_P(DetailsMode, AnEditedDetailValueIsStoredAndFoundAfterReopening)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    const int row = Subjects().FindRow(ann);
    // Row 0 is the header and -1 means not found, so 1 is the lowest valid row. These are ASSERTs
    // because the numbers are used as cell coordinates next.
    ASSERT_GE(row, 1);
    ASSERT_GE(Column(QStringLiteral("Last")), 1);

    TypeIntoCell(Grid(), row, Column(QStringLiteral("Last")), QStringLiteral("Bowman"));

    // Read from the job rather than from the grid: this shows the edit reached the open job, and
    // the reads after Reopen() show that it also reached the store.
    EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QStringLiteral("Bowman"));
    Job().CloseFrame();
    Job().Reopen();
    EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QStringLiteral("Bowman"));
    EXPECT_EQ(Job().Value(ann, QStringLiteral("First")), QStringLiteral("Ann"));
}

// A write the server never took: the cell shows what the job holds, not what was typed.
TEST_P(DetailsMode, AValueTheLostConnectionDidNotSaveIsNotLeftOnShow)
{
    if (!Job().IsSql())
        GTEST_SKIP() << "a job file's writes do not go to a server";
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    const int row = Subjects().FindRow(ann);
    // The column is kept for the check after the failed write, while the row is looked up again
    // there.
    const int last = Column(QStringLiteral("Last"));
    ASSERT_GE(row, 1);
    ASSERT_GE(last, 1);

    // The server ends the workstation's session, as when it restarts or the network drops.
    const std::shared_ptr<sql::MySql> admin = sqltest::Connect(QString());
    // The KILL needs a connection of its own: the admin session stays alive while the one the job
    // works through is ended by its thread id.
    ASSERT_TRUE(admin);
    // The job's side learns of the cut only when it next uses the connection, which is the write
    // made by the typing below. That is why the prompt's answer is queued before the typing and
    // not before this line.
    admin->Query("KILL " + std::to_string(sql::GetMySqlServer()->GetThreadId()));
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    TypeIntoCell(Grid(), row, last, QStringLiteral("Bowman"));

    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("was lost while the job \"Job\" was open, so its "
                                                                "last change was not saved")))
        << prompts.asked()[0].text.toStdString();
    // The user's message is plain text; the server's own error goes into the separate details
    // part.
    EXPECT_TRUE(prompts.asked()[0].details.startsWith(QStringLiteral("MySQL Error (")));
    EXPECT_EQ(Grid().GetItemText(Subjects().FindRow(ann), last), QStringLiteral("Archer"));
    EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QStringLiteral("Archer"));
    Job().CloseFrame();
    // Until here the old value could have come from the open job's memory. Reopening shows that
    // the store kept it too.
    Job().Reopen();
    EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QStringLiteral("Archer"));
}

// The folder chosen in the tree decides where a subject typed into the grid is filed; nothing else
// in the test names the folder to the page.
TEST_P(DetailsMode, TypingIntoTheNewEntryRowOfAFolderCreatesASubjectWhoseHomeIsThatFolder)
{
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().FolderItem(folder));
    ASSERT_EQ(Subjects().GetScope(), CDetailsDataPage::ScopeFolder);
    // The count includes the header and the new-entry row. For this empty folder it is 2, so the
    // new-entry row is row 1; after the typing it is 3, with the subject in row 1 and the fresh
    // entry row in row 2.
    const int newRow = Grid().GetRowCount(true) - 1;
    ASSERT_TRUE(Grid().GetNewEntryRow());

    TypeIntoCell(Grid(), newRow, Column(QStringLiteral("First")), QStringLiteral("Cleo"));

    // Asserted before first(), which must not be called on an empty list. It also shows that one
    // typed cell makes one subject, not several.
    ASSERT_EQ(Document().GetFolderItems(folder).size(), 1);
    const CObjectID cleo = Document().GetFolderItems(folder).first();
    EXPECT_EQ(Subjects().FindRow(cleo), newRow);
    EXPECT_TRUE(Grid().GetNewEntryRow());
    EXPECT_EQ(Grid().GetRowCount(true) - 1, newRow + 1) << "a fresh new-entry row follows";
    Job().CloseFrame();
    Job().Reopen();
    // The id taken before closing still names the same subject after the job is reopened.
    EXPECT_EQ(Document().GetItemFolder(cleo), folder);
    EXPECT_EQ(Job().Value(cleo, QStringLiteral("First")), QStringLiteral("Cleo"));
}

// Double entry: field cells show nothing until the value is typed again; a value that
// differs asks before it replaces the stored one.
TEST_P(DetailsMode, DoubleEntryAsksBeforeAnotherValueReplacesTheStoredOne)
{
    // One way of re-entering Ann's last name, which is stored as Archer. The answer is optional
    // because typing the stored value again must raise no question.
    struct Case {
        const char* name;
        const char* typed;
        std::optional<int> answer; // none: no question
        const char* stored;        // afterwards, also after reopening
        const char* shown;         // in the cell
        // Used below for the Last cell after double entry has been switched off and on again: true
        // expects the stored value there, false an empty cell.
        bool revealed;             // the other field of the subject still hidden or not
    };
    // Yes stores the typed value, while No keeps the old one but still counts as an entry, so
    // Archer is shown. Cancel leaves the field as if nothing had been typed: the job still holds
    // Archer and the cell is empty again.
    const Case cases[] = {
        {"the same value", "Archer", std::nullopt, "Archer", "Archer", true},
        {"another value, Yes", "Bowman", IDYES, "Bowman", "Bowman", true},
        {"another value, No", "Bowman", IDNO, "Archer", "Archer", true},
        {"another value, Cancel", "Bowman", IDCANCEL, "Archer", "", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Every case needs a job in which the last name is still Archer and nothing has been
        // re-entered. The new job is built before the assignment destroys the previous one, so
        // both exist for a moment.
        m_job = std::make_unique<DetailsJob>(GetParam());
        const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
        Job().ShowFrame();
        SelectTree(Job().Frame().Tree().AllItem());
        // The command is a toggle: it turns double entry on here, and the two calls further down
        // turn it off and on again.
        ASSERT_TRUE(Subjects().OnCommand(35286));
        ASSERT_TRUE(Subjects().IsDoubleEntry());
        const int row = Subjects().FindRow(ann);
        const int last = Column(QStringLiteral("Last"));
        EXPECT_EQ(Grid().GetItemText(row, last), QString()) << "hidden until typed again";
        // Double entry goes over subjects that already exist, so the grid offers no row for making
        // another.
        EXPECT_FALSE(Grid().GetNewEntryRow());

        ScriptedPrompts prompts;
        // With no answer queued for the same value, the count asserted after the typing must be 0.
        if (each.answer)
            prompts.answer(*each.answer);
        TypeIntoCell(Grid(), Subjects().FindRow(ann), last, QString::fromLatin1(each.typed));

        ASSERT_EQ(prompts.asked().size(), each.answer ? 1u : 0u);
        if (each.answer) {
            EXPECT_EQ(prompts.asked().front().text, QStringLiteral("Previous value was 'Archer'. Replace with 'Bowman'?"));
        }
        // Looked up again after the entry, so the checks do not depend on the row having kept its
        // place.
        const int after = Subjects().FindRow(ann);
        EXPECT_EQ(Grid().GetItemText(after, last), QString::fromLatin1(each.shown));
        EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QString::fromLatin1(each.stored));
        EXPECT_EQ(Grid().GetItemText(after, Column(QStringLiteral("First"))), QString()) << "other fields stay hidden";

        // Switching off shows every value again; switching on again keeps what was re-entered.
        Subjects().OnCommand(35286);
        // In the Cancel case this turns an empty cell back into Archer, which shows that only the
        // display was blank.
        EXPECT_EQ(Grid().GetItemText(Subjects().FindRow(ann), last), QString::fromLatin1(each.stored));
        Subjects().OnCommand(35286);
        // Re-entered fields are remembered across the off and on. In the Cancel case nothing was
        // accepted, so the cell goes blank again.
        EXPECT_EQ(Grid().GetItemText(Subjects().FindRow(ann), last), each.revealed ? QString::fromLatin1(each.stored) : QString());

        Job().CloseFrame();
        Job().Reopen();
        EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QString::fromLatin1(each.stored));
    }
}

// Follows a drag from the page's selection to the tree without running a real one: the page makes
// the data, the tree is asked for the effect, and then the drop is called directly.
TEST_P(DetailsMode, SubjectsDraggedOntoAFolderAreFiledThereAndMovedOutOfTheSourceFolder)
{
    const CObjectID from = Document().AddFolder(CObjectID(), u"From", CDetailsValues());
    const CObjectID to = Document().AddFolder(CObjectID(), u"To", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), from);
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), from);
    const CObjectID cid = Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Cole"), from);
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().FolderItem(from));
    // Ann and Ben are selected together; Cid is in the same folder but unselected, and must stay
    // behind.
    Grid().SelectRow(Subjects().FindRow(ann), true);
    Grid().SetRowSelected(Subjects().FindRow(ben), true);
    // No QDrag takes the data over here, so the test owns it and has to delete it.
    std::unique_ptr<QMimeData> data(Subjects().CreateDragData());
    ASSERT_TRUE(data);

    CDetailsFoldersView& tree = Job().Frame().Tree();
    // Asking for the effect changes nothing. Without a modifier the drop would move and with Ctrl
    // it would copy; the action is then passed to Drop() explicitly.
    EXPECT_EQ(tree.DragEffect(data.get(), tree.FolderItem(to), Qt::NoModifier), Qt::MoveAction);
    EXPECT_EQ(tree.DragEffect(data.get(), tree.FolderItem(to), Qt::ControlModifier), Qt::CopyAction);
    ASSERT_TRUE(tree.Drop(data.get(), tree.FolderItem(to), Qt::MoveAction));

    EXPECT_EQ(Subjects().FindRow(ann), -1) << "moved out of the folder shown";
    EXPECT_GE(Subjects().FindRow(cid), 1);
    Job().CloseFrame();
    Job().Reopen();
    // The home folder and the membership are checked separately, because a subject can be listed
    // in a folder that is not its home. A move has to change the one and end the other.
    for (const CObjectID& moved : {ann, ben}) {
        EXPECT_EQ(Document().GetItemFolder(moved), to);
        EXPECT_FALSE(Document().IsItemInFolder(moved, from));
    }
    EXPECT_EQ(Document().GetItemFolder(cid), from);
}

// The three targets are the item for everything, the root of the families and the dragged family's
// own item. Each must make Drop() return false.
TEST_P(DetailsMode, DroppingFamiliesAnywhereButOnAFolderIsRefused)
{
    const CObjectID family = Document().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    Job().ShowFrame();
    CDetailsFoldersView& tree = Job().Frame().Tree();
    QMimeData data;
    // The payload is written by hand in the families' format, so the refusal is tested in the tree
    // alone, without a page or a selection.
    data.setData(QString::fromLatin1(kFamilyIdsFormat), WriteDetailsDragPayload({CObjectID(), CObjectID(), {family}}, true));
    EXPECT_FALSE(tree.Drop(&data, tree.AllItem(), Qt::MoveAction));
    EXPECT_FALSE(tree.Drop(&data, tree.FamiliesItem(), Qt::MoveAction));
    EXPECT_FALSE(tree.Drop(&data, tree.FamilyItem(family), Qt::MoveAction));
}

// A payload cut short fails part way: the subjects read before the failure are still filed
// into the family, and the failure is reported, not swallowed.
TEST_P(DetailsMode, ADropThatFailsFilesWhatItReadAndReportsTheFailure)
{
    const CObjectID family = Document().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Smith"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Smith"));
    Job().ShowFrame();
    CDetailsFoldersView& tree = Job().Frame().Tree();
    // The id 999 comes last so that cutting bytes off the end damages only its text; ann and ben
    // stand before it and can still be read whole.
    QByteArray bytes = WriteDetailsDragPayload({CObjectID(), CObjectID(), {ann, ben, CObjectID(u"999")}}, true);
    // The last id's text is cut off.
    bytes.chop(4);
    QMimeData data;
    data.setData(QString::fromLatin1(kItemIdsFormat), bytes);

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    // False here means that the drop was not completed, not that nothing changed: the two members
    // checked below were filed by this same call.
    EXPECT_FALSE(tree.Drop(&data, tree.FamilyItem(family), Qt::MoveAction));

    ASSERT_EQ(prompts.asked().size(), 1u) << "the failure is reported once";
    const QList<CObjectID> members = Document().GetFamilyItems(family);
    EXPECT_TRUE(members.contains(ann));
    EXPECT_TRUE(members.contains(ben));
    Job().CloseFrame();
    Job().Reopen();
    // Exactly two: both filed subjects were stored, and the broken third id left no entry behind.
    EXPECT_EQ(Document().GetFamilyItems(family).size(), 2);
}

// Goes through the tree's kinds of item in turn, each time on the same frame, so every step also
// has to replace the scope left by the step before.
TEST_P(DetailsMode, ChoosingInTheTreeRescopesEveryPage)
{
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID child = Document().AddFolder(folder, u"Group A", CDetailsValues());
    const CObjectID inside = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    const CObjectID outside = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    // The first id is the family set and the second the folder, with an empty id for none: this
    // family belongs to the folder and to no set.
    const CObjectID family = Document().AddFamily(CObjectID(), folder, u"Archer", CDetailsValues());
    Job().ShowFrame();
    CDetailsDataView& view = Job().Frame().DataView();

    SelectTree(Job().Frame().Tree().FolderItem(folder));
    EXPECT_GE(Subjects().FindRow(inside), 1);
    EXPECT_EQ(Subjects().FindRow(outside), -1);
    // The folders page lists the folders inside the chosen one, so the child has a row there.
    EXPECT_GE(view.FoldersPage().FindRow(child), 1);
    EXPECT_GE(view.FamiliesPage().FindRow(family), 1);
    EXPECT_EQ(Job().Frame().OtherDetails().GetShown(), COtherDetailsView::ShowsFolder);

    SelectTree(Job().Frame().Tree().AllItem());
    EXPECT_GE(Subjects().FindRow(outside), 1);
    EXPECT_EQ(Subjects().GetScope(), CDetailsDataPage::ScopeAll);

    SelectTree(Job().Frame().Tree().FamilyItem(family));
    EXPECT_EQ(Subjects().GetScope(), CDetailsDataPage::ScopeFamily);
    EXPECT_EQ(view.FoldersPage().GetScope(), CDetailsDataPage::ScopeAll) << "a family leaves the folders page";

    SelectTree(Job().Frame().Tree().FoldersItem());
    // The root of the folders is a heading and not a folder, so the subjects page has nothing to
    // list for it.
    EXPECT_EQ(Subjects().GetScope(), CDetailsDataPage::ScopeNone);
    // The one row that remains is the header.
    EXPECT_EQ(Grid().GetRowCount(true), 1) << "no rows and no new-entry row";
}

// Each page shows the kinds of the column list it supports, in the list's order, and a field
// once although two kinds name it.
TEST_P(DetailsMode, EachPageShowsTheColumnKindsItSupportsInTheListsOrder)
{
    // Each entry pairs a column kind with whether it is shown. The list is set before the frame is
    // made and applied again by RebuildColumns() in the loop.
    GetOptions().DetailsColumns = {{ColumnTags, true}, {ColumnFirstName, true}, {ColumnLabel, true},
                                   {ColumnSortOrder, true}, {ColumnKey, true}, {ColumnEmail, true},
                                   {ColumnJobFields, true}, {ColumnCommonFields, true}, {ColumnFolder, false}};
    Job().ShowFrame();
    CDetailsDataView& view = Job().Frame().DataView();
    struct Case {
        CDetailsDataPage* page;
        QStringList keys; // from column 1
    };
    const QString first = Job().Field(QStringLiteral("First")).toQString();
    const QString last = Job().Field(QStringLiteral("Last")).toQString();
    using namespace DetailsColumnKeys;
    // On the subjects page Tags gives no column, FirstName gives First, then come Label, SortOrder
    // and Key. The job's fields would give First and Last, but First is already there, so only
    // Last is added. The other two pages begin with Name even though the list starts with Tags.
    const Case cases[] = {
        {&view.ItemsPage(), {first, Label, SortOrder, Key, last}},
        // Then the family and folder fields of the program's default setup.
        {&view.FamiliesPage(), {Name, Tags, Key}},
        {&view.FoldersPage(), {Name, Tags, Key}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.page->Kind());
        each.page->RebuildColumns();
        QStringList keys;
        // Column 0 carries no key of the list, so the keys are collected from column 1.
        for (int column = 1; column < each.page->Grid().GetColumnCount(); ++column)
            keys << each.page->Grid().GetColumnData(column).toString();
        // Only the leading keys are compared, because the families and folders pages go on with
        // fields from the default setup. The subjects page has no such tail, so its number of
        // columns is checked exactly as well.
        EXPECT_EQ(keys.mid(0, each.keys.size()), each.keys);
        if (each.page == &view.ItemsPage()) {
            EXPECT_EQ(keys.size(), each.keys.size());
        }
        // ColumnFolder is the one entry switched off in the list, so a lookup by its key must find
        // nothing on each of the pages.
        EXPECT_EQ(each.page->ColumnOf(Folder), -1) << "hidden kinds leave the map";
    }
}

TEST_P(DetailsMode, TheCreateFromImagesAndExportCommandsOfEveryKindAreReachableFromAnyTab)
{
    Job().ShowFrame();
    CDetailsDataView& view = Job().Frame().DataView();
    for (int tab = 0; tab < 3; ++tab) {
        view.SetCurrentTab(tab);
        // The comparison with an optional holding true asks for two things at once: the frame must
        // know the command, and it must be enabled. An empty optional, for a command nobody
        // handles, fails as well.
        for (int id : {34004, 34005, 34011, 34012, 34013, 34014, 35286, 32818})
            EXPECT_EQ(Job().Frame().OnUpdateCommand(id), std::optional<bool>(true)) << "tab " << tab << " command " << id;
    }
}

TEST_P(DetailsMode, TheSubjectsTextExportWritesTheSubjectsToTheChosenFile)
{
    Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame();
    // Declared before the QFile, so that at the end of the test the file is closed before the
    // directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subjects.txt"));
    // The rest of the setup is kept and only the columns are replaced, so the file is known to
    // hold the last names looked for below.
    DetailsExportSetup setup = GetDetailsExportSetup(2);
    setup.Columns = {DetailsExportColumn{QString(), QStringLiteral("Last"), 0}};
    SetDetailsExportSetup(2, setup);
    // The export's own save dialog, with its Setup button, answered with the file.
    bool asked = false;
    // Queued before the command because OnCommand() does not return until the dialog is closed.
    // The timer fires in the dialog's own event loop, while the captured locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CFileExportOpenDlg*>(QApplication::activeModalWidget());
        // A failed ASSERT in a lambda leaves only the lambda, and the test would go on. The asked
        // flag tells the test body whether the dialog was really found.
        ASSERT_NE(dialog, nullptr);
        asked = true;
        EXPECT_NE(dialog->SetupButton(), nullptr);
        // Typed into the name box: selectFile leaves the box alone once it has the focus.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so the dialog's own accept() still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    // Must exist before the command, since the closing message comes up while OnCommand() is still
    // running.
    testsupport::AnsweringPrompt said(IDOK);
    EXPECT_TRUE(Job().Frame().OnCommand(34004));
    EXPECT_TRUE(asked);
    // The export ends saying what it wrote.
    ASSERT_EQ(said.texts.size(), 1);
    // Two lines, one for Ann and one for Ben.
    EXPECT_TRUE(said.texts[0].startsWith(QStringLiteral("2 lines written to "))) << said.texts[0].toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Archer")));
    EXPECT_TRUE(text.contains(QStringLiteral("Baker")));
    // Only the directory is kept, with a slash at its end and without the file name.
    EXPECT_EQ(GetDetailsExportSetup(2).Path, dir.path() + QLatin1Char('/')) << "the folder is remembered";
}

// Covers the whole life of a scanned number: refused when malformed, turned into a customer when
// valid, cleared, and ignored once the mode is left.
TEST_P(DetailsMode, AScannedCustomerOrderNumberSetsTheCustomerForEveryPage)
{
    Job().ShowFrame();
    CDetailsDataView& view = Job().Frame().DataView();
    ScriptedPrompts prompts;
    prompts.answer({IDOK, IDOK, IDOK});
    // The first has 7 characters and the second 9; the third has the right 8 but in small letters.
    // Each one breaks a single rule and must raise its own message.
    for (const char* wrong : {"ABC1234", "ABC123456", "abc12345"})
        view.UseCustomerOrderNumber(QString::fromLatin1(wrong));
    ASSERT_EQ(prompts.asked().size(), 3u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Invalid customer order number: ABC1234\n\nIt must be 8 characters "
                                                      "long, capital letters or numbers only."));
    EXPECT_TRUE(view.GetCurrentCustomer().IsEmpty());

    view.UseCustomerOrderNumber(QStringLiteral("AB12CD34"));
    const CObjectID customer = view.GetCurrentCustomer();
    // An empty id would also equal the pages' empty customers, so the comparison in the loop below
    // means something only after this check.
    ASSERT_FALSE(customer.IsEmpty());
    EXPECT_EQ(Document().GetCustomer(customer).Username, CStringW(u"Order#AB12CD34"));
    for (CDetailsDataPage* page : view.Pages())
        EXPECT_EQ(page->GetCustomer(), customer);
    EXPECT_EQ(view.CustomerCtl().OrderNumber(), QStringLiteral("AB12CD34"));

    view.ClearCustomer();
    EXPECT_TRUE(view.GetCurrentCustomer().IsEmpty());
    if (Job().IsSql()) {
        // The SQL job finds the customer again by the number.
        view.UseCustomerOrderNumber(QStringLiteral("AB12CD34"));
        // The same id and not merely the same number, so the second scan did not add another
        // customer.
        EXPECT_EQ(view.GetCurrentCustomer(), customer);
    }

    // The number scanned next is well formed, so only the mode being inactive can keep it from
    // being used. The customer is cleared first because the SQL branch has just set one.
    Job().Frame().Deactivate();
    view.ClearCustomer();
    view.UseCustomerOrderNumber(QStringLiteral("ZZ99ZZ99"));
    EXPECT_TRUE(view.GetCurrentCustomer().IsEmpty()) << "scans outside the mode change nothing";
}

// A retouch scan marks the selected subjects unless it is empty or begins with "-"; scans
// reach the page only while the mode is shown.
TEST_P(DetailsMode, RetouchScansMarkTheSelectedSubjectsWhileTheModeIsShown)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    Grid().SelectRow(Subjects().FindRow(ann), true);
    const COrderObject annObject(COrderObject::Subject, ann);
    struct Case {
        const char* scan;
        bool modeShown;
        bool marked;
    };
    // The cases share one job, so their order matters. The first marks Ann, so the second,
    // expecting no mark, shows that "-" takes a mark away. The last two start without a mark and
    // must not bring one about.
    const Case cases[] = {{"R1", true, true}, {"-", true, false}, {"R1", false, false}, {"", true, false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.scan);
        if (each.modeShown)
            Job().Frame().Activate();
        else
            Job().Frame().Deactivate();
        // Fired through the application's events and not by calling the page, so the test also
        // covers whether the page is listening at that moment.
        Job().AppEvents().FireEvent(BCRetouchEvent(QString::fromLatin1(each.scan).toStdU16String()));
        EXPECT_EQ(Document().IsObjectRetouchPending(annObject), each.marked);
        // Ben is listed but not selected, so no scan may mark him.
        EXPECT_FALSE(Document().IsObjectRetouchPending(COrderObject(COrderObject::Subject, ben)));
    }
}

// The first screen is drawn before the rows out of view are filled; they are filled while the
// window is idle, so every cell holds its text without being read first.
TEST_P(DetailsMode, RowsOutOfViewAreFilledWhenTheWindowIsIdle)
{
    std::vector<CObjectID> subjects;
    // Many more rows than fit on the first screen. The first, a middle and the last one are
    // checked afterwards.
    for (int n = 0; n < 300; ++n)
        subjects.push_back(Job().AddSubject(QStringLiteral("F%1").arg(n), QStringLiteral("L%1").arg(n)));
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    // The filling goes on as events are processed, so the loop has to keep running them; one call
    // need not be enough.
    while (Subjects().IsFilling())
        QCoreApplication::processEvents();
    const int last = Column(QStringLiteral("Last"));
    for (int n : {0, 150, 299}) {
        const int row = Subjects().FindRow(subjects[size_t(n)]);
        ASSERT_GE(row, 1);
        // The cell itself, not the grid's reading of it, which would fill the row first.
        EXPECT_EQ(Grid().GetCell(row, last)->text, QStringLiteral("L%1").arg(n));
    }
}

TEST_P(DetailsMode, TheFilterHidesTheRowsWithoutTheTextInAnyColumn)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    // The text is in small letters and still finds Archer, so case does not count. Ann is matched
    // by the last name alone.
    Job().Frame().DataView().SetSearchText(QStringLiteral("arch"));
    // A filter that has text is applied while events run, so the row heights are final only after
    // this loop.
    while (Subjects().IsFiltering())
        QCoreApplication::processEvents();
    EXPECT_GT(Grid().GetRowHeight(Subjects().FindRow(ann)), 0);
    // A filtered row stays in the grid with height 0 and does not go away, so FindRow() still
    // returns it.
    EXPECT_EQ(Grid().GetRowHeight(Subjects().FindRow(ben)), 0);
    Job().Frame().DataView().SetSearchText(QString());
    EXPECT_GT(Grid().GetRowHeight(Subjects().FindRow(ben)), 0) << "an empty filter shows every row at once";
}

TEST_P(DetailsMode, DeleteInAFolderTakesTheSubjectsOutOfItButKeepsThem)
{
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    // Ann is made without a folder and listed in this one afterwards, so it is a membership that
    // Delete has to end.
    Document().AddItemToFolder(ann, folder);
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().FolderItem(folder));
    Grid().SelectRow(Subjects().FindRow(ann), true);
    ScriptedPrompts prompts;
    prompts.answer(IDYES);
    Grid().setFocus();
    Subjects().OnCommand(32811);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked().front().text, QStringLiteral("Are you sure you want to remove these subjects from the folder?"));
    EXPECT_EQ(Subjects().FindRow(ann), -1);
    Job().CloseFrame();
    Job().Reopen();
    EXPECT_TRUE(Document().ItemExists(ann));
    EXPECT_FALSE(Document().IsItemInFolder(ann, folder));
}

// Delete asks in the words of the page's kind and scope and takes the objects out of the
// scope's folder or family, or deletes them; where the scope holds nothing of its own, the
// rows only leave the grid.
TEST_P(DetailsMode, DeleteAsksAndActsAsThePagesKindAndScopeSay)
{
    // What the page is told to show. The value also appears as a number in the trace text.
    enum Scope { All, InFolder, InFamily };
    // An empty question means that no prompt may appear. leavesScope is read only when deleted is
    // false, since an object that is gone has no place left to look up.
    struct Case {
        int tab; // 0 subjects (Ann), 1 families (Archer), 2 folders (Group A)
        Scope scope;
        const char* question;
        bool deleted;
        bool leavesScope;
    };
    // The last case is the odd one: a folder shown inside its parent folder loses its row without
    // a question, yet it still exists and keeps its parent.
    const Case cases[] = {
        {0, InFamily, "Are you sure you want to remove these subjects from the family?", false, true},
        {1, All, "Are you sure you want to delete these families?", true, true},
        {1, InFolder, "Are you sure you want to remove these families from the folder?", false, true},
        {2, All, "Are you sure you want to delete these folders?", true, true},
        {2, InFolder, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + std::to_string(c.scope));
        m_job = std::make_unique<DetailsJob>(GetParam());
        const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
        const CObjectID group = Document().AddFolder(folder, u"Group A", CDetailsValues());
        const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
        const CObjectID family = Document().AddFamily(CObjectID(), folder, u"Archer", CDetailsValues());
        // One setup serves every case: Ann is in both the folder and the family, and the family
        // and Group A are in the folder.
        Document().AddFamilyItem(family, ann);
        Job().ShowFrame();
        CDetailsDataView& view = Job().Frame().DataView();
        view.SetCurrentTab(c.tab);
        CDetailsDataPage* const pages[] = {&view.ItemsPage(), &view.FamiliesPage(), &view.FoldersPage()};
        CDetailsDataPage& page = *pages[c.tab];
        // The scope is given to the page directly and not through the tree, so each kind of page
        // can be paired with the scope its case names.
        if (c.scope == All)
            page.Show(CDetailsDataPage::ScopeAll);
        else if (c.scope == InFolder)
            page.Show(CDetailsDataPage::ScopeFolder, folder);
        else
            page.Show(CDetailsDataPage::ScopeFamily, family);
        const CObjectID id = c.tab == 0 ? ann : c.tab == 1 ? family : group;
        const int row = page.FindRow(id);
        ASSERT_GE(row, 1);
        page.Grid().SelectRow(row, true);
        ScriptedPrompts prompts;
        if (*c.question)
            prompts.answer(IDYES);
        page.Grid().setFocus();

        ASSERT_TRUE(page.OnCommand(EditCommand::Delete));

        ASSERT_EQ(prompts.asked().size(), *c.question ? 1u : 0u);
        if (*c.question) {
            EXPECT_EQ(prompts.asked().front().text, QString::fromLatin1(c.question));
        }
        // This holds for all the cases, even the one that leaves the document as it was, so the
        // row's absence alone says nothing about the object.
        EXPECT_EQ(page.FindRow(id), -1) << "the row leaves the grid";
        const bool exists = c.tab == 0   ? Document().ItemExists(ann)
                            : c.tab == 1 ? Document().FamilyExists(family)
                                         : Document().FolderExists(group);
        EXPECT_EQ(exists, !c.deleted);
        if (!c.deleted) {
            // A family can belong to a folder by being listed in it or by having it as its home.
            // Either one counts as still in scope, so a removal has to end both.
            const bool inScope = c.tab == 0   ? Document().GetFamilyItems(family).contains(ann)
                                 : c.tab == 1 ? Document().IsFamilyInFolder(family, folder) ||
                                                    Document().GetFamilyFolder(family) == folder
                                              : Document().GetParentFolder(group) == folder;
            EXPECT_EQ(inScope, !c.leavesScope);
        }
        Job().CloseFrame();
    }
}

// The tree follows the document: a folder, family or family set that comes shows under its
// parent's item or its kind's root, a rename renames its item and a removal takes it away.
TEST_P(DetailsMode, TheTreeFollowsFoldersFamiliesAndSetsAsTheyComeAreRenamedAndGo)
{
    // The frame comes first and the objects after it, so the items can appear only because the
    // tree reacts to the document's changes.
    Job().ShowFrame();
    CDetailsFoldersView& tree = Job().Frame().Tree();
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID group = Document().AddFolder(folder, u"Group A", CDetailsValues());
    const CObjectID set = Document().AddFamilySet(u"Siblings");
    const CObjectID inSet = Document().AddFamily(set, CObjectID(), u"Archer", CDetailsValues());
    const CObjectID single = Document().AddFamily(CObjectID(), CObjectID(), u"Baker", CDetailsValues());
    struct Case {
        const char* name;
        int kind;
        CObjectID id;
        // Taken while all the items exist and compared only in the first loop. The removals in the
        // second loop may leave these pointers dangling.
        QTreeWidgetItem* parent; // null: a top-level item
        const char* shown;
    };
    // Children before their parents, for the removals.
    const Case cases[] = {
        {"family in a set", CDetailsFoldersView::KindFamily, inSet, tree.FamilySetItem(set), "Archer"},
        {"family", CDetailsFoldersView::KindFamily, single, tree.FamiliesItem(), "Baker"},
        {"family set", CDetailsFoldersView::KindFamilySet, set, nullptr, "Siblings"},
        {"folder in a folder", CDetailsFoldersView::KindFolder, group, tree.FolderItem(folder), "Group A"},
        {"folder", CDetailsFoldersView::KindFolder, folder, tree.FoldersItem(), "Class 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = tree.Item(c.kind, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->parent(), c.parent);
        EXPECT_EQ(item->text(0), QString::fromLatin1(c.shown));
        const CStringW renamed = u"Renamed";
        if (c.kind == CDetailsFoldersView::KindFolder)
            Document().RenameFolder(c.id, renamed);
        else if (c.kind == CDetailsFoldersView::KindFamily)
            Document().RenameFamily(c.id, renamed);
        else
            Document().RenameFamilySet(c.id, renamed);
        // The item is asked for again by kind and id and not read through the earlier pointer, so
        // the check holds even if a rename replaces the item.
        EXPECT_EQ(tree.Item(c.kind, c.id)->text(0), QStringLiteral("Renamed"));
    }
    // A separate loop, so that all the parents are still there while the first one checks them.
    // Removing children first means that each item goes through its own removal and not along with
    // its parent's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == CDetailsFoldersView::KindFolder)
            Document().RemoveFolder(c.id);
        else if (c.kind == CDetailsFoldersView::KindFamily)
            Document().RemoveFamily(c.id);
        else
            Document().RemoveFamilySet(c.id);
        EXPECT_EQ(tree.Item(c.kind, c.id), nullptr);
    }
}

TEST_P(DetailsMode, TheSplitterPositionsComeBackInTheNextSession)
{
    Job().ShowFrame(QSize(1000, 700));
    Job().Frame().OuterSplitter().setSizes({420, 570});
    Job().Frame().InnerSplitter().setSizes({300, 350});
    QCoreApplication::processEvents();
    // A splitter may adjust the sizes it is given to fit its width and its children's limits, so
    // the sizes it settled on are read back and compared, not the requested ones.
    const QList<int> outer = Job().Frame().OuterSplitter().sizes();
    const QList<int> inner = Job().Frame().InnerSplitter().sizes();
    Job().CloseFrame();

    // The new frame has the same size as the first, so a difference in the positions cannot come
    // from scaling.
    Job().ShowFrame(QSize(1000, 700));
    EXPECT_EQ(Job().Frame().OuterSplitter().sizes().first(), outer.first());
    EXPECT_EQ(Job().Frame().InnerSplitter().sizes().first(), inner.first());
}

TEST_P(DetailsMode, Screenshot)
{
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    Document().AddFolder(folder, u"Group A", CDetailsValues());
    Document().AddFolder(CObjectID(), u"Class 2", CDetailsValues());
    const char* names[][2] = {{"Ann", "Archer"}, {"Ben", "Baker"}, {"Cleo", "Cole"}, {"Dan", "Dyer"}};
    for (const auto& name : names)
        Job().AddSubject(QString::fromLatin1(name[0]), QString::fromLatin1(name[1]), folder);
    Document().AddFamily(CObjectID(), folder, u"Archer", CDetailsValues());
    Document().AddFamily(CObjectID(), CObjectID(), u"Baker", CDetailsValues());
    Job().ShowFrame(QSize(1100, 650));
    SelectTree(Job().Frame().Tree().AllItem());
    CDetailsDataView& view = Job().Frame().DataView();
    const char* pages[] = {"subjects", "families", "folders"};
    for (int tab = 0; tab < 3; ++tab) {
        view.SetCurrentTab(tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.GetCurrentPage()->isVisible());
        // The name holds both the tab and the store kind, so the images of the two runs do not
        // overwrite each other.
        testsupport::SaveScreenshot(Job().Frame(), QStringLiteral("details-%1-%2").arg(QString::fromLatin1(pages[tab]),
                                                                                        QString::fromLatin1(GetParam().name)));
    }
}

// Gives every test a job-file and an SQL run, including the tests further down, because gtest
// pairs tests with stores when it registers them at start-up. The store's name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, DetailsMode, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A job opened while the mode exists lists all its subjects, so that those added before
// anything is chosen in the tree (a text import) are shown at once.
TEST_P(DetailsMode, AJobThatOpensListsEverySubjectAndThoseAddedLater)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame();
    // Unlike in most of the tests, the frame stays open here, so the existing pages have to take
    // up the newly opened job by themselves.
    Job().Reopen();
    QCoreApplication::processEvents();

    EXPECT_EQ(Job().Frame().Tree().Tree().currentItem(), Job().Frame().Tree().AllItem());
    EXPECT_EQ(Subjects().GetScope(), CDetailsDataPage::ScopeAll);
    EXPECT_GE(Subjects().FindRow(ann), 1);
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID imported = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), folder);
    // Ben is filed in a folder and still gets a row, because the scope is everything; no event
    // processing is needed before it is there.
    EXPECT_GE(Subjects().FindRow(imported), 1);
}

// However the label edit of a new family ends, the tree's selection returns to the folder it
// had, and the pages list that folder again.
TEST_P(DetailsMode, EndingTheLabelEditOfANewFamilyGivesBackTheFolderSelected)
{
    // An empty typed text leaves the editor as it opened, so the family keeps the name it was
    // created with.
    struct Case {
        const char* name;
        Qt::Key key;
        const char* typed;
        const char* familyName;
    };
    // Escape gives up only the renaming: the family itself was made before the editor opened and
    // stays, under its first name.
    const Case cases[] = {
        {"accepted unchanged", Qt::Key_Return, "", "New Family"},
        {"cancelled", Qt::Key_Escape, "", "New Family"},
        {"renamed", Qt::Key_Return, "Archer", "Archer"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        m_job = std::make_unique<DetailsJob>(GetParam());
        const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
        Job().ShowFrame();
        CDetailsFoldersView& tree = Job().Frame().Tree();
        SelectTree(tree.FolderItem(folder));
        // Adds the family, makes it the tree's current item and opens its label for editing. That
        // moves the selection off the folder, which is what has to be undone when the edit ends.
        ASSERT_TRUE(tree.OnCommand(33504));
        QCoreApplication::processEvents();
        ASSERT_EQ(Document().GetFamilies().size(), 1);
        const CObjectID family = Document().GetFamilies().first();
        ASSERT_EQ(tree.Tree().currentItem(), tree.FamilyItem(family)) << "the new family is open for its name";
        // The inline editor is reached through the focus, so this also shows that the user could
        // type at once. The cast gives null if something else has the focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        if (*each.typed)
            editor->setText(QString::fromLatin1(each.typed));
        QTest::keyClick(editor, each.key);
        QCoreApplication::processEvents();

        EXPECT_EQ(tree.Tree().currentItem(), tree.FolderItem(folder));
        EXPECT_EQ(Subjects().GetScope(), CDetailsDataPage::ScopeFolder);
        // The scope's folder is checked besides its kind, since ScopeFolder alone would also hold
        // for another folder.
        EXPECT_EQ(Subjects().GetScopeFolder(), folder);
        EXPECT_EQ(QString::fromStdU16String(Document().GetFamilyName(family)), QString::fromLatin1(each.familyName));
    }
}

} // namespace
