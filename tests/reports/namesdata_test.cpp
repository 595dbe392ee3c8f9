// What the names check and link sheets gather from a job of either store, and the link
// sheet's code grid on pages of whole millimetres.

#include "reportsjob.h"

#include "reports/namesdata.h"

using namespace reportstest;
using reports::NamesTableRow;

namespace {

// Adds nothing to the shared fixture but a suite name of its own, which the instantiation below
// needs to run these tests once for each store.
class NamesData : public ReportsTest {};

TEST_P(NamesData, FoldersPrintByNameWithoutCaseAndEqualNamesInIdentifierOrder)
{
    const CObjectID b = Job().AddFolder(QStringLiteral("b"));
    const CObjectID upperA = Job().AddFolder(QStringLiteral("A"));
    const CObjectID lowerA = Job().AddFolder(QStringLiteral("a"));
    const QList<CObjectID> ordered = reports::OrderFoldersByName(Document(), {b, upperA, lowerA});
    // Without case "A" and "a" are equal, so their identifiers decide. Which of the two is smaller
    // is worked out here instead of being assumed from the order in which they were added.
    const CObjectID first = std::min(upperA, lowerA);
    const CObjectID second = std::max(upperA, lowerA);
    EXPECT_EQ(ordered, QList<CObjectID>({first, second, b}));
}

TEST_P(NamesData, TheCheckTableHasTheRowsOfNamesThenTheExtraItems)
{
    const CObjectID folder = Job().AddFolder(QStringLiteral("Class 1"));
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    const CObjectID bob = Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Baker"), folder);
    const CObjectID gone = Job().AddSubject(QStringLiteral("Gil"), QStringLiteral("Gone"), folder);
    CGroupNames names;
    names.AppendRow(u"Back row", 0);
    names.AppendName(0, SubjectPlace(ann, QStringLiteral("Dr."), QStringLiteral("(absent)")));
    names.AppendName(0, TextPlace(QStringLiteral("Guest")));
    // This subject is removed after the page is stored. Its place stays in the row as an empty
    // cell, so Bob remains fourth and does not move up.
    names.AppendName(0, SubjectPlace(gone));
    names.AppendName(0, SubjectPlace(bob));
    names.AppendRow(u"Front row", 0);
    // A position with neither subject nor text also gives an empty cell, so the front row has one
    // cell and not none.
    names.AppendName(1, CGroupNamePosition());
    Job().AddGroupPage(folder, names);
    Document().RemoveItem(gone);

    const QString key = QString::fromStdU16String(Document().GetOrCreateFolderKey(folder));
    // The extra items are split at the tabs into three rows. A name that is no field keeps its
    // heading with a blank value, the empty item between the tabs becomes blank in both, and
    // "@folderkey" loses its "@" and shows the folder's key.
    const QList<NamesTableRow> rows = reports::GatherNamesCheckRows(
        Document(), folder, QStringLiteral("NoSuchField\t\t@folderkey"));
    const QList<NamesTableRow> expected = {
        {QStringLiteral("Back row"),
         {QStringLiteral("Dr. Ann Archer (absent)"), QStringLiteral("Guest"), QString(), QStringLiteral("Bob Baker")}},
        {QStringLiteral("Front row"), {QString()}},
        {QStringLiteral("NoSuchField"), {QStringLiteral(" ")}},
        {QStringLiteral(" "), {QStringLiteral(" ")}},
        {QStringLiteral("folderkey"), {key}},
    };
    EXPECT_EQ(rows, expected);
}

TEST_P(NamesData, ANameFormatPlacesPrefixAndSuffixItself)
{
    const CObjectID folder = Job().AddFolder(QStringLiteral("Class 1"));
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    CGroupNames names;
    names.AppendRow(u"Row", 0);
    names.AppendName(0, SubjectPlace(ann, QStringLiteral("Ms"), QStringLiteral("jr")));
    Job().AddGroupPage(folder, names, QStringLiteral("@last, @first [@name-prefix/@name-suffix]"));
    const QList<NamesTableRow> rows = reports::GatherNamesCheckRows(Document(), folder, QString());
    // Exactly one row: an empty extra text adds none, unlike the empty item between two tabs.
    ASSERT_EQ(rows.size(), 1);
    // The prefix and suffix appear only where the format puts them; they are not added round the
    // name a second time.
    EXPECT_EQ(rows.at(0).cells, QStringList({QStringLiteral("Archer, Ann [Ms/jr]")}));
}

TEST_P(NamesData, AFolderWithoutGroupPageHasNoCheckTable)
{
    const CObjectID folder = Job().AddFolder(QStringLiteral("Plain"));
    // Extra text is passed on purpose: without a group page even the extra items give no rows.
    EXPECT_TRUE(reports::GatherNamesCheckRows(Document(), folder, QStringLiteral("Teacher")).isEmpty());
}

TEST_P(NamesData, TheLinkListGivesEachSubjectItsInitialsNumberedWhereShared)
{
    const CObjectID folder = Job().AddFolder(QStringLiteral("Class 1"));
    Job().AddSubject(QStringLiteral("Jane"), QStringLiteral("Sutton"), folder);
    Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith"), folder);
    Job().AddSubject(QString(), QStringLiteral("Brown"), folder);
    Job().AddSubject(QString(), QString(), folder);
    // Added without a folder, so it must not appear: four lines are expected from five subjects.
    Job().AddSubject(QStringLiteral("Other"), QStringLiteral("Folder"));
    const QStringList lines = reports::GatherNamesLinkLines(Document(), folder);
    EXPECT_EQ(lines.size(), 4);
    // Jane and John share the initials JS. The numbers follow the sorted list, where Smith comes
    // before Sutton, so John gets 1 although Jane was added first.
    EXPECT_TRUE(lines.contains(QStringLiteral("Smith, John - JS1"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Sutton, Jane - JS2"))) << lines.join('|').toStdString();
    // A missing first name leaves its place empty in the name and a "-" in the code. With both
    // names missing, the code is empty too.
    EXPECT_TRUE(lines.contains(QStringLiteral("Brown,  - -B"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(",  - "))) << lines.join('|').toStdString();
    EXPECT_LT(lines.indexOf(QStringLiteral("Smith, John - JS1")), lines.indexOf(QStringLiteral("Sutton, Jane - JS2")));
}

INSTANTIATE_TEST_SUITE_P(Stores, NamesData, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// The asked rows and positions come first, then what should fit. Where drawn is false the fitted
// values are not compared and stay 0.
struct GridCase {
    const char* name;
    int width, height, rows, positions;
    int expectRows, expectPositions;
    double cellWidth;
    int right;
    bool drawn;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in messages
// instead of the bytes of the struct.
void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.name;
}

class LinkGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(LinkGrid, FitsTheRowsAndPositionsThePageHasRoomFor)
{
    const GridCase& c = GetParam();
    const reports::NamesLinkGrid grid = reports::LayoutNamesLinkGrid(c.width, c.height, c.rows, c.positions);
    // Checked before the early return, because the heading's width is set even when no grid is
    // drawn.
    EXPECT_EQ(grid.headingWidth, c.width - 95);
    EXPECT_EQ(grid.drawn, c.drawn);
    if (!c.drawn)
        return;
    EXPECT_EQ(grid.rows, c.expectRows);
    EXPECT_EQ(grid.positions, c.expectPositions);
    EXPECT_NEAR(grid.cellWidth, c.cellWidth, 1e-9);
    EXPECT_EQ(grid.right, c.right);
}

// In the drawn cases right is 9 plus positions times cellWidth: 12 cells of 106/12 end at 115, 6
// cells of 10 at 69. Thirty positions on a 210 mm page are cut to 21, each about 5.05 mm wide.
INSTANTIATE_TEST_SUITE_P(
    Pages, LinkGrid,
    ::testing::Values(GridCase{"A4Default", 210, 297, 4, 12, 4, 12, 106.0 / 12, 115, true},
                      GridCase{"TwentyPositions", 210, 297, 4, 20, 4, 20, 5.3, 115, true},
                      GridCase{"ThirtyPositionsGiveTwentyOne", 210, 297, 4, 30, 4, 21, 106.0 / 21, 115, true},
                      GridCase{"WideCellsStopAtTenMillimetres", 297, 420, 4, 6, 4, 6, 10.0, 69, true},
                      GridCase{"RowsLimitedByHeight", 210, 200, 9, 12, 3, 12, 106.0 / 12, 115, true},
                      GridCase{"TooShortForOneRow", 210, 179, 4, 12, 0, 0, 0, 0, false},
                      GridCase{"TooNarrowForOnePosition", 108, 297, 4, 12, 0, 0, 0, 0, false},
                      GridCase{"NoRowsAsked", 210, 297, 0, 12, 0, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
