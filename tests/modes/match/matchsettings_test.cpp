// The Match mode's settings: read from the entries the profile already holds, defaults where
// it holds none, and written back under the same entries.

#include "modes/match/matchsettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MatchSettings, ReadTheProfilesEntriesKeepTheDefaultsElseAndWriteThemBack)
{
    QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    MatchSettings fresh;
    fresh.Load();
    EXPECT_TRUE(fresh.ViewImageNumbers);
    EXPECT_FALSE(fresh.ViewImageTags);
    EXPECT_FALSE(fresh.ViewCameraCards);

    WriteProfileInt(QStringLiteral("Settings\\MatchTable"), QStringLiteral("View Image Nos"), 0);
    WriteProfileInt(QStringLiteral("Settings\\MatchTable"), QStringLiteral("View Camera Cards"), 1);
    MatchSettings found;
    found.Load();
    EXPECT_FALSE(found.ViewImageNumbers);
    EXPECT_FALSE(found.ViewImageTags);
    EXPECT_TRUE(found.ViewCameraCards);

    found.ViewImageTags = true;
    found.Save();
    EXPECT_EQ(GetProfileInt(MatchSettingsSection(), QStringLiteral("View Image Tags"), 0), 1);
    MatchSettings again;
    again.Load();
    EXPECT_FALSE(again.ViewImageNumbers);
    EXPECT_TRUE(again.ViewImageTags);
    EXPECT_TRUE(again.ViewCameraCards);
}
