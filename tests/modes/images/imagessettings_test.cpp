// The Images mode's settings: the images view's colours read from the entries the profile
// already holds (users' settings of earlier versions), defaults where it holds none, and
// written back under the same entries.

#include "modes/images/imagessettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ColourEntry {
    const char* entry;
    int ImagesSettings::*member;
    int fallback;
};

const ColourEntry kEntries[] = {
    {"ColorVoid", &ImagesSettings::ColorVoid, 0xE0E0E0},
    {"ColorSelected", &ImagesSettings::ColorSelected, 0x909090},
    {"ColorBackground", &ImagesSettings::ColorBackground, 0xD0D0D0},
};

} // namespace

TEST(ImagesSettings, ReadTheProfilesEntriesKeepTheDefaultsElseAndWriteThemBack)
{
    QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    const QString section = QStringLiteral("Settings\\ImageList");
    for (const ColourEntry& colour : kEntries) {
        SCOPED_TRACE(colour.entry);
        ImagesSettings fresh;
        fresh.Load();
        EXPECT_EQ(fresh.*colour.member, colour.fallback);

        // A colour stored by an earlier version is read; the others keep their defaults.
        WriteProfileInt(section, QLatin1String(colour.entry), 0x123456);
        ImagesSettings found;
        found.Load();
        EXPECT_EQ(found.*colour.member, 0x123456);
        for (const ColourEntry& other : kEntries) {
            if (other.member != colour.member) {
                EXPECT_EQ(found.*other.member, other.fallback) << other.entry;
            }
        }

        found.*colour.member = 0x010203;
        found.Save();
        EXPECT_EQ(GetProfileInt(section, QLatin1String(colour.entry), 0), 0x010203);
        ImagesSettings again;
        again.Load();
        EXPECT_EQ(again.*colour.member, 0x010203);
        DeleteProfileSection(section);
    }
}
