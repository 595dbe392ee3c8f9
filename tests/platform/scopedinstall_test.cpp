#include "platform/scopedinstall.h"

#include <QString>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

QString g_setting = QStringLiteral("program");
std::vector<QString> g_installed;

QString ExchangeSetting(QString value)
{
    g_installed.push_back(value);
    std::swap(g_setting, value);
    return value;
}

using ScopedSetting = ScopedInstall<QString, ExchangeSetting>;

TEST(ScopedInstallTest, NestedScopesPutBackWhatEachOneReplaced)
{
    {
        const ScopedSetting outer(QStringLiteral("outer"));
        EXPECT_EQ(g_setting, QStringLiteral("outer"));
        {
            const ScopedSetting inner(QStringLiteral("inner"));
            EXPECT_EQ(g_setting, QStringLiteral("inner"));
        }
        EXPECT_EQ(g_setting, QStringLiteral("outer"));
    }
    EXPECT_EQ(g_setting, QStringLiteral("program"));
    // One exchange going in and one going out per scope, nothing more.
    const std::vector<QString> expected = {QStringLiteral("outer"), QStringLiteral("inner"), QStringLiteral("outer"),
                                           QStringLiteral("program")};
    EXPECT_EQ(g_installed, expected);
}

} // namespace
