#include "controls/importsettingsholder.h"

#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The user's settings folder moved to a temporary one, so a write that misses the profile
// shows there instead of in the home folder.
class ImportSettingsHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
    }

    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QStringList FilesInHome() const
    {
        QStringList files;
        for (const QFileInfo& each : QDir(m_home.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            files << each.fileName();
        return files;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
};

TEST_F(ImportSettingsHolderTest, AProfileFileOverrideHoldsTheImportsSettings)
{
    const QString path = m_dir.filePath(QStringLiteral("profile.ini"));
    auto holder = std::make_unique<ImportSettingsHolder>();
    {
        // Made on first use: an override set after the holder was built counts.
        ProfileFileOverride profile(path);
        QSettings& settings = holder->GetSettings();
        EXPECT_EQ(&holder->GetSettings(), &settings);
        EXPECT_EQ(QFileInfo(settings.fileName()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());

        // One store: each side reads what the other wrote, with nothing written out between.
        settings.setValue(QStringLiteral("Import File/Directory"), QStringLiteral("/srv/pupils"));
        WriteProfileInt(QStringLiteral("Import File"), QStringLiteral("Existing Details"), 3);
        EXPECT_EQ(GetProfileString(QStringLiteral("Import File"), QStringLiteral("Directory")),
                  QStringLiteral("/srv/pupils"));
        EXPECT_EQ(settings.value(QStringLiteral("Import File/Existing Details")).toInt(), 3);
        holder.reset();
    }
    const QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Import File/Directory")).toString(), QStringLiteral("/srv/pupils"));
    EXPECT_EQ(file.value(QStringLiteral("Import File/Existing Details")).toInt(), 3);
    EXPECT_TRUE(FilesInHome().isEmpty()) << FilesInHome().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ImportSettingsHolderTest, WithoutAnOverrideTheyAreTheProgramsOwnProfile)
{
    // An empty path is the user's own profile, as the program runs.
    ProfileFileOverride own{QString()};
    {
        ImportSettingsHolder holder;
        EXPECT_EQ(QFileInfo(holder.GetSettings().fileName()).absoluteFilePath(),
                  QFileInfo(ProfileFileName()).absoluteFilePath());
        holder.GetSettings().setValue(QStringLiteral("Import File/Directory"), QStringLiteral("/srv/pupils"));
    }
    FlushProfile();
    EXPECT_EQ(FilesInHome(), QStringList{QStringLiteral("Orvalline")});
    const QSettings fresh(QStringLiteral("Orvalline"), QStringLiteral("Quillmar"));
    EXPECT_EQ(fresh.value(QStringLiteral("Import File/Directory")).toString(), QStringLiteral("/srv/pupils"));
}

} // namespace
