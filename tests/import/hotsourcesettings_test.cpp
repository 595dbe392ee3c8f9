// The hot source's settings in the section "Images From Hot": what an empty profile gives,
// what a stored turn out of range reads as, and what saving writes coming back.

#include "import/imagesimportoptions.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the settings object against a throwaway profile file. Each test gets a new fixture, puts
// values in through the profile functions or Save, and checks what Load brings into a separate
// object.
const QString kSection = QStringLiteral("Images From Hot");

class HotSourceSettings : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Must stay declared after m_dir: its path comes from that directory, and it is destroyed
    // first.
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

TEST_F(HotSourceSettings, AnEmptyProfileGivesTheDefaults)
{
    CHotSourceSettings settings;
    // Set away from the defaults so that Load has to overwrite them.
    settings.Rotate = 3;
    settings.OnVantrel = true;
    settings.Load();
    EXPECT_FALSE(settings.OnClipboard);
    EXPECT_FALSE(settings.OnVantrel);
    EXPECT_EQ(settings.Rotate, 0);
    EXPECT_TRUE(settings.LUT.isEmpty());
    EXPECT_FALSE(settings.Sharpen.On);
    EXPECT_EQ(settings.Sharpen.Kernel, 3);
    EXPECT_EQ(settings.Sharpen.Strength, 50);
}

TEST_F(HotSourceSettings, ATurnOutOfRangeReadsAsNone)
{
    // Wrapping by four would turn 9 into 1 and -1 into 3, so expecting 0 shows they are dropped.
    for (const int stored : {4, 9, -1}) {
        WriteProfileInt(kSection, QStringLiteral("Rotate"), stored);
        CHotSourceSettings settings;
        settings.Load();
        EXPECT_EQ(settings.Rotate, 0) << stored;
    }
}

TEST_F(HotSourceSettings, WhatIsSavedLoadsAgain)
{
    CHotSourceSettings saved;
    saved.OnClipboard = true;
    saved.OnVantrel = true;
    saved.Rotate = 2;
    saved.FlipVertical = true;
    saved.LUT = QStringLiteral("warm");
    saved.Sharpen = CSharpenValues{true, 7, 140};
    saved.Save();
    // Reads the key directly, since a name misspelt alike in Save and Load would still round-trip.
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("OnVantrel"), 0), 1);
    CHotSourceSettings loaded;
    loaded.Load();
    EXPECT_TRUE(loaded.OnClipboard);
    EXPECT_TRUE(loaded.OnVantrel);
    EXPECT_EQ(loaded.Rotate, 2);
    EXPECT_TRUE(loaded.FlipVertical);
    // Catches the two flips being swapped.
    EXPECT_FALSE(loaded.FlipHorizontal);
    EXPECT_EQ(loaded.LUT, QStringLiteral("warm"));
    EXPECT_TRUE(loaded.Sharpen.On);
    EXPECT_EQ(loaded.Sharpen.Kernel, 7);
    EXPECT_EQ(loaded.Sharpen.Strength, 140);
}

} // namespace
