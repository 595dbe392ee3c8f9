// The recent-file list: where an added path or "SQL:" reference goes, how entries are
// matched, what the File menu shows of them and what the profile keeps.

#include "app/recentfilelist.h"

#include "platform/profile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads one string per slot, GetSize() of them, and an unused slot comes out as an empty string.
// Expected lists therefore need "" up to the fourth place.
QStringList Entries(const CMyRecentFileList& list)
{
    QStringList entries;
    for (int i = 0; i < list.GetSize(); ++i)
        entries << list[i];
    return entries;
}

// Four slots, and a limit of 30 characters for the names shown. The number in the entry name
// counts from 1, so the top entry is stored as File1.
CMyRecentFileList MakeList()
{
    return CMyRecentFileList(QStringLiteral("Recent File List"), QStringLiteral("File%d"), 4, 30);
}

struct AddCase {
    const char* name;
    QStringList before;
    QString added;
    // Names all four slots, "" for the unused ones, because it is compared with everything Entries
    // returns; `before` may be shorter.
    QStringList after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AddCase. Failures then print the case's name instead of the bytes of the struct.
void PrintTo(const AddCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecentFileAdd : public ::testing::TestWithParam<AddCase> {};

} // namespace

TEST_P(RecentFileAdd, PutsTheEntryOnTopByItsKindsRule)
{
    CMyRecentFileList list = MakeList();
    // Add puts its entry on top, so the wanted state is built from its last entry up: for {a, b}
    // first b, then a, which leaves a above b.
    for (auto it = GetParam().before.crbegin(); it != GetParam().before.crend(); ++it)
        list.Add(*it);
    // Checks the starting state before the Add under test; mid cuts off the blank slots that
    // `before` doesn't list.
    ASSERT_EQ(Entries(list).mid(0, GetParam().before.size()), GetParam().before);
    list.Add(GetParam().added);
    EXPECT_EQ(Entries(list), GetParam().after);
}

// A match moves up and closes its gap: C in third place goes to the top, A and b slide down one, d
// stays fourth. Without a match everything slides down and the fourth entry drops out. An entry
// re-added from the fourth slot ends the same either way, since the slide pushes its old copy out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFileAdd,
    ::testing::Values(
        AddCase{"SqlReferenceThirdMovesToTheTop",
                {"SQL:A:AAAAAAAA", "/jobs/b.wkz", "SQL:C:CCCCCCCC", "/jobs/d.wkz"},
                "SQL:C:CCCCCCCC",
                {"SQL:C:CCCCCCCC", "SQL:A:AAAAAAAA", "/jobs/b.wkz", "/jobs/d.wkz"}},
        AddCase{"NewSqlReferencePushesTheFourthOut",
                {"SQL:A:AAAAAAAA", "/jobs/b.wkz", "SQL:C:CCCCCCCC", "/jobs/d.wkz"},
                "SQL:E:EEEEEEEE",
                {"SQL:E:EEEEEEEE", "SQL:A:AAAAAAAA", "/jobs/b.wkz", "SQL:C:CCCCCCCC"}},
        AddCase{"SqlReferencesMatchOnlyExactly",
                {"SQL:Spring:AAAAAAAA", "/jobs/b.wkz"},
                "SQL:spring:AAAAAAAA",
                {"SQL:spring:AAAAAAAA", "SQL:Spring:AAAAAAAA", "/jobs/b.wkz", ""}},
        AddCase{"JobFilesInAnotherCaseAreOtherFiles",
                {"/jobs/a.wkz", "/jobs/Spring.wkz", "/jobs/c.wkz"},
                "/jobs/spring.wkz",
                {"/jobs/spring.wkz", "/jobs/a.wkz", "/jobs/Spring.wkz", "/jobs/c.wkz"}},
        AddCase{"AJobFileMatchesItsOwnPathOnly",
                {"/jobs/a.wkz", "/jobs/Spring.wkz", "/jobs/c.wkz"},
                "/jobs/Spring.wkz",
                {"/jobs/Spring.wkz", "/jobs/a.wkz", "/jobs/c.wkz", ""}},
        AddCase{"OnlyTheFirstThreeAreSearched",
                {"/jobs/a.wkz", "/jobs/b.wkz", "/jobs/c.wkz", "/jobs/d.wkz"},
                "/jobs/d.wkz",
                {"/jobs/d.wkz", "/jobs/a.wkz", "/jobs/b.wkz", "/jobs/c.wkz"}},
        AddCase{"AnEmptyListTakesTheFirst", {}, "SQL:A:AAAAAAAA", {"SQL:A:AAAAAAAA", "", "", ""}}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST(RecentFileList, KeepsJobFilesAsAbsolutePathsAndShowsThemShort)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // The relative name below is resolved against the current directory, which belongs to the
    // whole process and is therefore put back at the end.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    CMyRecentFileList list = MakeList();
    list.Add(QStringLiteral("here.wkz"));
    list.Add(QStringLiteral("/srv/photography/schools/2026/spring/north.wkz"));
    list.Add(QStringLiteral("SQL:Spring portraits of the north school:ABCD1234"));
    // Two later additions have pushed the first entry down to index 2.
    EXPECT_EQ(list[2], QDir(folder.path()).filePath(QStringLiteral("here.wkz")));
    EXPECT_EQ(list.GetDisplayName(2), QStringLiteral("here.wkz"));
    // Exactly 30 characters, so it just fits; the full path has 46.
    EXPECT_EQ(list.GetDisplayName(1), QStringLiteral("/srv/.../2026/spring/north.wkz"));
    // At 49 characters this is over the limit too, but a reference is shown uncut.
    EXPECT_EQ(list.GetDisplayName(0), QStringLiteral("SQL:Spring portraits of the north school:ABCD1234"));
    QDir::setCurrent(previous);
}

TEST(RecentFileList, ShortensFromTheMiddleAndKeepsAtLeastTheName)
{
    EXPECT_EQ(AbbreviatePath(QStringLiteral("/jobs/a.wkz"), 30), QStringLiteral("/jobs/a.wkz"));
    // Folders go from the middle until the rest fits: with "jobs" kept it would be 32 characters,
    // without it 27.
    EXPECT_EQ(AbbreviatePath(QStringLiteral("/home/anna/jobs/2026/spring/a.wkz"), 30),
              QStringLiteral("/home/.../2026/spring/a.wkz"));
    // The name alone has 34 characters and still stays whole, so the result can exceed the limit.
    EXPECT_EQ(AbbreviatePath(QStringLiteral("/home/anna/a-very-long-file-name-of-a-job.wkz"), 30),
              QStringLiteral("a-very-long-file-name-of-a-job.wkz"));
}

TEST(RecentFileList, TheProfileKeepsFileOneToFour)
{
    QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    // A leftover beyond the four slots, which WriteList has to clear away.
    WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File5"), QStringLiteral("/old/e.wkz"));
    CMyRecentFileList list = MakeList();
    list.Add(QStringLiteral("/jobs/b.wkz"));
    list.Add(QStringLiteral("SQL:A:AAAAAAAA"));
    list.WriteList();
    // File5 is gone, and the two blank slots have left no File3 or File4 behind.
    EXPECT_EQ(GetProfileEntries(QStringLiteral("Recent File List")), (QStringList{"File1", "File2"}));
    EXPECT_EQ(GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), QString()),
              QStringLiteral("SQL:A:AAAAAAAA"));

    // A second list, so that its entries can come from nowhere but the profile.
    CMyRecentFileList read = MakeList();
    read.ReadList();
    EXPECT_EQ(Entries(read), (QStringList{"SQL:A:AAAAAAAA", "/jobs/b.wkz", "", ""}));
    read.Remove(0);
    EXPECT_EQ(Entries(read), (QStringList{"/jobs/b.wkz", "", "", ""}));
}
