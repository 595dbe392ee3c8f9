// The colour-management settings in the profile: the stored intent is a list position,
// the bitmap space is stored in two values, and saving drops what older versions kept.

#include "imaging/colormanagementsettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kSection = QStringLiteral("Color Management");

// Gives each test a profile file of its own in a fresh temporary directory, so the tests start
// from an empty profile and leave nothing for one another.
class ColorManagementSettingsRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
    }
    static void Store(const char* entry, int value) { WriteProfileInt(kSection, QLatin1String(entry), value); }

    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first, while the directory holding its file
    // still exists.
    std::unique_ptr<ProfileFileOverride> m_profile;
};

TEST_F(ColorManagementSettingsRecord, AnEmptyProfileGivesTheDefaults)
{
    CColorManagementSettings settings;
    // Set before Load to tell a reset from a value left alone: softProofing must go back to false,
    // iccFile must stay.
    settings.softProofing = true;
    settings.iccFile = u"kept.icc";
    settings.Load();
    EXPECT_FALSE(settings.enabled);
    EXPECT_FALSE(settings.softProofing) << "every load turns soft proofing off";
    EXPECT_EQ(settings.intent, CColorManagementSettings::Perceptual);
    EXPECT_EQ(settings.bitmapSpace, CColorManagementSettings::SpaceSrgb);
    EXPECT_EQ(settings.iccFile, u"kept.icc") << "a missing file keeps the one held";
}

TEST_F(ColorManagementSettingsRecord, StoredValuesAreReadIntoIntentAndSpace)
{
    struct Case {
        const char* name;
        std::function<void()> store;
        int intent;
        int space;
    };
    // BitmapSpace decides first: -1 gives SpaceNone, 1 gives SpaceIccFile, and 0 hands over to
    // BitmapSpaceStd. There 9 is taken as it is, while 0 and 10 fall back to 1, the sRGB default;
    // an unknown BitmapSpace such as 5 does the same. The plain 0 in the intent column is the
    // Perceptual default.
    const Case cases[] = {
        {"IntentOneIsSaturation", [] { Store("Intent", 1); }, CColorManagementSettings::Saturation, 1},
        {"IntentTwoIsRelative", [] { Store("Intent", 2); }, CColorManagementSettings::RelativeColorimetric, 1},
        {"IntentThree", [] { Store("Intent", 3); }, CColorManagementSettings::AbsoluteColorimetric, 1},
        {"OtherIntent", [] { Store("Intent", 7); }, CColorManagementSettings::Perceptual, 1},
        {"NoSpace", [] { Store("BitmapSpace", -1); }, 0, CColorManagementSettings::SpaceNone},
        {"IccFile", [] { Store("BitmapSpace", 1); }, 0, CColorManagementSettings::SpaceIccFile},
        {"OtherStoredSpace", [] { Store("BitmapSpace", 5); }, 0, 1},
        {"Standard", [] { Store("BitmapSpace", 0); Store("BitmapSpaceStd", 9); }, 0, 9},
        {"StandardZero", [] { Store("BitmapSpace", 0); Store("BitmapSpaceStd", 0); }, 0, 1},
        {"StandardOutOfRange", [] { Store("BitmapSpaceStd", 10); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one profile file. Without this the last case, which stores only
        // BitmapSpaceStd, would still find the BitmapSpace of the case before it.
        DeleteProfileSection(kSection);
        c.store();
        CColorManagementSettings settings;
        settings.Load();
        EXPECT_EQ(settings.intent, c.intent);
        EXPECT_EQ(settings.bitmapSpace, c.space);
    }
}

TEST_F(ColorManagementSettingsRecord, SavingWritesTheStoredFormsAndDropsOlderValues)
{
    WriteProfileString(kSection, QStringLiteral("BitmapSpaceIccLink"), QStringLiteral("old"));
    WriteProfileString(kSection, QStringLiteral("BitmapSpaceStdCustom"), QStringLiteral("old"));
    WriteProfileString(kSection, QStringLiteral("BitmapSpaceIcmBlob"), QStringLiteral("old"));
    // Numbered spaces are split on saving: space 4 becomes BitmapSpace 0 and BitmapSpaceStd 4,
    // while SpaceNone and SpaceIccFile put -1 or 1 in BitmapSpace and 0 in BitmapSpaceStd. The
    // last row is out of range: intent 9 is stored as -1, and space 12 as 0 and 0.
    const struct {
        int intent;
        int space;
        int storedIntent;
        int storedSpace;
        int storedStandard;
    } cases[] = {
        {CColorManagementSettings::Saturation, CColorManagementSettings::SpaceIccFile, 1, 1, 0},
        {CColorManagementSettings::RelativeColorimetric, CColorManagementSettings::SpaceNone, 2, -1, 0},
        {CColorManagementSettings::AbsoluteColorimetric, 4, 3, 0, 4},
        {CColorManagementSettings::Perceptual, 1, 0, 0, 1},
        {9, 12, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedIntent);
        CColorManagementSettings settings;
        settings.enabled = true;
        settings.intent = c.intent;
        settings.bitmapSpace = c.space;
        settings.iccFile = u"/srv/color/studio.icc";
        settings.Save();
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Enabled"), 0), 1);
        // The fallback 99 is no row's expected value, so a missing entry fails instead of passing
        // by chance.
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Intent"), 99), c.storedIntent);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("BitmapSpace"), 99), c.storedSpace);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("BitmapSpaceStd"), 99), c.storedStandard);
        EXPECT_EQ(GetProfileString(kSection, QStringLiteral("BitmapSpaceIccFile")),
                  QStringLiteral("/srv/color/studio.icc"));
        // The five are Enabled, Intent, BitmapSpace, BitmapSpaceStd and BitmapSpaceIccFile, so one
        // older value left behind fails the count.
        EXPECT_EQ(GetProfileEntries(kSection).size(), 5) << GetProfileEntries(kSection).join(',').toStdString();
    }

    // What was saved comes back.
    CColorManagementSettings saved;
    saved.enabled = true;
    saved.intent = CColorManagementSettings::Saturation;
    // Travels as BitmapSpace 0 with BitmapSpaceStd 7, so Load has to join the two again.
    saved.bitmapSpace = 7;
    saved.Save();
    CColorManagementSettings read;
    read.Load();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.intent, CColorManagementSettings::Saturation);
    EXPECT_EQ(read.bitmapSpace, 7);
}

} // namespace
