// The load-all and save-all lists: their order, the release of cached look-up tables after
// the last save, and the program's own objects coming back from what saving wrote.

#include "app/settingslists.h"

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "document/merge/mergesettings.h"
#include "document/resources/aspectratios.h"
#include "document/resources/backgroundsettings.h"
#include "document/resources/graphicsettings.h"
#include "document/resources/maskssettings.h"
#include "controls/windowplacement.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/lut.h"
#include "platform/profile.h"
#include "sql/connection.h"

#include "sqltest/memoryvault.h"

#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every settings object of the program in its load and save order; the list holds those
// built so far, each at its place.
const std::vector<std::string> kFullOrder = {
    "Main window state",
    "Application options",
    "Colour management",
    "Import from disk",
    "Hot-source import",
    "Images import options",
    "Image export",
    "Job graphics defaults",
    "Details text import",
    "Details text export",
    "Details from images",
    "Populate field",
    "Change field case",
    "Masks defaults",
    "Backgrounds defaults",
    "Print settings",
    "Default folders of the file dialogs",
    "Design sizes",
    "Designer settings",
    "Design folders",
    "Sheet defaults",
    "Report settings",
    "Group names import",
    "Group names export",
    "Export wizard settings",
    "Poses",
    "Workspaces",
    "Head guide",
    "File merge",
};

TEST(SettingsList, EveryEntryStandsAtItsPlaceInTheProgramsOrder)
{
    // The first place in kFullOrder that the next entry may take. Each search starts behind the
    // previous find, so a repeated or misplaced entry isn't found: after "Import from disk" at
    // index 3 the search starts at 4, and "Colour management" at 2 is out of reach. Places may be
    // skipped, which allows for entries of kFullOrder that the list doesn't hold.
    size_t next = 0;
    for (const SettingsListEntry& entry : SettingsList()) {
        const auto found = std::find(kFullOrder.begin() + long(next), kFullOrder.end(), entry.Name);
        // Fatal, because the next line would otherwise compute a place from the end iterator.
        ASSERT_NE(found, kFullOrder.end()) << entry.Name << " is unknown or out of order";
        next = size_t(found - kFullOrder.begin()) + 1;
        EXPECT_NE(entry.Load, nullptr) << entry.Name;
        EXPECT_NE(entry.Save, nullptr) << entry.Name;
    }
    std::vector<std::string> names;
    for (const SettingsListEntry& entry : SettingsList())
        names.push_back(entry.Name);
    // The loop above accepts a list with gaps, even an empty one, so the entries that have to be
    // present are named here. A new settings object needs its place in kFullOrder and, once it is
    // required, its name here as well. The order of these names doesn't matter.
    for (const char* built : {"Main window state", "Application options", "Colour management", "Job graphics defaults",
                              "Details text import", "Details text export", "Details from images", "Populate field", "Change field case", "Masks defaults", "Backgrounds defaults",
                              "Default folders of the file dialogs", "Group names import", "Group names export", "Workspaces",
                              "Hot-source import", "Head guide",
                              "File merge"})
        EXPECT_NE(std::find(names.begin(), names.end(), built), names.end()) << built << " is missing";
}

// ---- the runs over a list ----------------------------------------------------------------

std::vector<std::string> g_calls;
// The number of look-up tables seen during the last save, or -1 while no save has looked. This and
// its neighbours are globals because list entries are plain functions without arguments, which
// can't carry a reference to the fixture.
int g_lutCountAtSave = -1;
// Borrowed from the running fixture, which sets it in SetUp and clears it in TearDown; null
// between tests.
const CLUTList* g_luts = nullptr;

// Appends the step and its number to the log, so LoadN<2> leaves "load 2". Comparing the whole log
// then checks order, count and absence of calls at once.
template <int N>
void Record(const char* what)
{
    g_calls.push_back(std::string(what) + std::to_string(N));
}

// The number is a template argument so that every instance is a separate function with the bare
// signature an entry takes.
template <int N>
void LoadN() { Record<N>("load "); }
template <int N>
void SaveN() { Record<N>("save "); }
// Stands in as the last save of a run and notes how many tables there are at that moment. This
// tells a release after the last save from one that comes too early, which the count after the run
// can't do.
void SaveSeeingTheTables()
{
    Record<3>("save ");
    g_lutCountAtSave = g_luts->GetCount();
}
// Serves as both load and save of the entry that breaks a run.
void Fail() { throw std::runtime_error("no profile"); }

// Gives each run an empty log and one cached table, so that a release is visible as a count
// falling from 1 to 0.
class SettingsRuns : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_lutCountAtSave = -1;
        g_luts = &m_luts;
        m_luts.Add(CLUTEntry());
    }
    // Clears the pointer before m_luts is destroyed with the fixture.
    void TearDown() override { g_luts = nullptr; }

    CLUTList m_luts;
};

TEST_F(SettingsRuns, LoadingRunsTheEntriesInOrder)
{
    LoadSettings({{"one", &LoadN<1>, &SaveN<1>}, {"two", &LoadN<2>, &SaveN<2>}, {"three", &LoadN<3>, &SaveN<3>}});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"load 1", "load 2", "load 3"}));
    // Loading leaves the cached tables alone; the release belongs to saving.
    EXPECT_EQ(m_luts.GetCount(), 1);
}

TEST_F(SettingsRuns, SavingRunsTheSameOrderThenReleasesTheTables)
{
    SaveSettings({{"one", &LoadN<1>, &SaveN<1>}, {"two", &LoadN<2>, &SaveN<2>}, {"three", &LoadN<3>, &SaveSeeingTheTables}});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"save 1", "save 2", "save 3"}));
    // The table was still there while the third entry saved, and is gone on the next line.
    // SaveSettings reaches the list without being handed it.
    EXPECT_EQ(g_lutCountAtSave, 1);
    EXPECT_EQ(m_luts.GetCount(), 0);
}

// The first entry runs, the second throws, the third is not reached, in loading and in saving
// alike. The exception isn't swallowed, and what the first entry did is not undone: the log keeps
// "load 1" and "save 1".
TEST_F(SettingsRuns, AFailingEntryStopsTheRunAndReachesTheCaller)
{
    EXPECT_THROW(LoadSettings({{"one", &LoadN<1>, &SaveN<1>}, {"two", &Fail, &Fail}, {"three", &LoadN<3>, &SaveN<3>}}),
                 std::runtime_error);
    EXPECT_THROW(SaveSettings({{"one", &LoadN<1>, &SaveN<1>}, {"two", &Fail, &Fail}, {"three", &LoadN<3>, &SaveN<3>}}),
                 std::runtime_error);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"load 1", "save 1"}));
}

// ---- the program's objects ---------------------------------------------------------------

using ProfileContents = std::map<QString, QVariant>;

// Walks the profile depth first and files each value under its section path and entry name, joined
// by a backslash. The root is the empty section; its subsections are passed on without a leading
// backslash, so entry E of section S becomes "S\E", and that of a subsection T becomes "S\T\E".
void Collect(const QString& section, ProfileContents& contents)
{
    for (const QString& entry : GetProfileEntries(section))
        contents[section + QLatin1Char('\\') + entry] = GetProfileValue(section, entry);
    for (const QString& sub : GetProfileSubsections(section))
        Collect(section.isEmpty() ? sub : section + QLatin1Char('\\') + sub, contents);
}

// A copy of the whole profile at this moment, starting from the root. Two such copies can be
// compared with == to find a difference in any entry.
ProfileContents Contents()
{
    ProfileContents contents;
    Collect(QString(), contents);
    return contents;
}

// Gives every object of the list values other than its defaults.
void ChangeEveryObject()
{
    WindowPlacementSettings& window = GetWindowPlacement();
    // The length is given explicitly, so the array holds these four bytes and no terminator.
    window.Placement = QByteArray("\x01\xD9\xD0\xCB", 4);
    window.HasPlacement = true;
    window.LastMode = 4;
    sql::ConnectionSettings& connection = sql::GetConnectionSettings();
    connection.host = QStringLiteral("db.example:3307");
    connection.user = QStringLiteral("ann");
    connection.lastOpenSeason = 12;
    GraphicSettings::Current().Path = QStringLiteral("/srv/graphics");
    GraphicSettings::Current().Reference = false;
    GetDetailsImportSettings().Path = QStringLiteral("/srv/details");
    GetDetailsImportSettings().SkipFirstLine = true;
    PopulateSettings populate;
    populate.Field = QStringLiteral("Code");
    populate.Length = 5;
    populate.MixedCase = true;
    // These settings are kept per kind. One kind is changed here and another below, and the test
    // reads them back under the same kinds.
    SetPopulateSettings(DetailsKindFamilies, populate);
    SetChangeCaseSettings(DetailsKindFolders, ChangeCaseSettings{QStringLiteral("{name}"), 2});
    MasksSettings::Current().Path = QStringLiteral("/srv/masks");
    MasksSettings::Current().FromField = QStringLiteral("Mask");
    MasksSettings::Current().KeepPath = false;
    BackgroundSettings::Current().FromField = QStringLiteral("Backdrop");
    HeadGuideSettings::Current().FadeAmount = 35;
    HeadGuideSettings::Current().LineType = HeadGuideSettings::LineSolid;
    GetFileMergeSettings().order = 2;
    GetFileMergeSettings().importOfferSeason = QStringLiteral("Spring");
    CColorManagementSettings& color = GetColorManagementSettings();
    color.enabled = true;
    color.intent = CColorManagementSettings::Saturation;
    color.bitmapSpace = CColorManagementSettings::SpaceIccFile;
    color.iccFile = u"studio.icc";
    DetailsExportSetup exportSetup;
    exportSetup.Path = QStringLiteral("/srv/export.txt");
    exportSetup.FieldDelimitedTab = true;
    // One column with a field and one with a fixed name and a length of 12, so that both forms
    // have to survive the round trip.
    exportSetup.Columns = {{QStringLiteral("{name}"), QString(), 0}, {QString(), QStringLiteral("Phone"), 12}};
    SetDetailsExportSetup(DetailsKindFamilies, exportSetup);
}

// Puts every object of the list back to its defaults, without the profile.
void ResetEveryObject()
{
    GetWindowPlacement() = WindowPlacementSettings();
    sql::GetConnectionSettings() = sql::ConnectionSettings();
    GraphicSettings::Current() = GraphicSettings();
    GetDetailsImportSettings() = DetailsImportSettings();
    // Goes through the three kinds, not just those ChangeEveryObject sets, so nothing is left
    // behind under another one.
    for (int kind : {DetailsKindSubjects, DetailsKindFamilies, DetailsKindFolders}) {
        SetPopulateSettings(kind, PopulateSettings());
        SetChangeCaseSettings(kind, ChangeCaseSettings());
    }
    MasksSettings::Current() = MasksSettings();
    BackgroundSettings::Current() = BackgroundSettings();
    HeadGuideSettings::Current() = HeadGuideSettings();
    GetFileMergeSettings() = FileMergeSettings();
    GetColorManagementSettings() = CColorManagementSettings();
    for (int kind : {DetailsKindSubjects, DetailsKindFamilies, DetailsKindFolders})
        SetDetailsExportSetup(kind, DetailsExportSetup());
}

// The settings objects belong to the whole process, so they are reset before each test and again
// after it. TearDown runs before the members are destroyed, so the override of the profile is
// still in force then.
class SettingsLists : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ResetEveryObject();
    }
    void TearDown() override { ResetEveryObject(); }

    QTemporaryDir m_dir;
    // Has to stay below m_dir: members are built in this order and destroyed in reverse, so the
    // folder exists before the override names a file in it and outlasts the override.
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
    sqltest::MemoryPasswordVault m_vault;
};

TEST_F(SettingsLists, WhatSaveAllWritesLoadAllReadsBack)
{
    // The objects get other values first, so that loading from the empty profile has to put the
    // defaults in actively. Objects still at their defaults would pass even if loading did
    // nothing.
    ChangeEveryObject();
    LoadAllSettings();
    // An empty profile leaves the defaults.
    EXPECT_TRUE(GraphicSettings::Current().Reference);
    EXPECT_TRUE(MasksSettings::Current().Path.isEmpty());
    EXPECT_FALSE(GetWindowPlacement().HasPlacement);
    EXPECT_EQ(GetFileMergeSettings().order, 0);
    SaveAllSettings();
    const ProfileContents defaults = Contents();
    // Saving plain defaults already creates these sections, including one for each kind of
    // details, such as "Details Populate Families".
    for (const char* section : {"Window State", "Color Management", "Graphics", "Details Import", "Details Export",
                                "Details Export Folders", "Details Populate Families", "Details Change Case Folders",
                                "Masks", "Backgrounds", "Head Guide", "File Merge"})
        EXPECT_TRUE(ProfileSectionExists(QString::fromLatin1(section))) << section;

    ChangeEveryObject();
    SaveAllSettings();
    const ProfileContents saved = Contents();
    // Shows that the changed values really reached the profile; without this, a save that ignored
    // them could go unnoticed in the final comparison.
    EXPECT_NE(saved, defaults);

    // Wipes the values from memory, so whatever is found below was read from the profile.
    ResetEveryObject();
    LoadAllSettings();
    EXPECT_EQ(GetWindowPlacement().Placement, QByteArray("\x01\xD9\xD0\xCB", 4));
    EXPECT_EQ(GetWindowPlacement().LastMode, 4);
    EXPECT_EQ(sql::GetConnectionSettings().host, QStringLiteral("db.example:3307"));
    EXPECT_EQ(GraphicSettings::Current().Path, QStringLiteral("/srv/graphics"));
    EXPECT_EQ(GetDetailsImportSettings().Path, QStringLiteral("/srv/details"));
    EXPECT_EQ(GetPopulateSettings(DetailsKindFamilies).Field, QStringLiteral("Code"));
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindFolders).Type, 2);
    EXPECT_EQ(MasksSettings::Current().FromField, QStringLiteral("Mask"));
    EXPECT_EQ(BackgroundSettings::Current().FromField, QStringLiteral("Backdrop"));
    EXPECT_EQ(HeadGuideSettings::Current().FadeAmount, 35);
    EXPECT_EQ(GetFileMergeSettings().importOfferSeason, QStringLiteral("Spring"));
    EXPECT_TRUE(GetColorManagementSettings().enabled);
    EXPECT_EQ(GetColorManagementSettings().intent, CColorManagementSettings::Saturation);
    EXPECT_EQ(GetColorManagementSettings().bitmapSpace, CColorManagementSettings::SpaceIccFile);
    EXPECT_EQ(GetColorManagementSettings().iccFile, u"studio.icc");
    const DetailsExportSetup exported = GetDetailsExportSetup(DetailsKindFamilies);
    EXPECT_EQ(exported.Path, QStringLiteral("/srv/export.txt"));
    EXPECT_TRUE(exported.FieldDelimitedTab);
    // Fatal, since the lines below index the second column.
    ASSERT_EQ(exported.Columns.size(), 2);
    EXPECT_EQ(exported.Columns[1].Name, QStringLiteral("Phone"));
    EXPECT_EQ(exported.Columns[1].Length, 12);

    // Saving again what was read changes nothing: every value came back.
    SaveAllSettings();
    // Compares every entry of the profile, and so covers fields without a check of their own
    // above. A value lost in loading would be written back as something else.
    EXPECT_EQ(Contents(), saved);
}

TEST_F(SettingsLists, SavingAllReleasesTheCachedTables)
{
    // A local list that SaveAllSettings isn't told about. Its emptying shows that the release
    // reaches tables wherever they are held, and that the full list of settings ends with it just
    // as the short lists above do.
    CLUTList luts;
    luts.Add(CLUTEntry());
    SaveAllSettings();
    EXPECT_EQ(luts.GetCount(), 0);
}

} // namespace
