#include "platform/profile.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("profile.ini"));
    ProfileFileOverride profile{path};
};

TEST_F(ProfileTest, WritesToTheFileItWasPointedAt)
{
    EXPECT_EQ(ProfileFileName(), path);
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral("Ada"));
    FlushProfile();
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Settings/Name")).toString(), QStringLiteral("Ada"));
}

TEST_F(ProfileTest, MissingValuesGiveTheDefaults)
{
    EXPECT_EQ(GetProfileInt(QStringLiteral("Nowhere"), QStringLiteral("Count"), 17), 17);
    EXPECT_EQ(GetProfileString(QStringLiteral("Nowhere"), QStringLiteral("Text"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_TRUE(GetProfileString(QStringLiteral("Nowhere"), QStringLiteral("Text")).isNull());
    EXPECT_FALSE(GetProfileBinary(QStringLiteral("Nowhere"), QStringLiteral("Bytes")).has_value());
}

TEST_F(ProfileTest, ValuesSurviveAReopenOfTheFile)
{
    const QByteArray bytes("\x00\x01\xFF\x7F text", 9);
    WriteProfileInt(QStringLiteral("Window State"), QStringLiteral("LastMode"), 35212);
    WriteProfileInt(QStringLiteral("Window State"), QStringLiteral("Negative"), -5);
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Text"), QStringLiteral("a,b = \"c\" \u00e9"));
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Empty"), QStringLiteral(""));
    WriteProfileBinary(QStringLiteral("Window State"), QStringLiteral("MainPlacement"), bytes);
    {
        // A second override of the same file reads what the first wrote.
        ProfileFileOverride again(path);
        EXPECT_EQ(GetProfileInt(QStringLiteral("Window State"), QStringLiteral("LastMode"), 0), 35212);
        EXPECT_EQ(GetProfileInt(QStringLiteral("Window State"), QStringLiteral("Negative"), 0), -5);
        EXPECT_EQ(GetProfileString(QStringLiteral("Settings"), QStringLiteral("Text")),
                  QStringLiteral("a,b = \"c\" \u00e9"));
        const QString empty = GetProfileString(QStringLiteral("Settings"), QStringLiteral("Empty"), QStringLiteral("x"));
        EXPECT_TRUE(empty.isEmpty());
        EXPECT_EQ(GetProfileBinary(QStringLiteral("Window State"), QStringLiteral("MainPlacement")), bytes);
    }
}

TEST_F(ProfileTest, BackslashesInSectionAndEntryNamesAddressSubsections)
{
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SQL\\Host"), QStringLiteral("db:3306"));
    WriteProfileInt(QStringLiteral("Sharpen\\Export"), QStringLiteral("On"), 1);
    EXPECT_EQ(GetProfileString(QStringLiteral("Settings\\SQL"), QStringLiteral("Host")), QStringLiteral("db:3306"));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Sharpen/Export"), QStringLiteral("On"), 0), 1);
    EXPECT_EQ(GetProfileSubsections(QStringLiteral("Settings")), QStringList{QStringLiteral("SQL")});
    EXPECT_EQ(GetProfileEntries(QStringLiteral("Settings\\SQL")), QStringList{QStringLiteral("Host")});
}

TEST_F(ProfileTest, AValueOfAnotherKindReadsAsMissing)
{
    WriteProfileBinary(QStringLiteral("S"), QStringLiteral("Bytes"), QByteArray("12"));
    WriteProfileString(QStringLiteral("S"), QStringLiteral("Word"), QStringLiteral("twelve"));
    WriteProfileString(QStringLiteral("S"), QStringLiteral("Digits"), QStringLiteral("12"));
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("Bytes"), -1), -1);
    EXPECT_EQ(GetProfileString(QStringLiteral("S"), QStringLiteral("Bytes"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("Word"), -1), -1);
    EXPECT_FALSE(GetProfileBinary(QStringLiteral("S"), QStringLiteral("Word")).has_value());
    // The file keeps every number as text, so digits written as text read as an integer.
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("Digits"), -1), 12);
}

TEST_F(ProfileTest, LargeUnsignedWordsWrapToInt)
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("S/Big"), QStringLiteral("4294967295"));
    file.setValue(QStringLiteral("S/TooBig"), QStringLiteral("4294967296"));
    file.sync();
    ProfileFileOverride reread(path);
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("Big"), 0), -1);
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("TooBig"), 7), 7);
}

TEST_F(ProfileTest, ANullTextDeletesTheValue)
{
    WriteProfileString(QStringLiteral("S"), QStringLiteral("Name"), QStringLiteral("x"));
    ASSERT_TRUE(ProfileEntryExists(QStringLiteral("S"), QStringLiteral("Name")));
    WriteProfileString(QStringLiteral("S"), QStringLiteral("Name"), QString());
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("S"), QStringLiteral("Name")));
}

TEST_F(ProfileTest, DeletingAValueKeepsASectionOfTheSameName)
{
    WriteProfileInt(QStringLiteral("Top"), QStringLiteral("Workspace1"), 1);
    WriteProfileInt(QStringLiteral("Top\\Workspace1"), QStringLiteral("Enabled"), 5);
    DeleteProfileEntry(QStringLiteral("Top"), QStringLiteral("Workspace1"));
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Top"), QStringLiteral("Workspace1")));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Top\\Workspace1"), QStringLiteral("Enabled"), 0), 5);
}

TEST_F(ProfileTest, DeletingASectionTakesItsSubsectionsAndNothingElse)
{
    WriteProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Count"), 2);
    WriteProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Workspace2"), 9);
    WriteProfileInt(QStringLiteral("Workspaces\\Workspace2"), QStringLiteral("A"), 1);
    WriteProfileInt(QStringLiteral("Workspaces\\Workspace2\\Deeper"), QStringLiteral("B"), 2);
    WriteProfileInt(QStringLiteral("Workspaces\\Workspace1"), QStringLiteral("A"), 3);

    ASSERT_TRUE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace2")));
    DeleteProfileSection(QStringLiteral("Workspaces\\Workspace2"));

    EXPECT_FALSE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace2")));
    EXPECT_FALSE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace2\\Deeper")));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Workspaces\\Workspace1"), QStringLiteral("A"), 0), 3);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Workspace2"), 0), 9);
}

TEST_F(ProfileTest, AnEmptySectionNameNeverDeletesTheProfile)
{
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("A"), 1);
    DeleteProfileSection(QString());
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("A"), 0), 1);
}

TEST(ProfileOverrideTest, NestedOverridesRestoreTheOuterFile)
{
    QTemporaryDir dir;
    const QString outer = dir.filePath(QStringLiteral("outer.ini"));
    const QString inner = dir.filePath(QStringLiteral("inner.ini"));
    ProfileFileOverride a(outer);
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("Which"), 1);
    {
        ProfileFileOverride b(inner);
        EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("Which"), 0), 0);
        WriteProfileInt(QStringLiteral("S"), QStringLiteral("Which"), 2);
    }
    EXPECT_EQ(ProfileFileName(), outer);
    EXPECT_EQ(GetProfileInt(QStringLiteral("S"), QStringLiteral("Which"), 0), 1);
    QSettings innerFile(inner, QSettings::IniFormat);
    EXPECT_EQ(innerFile.value(QStringLiteral("S/Which")).toInt(), 2);
}

} // namespace
