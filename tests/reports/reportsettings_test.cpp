// The report settings in the profile: what a fresh profile gives, what each kind stores and
// under which names, and that the names link grid is never stored.

#include "document/details/detailsnames.h"
#include "platform/profile.h"
#include "reports/reportsettings.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

const QString kReport = QStringLiteral("Report");
// A section apart from the one above; the set-up deletes each of them by name.
const QString kPrinter = QStringLiteral("Report\\Printer");

class ReportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteProfileSection(kReport);
        DeleteProfileSection(kPrinter);
    }
    // The same deletion runs before and after each test, so neither leftover entries nor a test's
    // own entries can affect the next one.
    void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(ReportSettingsTest, NothingStoredGivesEmptyTextsAndABreakOnlyForCheckedAndDelivered)
{
    CReportSettings settings;
    settings.Load();
    EXPECT_EQ(settings.Printer.GetName(), QString());
    EXPECT_FALSE(settings.Printer.GetDevMode());
    for (int kind = 0; kind < 10; ++kind) {
        EXPECT_EQ(settings.GetExtraText(kind), QString()) << kind;
        EXPECT_EQ(settings.GetFolderField(kind), QString()) << kind;
        // Checked & delivered is the one kind whose page break is on by default; the other nine of
        // these kinds start without it.
        EXPECT_EQ(settings.GetPageBreak(kind), kind == int(ReportKind::CheckedDelivered)) << kind;
    }
    EXPECT_EQ(settings.NamesLinkRows, 4);
    EXPECT_EQ(settings.NamesLinkPositions, 12);
}

TEST_F(ReportSettingsTest, StoresEachKindUnderItsOwnNames)
{
    CReportSettings settings;
    // Loading from the empty profile fills in the defaults. That is why the checked & delivered
    // break is found stored as 1 below although this test never sets it.
    settings.Load();
    // The arrays are indexed by report kind: 4 is stored under names starting with "GroupCount", 8
    // under "FolderOrders".
    settings.ExtraText[4] = QStringLiteral("line one\tline two");
    settings.FolderField[4] = QStringLiteral("Teacher");
    settings.PageBreak[4] = true;
    settings.FolderField[8] = QStringLiteral("Room");
    settings.Save();

    EXPECT_EQ(GetProfileString(kReport, QStringLiteral("GroupCountExtra")), QStringLiteral("line one\tline two"));
    EXPECT_EQ(GetProfileString(kReport, QStringLiteral("GroupCountFolderField")), QStringLiteral("Teacher"));
    // The fallback of -1 tells a missing entry apart from a stored 0.
    EXPECT_EQ(GetProfileInt(kReport, QStringLiteral("GroupCountPageBreak"), -1), 1);
    EXPECT_EQ(GetProfileString(kReport, QStringLiteral("FolderOrdersFolderField")), QStringLiteral("Room"));
    EXPECT_EQ(GetProfileInt(kReport, QStringLiteral("CheckedDeliveredPageBreak"), -1), 1);
    // Kinds without a page break entry leave their value alone; empty texts store nothing.
    EXPECT_FALSE(ProfileEntryExists(kReport, QStringLiteral("OrdersPageBreak")));
    EXPECT_FALSE(ProfileEntryExists(kReport, QStringLiteral("OrdersExtra")));

    CReportSettings again;
    again.Load();
    EXPECT_EQ(again.GetExtraText(4), QStringLiteral("line one\tline two"));
    EXPECT_EQ(again.GetFolderField(4), QStringLiteral("Teacher"));
    EXPECT_TRUE(again.GetPageBreak(4));
    EXPECT_EQ(again.GetFolderField(8), QStringLiteral("Room"));
}

namespace {

struct PageBreakCase {
    const char* what;
    int stored;
    bool loaded;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PageBreakCase. It prints a case as its description instead of its bytes.
void PrintTo(const PageBreakCase& c, std::ostream* out) { *out << c.what; }

// Takes the emptied profile from the fixture and adds only the parameter, since the fixture itself
// has none.
class StoredPageBreak : public ReportSettingsTest, public ::testing::WithParamInterface<PageBreakCase> {};

} // namespace

TEST_P(StoredPageBreak, OnlyOneMeansABreakAndTheValueIsWrittenBackAsRead)
{
    const PageBreakCase& c = GetParam();
    WriteProfileInt(kReport, QStringLiteral("CheckedDeliveredPageBreak"), c.stored);
    CReportSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetPageBreak(int(ReportKind::CheckedDelivered)), c.loaded);
    settings.Save();
    // The loaded flag is written, not the number that was stored: 2 loads as no break and is saved
    // as 0.
    EXPECT_EQ(GetProfileInt(kReport, QStringLiteral("CheckedDeliveredPageBreak"), -1), c.loaded ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredPageBreak,
                         ::testing::Values(PageBreakCase{"0 is no break", 0, false},
                                           PageBreakCase{"1 is a break", 1, true},
                                           PageBreakCase{"2 is no break", 2, false}),
                         testsupport::PrintedName());

TEST_F(ReportSettingsTest, AClearedExtraTextIsRemovedAtSave)
{
    WriteProfileString(kReport, QStringLiteral("CommentsExtra"), QStringLiteral("old"));
    CReportSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetExtraText(3), QStringLiteral("old"));
    // Saving an empty text has to delete the stored entry. If it merely skipped the entry, "old"
    // would return at the next load.
    settings.ExtraText[3].clear();
    settings.Save();
    EXPECT_FALSE(ProfileEntryExists(kReport, QStringLiteral("CommentsExtra")));
    CReportSettings again;
    again.Load();
    EXPECT_EQ(again.GetExtraText(3), QString());
}

TEST_F(ReportSettingsTest, TheNamesLinkGridIsNeitherSavedNorLoaded)
{
    CReportSettings settings;
    // Values other than the defaults of 4 and 12, so that a stored grid would show up in the fresh
    // settings.
    settings.NamesLinkRows = 7;
    settings.NamesLinkPositions = 20;
    settings.Save();
    CReportSettings fresh;
    fresh.Load();
    EXPECT_EQ(fresh.NamesLinkRows, 4);
    EXPECT_EQ(fresh.NamesLinkPositions, 12);
    // Searches for "Link" and not for an exact name, so an entry for the grid is caught whatever
    // the rest of its name is.
    EXPECT_EQ(GetProfileEntries(kReport).filter(QStringLiteral("Link")).size(), 0);
}

TEST_F(ReportSettingsTest, ThePrinterChoiceGoesToItsOwnSection)
{
    CReportSettings settings;
    settings.Printer = CPrinterInfo(QStringLiteral("Lab"));
    PrinterRecord record;
    record.name = QStringLiteral("Lab");
    // The orientation is set so that the round trip covers the device record and not just the
    // printer's name.
    record.orientation = PrinterRecord::Landscape;
    settings.Printer.SetDevMode(record);
    settings.Save();
    EXPECT_EQ(GetProfileString(kPrinter, QStringLiteral("Name")), QStringLiteral("Lab"));
    CReportSettings again;
    again.Load();
    EXPECT_EQ(again.Printer.GetName(), QStringLiteral("Lab"));
    // Stops here if no record was loaded, because the next line dereferences it.
    ASSERT_TRUE(again.Printer.GetDevMode());
    EXPECT_EQ(again.Printer.GetDevMode()->orientation, PrinterRecord::Landscape);
}
