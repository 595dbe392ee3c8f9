// The Images mode's settings: the images view's colours read from the entries the profile
// already holds, defaults where it holds none, and written back under the same entries.

#include "modes/images/imagessettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ImagesSettings, ReadTheProfilesEntriesKeepTheDefaultsElseAndWriteThemBack)
{
    QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    const QString section = QStringLiteral("Settings\\ImageList");
    ImagesSettings fresh;
    fresh.Load();
    EXPECT_EQ(fresh.ColorVoid, 0xE0E0E0);
    EXPECT_EQ(fresh.ColorSelected, 0x909090);
    EXPECT_EQ(fresh.ColorBackground, 0xD0D0D0);

    WriteProfileInt(section, QStringLiteral("ColorSelected"), 0x123456);
    WriteProfileInt(section, QStringLiteral("ColorBackground"), 0xFFFFFF);
    ImagesSettings found;
    found.Load();
    EXPECT_EQ(found.ColorVoid, 0xE0E0E0);
    EXPECT_EQ(found.ColorSelected, 0x123456);
    EXPECT_EQ(found.ColorBackground, 0xFFFFFF);

    found.ColorVoid = 0x010203;
    found.Save();
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("ColorVoid"), 0), 0x010203);
    ImagesSettings again;
    again.Load();
    EXPECT_EQ(again.ColorVoid, 0x010203);
    EXPECT_EQ(again.ColorSelected, 0x123456);
    EXPECT_EQ(again.ColorBackground, 0xFFFFFF);
}
