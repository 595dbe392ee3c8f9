// The Poses frame's settings: the bars' state, none until saved, and read back as written.

#include "modes/common/framesplitters.h"
#include "modes/poses/posessettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Saves and reloads the frame's settings against a profile in a temporary folder, so the real
// profile is untouched. A fresh object with no bars' state must write no value at all, and a state
// once saved must come back byte for byte.
TEST(PosesSettings, KeepTheBarsStateOnlyOnceSaved)
{
    QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    PosesSettings fresh;
    fresh.Load();
    EXPECT_FALSE(fresh.Bars.has_value());
    fresh.Save();
    EXPECT_FALSE(GetProfileBinary(QStringLiteral("Poses Frame\\Bars"), QStringLiteral("State")).has_value());

    // The length is given because the first byte is zero: read as a plain C string the state would
    // be empty.
    const QByteArray state("\x00\x01\xff state", 9);
    PosesSettings{state}.Save();
    PosesSettings found;
    found.Load();
    ASSERT_TRUE(found.Bars.has_value());
    EXPECT_EQ(*found.Bars, state);
    EXPECT_NE(CFrameSplitters::OuterSection(PosesSettings::FrameSection()),
              CFrameSplitters::InnerSection(PosesSettings::FrameSection()));
}
