// The colour-management settings the stores take: the default colour space of new jobs as
// the profile values give it, and where a profile path leads.

#include "document/store/colormanagement.h"
#include "platform/hresult.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kSection = QStringLiteral("Color Management");

class ColorManagementSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
    }

    // Declared before m_profile, so the directory is there when the override is made and is
    // removed only after the override is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

TEST_F(ColorManagementSettingsTest, DefaultColourSpaceFromTheStoredValues)
{
    struct Case {
        const char* name;
        std::function<void()> store;
        int expected;
    };
    // BitmapSpace chooses the kind: 0 takes the id from BitmapSpaceStd, 1 means a profile file
    // (-2) and -1 the printer. A missing value or another number such as 5 gives 1. Id 9 is still
    // in range, while 10 falls back to 1. The profile file case stores no file name and still
    // gives -2, so Load does not depend on the file.
    const Case cases[] = {
        {"Nothing", [] {}, 1},
        {"Printer", [] { WriteProfileInt(kSection, QStringLiteral("BitmapSpace"), -1); }, -1},
        {"ProfileFile", [] { WriteProfileInt(kSection, QStringLiteral("BitmapSpace"), 1); }, -2},
        {"OtherNumber", [] { WriteProfileInt(kSection, QStringLiteral("BitmapSpace"), 5); }, 1},
        {"Standard",
         [] {
             WriteProfileInt(kSection, QStringLiteral("BitmapSpace"), 0);
             WriteProfileInt(kSection, QStringLiteral("BitmapSpaceStd"), 9);
         },
         9},
        {"StandardOutOfRange",
         [] {
             WriteProfileInt(kSection, QStringLiteral("BitmapSpace"), 0);
             WriteProfileInt(kSection, QStringLiteral("BitmapSpaceStd"), 10);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before stored; otherwise its values would still be read here.
        DeleteProfileSection(kSection);
        c.store();
        EXPECT_EQ(ColorManagementSettings::Load().bitmapSpace, c.expected);
    }
}

TEST_F(ColorManagementSettingsTest, EnabledAndProfileFile)
{
    // With nothing stored, colour management is off.
    EXPECT_FALSE(ColorManagementSettings::Load().enabled);
    WriteProfileInt(kSection, QStringLiteral("Enabled"), 1);
    WriteProfileString(kSection, QStringLiteral("BitmapSpaceIccFile"), QStringLiteral("studio.icc"));
    const ColorManagementSettings settings = ColorManagementSettings::Load();
    EXPECT_TRUE(settings.enabled);
    // The name comes back as stored, without the colour directory in front.
    EXPECT_EQ(settings.iccFile, u"studio.icc");
}

TEST_F(ColorManagementSettingsTest, ProfilePaths)
{
    // Must come before the directory is written, as it checks the fallback.
    EXPECT_EQ(GetColorDirectory(), QStringLiteral("/usr/share/color/icc"));
    WriteProfileString(kSection, QStringLiteral("ColorDirectory"), QStringLiteral("/srv/colors"));
    struct Case {
        CStringW given;
        bool accepted;
        CStringW resolved;
    };
    // Backslashes in a relative path become slashes, "./" stays, and an empty path gives the
    // directory itself. A ".." part is refused even where the result would remain inside, as in
    // a\..\x.icc. Drive letters, other colons and a leading backslash are refused too.
    const Case cases[] = {
        {u"sRGB.icc", true, u"/srv/colors/sRGB.icc"},
        {u"vendor\\paper.icm", true, u"/srv/colors/vendor/paper.icm"},
        {u"./a/b.icc", true, u"/srv/colors/./a/b.icc"},
        {u"", true, u"/srv/colors/"},
        {u"/opt/profiles/x.icc", true, u"/opt/profiles/x.icc"},
        {u"../etc/passwd", false, u""},
        {u"a/../../x.icc", false, u""},
        {u"a\\..\\x.icc", false, u""},
        {u"C:\\color\\x.icc", false, u""},
        {u"\\\\server\\share\\x.icc", false, u""},
        {u"\\x.icc", false, u""},
        {u"x:y.icc", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.given).toStdString());
        // The call rewrites its argument, so it gets a copy and c.given remains for the
        // comparison.
        CStringW path = c.given;
        // Starts at 0, so ERROR_INVALID_NAME can only come from the call.
        long error = 0;
        EXPECT_EQ(ResolveColorProfilePath(path, &error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(QString::fromStdU16String(path), QString::fromStdU16String(c.resolved));
        } else {
            EXPECT_EQ(error, ERROR_INVALID_NAME);
            EXPECT_EQ(path, c.given) << "a refused path stays as it was";
        }
    }
}

} // namespace
