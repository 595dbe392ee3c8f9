#include "sql/connection.h"
#include "sql/mysql.h"
#include "sql/sqlconnectdlg.h"

#include "platform/profile.h"
#include "platform/prompt.h"
#include "sqltest/memoryvault.h"
#include "sqltest/testdatabase.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <thread>
#include <functional>

using sql::ConnectionSettings;
using sql::GetConnectionSettings;

namespace {

// Answers the connection dialogs that a call shows, one action per dialog in order; a
// dialog with no action left is cancelled and counted.
class DialogScript {
public:
    using Action = std::function<void(CSqlConnectDlg&)>;

    DialogScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    DialogScript& then(Action action)
    {
        m_actions.push_back(std::move(action));
        return *this;
    }

    int shown() const { return m_shown; }
    int unexpected() const { return m_unexpected; }

    static Action Ok()
    {
        return [](CSqlConnectDlg& dialog) {
            QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
            ASSERT_TRUE(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        };
    }
    static Action Cancel()
    {
        return [](CSqlConnectDlg& dialog) {
            QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        };
    }
    // Types a new host text, as the user would, then OK.
    static Action TypeHostThenOk(const QString& host)
    {
        return [host](CSqlConnectDlg& dialog) {
            dialog.hostEdit()->selectAll();
            QTest::keyClick(dialog.hostEdit(), Qt::Key_Delete);
            QTest::keyClicks(dialog.hostEdit(), host);
            Ok()(dialog);
        };
    }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("scripted").toBool())
            return;
        dialog->setProperty("scripted", true);
        ++m_shown;
        if (m_actions.empty()) {
            ++m_unexpected;
            dialog->reject();
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the scripted action left the dialog open";
            dialog->reject();
        }
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    int m_shown = 0;
    int m_unexpected = 0;
};

// Connection settings and the shared connection as a test leaves them: untouched.
class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = GetConnectionSettings(); }
    void TearDown() override
    {
        GetConnectionSettings() = m_saved;
        sql::GetMySqlServer()->Close();
    }

    // Settings that reach the private server's database of that name.
    static void PointAt(const QString& database)
    {
        const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
        ConnectionSettings& s = GetConnectionSettings();
        s.host = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        s.user = server.user;
        s.password = server.password;
        s.database = database;
        s.rememberPassword = false;
    }

    ConnectionSettings m_saved;
    ScriptedPrompts m_prompts;
};

} // namespace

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

TEST_F(ConnectTest, TheDialogReachesThePrivateServer)
{
    QUILLMAR_REQUIRE_MYSQL();
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    PointAt(server.database);
    GetConnectionSettings().host = QStringLiteral("127.0.0.1:12a");

    DialogScript script;
    script.then(DialogScript::Ok()).then([&](CSqlConnectDlg& dialog) {
        // Shown again with what was entered before.
        EXPECT_EQ(dialog.hostEdit()->text(), QStringLiteral("127.0.0.1:12a"));
        EXPECT_EQ(dialog.databaseEdit()->text(), server.database);
        DialogScript::TypeHostThenOk(QStringLiteral("127.0.0.1:%1").arg(server.port))(dialog);
    });
    m_prompts.answer(IDOK);

    ASSERT_TRUE(sql::ConnectSqlServer(nullptr));
    EXPECT_EQ(script.shown(), 2);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("'127.0.0.1:12a' is not a valid host:port name"));
    EXPECT_EQ(m_prompts.asked()[0].style & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(sql::GetMySqlServer()->IsOpen());
    EXPECT_EQ(sql::ConnectedDatabaseName(), server.database.toStdU16String());
    EXPECT_EQ(GetConnectionSettings().host, QStringLiteral("127.0.0.1:%1").arg(server.port));

    // Connected: no dialog, no message.
    EXPECT_TRUE(sql::ConnectSqlServer(nullptr));
    EXPECT_EQ(script.shown(), 2);
    EXPECT_EQ(m_prompts.asked().size(), 1u);
}

TEST_F(ConnectTest, AMissingDatabaseBringsTheDialogAgain)
{
    QUILLMAR_REQUIRE_MYSQL();
    PointAt(QStringLiteral("no_such_database"));
    DialogScript script;
    script.then(DialogScript::Ok()).then(DialogScript::Cancel());
    m_prompts.answer(IDOK);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
    EXPECT_EQ(script.shown(), 2);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("Database does not exist."));
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
}

TEST_F(ConnectTest, CancelAnswersFalseWithoutAMessage)
{
    DialogScript script;
    script.then(DialogScript::Cancel());
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
    EXPECT_EQ(script.shown(), 1);
    EXPECT_TRUE(m_prompts.asked().empty());
}

TEST_F(ConnectTest, ADatabaseOfAnotherSchemaIsRefused)
{
    QUILLMAR_REQUIRE_MYSQL();
    struct Case {
        const char* change;
        const char* message;
    };
    const Case cases[] = {
        {"UPDATE Settings SET IntegerValue=2460220 WHERE KeyName='SchemaVersion'",
         "This application is newer than the database and is not compatible. You need to run a more recent "
         "version of Orvalline Administrator to update the database."},
        {"UPDATE Settings SET IntegerValue=2460222 WHERE KeyName='SchemaCompatibility'",
         "This application is older than the database and is not compatible. You need to run a more recent "
         "version."},
        // The server's own database: no job database at all.
        {nullptr, "Can't get information from the database."},
    };
    for (const Case& c : cases) {
        sqltest::TestDatabase db("refused");
        if (c.change)
            db.Exec(c.change);
        PointAt(c.change ? db.Name() : QStringLiteral("mysql"));
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        DialogScript script;
        script.then(DialogScript::Ok());
        EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(prompts.asked()[0].style & MB_TYPEMASK, MB_OK);
        EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
    }
}

TEST_F(ConnectTest, OkNeedsAllFourTexts)
{
    ConnectionSettings& s = GetConnectionSettings();
    s.host = QStringLiteral("h");
    s.user = QStringLiteral("u");
    s.password.clear();
    s.database = QStringLiteral("d");
    CSqlConnectDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MySQL Connect"));
    QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("p"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    dialog.databaseEdit()->selectAll();
    QTest::keyClick(dialog.databaseEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(ConnectTest, OkStoresTheEntriesAndCancelLeavesThem)
{
    ConnectionSettings& s = GetConnectionSettings();
    s = ConnectionSettings();
    {
        CSqlConnectDlg dialog;
        EXPECT_EQ(dialog.databaseEdit()->text(), QStringLiteral("orvalline"));
        QTest::keyClicks(dialog.hostEdit(), QStringLiteral("server:3307"));
        QTest::keyClicks(dialog.userEdit(), QStringLiteral("ann"));
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("secret"));
        dialog.rememberBox()->setChecked(true);
        dialog.reject();
    }
    EXPECT_TRUE(s.host.isEmpty());
    {
        CSqlConnectDlg dialog;
        dialog.show();
        QTest::keyClicks(dialog.hostEdit(), QStringLiteral("server:3307"));
        QTest::keyClicks(dialog.userEdit(), QStringLiteral("ann"));
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("secret"));
        QTest::mouseClick(dialog.rememberBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(s.host, QStringLiteral("server:3307"));
    EXPECT_EQ(s.user, QStringLiteral("ann"));
    EXPECT_EQ(s.password, QStringLiteral("secret"));
    EXPECT_EQ(s.database, QStringLiteral("orvalline"));
    EXPECT_TRUE(s.rememberPassword);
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
