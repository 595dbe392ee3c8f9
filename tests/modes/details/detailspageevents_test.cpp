// The details pages follow job-wide changes that touch every row: the pre-order sets, the
// portal's download, the rule for the primary image and printing; and the folders page marks
// a folder's parent by its depth below the folder shown.

#include "detailsjob.h"

#include "document/orders/preorderevents.h"
#include "document/store/documentevents.h"
#include "document/store/printevents.h"
#include "modes/details/detailscolumns.h"

#include <QTest>

#include <functional>

using namespace detailstest;

namespace {

// Tests here fill a job, open its frame, pick a tree item, then act on the document or the grid
// and check that the two agree. A change made on the document reaches the cells only through what
// the pages do with its events; the tests never refill a page themselves. SelectTree comes after
// ShowFrame and before rows are looked up, because the item chosen decides what the pages list.
// The suite is instantiated for a job file and for an SQL job.
class DetailsPageEvents : public DetailsJobTest {
protected:
    CDetailsDataItemsPage& Subjects() { return m_job->Subjects(); }
    CGridCtrl& Grid() { return Subjects().Grid(); }
    void SelectTree(QTreeWidgetItem* item)
    {
        Job().Frame().Tree().Tree().setCurrentItem(item);
        // Runs the pending events, so that work the selection has queued is done before a caller
        // looks up rows.
        QCoreApplication::processEvents();
    }
};

// One document change and the column keys it must refill in every row; the name only labels
// failures.
struct RefillCase {
    const char* name;
    std::vector<QString> columns;
    std::function<void(CTheDocument&)> change;
};

TEST_P(DetailsPageEvents, JobWideChangesRefillTheOrderAndImageCellsOfEveryRow)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const CObjectID spring = Document().AddOrderSet(u"Spring");
    const CObjectID autumn = Document().AddOrderSet(u"Autumn");
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    // The row numbers are taken once and reused for all four cases, which holds as long as no
    // change here reorders the subjects.
    const int rows[] = {Subjects().FindRow(ann), Subjects().FindRow(ben)};
    ASSERT_GE(rows[0], 1);
    ASSERT_GE(rows[1], 1);

    const std::vector<QString> orderColumns = {DetailsColumnKeys::Order, DetailsColumnKeys::Online,
                                               DetailsColumnKeys::Fulfill};
    const RefillCase cases[] = {
        {"rename a set", orderColumns, [&](CTheDocument& d) { d.RenameOrderSet(spring, u"Summer"); }},
        {"move a set", orderColumns, [&](CTheDocument& d) { d.MoveOrderSet(autumn, spring); }},
        {"download ends", orderColumns, [](CTheDocument& d) { d.FireEvent(DownloadOrdersEndEvent()); }},
        {"primary image rule", {DetailsColumnKeys::Image},
         [](CTheDocument& d) { d.FireEvent(PrimaryImageIsFirstChangeEvent()); }},
    };
    for (const RefillCase& test : cases) {
        // A cell the page does not refill keeps the text no document answer gives.
        for (const QString& key : test.columns) {
            // A key without a column stops the test here, before "stale" is written into a wrong
            // cell.
            const int column = Subjects().ColumnOf(key);
            ASSERT_GE(column, 1) << test.name << ": " << key.toStdString();
            for (int row : rows)
                Grid().SetItemText(row, column, QStringLiteral("stale"));
        }
        // No events are processed between the change and the checks, so the refill has to happen
        // within the call itself.
        test.change(Document());
        for (const QString& key : test.columns)
            for (int row : rows)
                EXPECT_NE(Grid().GetItemText(row, Subjects().ColumnOf(key)), QStringLiteral("stale"))
                    << test.name << ": row " << row << ", " << key.mid(1).toStdString();
    }
}

TEST_P(DetailsPageEvents, PrintingCommitsTheValueBeingTyped)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    const int row = Subjects().FindRow(ann);
    // A column for a user's field is keyed by the field's id as text, not by one of the fixed
    // DetailsColumnKeys.
    const int column = Subjects().ColumnOf(Job().Field(QStringLiteral("Last")).toQString());
    ASSERT_GE(row, 1);
    ASSERT_GE(column, 1);
    Grid().setFocus();
    Grid().SetFocusCell(row, column);
    // Without Shift the key types a small "b", which opens the editor and replaces "Archer"
    // instead of being added to it.
    QTest::keyClick(&Grid(), Qt::Key_B, Qt::NoModifier);
    ASSERT_TRUE(Grid().IsEditing());

    Document().FireEvent(PrePrintEvent());

    EXPECT_FALSE(Grid().IsEditing());
    EXPECT_EQ(Job().Value(ann, QStringLiteral("Last")), QStringLiteral("b"));
}

TEST_P(DetailsPageEvents, TheParentColumnMarksChildrenOfTheFolderShownAndDeeperFoldersApart)
{
    const CObjectID school = Document().AddFolder(CObjectID(), u"School", CDetailsValues());
    const CObjectID grade = Document().AddFolder(school, u"Grade 1", CDetailsValues());
    const CObjectID room = Document().AddFolder(grade, u"Room 4", CDetailsValues());
    Job().ShowFrame();
    // With School chosen, Grade 1 is one level below the folder shown and Room 4 two levels, so
    // the two must get different images.
    SelectTree(Job().Frame().Tree().FolderItem(school));
    CDetailsDataFoldersPage& folders = Job().Frame().DataView().FoldersPage();
    const int column = folders.ColumnOf(DetailsColumnKeys::Folder);
    ASSERT_GE(column, 1);
    const int child = folders.FindRow(grade);
    const int grandchild = folders.FindRow(room);
    ASSERT_GE(child, 1);
    ASSERT_GE(grandchild, 1);

    const auto marker = [&](int row) { return folders.Grid().GetCell(row, column)->image; };
    EXPECT_EQ(marker(child), 0); // the diamond
    EXPECT_EQ(marker(grandchild), 7); // the dot
    EXPECT_EQ(folders.Grid().GetItemText(grandchild, column), QStringLiteral("Grade 1"));
}

TEST_P(DetailsPageEvents, SubjectsAddedWhileShownWidenTheNumberColumnToTheirNumbers)
{
    Job().ShowFrame();
    SelectTree(Job().Frame().Tree().AllItem());
    const int before = Grid().GetColumnWidth(0);
    // Added one by one, as an import adds them, each row arriving by the document's event.
    CObjectID last;
    for (int i = 0; i < 120; ++i)
        last = Job().AddSubject(QStringLiteral("Kid%1").arg(i), QStringLiteral("Pupil"));
    const int row = Subjects().FindRow(last);
    // A row of 100 or more makes sure that the number to fit has three digits.
    ASSERT_GE(row, 100);
    EXPECT_EQ(Grid().GetItemText(row, 0), QString::number(row));
    // The width is held against the measured extent of the cell's own text, so no pixel count
    // depends on the font.
    EXPECT_GE(Grid().GetColumnWidth(0), Grid().GetCellExtent(row, 0).width()) << "from " << before;
}

INSTANTIATE_TEST_SUITE_P(Stores, DetailsPageEvents, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
