#include "platform/profile.h"
#include "platform/shareddata.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SharedDataFolderTest, LiesUnderTheGenericDataFolder)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("p.ini")));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_FALSE(base.isEmpty());
    EXPECT_EQ(SharedDataFolder(), base + QStringLiteral("/Orvalline Shared"));
}

TEST(SharedDataFolderTest, TheSettingNamesAnotherFolderWithoutTrailingSeparator)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("p.ini")));
    WriteProfileString(QLatin1String(kSharedDataFolderSection), QLatin1String(kSharedDataFolderEntry),
                       QStringLiteral("/opt/orvalline/shared/"));
    EXPECT_EQ(SharedDataFolder(), QStringLiteral("/opt/orvalline/shared"));
    WriteProfileString(QLatin1String(kSharedDataFolderSection), QLatin1String(kSharedDataFolderEntry),
                       QStringLiteral("   "));
    EXPECT_TRUE(SharedDataFolder().endsWith(QStringLiteral("/Orvalline Shared")));
}

} // namespace
