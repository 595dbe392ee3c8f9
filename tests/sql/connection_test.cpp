#include "sql/connection.h"
#include "sql/mysql.h"

#include "platform/profile.h"
#include "platform/prompt.h"
#include "sqltest/memoryvault.h"
#include "sqltest/testdatabase.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <thread>

using sql::ConnectionSettings;
using sql::GetConnectionSettings;

TEST(HostText, PortsFromOneTo65535)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    const Case good[] = {
        {"db.example", "db.example", 0},
        {"db:3306", "db", 3306},
        {"db:65535", "db", 65535},
        {"db:1", "db", 1},
        {"db: 80", "db", 80},
        {"db:+80", "db", 80},
        {"fe80::1:3307", "fe80::1", 3307},
    };
    for (const Case& c : good) {
        const sql::HostAndPort parsed = sql::ParseHostText(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(parsed.port, c.port) << c.text;
    }
    for (const char* bad : {"db:0", "db:65536", "db:12a", ":3306", "db:", "db:-1", "db:99999999999999999999"}) {
        try {
            sql::ParseHostText(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const sql::invalid_host_exception& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(bad) + "' is not a valid host:port name");
        }
    }
}

TEST(ConnectionHolder, TheGuiThreadSharesOneAndOtherThreadsStartEmpty)
{
    std::shared_ptr<sql::MySql>& shared = sql::GetMySqlServer();
    ASSERT_TRUE(shared);
    EXPECT_EQ(&sql::GetMySqlServer(), &shared);
    bool empty = false;
    bool kept = false;
    std::thread worker([&] {
        std::shared_ptr<sql::MySql>& own = sql::GetMySqlServer();
        empty = own == nullptr;
        own = std::make_shared<sql::MySql>();
        kept = sql::GetMySqlServer() == own && own != shared;
    });
    worker.join();
    EXPECT_TRUE(empty);
    EXPECT_TRUE(kept);
}

TEST(SchemaCheck, AnswersByVersionAndCompatibility)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db("schema");
    sql::MySql& c = db.Admin();
    EXPECT_EQ(sql::CheckSchemaVersion(c), 0);
    db.Exec("UPDATE Settings SET IntegerValue=2460220 WHERE KeyName='SchemaVersion'");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 1);
    db.Exec("UPDATE Settings SET IntegerValue=2460300 WHERE KeyName='SchemaVersion'");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 0);
    db.Exec("UPDATE Settings SET IntegerValue=2460222 WHERE KeyName='SchemaCompatibility'");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 2);
    db.Exec("DELETE FROM Settings");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 1);
    // The server's own database is no job database.
    const std::shared_ptr<sql::MySql> other = sqltest::Connect(QStringLiteral("mysql"));
    ASSERT_TRUE(other);
    EXPECT_EQ(sql::CheckSchemaVersion(*other), -1);
}

TEST(ConnectLoop, WithoutAPromptNothingIsAskedAndNothingOpens)
{
    ScriptedPrompts prompts;
    const sql::ConnectionPrompt previous = sql::SetConnectionPrompt(nullptr);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
    sql::SetConnectionPrompt(previous);
}

namespace {

class ConnectionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_saved = GetConnectionSettings();
        ConnectionSettings& s = GetConnectionSettings();
        s = ConnectionSettings();
        s.host = QStringLiteral("db.lab:3307");
        s.user = QStringLiteral("ann");
        s.password = QStringLiteral("Very$ecret");
        s.database = QStringLiteral("studio");
    }
    void TearDown() override
    {
        GetConnectionSettings() = m_saved;
        m_profile.reset();
    }

    QByteArray ProfileBytes()
    {
        FlushProfile();
        QFile file(ProfileFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    ConnectionSettings m_saved;
};

} // namespace

TEST_F(ConnectionSettingsTest, ARememberedPasswordLivesInTheVaultOnly)
{
    sqltest::MemoryPasswordVault vault;
    GetConnectionSettings().rememberPassword = true;
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileBytes().contains("Very$ecret"));
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Settings"), QStringLiteral("SQL\\Password")));
    EXPECT_EQ(vault.entries[QString::fromLatin1(sql::kPasswordKey)], QStringLiteral("Very$ecret"));

    GetConnectionSettings() = ConnectionSettings();
    sql::LoadConnectionSettings();
    const ConnectionSettings& s = GetConnectionSettings();
    EXPECT_EQ(s.host, QStringLiteral("db.lab:3307"));
    EXPECT_EQ(s.user, QStringLiteral("ann"));
    EXPECT_EQ(s.database, QStringLiteral("studio"));
    EXPECT_EQ(s.password, QStringLiteral("Very$ecret"));
    EXPECT_TRUE(s.rememberPassword);
}

TEST_F(ConnectionSettingsTest, WithoutRememberThePasswordIsForgotten)
{
    sqltest::MemoryPasswordVault vault;
    vault.entries[QString::fromLatin1(sql::kPasswordKey)] = QStringLiteral("old");
    GetConnectionSettings().rememberPassword = false;
    sql::SaveConnectionSettings();
    EXPECT_TRUE(vault.entries.empty());
    sql::LoadConnectionSettings();
    EXPECT_TRUE(GetConnectionSettings().password.isEmpty());
    EXPECT_FALSE(GetConnectionSettings().rememberPassword);
}

TEST_F(ConnectionSettingsTest, WithoutAKeyringNothingIsRemembered)
{
    sqltest::MemoryPasswordVault vault(false);
    GetConnectionSettings().rememberPassword = true;
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileBytes().contains("Very$ecret"));
    sql::LoadConnectionSettings();
    EXPECT_TRUE(GetConnectionSettings().password.isEmpty());
    EXPECT_FALSE(GetConnectionSettings().rememberPassword);
}

TEST_F(ConnectionSettingsTest, EmptyTextsAndZeroIdsAreRemovedAndAClearPasswordDoesNotSurvive)
{
    sqltest::MemoryPasswordVault vault;
    const QString section = QStringLiteral("Settings");
    WriteProfileString(section, QStringLiteral("SQL\\Password"), QStringLiteral("in the clear"));
    WriteProfileInt(section, QStringLiteral("SQL\\LastOpenSeason"), 4);
    ConnectionSettings& s = GetConnectionSettings();
    s.host.clear();
    s.lastOpenSeason = 0;
    s.lastOpenAccount = 7;
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\Host")));
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\Password")));
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\LastOpenSeason")));
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("SQL\\LastOpenAccount"), 0), 7);
    EXPECT_FALSE(ProfileBytes().contains("in the clear"));

    DeleteProfileEntry(section, QStringLiteral("SQL\\DbName"));
    sql::LoadConnectionSettings();
    EXPECT_EQ(GetConnectionSettings().database, QStringLiteral("orvalline"));
}

namespace {

struct ClearPasswordCase {
    const char* name;
    bool keyring;
    const char* loaded; // the password after loading
};

class ClearPasswordOfAnOlderVersion : public ConnectionSettingsTest,
                                      public ::testing::WithParamInterface<ClearPasswordCase> {};

} // namespace

TEST_P(ClearPasswordOfAnOlderVersion, MovesIntoTheVaultOrIsDroppedAndLeavesTheSettings)
{
    const ClearPasswordCase& c = GetParam();
    sqltest::MemoryPasswordVault vault(c.keyring);
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SQL\\Password"), QStringLiteral("in the clear"));
    sql::LoadConnectionSettings();
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Settings"), QStringLiteral("SQL\\Password")));
    EXPECT_FALSE(ProfileBytes().contains("in the clear")) << "off the disk before the program ends";
    EXPECT_EQ(GetConnectionSettings().password, QString::fromLatin1(c.loaded));
    EXPECT_EQ(GetConnectionSettings().rememberPassword, c.keyring);
    if (c.keyring) {
        EXPECT_EQ(vault.entries[QString::fromLatin1(sql::kPasswordKey)], QStringLiteral("in the clear"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClearPasswordOfAnOlderVersion,
                         ::testing::Values(ClearPasswordCase{"with a keyring", true, "in the clear"},
                                           ClearPasswordCase{"without a keyring", false, ""}),
                         testsupport::CaseNameFromField(&ClearPasswordCase::name));

TEST_F(ConnectionSettingsTest, AFirstRunKeepsOnlyTheDatabaseNameAndEveryValueComesBack)
{
    sqltest::MemoryPasswordVault vault;
    const QString section = QStringLiteral("Settings");
    GetConnectionSettings() = ConnectionSettings();
    sql::LoadConnectionSettings();
    const ConnectionSettings first = GetConnectionSettings();
    EXPECT_TRUE(first.host.isEmpty());
    EXPECT_TRUE(first.user.isEmpty());
    EXPECT_EQ(first.database, QStringLiteral("orvalline"));
    EXPECT_EQ(first.lastOpenSeason + first.lastOpenWorkspace + first.lastOpenAccount, 0);
    sql::SaveConnectionSettings();
    QStringList stored = GetProfileEntries(section + QStringLiteral("/SQL"));
    EXPECT_EQ(stored, QStringList{QStringLiteral("DbName")});
    EXPECT_EQ(GetProfileString(section, QStringLiteral("SQL\\DbName")), QStringLiteral("orvalline"));

    ConnectionSettings& s = GetConnectionSettings();
    s.host = QStringLiteral("db.lab");
    s.user = QStringLiteral("ann");
    s.database = QStringLiteral("studio");
    s.lastOpenSeason = 3;
    s.lastOpenWorkspace = 4;
    s.lastOpenAccount = 5;
    sql::SaveConnectionSettings();
    GetConnectionSettings() = ConnectionSettings();
    sql::LoadConnectionSettings();
    EXPECT_EQ(s.host, QStringLiteral("db.lab"));
    EXPECT_EQ(s.user, QStringLiteral("ann"));
    EXPECT_EQ(s.database, QStringLiteral("studio"));
    EXPECT_EQ(s.lastOpenSeason, 3);
    EXPECT_EQ(s.lastOpenWorkspace, 4);
    EXPECT_EQ(s.lastOpenAccount, 5);

    s.database.clear();
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\DbName")));
    sql::LoadConnectionSettings();
    EXPECT_EQ(s.database, QStringLiteral("orvalline"));
}
