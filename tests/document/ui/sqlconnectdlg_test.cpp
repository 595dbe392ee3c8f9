// The connect dialog as the program installs it: the connect loop of the job database asks
// through it.

#include "document/ui/sqlconnectdlg.h"

#include "platform/prompt.h"
#include "sql/connection.h"
#include "sql/mysql.h"
#include "sqltest/memoryvault.h"
#include "sqltest/silenthost.h"
#include "sqltest/testdatabase.h"
#include "platform/profile.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

using sql::ConnectionSettings;
using sql::GetConnectionSettings;

namespace {

// Answers the connection dialogs that a call shows, one action per dialog in order; a
// dialog with no action left is cancelled and counted.
class DialogScript {
public:
    using Action = std::function<void(CSqlConnectDlg&)>;

    // The connect call under test blocks while its modal dialog is up, so the test cannot act
    // after it. The timer keeps firing in the dialog's own event loop and looks every 10 ms for
    // something to answer. The lambda holds this object's address, so the script must stay where
    // it was built.
    DialogScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    // Actions are used up in the order they were added; returning the script itself lets a test
    // chain them like the dialogs it expects.
    DialogScript& then(Action action)
    {
        m_actions.push_back(std::move(action));
        return *this;
    }

    int shown() const { return m_shown; }
    int unexpected() const { return m_unexpected; }

    // The check comes first because a click on a disabled button does nothing. If it fails, only
    // the action ends, and Poll then reports the open dialog and rejects it.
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
        // The host is captured by value, since the action runs long after this function has
        // returned. Clearing and typing go through key events, so the dialog sees the same edits
        // as from a user.
        return [host](CSqlConnectDlg& dialog) {
            dialog.hostEdit()->selectAll();
            QTest::keyClick(dialog.hostEdit(), Qt::Key_Delete);
            QTest::keyClicks(dialog.hostEdit(), host);
            Ok()(dialog);
        };
    }

private:
    // Answers the modal connect dialog on top, at most once per dialog object. Anything else that
    // is modal, or a dialog not yet visible, is left for a later tick.
    void Poll()
    {
        auto* dialog = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("scripted").toBool())
            return;
        // The mark is set before the action runs, so a tick that arrives while this dialog is
        // still up does not spend a second action on it. It sits on the widget, so a newly built
        // dialog counts as a new showing.
        dialog->setProperty("scripted", true);
        ++m_shown;
        // Rejecting lets the blocked connect call return, so an extra dialog does not hang the
        // test run.
        if (m_actions.empty()) {
            ++m_unexpected;
            dialog->reject();
            return;
        }
        // Taken off the queue before it runs, so the queue already stands at the next dialog's
        // action while this one is being answered.
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(*dialog);
        // A marked dialog gets no further action, so one left open would block for good. It is
        // rejected here after the failure is recorded.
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
    // The settings are one shared object that the dialogs write to, so a full copy is taken before
    // the test changes them.
    void SetUp() override { m_saved = GetConnectionSettings(); }
    // Closing matters as much as restoring: with the shared connection still open, the next
    // ConnectSqlServer would succeed at once and show no dialog for its script to answer.
    void TearDown() override
    {
        GetConnectionSettings() = m_saved;
        sql::GetMySqlServer()->Close();
    }

    // Settings that reach the private server's database of that name.
    static void PointAt(const QString& database)
    {
        // Needs a private server to exist, so callers put QUILLMAR_REQUIRE_MYSQL before this call.
        const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
        ConnectionSettings& s = GetConnectionSettings();
        // Host and port share one text, in the same "host:port" form that a user types into the
        // dialog.
        s.host = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        s.user = server.user;
        s.password = server.password;
        s.database = database;
        s.rememberPassword = false;
    }

    ConnectionSettings m_saved;
    // Takes the place of message boxes: a test queues the replies with answer() beforehand and
    // reads what was said from asked().
    ScriptedPrompts m_prompts;
    // No test reaches the desktop's keyring.
    sqltest::MemoryPasswordVault m_vault;
};

} // namespace

TEST_F(ConnectTest, TheDialogReachesThePrivateServer)
{
    // The path is: OK with a bad port, a warning, the dialog again, a corrected host, connected.
    // One call to ConnectSqlServer runs through all of it.
    QUILLMAR_REQUIRE_MYSQL();
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    PointAt(server.database);
    // PointAt has already set a working user, password and database, so the port "12a", which is
    // no number, is the one thing wrong.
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
    // The style holds button and icon bits in one value; the mask leaves the icon bits for the
    // comparison.
    EXPECT_EQ(m_prompts.asked()[0].style & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(sql::GetMySqlServer()->IsOpen());
    EXPECT_EQ(sql::ConnectedDatabaseName(), server.database.toStdU16String());
    EXPECT_EQ(GetConnectionSettings().host, QStringLiteral("127.0.0.1:%1").arg(server.port));

    // Connected: no dialog, no message.
    EXPECT_TRUE(sql::ConnectSqlServer(nullptr));
    // Both counts are totals since the start of the test, so unchanged numbers mean that the
    // second call asked nothing.
    EXPECT_EQ(script.shown(), 2);
    EXPECT_EQ(m_prompts.asked().size(), 1u);
}

// The words name the server with its port, the database and the job the connect was for, and
// how a job database is made; the library's text is under Details.
TEST_F(ConnectTest, AMissingDatabaseIsSaidInWordsAndBringsTheDialogAgain)
{
    QUILLMAR_REQUIRE_MYSQL();
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    // Host, user and password stay right, so the server is reached and it is the server that
    // refuses the name, with error 1049.
    PointAt(QStringLiteral("no_such_database"));
    DialogScript script;
    // OK tries the missing database; after the message the dialog returns, and Cancel is what ends
    // the loop with false.
    script.then(DialogScript::Ok()).then(DialogScript::Cancel());
    m_prompts.answer(IDOK);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr, QStringLiteral("Spring")));
    EXPECT_EQ(script.shown(), 2);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.port);
    // %1 stands twice in the text and both places take the same host and port, once as the
    // server's name and once after --host.
    EXPECT_EQ(m_prompts.asked()[0].text,
              QStringLiteral("The job database \"no_such_database\" does not exist on the database server \"%1\".\n\n"
                             "Check the database name. A job database is made with the command\n"
                             "    quillmar-create-jobdb --host %1 --user %2 no_such_database")
                  .arg(where, server.user));
    // Only the start is compared; the failure output shows the whole text if the library words it
    // otherwise.
    EXPECT_TRUE(m_prompts.asked()[0].details.startsWith(QStringLiteral("MySQL Error (1049): Unknown database")))
        << m_prompts.asked()[0].details.toStdString();
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
}

// A server that is not there is named with its port, for the job the connect was for.
TEST_F(ConnectTest, AServerThatDoesNotRunIsNamedWithTheJob)
{
    // This test wants the connection to fail, so it runs without a private server and fills in the
    // settings by hand instead of through PointAt.
    const int port = sqltest::UnusedPort();
    ConnectionSettings& settings = GetConnectionSettings();
    settings.host = QStringLiteral("127.0.0.1:%1").arg(port);
    settings.user = QStringLiteral("ann");
    settings.password = QStringLiteral("secret");
    settings.database = QStringLiteral("orvalline");
    settings.rememberPassword = false;
    DialogScript script;
    script.then(DialogScript::Ok()).then(DialogScript::Cancel());
    m_prompts.answer(IDOK);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr, QStringLiteral("Spring")));
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    const QString words = m_prompts.asked()[0].text;
    // The opening sentence is checked in full, with server, job and database; of what follows,
    // only the mention of "host:port" is required.
    EXPECT_TRUE(words.startsWith(QStringLiteral("The database server \"127.0.0.1:%1\" could not be reached for the "
                                                "job \"Spring\" (job database \"orvalline\").")
                                     .arg(port)))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("\"host:port\""))) << words.toStdString();
    // The error number is left open, as the test does not depend on which connection error the
    // library reports.
    EXPECT_TRUE(m_prompts.asked()[0].details.startsWith(QStringLiteral("MySQL Error (")));
}

// The dialog of a connect for a job names the job; a host typed in and found unreachable is
// offered again to be mended, and once the user gives up the settings (which the profile
// keeps for the next start) are those there were before.
TEST_F(ConnectTest, TheDialogNamesTheJobAndAHostThatFailedIsNotKept)
{
    QUILLMAR_REQUIRE_MYSQL();
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    PointAt(server.database);
    // Read before the connect starts, because pressing OK in the first dialog puts another host in
    // its place.
    const QString good = GetConnectionSettings().host;
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(sqltest::UnusedPort());
    QStringList jobLines;
    QStringList hosts;
    // Records what each dialog shows at the moment it is answered; the dialogs are gone by the
    // time the lists are compared. A hidden job line is stored as an empty string, so it cannot
    // pass for a visible one with the right text.
    const auto look = [&](CSqlConnectDlg& dialog) {
        jobLines << (dialog.jobLine()->isVisible() ? dialog.jobLine()->text() : QString());
        hosts << dialog.hostEdit()->text();
    };
    DialogScript script;
    script
        .then([&](CSqlConnectDlg& dialog) {
            look(dialog);
            testsupport::SaveScreenshot(dialog, QStringLiteral("sql-connect-for-job"));
            DialogScript::TypeHostThenOk(nowhere)(dialog);
        })
        .then([&](CSqlConnectDlg& dialog) {
            look(dialog);
            DialogScript::Cancel()(dialog);
        });
    m_prompts.answer(IDOK);
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr, QStringLiteral("Spring 2024")));
    const QString named =
        QStringLiteral("To open the job \"Spring 2024\", connect to the database server that holds it.");
    // Two equal entries: the job is still named when the dialog comes back after the failure.
    EXPECT_EQ(jobLines, QStringList({named, named}));
    // The second dialog starts from the host that failed, not from the stored one, so a typing
    // slip can be corrected in place.
    EXPECT_EQ(hosts, QStringList({good, nowhere}));
    // Cancelling after the failed attempt brings back the earlier host, although OK had already
    // been pressed on the other one.
    EXPECT_EQ(GetConnectionSettings().host, good);

    // Without a job, no line names one.
    CSqlConnectDlg plain;
    // A child widget counts as visible only once its window is shown, so without this call the
    // check below would pass for any dialog. Shown this way the dialog is not modal, and the
    // script leaves it alone.
    plain.show();
    EXPECT_FALSE(plain.jobLine()->isVisible());
}

TEST_F(ConnectTest, CancelAnswersFalseWithoutAMessage)
{
    DialogScript script;
    // No reply is queued for a message box and no server is required, since Cancel in the first
    // dialog ends the call before a connection is tried.
    script.then(DialogScript::Cancel());
    EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
    EXPECT_EQ(script.shown(), 1);
    EXPECT_TRUE(m_prompts.asked().empty());
}

TEST_F(ConnectTest, ADatabaseOfAnotherSchemaIsRefused)
{
    QUILLMAR_REQUIRE_MYSQL();
    struct Case {
        // Statement that spoils one version entry of a fresh job database; null means that the
        // server's own "mysql" database is used instead.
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
        // Built anew in each round, so the version changed by one case is not seen by the next.
        sqltest::TestDatabase db("refused");
        if (c.change)
            db.Exec(c.change);
        PointAt(c.change ? db.Name() : QStringLiteral("mysql"));
        // A recorder for this round alone, used instead of the fixture's; asked() starts empty,
        // and exactly one message can be expected for each case.
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        DialogScript script;
        script.then(DialogScript::Ok());
        EXPECT_FALSE(sql::ConnectSqlServer(nullptr));
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QString::fromLatin1(c.message));
        // Masks out the icon bits and checks that the message offers nothing but OK.
        EXPECT_EQ(prompts.asked()[0].style & MB_TYPEMASK, MB_OK);
        // The server itself accepted the login here, so the connection has to be closed again
        // after the refusal.
        EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
    }
}

TEST_F(ConnectTest, OkNeedsAllFourTexts)
{
    // Three of the four texts are filled and the password is left empty, so a single typed
    // character decides whether OK is enabled.
    ConnectionSettings& s = GetConnectionSettings();
    s.host = QStringLiteral("h");
    s.user = QStringLiteral("u");
    s.password.clear();
    s.database = QStringLiteral("d");
    CSqlConnectDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MySQL Connect"));
    // The host field says that it takes a port.
    const auto* hint = dialog.findChild<QLabel*>(QStringLiteral("hostHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("host or host:port"))) << hint->text().toStdString();
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("sql-connect"));
    QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("p"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    // Emptying another field shows that OK follows the edits in both directions and does not
    // depend on the password alone.
    dialog.databaseEdit()->selectAll();
    QTest::keyClick(dialog.databaseEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(ConnectTest, OkStoresTheEntriesAndCancelLeavesThem)
{
    ConnectionSettings& s = GetConnectionSettings();
    // Resets the live settings through the reference. Host, user and password start empty, so the
    // typed text below is the whole entry and is not appended to older text.
    s = ConnectionSettings();
    {
        CSqlConnectDlg dialog;
        EXPECT_EQ(dialog.databaseEdit()->text(), QStringLiteral("orvalline"));
        QTest::keyClicks(dialog.hostEdit(), QStringLiteral("server:3307"));
        QTest::keyClicks(dialog.userEdit(), QStringLiteral("ann"));
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("secret"));
        dialog.rememberBox()->setChecked(true);
        // Everything has been filled in by now, so the empty host checked next shows that reject()
        // stores nothing.
        dialog.reject();
    }
    EXPECT_TRUE(s.host.isEmpty());
    {
        // A new dialog reads the settings again; the first one left them untouched, so typing
        // starts from empty fields once more.
        CSqlConnectDlg dialog;
        dialog.show();
        QTest::keyClicks(dialog.hostEdit(), QStringLiteral("server:3307"));
        QTest::keyClicks(dialog.userEdit(), QStringLiteral("ann"));
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("secret"));
        // A click toggles the box, so this relies on the default settings leaving it unticked.
        QTest::mouseClick(dialog.rememberBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(s.host, QStringLiteral("server:3307"));
    EXPECT_EQ(s.user, QStringLiteral("ann"));
    EXPECT_EQ(s.password, QStringLiteral("secret"));
    // Never typed in this test: the default name passes through the dialog unchanged.
    EXPECT_EQ(s.database, QStringLiteral("orvalline"));
    EXPECT_TRUE(s.rememberPassword);
}

// "Remember password" with a keyring that keeps it and with none: kept in the keyring only,
// or refused in words and not claimed as remembered.
struct RememberCase {
    // Becomes the last part of the test's name.
    const char* name;
    // Handed to the vault: whether it keeps a password or behaves as if there were no keyring.
    bool keyring;
    // Expected flag, both right after OK and after the settings are loaded again.
    bool remembered;
    // Expected number of message boxes; when it is not 0, one reply is queued as well.
    size_t boxes;
};

// GoogleTest finds this function by its name and argument types and prints the case's name with
// it; otherwise it would show the struct as raw bytes.
void PrintTo(const RememberCase& c, std::ostream* out) { *out << c.name; }

// Does not build on ConnectTest, so the test body brings its own vault and prompts and puts the
// settings back itself.
class RememberPassword : public ::testing::TestWithParam<RememberCase> {};

TEST_P(RememberPassword, IsKeptInTheKeyringOrSaidToBeForgotten)
{
    // Declared before the override so that it is destroyed after it: the folder still exists for
    // as long as the profile points into it.
    const QTemporaryDir folder;
    const ProfileFileOverride profile(folder.filePath(QStringLiteral("profile.ini")));
    const ConnectionSettings saved = GetConnectionSettings();
    sqltest::MemoryPasswordVault vault(GetParam().keyring);
    ScriptedPrompts prompts;
    // A reply is queued only where a message is expected; in the "Keeping" case the count below
    // must be 0.
    if (GetParam().boxes)
        prompts.answer(IDOK);
    GetConnectionSettings() = ConnectionSettings();
    {
        CSqlConnectDlg dialog;
        dialog.show();
        QTest::keyClicks(dialog.hostEdit(), QStringLiteral("server"));
        QTest::keyClicks(dialog.userEdit(), QStringLiteral("ann"));
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("s3cret-word"));
        QTest::mouseClick(dialog.rememberBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(prompts.asked().size(), GetParam().boxes);
    if (GetParam().boxes) {
        EXPECT_TRUE(prompts.asked().front().text.startsWith(QStringLiteral("The password cannot be remembered")));
    }
    // Without a keyring the box was ticked all the same, but the stored flag must come out false.
    EXPECT_EQ(GetConnectionSettings().rememberPassword, GetParam().remembered);
    EXPECT_EQ(GetConnectionSettings().password, QStringLiteral("s3cret-word")) << "used for this run either way";

    // What the next start finds: the password from the keyring, and nowhere in the clear.
    sql::SaveConnectionSettings();
    // The file is read directly below, so the saved values have to be on disk first.
    FlushProfile();
    QFile file(folder.filePath(QStringLiteral("profile.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the whole file, so the password is found under whatever key it
    // might have been written.
    EXPECT_FALSE(file.readAll().contains("s3cret-word"));
    // Wipes the copy in memory, so a password present after loading can only have come from what
    // was saved.
    GetConnectionSettings() = ConnectionSettings();
    sql::LoadConnectionSettings();
    EXPECT_EQ(GetConnectionSettings().rememberPassword, GetParam().remembered);
    // "Keeping" gets the typed password back; "Missing" gets an empty one, and the user would have
    // to type it again.
    EXPECT_EQ(GetConnectionSettings().password, GetParam().remembered ? QStringLiteral("s3cret-word") : QString());
    GetConnectionSettings() = saved;
}

// The last argument names the runs after the case, such as
// Keyrings/RememberPassword.IsKeptInTheKeyringOrSaidToBeForgotten/Keeping. GoogleTest requires
// these names to be unique and made of letters, digits or underscores, which a new case has to
// respect.
INSTANTIATE_TEST_SUITE_P(Keyrings, RememberPassword,
                         ::testing::Values(RememberCase{"Keeping", true, true, 0},
                                           RememberCase{"Missing", false, false, 1}),
                         [](const ::testing::TestParamInfo<RememberCase>& info) { return std::string(info.param.name); });
