// The Orders mode's settings: the page last shown, read from and written to the profile's
// entry.

#include "modes/orders/orderssettings.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(OrdersSettings, ReadThePageFromTheProfileAndWriteItBack)
{
    QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    OrdersSettings fresh;
    fresh.Load();
    EXPECT_EQ(fresh.View, 0);

    WriteProfileInt(QStringLiteral("Orders Frame"), QStringLiteral("View"), 2);
    OrdersSettings found;
    found.Load();
    EXPECT_EQ(found.View, 2);

    OrdersSettings{3}.Save();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Orders Frame"), QStringLiteral("View"), 0), 3);
}
