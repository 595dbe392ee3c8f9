// The search-path settings in the profile section "Paths": numbered folder lists that leave
// nothing stale behind when they shrink, the last-used folders, and the comparison the
// Options dialog uses.

#include "foundation/pathsettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PathSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        for (auto list : {SearchPathList::Images, SearchPathList::Graphics, SearchPathList::Backgrounds,
                          SearchPathList::Designs})
            SearchPaths(list).clear();
        for (auto folder : {LastUsedFolder::DesignFiles, LastUsedFolder::DesignGraphics, LastUsedFolder::ImageMasks,
                            LastUsedFolder::CD})
            LastFolder(folder).clear();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

TEST_F(PathSettings, AShorterListLeavesNoStaleNumbersBehind)
{
    const QString section = QStringLiteral("Paths\\Designs");
    SavePathList({"/a", "/b", "/c", "/d", "/e"}, section);
    SavePathList({"/x", "", "/z"}, section);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Count"), -1), 3);
    EXPECT_EQ(GetProfileString(section, QStringLiteral("Path1")), QStringLiteral("/x"));
    EXPECT_TRUE(ProfileEntryExists(section, QStringLiteral("Path2")));
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("Path4")));
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("Path5")));
    QStringList loaded = {"kept?"};
    LoadPathList(loaded, section);
    EXPECT_EQ(loaded, QStringList({"/x", "", "/z"})) << "an empty folder is a folder too";
}

TEST_F(PathSettings, AMissingOrNonPositiveCountLoadsAnEmptyList)
{
    const QString section = QStringLiteral("Paths\\Images");
    WriteProfileString(section, QStringLiteral("Path1"), QStringLiteral("/orphan"));
    for (int count : {0, -3}) {
        WriteProfileInt(section, QStringLiteral("Count"), count);
        QStringList list = {"old"};
        LoadPathList(list, section);
        EXPECT_TRUE(list.isEmpty()) << count;
    }
}

TEST_F(PathSettings, AllEightValuesGoToTheirPlacesAndComeBack)
{
    SearchPaths(SearchPathList::Images) = QStringList{"/srv/images"};
    SearchPaths(SearchPathList::Graphics) = QStringList{"/srv/g1", "/srv/g2"};
    SearchPaths(SearchPathList::Designs) = QStringList{"/srv/designs"};
    LastFolder(LastUsedFolder::DesignFiles) = QStringLiteral("/home/lab/designs");
    LastFolder(LastUsedFolder::CD) = QStringLiteral("/media/cd");
    SavePathSettings();
    EXPECT_EQ(GetProfileString(QStringLiteral("Paths\\Graphics"), QStringLiteral("Path2")), QStringLiteral("/srv/g2"));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Paths\\Backgrounds"), QStringLiteral("Count"), -1), 0);
    EXPECT_EQ(GetProfileString(QStringLiteral("Paths"), QStringLiteral("Design Files")),
              QStringLiteral("/home/lab/designs"));
    EXPECT_EQ(GetProfileString(QStringLiteral("Paths"), QStringLiteral("CD")), QStringLiteral("/media/cd"));

    SearchPaths(SearchPathList::Graphics).clear();
    LastFolder(LastUsedFolder::CD).clear();
    LoadPathSettings();
    EXPECT_EQ(SearchPaths(SearchPathList::Graphics), QStringList({"/srv/g1", "/srv/g2"}));
    EXPECT_EQ(SearchPaths(SearchPathList::Designs), QStringList({"/srv/designs"}));
    EXPECT_EQ(LastFolder(LastUsedFolder::CD), QStringLiteral("/media/cd"));
    EXPECT_TRUE(LastFolder(LastUsedFolder::ImageMasks).isEmpty());
}

TEST(PathListsEqual, SameFoldersInTheSameOrderWithoutRegardToCase)
{
    EXPECT_TRUE(PathListsEqual({}, {}));
    EXPECT_TRUE(PathListsEqual({"/Srv/A", "/b"}, {"/srv/a", "/B"}));
    EXPECT_FALSE(PathListsEqual({"/a", "/b"}, {"/b", "/a"}));
    EXPECT_FALSE(PathListsEqual({"/a"}, {"/a", "/a"}));
    EXPECT_EQ(SubSection(QStringLiteral("Paths"), QStringLiteral("Images")), QStringLiteral("Paths\\Images"));
}

} // namespace
