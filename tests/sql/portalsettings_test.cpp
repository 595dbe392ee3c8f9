#include "sql/portalsettings.h"

#include "platform/profile.h"
#include "sqltest/memoryvault.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using sql::GetPortalSettings;
using sql::PortalSettings;

namespace {

const QString kSection = QStringLiteral("Settings");

class PortalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_saved = GetPortalSettings();
        GetPortalSettings() = PortalSettings();
    }
    void TearDown() override
    {
        GetPortalSettings() = m_saved;
        m_profile.reset();
    }

    QByteArray ProfileBytes()
    {
        FlushProfile();
        QFile file(ProfileFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString VaultKey() { return QString::fromLatin1(sql::kPortalPasswordKey); }

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    PortalSettings m_saved;
};

} // namespace

TEST_F(PortalSettingsTest, AFirstRunStoresNothingAndEveryTextComesBackUntilItIsEmptied)
{
    sqltest::MemoryPasswordVault vault;
    sql::LoadPortalSettings();
    PortalSettings& s = GetPortalSettings();
    EXPECT_TRUE(s.host.isEmpty() && s.account.isEmpty() && s.username.isEmpty() && s.password.isEmpty());
    sql::SavePortalSettings();
    EXPECT_TRUE(GetProfileEntries(kSection + QStringLiteral("/SQL")).isEmpty());
    EXPECT_TRUE(vault.entries.empty());

    s.host = QStringLiteral("portal.example");
    s.account = QStringLiteral("studio-7");
    s.username = QStringLiteral("ann");
    s.password = QStringLiteral("P0rtal!");
    sql::SavePortalSettings();
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("SQL\\PortalHost")), QStringLiteral("portal.example"));
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("SQL\\PortalAccount")), QStringLiteral("studio-7"));
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("SQL\\PortalUsername")), QStringLiteral("ann"));
    EXPECT_FALSE(ProfileEntryExists(kSection, QStringLiteral("SQL\\PortalPassword")));
    EXPECT_FALSE(ProfileBytes().contains("P0rtal!"));
    EXPECT_EQ(vault.entries[VaultKey()], QStringLiteral("P0rtal!"));

    s = PortalSettings();
    sql::LoadPortalSettings();
    EXPECT_EQ(s.host, QStringLiteral("portal.example"));
    EXPECT_EQ(s.account, QStringLiteral("studio-7"));
    EXPECT_EQ(s.username, QStringLiteral("ann"));
    EXPECT_EQ(s.password, QStringLiteral("P0rtal!"));

    s = PortalSettings();
    sql::SavePortalSettings();
    EXPECT_TRUE(GetProfileEntries(kSection + QStringLiteral("/SQL")).isEmpty());
    EXPECT_TRUE(vault.entries.empty());
}

TEST_F(PortalSettingsTest, WithoutAKeyringThePasswordIsNotKeptAnywhere)
{
    sqltest::MemoryPasswordVault vault(false);
    GetPortalSettings().password = QStringLiteral("P0rtal!");
    sql::SavePortalSettings();
    EXPECT_FALSE(ProfileBytes().contains("P0rtal!"));
    GetPortalSettings() = PortalSettings();
    sql::LoadPortalSettings();
    EXPECT_TRUE(GetPortalSettings().password.isEmpty());
}

namespace {

struct ClearPortalPasswordCase {
    const char* name;
    bool keyring;
    const char* loaded;
};

class ClearPortalPassword : public PortalSettingsTest,
                            public ::testing::WithParamInterface<ClearPortalPasswordCase> {};

} // namespace

TEST_P(ClearPortalPassword, OfAnOlderVersionMovesIntoTheVaultOrIsDroppedAndLeavesTheSettings)
{
    const ClearPortalPasswordCase& c = GetParam();
    sqltest::MemoryPasswordVault vault(c.keyring);
    WriteProfileString(kSection, QStringLiteral("SQL\\PortalPassword"), QStringLiteral("in the clear"));
    sql::LoadPortalSettings();
    EXPECT_FALSE(ProfileEntryExists(kSection, QStringLiteral("SQL\\PortalPassword")));
    EXPECT_FALSE(ProfileBytes().contains("in the clear"));
    EXPECT_EQ(GetPortalSettings().password, QString::fromLatin1(c.loaded));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClearPortalPassword,
                         ::testing::Values(ClearPortalPasswordCase{"with a keyring", true, "in the clear"},
                                           ClearPortalPasswordCase{"without a keyring", false, ""}),
                         testsupport::CaseNameFromField(&ClearPortalPasswordCase::name));

namespace {

struct PortalTypeCase {
    const char* stored; // null: none
    int mode;
};

void PrintTo(const PortalTypeCase& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.stored);
}

class PortalType : public PortalSettingsTest, public ::testing::WithParamInterface<PortalTypeCase> {};

} // namespace

TEST_P(PortalType, QvtInAnyCaseIsModeTwoAndTheTypeIsNeverWritten)
{
    const PortalTypeCase& c = GetParam();
    sqltest::MemoryPasswordVault vault;
    if (c.stored)
        WriteProfileString(kSection, QStringLiteral("SQL\\PortalType"), QString::fromLatin1(c.stored));
    sql::LoadPortalSettings();
    EXPECT_EQ(GetPortalSettings().PortalMode(), c.mode);

    DeleteProfileEntry(kSection, QStringLiteral("SQL\\PortalType"));
    GetPortalSettings().type = QStringLiteral("qvt");
    sql::SavePortalSettings();
    EXPECT_FALSE(ProfileEntryExists(kSection, QStringLiteral("SQL\\PortalType")));
}

INSTANTIATE_TEST_SUITE_P(Cases, PortalType,
                         ::testing::Values(PortalTypeCase{"QVT", 2}, PortalTypeCase{"qvt", 2}, PortalTypeCase{"QvT", 2},
                                           PortalTypeCase{nullptr, 1}, PortalTypeCase{"", 1},
                                           PortalTypeCase{"ixd", 1}, PortalTypeCase{"qvt ", 1}),
                         testsupport::PrintedName());
