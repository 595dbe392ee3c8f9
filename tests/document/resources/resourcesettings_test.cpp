// The background, mask and graphic settings in the profile: their defaults without a section,
// what saving writes, and the values coming back. One suite runs over all three.

#include "document/resources/backgroundsettings.h"
#include "document/resources/graphicsettings.h"
#include "document/resources/maskssettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Declared without a body, so a settings type put into a suite without its own specialisation
// stops at compile time.
template <class Settings>
struct SettingsInfo;
// Names has to match what Save writes exactly: the first test compares the number of entries in
// the section as well as looking up each name, so an extra key fails just as a missing one does.
template <>
struct SettingsInfo<BackgroundSettings> {
    static QString Section() { return QStringLiteral("Backgrounds"); }
    static std::vector<const char*> Names() { return {"Path", "Reference", "KeepPath", "FromField"}; }
};
template <>
struct SettingsInfo<MasksSettings> {
    static QString Section() { return QStringLiteral("Masks"); }
    static std::vector<const char*> Names() { return {"Path", "Reference", "KeepPath", "FromField"}; }
};
template <>
struct SettingsInfo<GraphicSettings> {
    static QString Section() { return QStringLiteral("Graphics"); }
    // No FromField here, so three entries are expected in this section against four in the other
    // two.
    static std::vector<const char*> Names() { return {"Path", "Reference", "KeepPath"}; }
};

template <class Settings>
class ResourceSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Current() outlives a single test, so it is reset before and after each one; otherwise
        // values set by one test would be the starting state of the next.
        Settings::Current() = Settings();
    }
    void TearDown() override { Settings::Current() = Settings(); }

    // Must stay above m_profile, whose initialiser asks it for a path: members are built in the
    // order of declaration and destroyed in reverse, so the directory also outlives the override.
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

using AllSettings = ::testing::Types<BackgroundSettings, MasksSettings, GraphicSettings>;

struct SettingsName {
    template <class Settings>
    static std::string GetName(int)
    {
        return SettingsInfo<Settings>::Section().toStdString();
    }
};

TYPED_TEST_SUITE(ResourceSettings, AllSettings, SettingsName);

TYPED_TEST(ResourceSettings, WithoutTheSectionTheDefaultsHoldAndSavingWritesEveryValue)
{
    // Each field checked here starts away from its default, so the checks pass only if Load itself
    // puts the defaults back.
    TypeParam::Current().Path = QStringLiteral("left over");
    TypeParam::Current().Reference = false;
    TypeParam::Current().KeepPath = false;
    TypeParam::Load();
    const TypeParam& loaded = TypeParam::Current();
    EXPECT_TRUE(loaded.Path.isEmpty());
    EXPECT_TRUE(loaded.Reference);
    EXPECT_TRUE(loaded.KeepPath);

    TypeParam::Save();
    const QString section = SettingsInfo<TypeParam>::Section();
    EXPECT_EQ(GetProfileEntries(section).size(), int(SettingsInfo<TypeParam>::Names().size()));
    for (const char* name : SettingsInfo<TypeParam>::Names())
        EXPECT_TRUE(ProfileEntryExists(section, QString::fromLatin1(name))) << name;
    // The fallback 7 is neither 0 nor 1, so a missing entry cannot be taken for a stored flag.
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Reference"), 7), 1);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("KeepPath"), 7), 1);
}

TYPED_TEST(ResourceSettings, ValuesComeBackFromTheProfile)
{
    const QString section = SettingsInfo<TypeParam>::Section();
    TypeParam& settings = TypeParam::Current();
    settings.Path = QStringLiteral("/srv/pictures");
    settings.Reference = false;
    settings.KeepPath = false;
    TypeParam::Save();
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("Reference"), 7), 0);
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("KeepPath"), 7), 0);

    // settings refers to Current(), so this clears the live values, and what Load brings back
    // shows through the same reference.
    settings = TypeParam();
    TypeParam::Load();
    EXPECT_EQ(settings.Path, QStringLiteral("/srv/pictures"));
    EXPECT_FALSE(settings.Reference);
    EXPECT_FALSE(settings.KeepPath);

    // Any non-zero flag reads as set.
    WriteProfileInt(section, QStringLiteral("Reference"), 5);
    WriteProfileInt(section, QStringLiteral("KeepPath"), -1);
    TypeParam::Load();
    EXPECT_TRUE(settings.Reference);
    EXPECT_TRUE(settings.KeepPath);
}

// The settings that also remember a detail field.
template <class Settings>
using FieldSettings = ResourceSettings<Settings>;
using FieldSettingsTypes = ::testing::Types<BackgroundSettings, MasksSettings>;
// The alias gives the fixture a second suite name, so these tests run over a shorter type list
// while keeping its SetUp and TearDown.
TYPED_TEST_SUITE(FieldSettings, FieldSettingsTypes, SettingsName);

TYPED_TEST(FieldSettings, TheFieldLastSetFromComesBack)
{
    TypeParam::Load();
    EXPECT_TRUE(TypeParam::Current().FromField.isEmpty());
    TypeParam::Current().FromField = QStringLiteral("Backdrop");
    TypeParam::Save();
    TypeParam::Current() = TypeParam();
    TypeParam::Load();
    EXPECT_EQ(TypeParam::Current().FromField, QStringLiteral("Backdrop"));
}

} // namespace
