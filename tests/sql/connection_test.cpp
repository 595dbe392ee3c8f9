/*
 * Checks how the program parses a server's host text, keeps its login between runs, connects, and
 * tells the user about a lost session. Much of what is tested is shared by the whole process: the
 * settings that GetConnectionSettings hands out by reference, the GUI thread's connection holder,
 * the connection prompt and the lost-connection listeners. A test therefore saves what it replaces
 * and puts it back, in fixtures or by hand. The settings tests run save and load against a
 * temporary profile file and an in-memory vault. The connect tests script the hosts the prompt
 * answers with, end sessions or stop servers, and then compare the prompts and message boxes
 * recorded on the way.
 */
#include "sql/connection.h"
#include "sql/connectionsubject.h"
#include "sql/mysql.h"
#include "sql/transaction.h"

#include "foundation/myexception.h"

#include "platform/profile.h"
#include "platform/prompt.h"
#include "sqltest/memoryvault.h"
#include "sqltest/testdatabase.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <chrono>
#include <thread>

using sql::ConnectionSettings;
using sql::GetConnectionSettings;

// The port is what follows the last colon, so "fe80::1:3307" gives host "fe80::1" and port 3307. A
// parsed port of 0 means the text named none; that is why "db:0" has to be refused, as it would
// otherwise read the same as "db".
TEST(HostText, PortsFromOneTo65535)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    // Both ends of the range are here, 1 and 65535. A blank or a plus sign before the digits is
    // tolerated: "db: 80" and "db:+80" both give 80.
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
    // 0 and 65536 lie just outside the range, and the twenty-digit number does not fit even a
    // 64-bit integer, so overflow must end as a refusal and not wrap to some valid port. An empty
    // host and an empty port are refused as well.
    for (const char* bad : {"db:0", "db:65536", "db:12a", ":3306", "db:", "db:-1", "db:99999999999999999999"}) {
        // A try block instead of EXPECT_THROW, because the message is checked too.
        try {
            sql::ParseHostText(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const sql::invalid_host_exception& error) {
            // The message quotes the whole input, not just the part that failed.
            EXPECT_EQ(std::string(error.what()), "'" + std::string(bad) + "' is not a valid host:port name");
        }
    }
}

// GetMySqlServer returns a reference to a holder that belongs to the calling thread. The GUI
// thread's holder is filled before the test starts, while a new thread finds a null pointer and
// must put in a connection of its own.
TEST(ConnectionHolder, TheGuiThreadSharesOneAndOtherThreadsStartEmpty)
{
    std::shared_ptr<sql::MySql>& shared = sql::GetMySqlServer();
    ASSERT_TRUE(shared);
    // Addresses are compared, so this proves that the same holder comes back, not merely an equal
    // pointer.
    EXPECT_EQ(&sql::GetMySqlServer(), &shared);
    // The worker only writes these flags; the expectations run on the test's thread after the
    // join.
    bool empty = false;
    bool kept = false;
    std::thread worker([&] {
        std::shared_ptr<sql::MySql>& own = sql::GetMySqlServer();
        empty = own == nullptr;
        // Assigning through the reference fills the worker's slot. The next call on this thread
        // must find that object, and it must differ from the GUI thread's.
        own = std::make_shared<sql::MySql>();
        kept = sql::GetMySqlServer() == own && own != shared;
    });
    // The join makes the worker's writes visible here, and a std::thread destroyed while still
    // joinable would end the program.
    worker.join();
    EXPECT_TRUE(empty);
    EXPECT_TRUE(kept);
}

// The answers covered are 0 for a schema that fits, 1 for one whose version is too low or absent,
// 2 for one whose compatibility number is too high, and -1 for a database that is not a job
// database. The steps build on each other, so their order matters.
TEST(SchemaCheck, AnswersByVersionAndCompatibility)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db("schema");
    sql::MySql& c = db.Admin();
    EXPECT_EQ(sql::CheckSchemaVersion(c), 0);
    db.Exec("UPDATE Settings SET IntegerValue=2460220 WHERE KeyName='SchemaVersion'");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 1);
    // A version above the program's is still accepted while SchemaCompatibility keeps the value it
    // was created with.
    db.Exec("UPDATE Settings SET IntegerValue=2460300 WHERE KeyName='SchemaVersion'");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 0);
    // SchemaVersion is still 2460300 here, so the change from 0 to 2 comes from the compatibility
    // number alone.
    db.Exec("UPDATE Settings SET IntegerValue=2460222 WHERE KeyName='SchemaCompatibility'");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 2);
    // The table stays but has no rows: a missing version counts as an old one, not as a foreign
    // database.
    db.Exec("DELETE FROM Settings");
    EXPECT_EQ(sql::CheckSchemaVersion(c), 1);
    // The server's own database is no job database.
    const std::shared_ptr<sql::MySql> other = sqltest::Connect(QStringLiteral("mysql"));
    ASSERT_TRUE(other);
    EXPECT_EQ(sql::CheckSchemaVersion(*other), -1);
}

TEST(ConnectLoop, WithoutAPromptNothingIsAskedAndNothingOpens)
{
    // Records message boxes for the check below; no answer is scripted, as none should be asked
    // for.
    ScriptedPrompts prompts;
    // The setter returns the prompt it replaces, which has to go back at the end because other
    // tests share it.
    const sql::ConnectionPrompt previous = sql::SetConnectionPrompt(nullptr);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
    EXPECT_TRUE(prompts.asked().empty());
    // The holder still contains a connection object, only a closed one, so callers can ask IsOpen
    // without a null check.
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
    sql::SetConnectionPrompt(previous);
}

namespace {

// Gives each test a profile file of its own and a known login in the shared settings, so that
// neither the user's real profile nor the values of an earlier test play a part.
class ConnectionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        // A copy, since the tests overwrite the one shared object in place.
        m_saved = GetConnectionSettings();
        ConnectionSettings& s = GetConnectionSettings();
        // Assigning a fresh object also resets the fields not set below, such as the last-open
        // ids.
        s = ConnectionSettings();
        s.host = QStringLiteral("db.lab:3307");
        s.user = QStringLiteral("ann");
        // The tests search the raw bytes of the profile for this text, so it must not occur there
        // for another reason.
        s.password = QStringLiteral("Very$ecret");
        s.database = QStringLiteral("studio");
    }
    void TearDown() override
    {
        GetConnectionSettings() = m_saved;
        m_profile.reset();
    }

    // Flushes first, because written entries may still be waiting in memory, then reads the raw
    // file so that a text is found under whatever key it was stored. A file that cannot be opened
    // reads as empty.
    QByteArray ProfileBytes()
    {
        FlushProfile();
        QFile file(ProfileFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before m_profile, so the directory is destroyed after the override that points into
    // it.
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    ConnectionSettings m_saved;
};

} // namespace

TEST_F(ConnectionSettingsTest, ARememberedPasswordLivesInTheVaultOnly)
{
    // The vault is passed to nothing: while this object lives, saving and loading use it as the
    // password store. It must therefore exist before the first save.
    sqltest::MemoryPasswordVault vault;
    GetConnectionSettings().rememberPassword = true;
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileBytes().contains("Very$ecret"));
    // Looks for the key itself as well, since the byte search would miss a password written in an
    // encoded form.
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Settings"), QStringLiteral("SQL\\Password")));
    EXPECT_EQ(vault.entries[QString::fromLatin1(sql::kPasswordKey)], QStringLiteral("Very$ecret"));

    // Without this wipe the checks below would pass on the values still in memory, even if loading
    // did nothing.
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
    // An earlier remembered password. Saving with the flag off has to erase it, or the next load
    // would bring back "old".
    vault.entries[QString::fromLatin1(sql::kPasswordKey)] = QStringLiteral("old");
    GetConnectionSettings().rememberPassword = false;
    sql::SaveConnectionSettings();
    EXPECT_TRUE(vault.entries.empty());
    // The settings still hold "Very$ecret" from SetUp, so the load must also clear the field in
    // memory.
    sql::LoadConnectionSettings();
    EXPECT_TRUE(GetConnectionSettings().password.isEmpty());
    EXPECT_FALSE(GetConnectionSettings().rememberPassword);
}

TEST_F(ConnectionSettingsTest, WithoutAKeyringNothingIsRemembered)
{
    // A vault built with false stands for a machine without a keyring. The wish to remember is
    // then dropped: there is no fallback to the profile, and the flag itself comes back false.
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
    // These two entries are planted so that saving has something to remove; had they been absent
    // from the start, the checks below would prove nothing.
    WriteProfileString(section, QStringLiteral("SQL\\Password"), QStringLiteral("in the clear"));
    WriteProfileInt(section, QStringLiteral("SQL\\LastOpenSeason"), 4);
    ConnectionSettings& s = GetConnectionSettings();
    // An empty text or a zero id is stored by deleting its entry. The account id 7 is the
    // counterpart that must be written.
    s.host.clear();
    s.lastOpenSeason = 0;
    s.lastOpenAccount = 7;
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\Host")));
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\Password")));
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\LastOpenSeason")));
    // The default passed is 0, so a 7 can only come from the profile.
    EXPECT_EQ(GetProfileInt(section, QStringLiteral("SQL\\LastOpenAccount"), 0), 7);
    EXPECT_FALSE(ProfileBytes().contains("in the clear"));

    // With no entry to read, loading must replace the "studio" in memory by the built-in name
    // instead of leaving it.
    DeleteProfileEntry(section, QStringLiteral("SQL\\DbName"));
    sql::LoadConnectionSettings();
    EXPECT_EQ(GetConnectionSettings().database, QStringLiteral("orvalline"));
}

namespace {

// One row per kind of machine. The keyring flag is also the expected value of rememberPassword
// after loading.
struct ClearPasswordCase {
    const char* name;
    bool keyring;
    const char* loaded; // the password after loading
};

// Adds a parameter to the existing fixture, so each case gets the same temporary profile and
// login.
class ClearPasswordOfAnOlderVersion : public ConnectionSettingsTest,
                                      public ::testing::WithParamInterface<ClearPasswordCase> {};

} // namespace

// Loading does the move: it takes the profile's clear password, hands it to the vault if there is
// one, and deletes the entry either way. The caller need not save for the text to leave the disk.
TEST_P(ClearPasswordOfAnOlderVersion, MovesIntoTheVaultOrIsDroppedAndLeavesTheSettings)
{
    const ClearPasswordCase& c = GetParam();
    sqltest::MemoryPasswordVault vault(c.keyring);
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SQL\\Password"), QStringLiteral("in the clear"));
    sql::LoadConnectionSettings();
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Settings"), QStringLiteral("SQL\\Password")));
    EXPECT_FALSE(ProfileBytes().contains("in the clear")) << "off the disk before the program ends";
    // Without a keyring the expected text is empty; Qt's comparison treats null and empty strings
    // as equal, so either form passes.
    EXPECT_EQ(GetConnectionSettings().password, QString::fromLatin1(c.loaded));
    EXPECT_EQ(GetConnectionSettings().rememberPassword, c.keyring);
    if (c.keyring) {
        EXPECT_EQ(vault.entries[QString::fromLatin1(sql::kPasswordKey)], QStringLiteral("in the clear"));
    }
}

// Each test's name is derived from the name field, so a failure says which kind of machine it
// concerns.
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
    // A copy, because the save, wipe and loads below go on changing the shared object.
    const ConnectionSettings first = GetConnectionSettings();
    EXPECT_TRUE(first.host.isEmpty());
    EXPECT_TRUE(first.user.isEmpty());
    EXPECT_EQ(first.database, QStringLiteral("orvalline"));
    // One sum checks that all three ids start at zero.
    EXPECT_EQ(first.lastOpenSeason + first.lastOpenWorkspace + first.lastOpenAccount, 0);
    sql::SaveConnectionSettings();
    // Keys are written as "SQL\\DbName" but listed under "Settings/SQL": the backslash makes a
    // subgroup. The listing proves that empty texts and zero ids left no entries behind.
    QStringList stored = GetProfileEntries(section + QStringLiteral("/SQL"));
    EXPECT_EQ(stored, QStringList{QStringLiteral("DbName")});
    EXPECT_EQ(GetProfileString(section, QStringLiteral("SQL\\DbName")), QStringLiteral("orvalline"));

    // A reference to the shared object, so after each load below s shows the loaded values without
    // being fetched again.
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

    // An empty database name does not survive: its entry is removed and the next load falls back
    // to the built-in name.
    s.database.clear();
    sql::SaveConnectionSettings();
    EXPECT_FALSE(ProfileEntryExists(section, QStringLiteral("SQL\\DbName")));
    sql::LoadConnectionSettings();
    EXPECT_EQ(s.database, QStringLiteral("orvalline"));
}

// The connect loop on real servers, and what the user is told when a server goes.

namespace {

// The environment's server as the user types it.
QString EnvironmentHost()
{
    const std::optional<sqltest::PrivateServer> server = sqltest::FindPrivateServer();
    return server ? QStringLiteral("%1:%2").arg(server->host).arg(server->port) : QString();
}

// The program's shared connection, its settings and its connection prompt, as the test sets
// them; each is put back afterwards. The prompt records what it showed and answers OK with
// the next scripted host, or Cancel when none is left.
class ConnectLoopTest : public ::testing::Test {
protected:
    // What the settings held when the prompt opened, before the scripted host replaced one of
    // them.
    struct Shown {
        QString host;
        QString user;
        QString password;
        QString database;
    };

    void SetUp() override
    {
        QUILLMAR_REQUIRE_MYSQL();
        // Set only past the server requirement. If SetUp ends there, nothing has been saved, and
        // TearDown must not write empty values over the shared state.
        m_set = true;
        m_savedSettings = GetConnectionSettings();
        m_savedConnection = sql::GetMySqlServer();
        // A fresh, closed connection, so no open session of another test is reused; the saved
        // pointer keeps the old one alive.
        sql::GetMySqlServer() = std::make_shared<sql::MySql>();
        // The function captures this, so it has to be taken out again before the fixture is
        // destroyed, which TearDown does.
        m_previousPrompt = sql::SetConnectionPrompt([this](QWidget*, const QString& job) {
            m_jobs.push_back(job);
            ConnectionSettings& s = GetConnectionSettings();
            m_shown.push_back({s.host, s.user, s.password, s.database});
            // Running out of hosts counts as Cancel, so a connect loop that keeps failing still
            // ends.
            if (m_hosts.empty())
                return false;
            // Only the host changes. User, password and database stay as the settings had them,
            // which lets tests check that they are carried over.
            s.host = m_hosts.front();
            m_hosts.pop_front();
            return true;
        });
    }

    void TearDown() override
    {
        if (!m_set)
            return;
        sql::SetConnectionPrompt(m_previousPrompt);
        sql::GetMySqlServer() = m_savedConnection;
        GetConnectionSettings() = m_savedSettings;
    }

    // Writes straight into the shared settings, from which both the prompt and the connect take
    // their values.
    void UseLogin(const QString& host, const QString& user, const QString& password, const QString& database)
    {
        ConnectionSettings& s = GetConnectionSettings();
        s.host = host;
        s.user = user;
        s.password = password;
        s.database = database;
    }

    std::deque<QString> m_hosts;
    std::vector<Shown> m_shown;
    QStringList m_jobs; // the job each prompt was shown for

private:
    bool m_set = false;
    ConnectionSettings m_savedSettings;
    std::shared_ptr<sql::MySql> m_savedConnection;
    sql::ConnectionPrompt m_previousPrompt;
};

} // namespace

TEST_F(ConnectLoopTest, ASessionTheServerEndedIsOpenedAgainWithoutAsking)
{
    sqltest::TestDatabase db("reopen");
    // May be dereferenced unchecked, since SetUp has already required a server.
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    UseLogin(EnvironmentHost(), server.user, server.password, db.Name());
    // One host for the first connect only. A second prompt would be cancelled and make the later
    // connect return false.
    m_hosts = {EnvironmentHost()};
    ASSERT_TRUE(sql::ConnectSqlServer(nullptr));
    // The server's id of this session, which KILL takes and which tells a reopened session from
    // the old one.
    const unsigned long first = sql::GetMySqlServer()->GetThreadId();
    ASSERT_NE(first, 0u);

    // Sent over the database's own connection, so the shared one has to find out by itself that
    // its session is gone.
    db.Exec("KILL " + std::to_string(first));
    ScriptedPrompts prompts;
    EXPECT_TRUE(sql::ConnectSqlServer(nullptr));
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_EQ(m_shown.size(), 1u) << "the dialog was not shown again";
    EXPECT_NE(sql::GetMySqlServer()->GetThreadId(), first);
    // The unqualified table name also proves that the new session has the database selected.
    EXPECT_NO_THROW(sql::GetMySqlServer()->Query("SELECT COUNT(*) FROM Jobs"));
}

// The server ends the session while a change of the open job waits for a row another session
// holds: the change is not sent again, the job is closed on this workstation, and the user
// hears what the database holds for the change, read on a session that answers.
TEST_F(ConnectLoopTest, AChangeWhoseSessionEndedUnderItIsReadBackWhenTheJobIsClosed)
{
    sqltest::TestDatabase db("readback");
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    UseLogin(EnvironmentHost(), server.user, server.password, db.Name());
    m_hosts = {EnvironmentHost()};
    ASSERT_TRUE(sql::ConnectSqlServer(nullptr));
    sql::MySql& shared = *sql::GetMySqlServer();
    // The value 0 is what the readback must report, as against the 90 of the change.
    db.Exec("INSERT INTO Settings (KeyName, IntegerValue) VALUES ('Rotation', 0)");
    const std::shared_ptr<sql::MySql> holder = db.Connect();
    // The open transaction keeps the row locked through FOR UPDATE, so the UPDATE further down
    // blocks until its session is killed.
    holder->Begin();
    holder->Query("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation' FOR UPDATE");

    // The waiting window, run as the program runs it: the work on a thread of its own.
    const sql::StatementWait previousWait = sql::SetStatementWait(
        [](const std::function<QString()>&, const std::function<void()>& work, const std::function<void()>&) {
            // Joined at once, so the statement is over when the wait returns; the two other
            // callbacks are left unused.
            std::thread(work).join();
        });
    // Its address serves as the listener's key, and the same address removes the listener again.
    const int owner = 0;
    sql::SetConnectionLostListener(&owner, [] { return QStringLiteral("Spring"); });
    // Read before the thread starts, because the shared connection will be busy with the UPDATE
    // when the kill is due.
    const unsigned long session = shared.GetThreadId();
    std::thread killer([&db, session] {
        // Leaves the UPDATE time to reach the server and block on the row; killed earlier, the
        // session would end before the change was sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        db.Exec("KILL CONNECTION " + std::to_string(session));
    });
    try {
        // Names the change and supplies a way to read it back. The reader receives a connection as
        // its argument, because the session that sent the change is dead by then. It must be in
        // scope while the statement runs.
        const sql::WritingScope writing(QStringLiteral("Rotate 90 for the setting"), [](sql::Server& connection) {
            const std::unique_ptr<sql::Result> rows =
                connection.Query("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'");
            return QStringLiteral("Rotate %1 for the setting").arg(sql::Result::GetSingleValue(rows.get()).ToQString());
        });
        shared.Query("UPDATE Settings SET IntegerValue = 90 WHERE KeyName = 'Rotation'");
        ADD_FAILURE() << "the statement of the ended session raised nothing";
    } catch (const sql::MySql::Error& error) {
        // The session ended with the statement already sent, so the client cannot tell whether it
        // took effect.
        EXPECT_TRUE(error.IsOutcomeUnknown()) << error.what();
    }
    // Joined before db is used on this thread again, since the killer uses it too.
    killer.join();
    holder->Rollback();

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    // The only scripted host went to the first connect, so this prompt is answered with Cancel.
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr)) << "the prompt was cancelled";
    // Both are undone before the ASSERT below, which would leave the function on failure with a
    // listener registered for a dead local.
    sql::SetConnectionLostListener(&owner, nullptr);
    sql::SetStatementWait(previousWait);
    ASSERT_EQ(prompts.asked().size(), 1u);
    const QString words = prompts.asked()[0].text;
    EXPECT_TRUE(words.contains(QStringLiteral("The job \"Spring\" was closed on this workstation. Whether its last "
                                              "change, Rotate 90 for the setting, was saved is not known")))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("The database now holds Rotate 0 for the setting."))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("not saved"))) << words.toStdString();
    // Confirms on another session that the 0 in the message is what the table really holds.
    EXPECT_EQ(sqltest::QueryRows(db.Admin(), "SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'")[0][0],
              QStringLiteral("0"));
}

TEST_F(ConnectLoopTest, AServerThatIsGoneIsToldAndAnotherIsAskedForWithTheOtherFieldsKept)
{
    // A second server that this test may stop without disturbing the environment's.
    sqltest::OwnServer doomed;
    ASSERT_TRUE(doomed.Running());
    sqltest::TestDatabase other("moved");
    const std::shared_ptr<sql::MySql> doomedAdmin = doomed.Connect(QString());
    ASSERT_TRUE(doomedAdmin);
    // The same database name exists on both servers, so only the host needs to change in the
    // second prompt.
    sqltest::CopyJobDatabase(*doomedAdmin, other.Name());
    doomed.TakeEnvironmentLogin();
    // This one login is used on both servers, for the same reason.
    const sqltest::PrivateServer login = *sqltest::FindPrivateServer();
    UseLogin(doomed.HostText(), login.user, login.password, other.Name());
    // Counts the listener's calls, and its address doubles as the listener's key.
    int closed = 0;
    sql::SetConnectionLostListener(&closed, [&] {
        ++closed;
        return QStringLiteral("Spring 2024");
    });

    // The first connect takes the doomed server; the second, after the stop, takes the
    // environment's.
    m_hosts = {doomed.HostText(), EnvironmentHost()};
    ASSERT_TRUE(sql::ConnectSqlServer(nullptr));
    EXPECT_EQ(sql::GetMySqlServer()->ServerName(), doomed.HostText());
    doomed.Stop();

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    // One call does it all: it finds the session dead, fails to reopen it, has the job closed
    // through the listener, tells the user, and prompts for another server.
    EXPECT_TRUE(sql::ConnectSqlServer(nullptr));
    sql::SetConnectionLostListener(&closed, nullptr);

    EXPECT_EQ(closed, 1);
    ASSERT_EQ(prompts.asked().size(), 1u);
    const ScriptedPrompts::Asked& told = prompts.asked().front();
    EXPECT_EQ(told.text, QStringLiteral("The connection to the database server \"%1\" was lost, and the server does "
                                        "not answer. The job \"Spring 2024\" was closed on this workstation; its last "
                                        "change was not saved.\n\nConnect to this server again, or to another one.")
                             .arg(doomed.HostText()));
    // The style word also carries the button flags, so the icon is masked out before comparing.
    EXPECT_EQ(told.style & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_FALSE(told.details.isEmpty()) << "the server's own answer goes under Details";
    EXPECT_FALSE(told.text.contains(QStringLiteral("MySQL Error")));

    // The first prompt belongs to the connect before the stop. The second must open with the lost
    // host and the other three fields unchanged.
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[1].host, doomed.HostText());
    EXPECT_EQ(m_shown[1].user, login.user);
    EXPECT_EQ(m_shown[1].password, login.password);
    EXPECT_EQ(m_shown[1].database, other.Name());
    EXPECT_EQ(sql::GetMySqlServer()->ServerName(), EnvironmentHost());
    EXPECT_NO_THROW(sql::GetMySqlServer()->Query("SELECT COUNT(*) FROM Jobs"));
}

TEST_F(ConnectLoopTest, CancellingAfterTheServerWentLeavesNoConnection)
{
    sqltest::OwnServer doomed;
    ASSERT_TRUE(doomed.Running());
    doomed.TakeEnvironmentLogin();
    const sqltest::PrivateServer login = *sqltest::FindPrivateServer();
    UseLogin(doomed.HostText(), login.user, login.password, QStringLiteral("quillmar_test"));
    // Used up by the first connect, so the prompt after the stop is cancelled.
    m_hosts = {doomed.HostText()};
    ASSERT_TRUE(sql::ConnectSqlServer(nullptr));
    doomed.Stop();

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
    ASSERT_EQ(prompts.asked().size(), 1u);
    // No job was open on it: nothing is said of changes.
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("The connection to the database server \"%1\" was lost, and "
                                                      "the server does not answer.\n\nConnect to this server again, "
                                                      "or to another one.")
                                           .arg(doomed.HostText()));
    EXPECT_EQ(m_shown.size(), 2u);
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
    // After Cancel the holder keeps a closed connection. A statement on it must raise an error
    // that callers recognise as a lost connection.
    try {
        sql::GetMySqlServer()->Query("SELECT 1");
        ADD_FAILURE() << "a closed connection ran a statement";
    } catch (const sql::MySql::Error& error) {
        EXPECT_TRUE(error.IsConnectionLost());
    }
}

// The connect for a job names the job in every prompt; a host that could not be reached is
// shown again to be mended, but a user who gives up keeps the settings there were before.
TEST_F(ConnectLoopTest, AHostThatFailedIsNotKeptWhenTheUserGivesUp)
{
    const sqltest::PrivateServer login = *sqltest::FindPrivateServer();
    UseLogin(EnvironmentHost(), login.user, login.password, QStringLiteral("rosenau"));
    // Port 1 of the local machine, where no server is expected, so the attempt fails without
    // leaving the machine.
    const QString nowhere = QStringLiteral("127.0.0.1:1");
    // The first prompt answers with the failing host, the second is cancelled.
    m_hosts = {nowhere};
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr, QStringLiteral("Spring 2024")));
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0].host, EnvironmentHost());
    EXPECT_EQ(m_shown[1].host, nowhere) << "the failed host is offered to be mended";
    EXPECT_EQ(m_jobs, QStringList({QStringLiteral("Spring 2024"), QStringLiteral("Spring 2024")}));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("The database server \"127.0.0.1:1\" could not be "
                                                                  "reached for the job \"Spring 2024\"")))
        << prompts.asked()[0].text.toStdString();
    // Although the second prompt displayed the failed host, cancelling puts the original one back,
    // so a typing error does not become the saved server.
    const ConnectionSettings& kept = GetConnectionSettings();
    EXPECT_EQ(kept.host, EnvironmentHost());
    EXPECT_EQ(kept.user, login.user);
    EXPECT_EQ(kept.password, login.password);
    EXPECT_EQ(kept.database, QStringLiteral("rosenau"));
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
}

// What the error box of the standard handler chain shows for a failed statement: words, with
// the server's number, text and statement under Details only.
TEST(DatabaseFailures, AreToldInWordsWithTheServersTextUnderDetails)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db("words");
    struct Case {
        const char* name;
        // A std::function, because the last case captures db while the others capture nothing.
        std::function<void(sql::MySql&)> fail;
        QString words;      // the box's text
        const char* detail; // the start of its Details
        const char* statement; // in the Details, where the failure has one
    };
    // A session of its own, so killing it leaves the one db uses for KILL intact.
    const std::shared_ptr<sql::MySql> victim = db.Connect();
    ASSERT_TRUE(victim);
    const QString where = EnvironmentHost();
    // The killed connection must come last, since the other cases need the same session alive. Its
    // detail leaves the error number open, as that can depend on how the client notices the loss.
    const Case cases[] = {
        {"a refused statement", [](sql::MySql& c) { c.Query("SELEC 1"); },
         QStringLiteral("The job database could not carry out the operation, so what it was to change was not saved. "
                        "The database's answer is under Details."),
         "MySQL Error (1064): ", "Statement \"SELEC 1\""},
        {"a read of a table that is not there",
         [](sql::MySql& c) { c.Query("SELECT Name FROM NoSuchTable"); },
         QStringLiteral("The job database could not answer what the program asked of it, so what it shows may be "
                        "incomplete; nothing was changed. The database's answer is under Details."),
         "MySQL Error (1146): ", "Statement \"SELECT Name FROM NoSuchTable\""},
        {"a connection the server ended",
         [&](sql::MySql& c) {
             db.Exec("KILL " + std::to_string(c.GetThreadId()));
             c.Query("UPDATE Jobs SET Name='Renamed' WHERE JobID=0");
         },
         QStringLiteral("The connection to the database server \"%1\" was lost while the job \"Spring 2024\" was "
                        "open, so its last change was not saved.")
             .arg(where),
         "MySQL Error (", nullptr},
    };
    // Its address is the key under which the subject is registered and forgotten.
    int token = 0;
    // Gives the connection the job's name, which the lost-connection message quotes.
    sql::SetConnectionSubject(*victim, &token, [] { return CStringW(u"Spring 2024"); });
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        try {
            each.fail(*victim);
            ADD_FAILURE() << "nothing failed";
        } catch (...) {
            // Reports the exception being handled, so it has to be called inside the catch block.
            ReportCurrentException();
        }
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, each.words);
        EXPECT_TRUE(prompts.asked()[0].details.startsWith(QString::fromLatin1(each.detail)))
            << prompts.asked()[0].details.toStdString();
        if (each.statement) {
            EXPECT_TRUE(prompts.asked()[0].details.contains(QString::fromLatin1(each.statement)));
        }
    }
    // Removed while the token and the connection still exist.
    sql::ForgetConnectionSubject(*victim, &token);
}
