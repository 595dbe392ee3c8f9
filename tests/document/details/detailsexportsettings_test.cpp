// The details export setups in the profile: one section per kind, the columns in a list
// that saving rewrites (dropping the older list), and the defaults of an empty profile.

#include "document/details/detailsbulksettings.h"
#include "document/details/detailsexport.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kSubjects = QStringLiteral("Details Export");
const QString kColumns = QStringLiteral("Details Export\\FieldMapItem");
const QString kOlderColumns = QStringLiteral("Details Export\\FieldMap");

// The setups live in memory for the whole process as well as in the profile, so each test starts
// and ends with a Reset, and the override points the profile at a file in a temporary directory.
class DetailsExportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        Reset();
    }
    void TearDown() override { Reset(); }
    // Puts default setups in memory for the three kinds without clearing what was saved in the
    // profile. Tests call it between saving and loading, so that what they then read must come
    // from the file.
    static void Reset()
    {
        for (int kind : {DetailsKindSubjects, DetailsKindFamilies, DetailsKindFolders})
            SetDetailsExportSetup(kind, DetailsExportSetup());
    }
    // Writes a column list as the profile keeps it, numbered from 1. With count 2 the last entries
    // are ID2={id2}, Name2=Name2 and Length2=2, so a column read back tells its number in the
    // list.
    static void StoreColumns(const QString& section, int count)
    {
        WriteProfileInt(section, QStringLiteral("Count"), count);
        for (int n = 1; n <= count; ++n) {
            WriteProfileString(section, QStringLiteral("ID%1").arg(n), QStringLiteral("{id%1}").arg(n));
            WriteProfileString(section, QStringLiteral("Name%1").arg(n), QStringLiteral("Name%1").arg(n));
            WriteProfileInt(section, QStringLiteral("Length%1").arg(n), n);
        }
    }

    // Declared before m_profile and therefore destroyed after it: the override ends while its
    // directory still exists.
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

TEST_F(DetailsExportSettingsTest, AnEmptyProfileGivesEveryKindTheDefaults)
{
    LoadDetailsExportSettings();
    for (int kind : {DetailsKindSubjects, DetailsKindFamilies, DetailsKindFolders}) {
        SCOPED_TRACE(kind);
        const DetailsExportSetup setup = GetDetailsExportSetup(kind);
        EXPECT_EQ(setup.FileType, 1);
        EXPECT_FALSE(setup.FieldDelimitedTab);
        EXPECT_EQ(setup.FieldDelimiter, QLatin1Char(','));
        EXPECT_TRUE(setup.Columns.isEmpty());
        EXPECT_EQ(setup.How, 0);
        EXPECT_TRUE(setup.IncludeUnmatched);
        EXPECT_EQ(setup.ImageCorrectionsFormat, 0);
        EXPECT_EQ(setup.ImageCroppingFormat, 4);
    }
}

TEST_F(DetailsExportSettingsTest, StoredValuesAreReadPerKindAndOutOfRangeChoicesReadAsZero)
{
    // A stored 2 is out of range for FileType and reads as 0, not as the 1 that a missing value
    // gives.
    WriteProfileInt(kSubjects, QStringLiteral("FileType"), 2);
    WriteProfileInt(kSubjects, QStringLiteral("How"), 5);
    // 0x10000 + ';' is 65536 + 59 = 65595; its low 16 bits are 59, the semicolon again.
    WriteProfileInt(kSubjects, QStringLiteral("FieldDelimiter"), 0x10000 + ';');
    WriteProfileInt(kSubjects, QStringLiteral("ImageCroppingFormat"), 1);
    WriteProfileInt(QStringLiteral("Details Export Families"), QStringLiteral("FieldDelimitedTab"), 1);
    WriteProfileString(QStringLiteral("Details Export Folders"), QStringLiteral("Path"), QStringLiteral("/srv/f.txt"));
    WriteProfileInt(QStringLiteral("Details Export Folders"), QStringLiteral("IncludeUnmatched"), 0);
    LoadDetailsExportSettings();

    const DetailsExportSetup subjects = GetDetailsExportSetup(DetailsKindSubjects);
    EXPECT_EQ(subjects.FileType, 0);
    EXPECT_EQ(subjects.How, 0);
    EXPECT_EQ(subjects.FieldDelimiter, QLatin1Char(';')) << "cut to a 16-bit character";
    EXPECT_EQ(subjects.ImageCroppingFormat, 1);
    EXPECT_TRUE(GetDetailsExportSetup(DetailsKindFamilies).FieldDelimitedTab);
    EXPECT_FALSE(GetDetailsExportSetup(DetailsKindSubjects).FieldDelimitedTab);
    EXPECT_EQ(GetDetailsExportSetup(DetailsKindFolders).Path, QStringLiteral("/srv/f.txt"));
    EXPECT_FALSE(GetDetailsExportSetup(DetailsKindFolders).IncludeUnmatched);
}

TEST_F(DetailsExportSettingsTest, TheOlderListIsReadOnceAfterTheNewOneAndGoneAfterSaving)
{
    // One column in the new list and two in the older one make three, the new one first:
    // Columns[0] is {id1} of the new list and Columns[2] is the second older entry, with length 2.
    StoreColumns(kColumns, 1);
    StoreColumns(kOlderColumns, 2);
    LoadDetailsExportSettings();
    DetailsExportSetup setup = GetDetailsExportSetup(DetailsKindSubjects);
    ASSERT_EQ(setup.Columns.size(), 3);
    EXPECT_EQ(setup.Columns[0].ID, QStringLiteral("{id1}"));
    EXPECT_EQ(setup.Columns[2].Name, QStringLiteral("Name2"));
    EXPECT_EQ(setup.Columns[2].Length, 2);

    SaveDetailsExportSettings();
    // The fallback of -1 tells a stored 0 from a missing value: saving leaves the older section
    // with a Count of 0 and without its numbered entries.
    EXPECT_EQ(GetProfileInt(kOlderColumns, QStringLiteral("Count"), -1), 0);
    EXPECT_EQ(GetProfileEntries(kOlderColumns), QStringList({"Count"}));
    EXPECT_EQ(GetProfileInt(kColumns, QStringLiteral("Count"), 0), 3);
    // Memory is cleared, so the three columns now come from the new list alone. Were the older
    // list still filled, its two would be added again and make five.
    Reset();
    LoadDetailsExportSettings();
    EXPECT_EQ(GetDetailsExportSetup(DetailsKindSubjects).Columns.size(), 3);
}

TEST_F(DetailsExportSettingsTest, ShorterListsLeaveNoNumberedValuesBehind)
{
    StoreColumns(kColumns, 5);
    LoadDetailsExportSettings();
    DetailsExportSetup setup = GetDetailsExportSetup(DetailsKindSubjects);
    setup.Columns = {{QStringLiteral("{name}"), QString(), 0}, {QString(), QStringLiteral("Room"), 4}, {}};
    setup.ImageCroppingFormat = 1;
    SetDetailsExportSetup(DetailsKindSubjects, setup);
    SaveDetailsExportSettings();

    EXPECT_EQ(GetProfileInt(kColumns, QStringLiteral("Count"), 0), 3);
    // Empty texts and zero lengths are not written.
    EXPECT_EQ(GetProfileEntries(kColumns), QStringList({"Count", "ID1", "Length2", "Name2"}));
    EXPECT_FALSE(GetProfileEntries(kSubjects).contains(QStringLiteral("ImageCroppingFormat"))) << "read only";

    Reset();
    LoadDetailsExportSettings();
    const DetailsExportSetup read = GetDetailsExportSetup(DetailsKindSubjects);
    // The empty third column left no entry of its own, yet it comes back because Count says 3.
    ASSERT_EQ(read.Columns.size(), 3);
    EXPECT_EQ(read.Columns[1].Name, QStringLiteral("Room"));
    EXPECT_EQ(read.Columns[1].Length, 4);
    EXPECT_TRUE(read.Columns[2].ID.isEmpty() && read.Columns[2].Name.isEmpty());
    EXPECT_EQ(read.ImageCroppingFormat, 4);
}

TEST(DetailsExportCropping, TheDefaultFormatWritesSignedNumbersBetweenSlashes)
{
    // Fractions come out as percentages: 0.12 gives +12, 0.05 gives -5 with its sign turned, and
    // 1.0 gives 100 without a sign.
    const double crop[3] = {0.12, 0.05, 1.0};
    EXPECT_EQ(FormatExportCropping(DetailsExportSetup().ImageCroppingFormat, QLatin1Char(','), crop),
              QStringLiteral("+12/-5/100"));
}

} // namespace
