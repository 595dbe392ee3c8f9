// The job database as a lab's workstation reaches it through the main window: the SQL job
// chooser names the server, database and user whose jobs it lists, and leads to another
// server or user without quitting; the Orders mode entered from another mode shows what other
// workstations took since.

#include "menufixture.h"

#include "controls/picklist.h"
#include "document/ui/qtdocumentdialogs.h"
#include "document/ui/sqljobdlg.h"
#include "modes/orders/ordersframe.h"
#include "modes/orders/ordersview.h"
#include "modes/orders/orderspage.h"
#include "modes/orders/ordersviewpage.h"
#include "sql/mysql.h"
#include "sqltest/memoryvault.h"
#include "support/cancelleddialogs.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <set>

using namespace apptest;

namespace {

// File > Open ..., which opens an SQL job where SQL jobs come first.
constexpr int kOpenSqlJob = 57601;

// The program's own job dialogs; a dialog the test did not expect fails it.
class ProgramDialogs : public testsupport::UnexpectedDialogsFail<QtDocumentDialogs> {};

// While it lives, each job chooser and connect dialog that comes up is handed once to the
// answer of its kind; other windows (the connect's waiting window) are left to themselves.
class DialogAnswers {
public:
    std::function<void(CSqlJobSelectDlg&)> chooser;
    std::function<void(CSqlConnectDlg&)> connect;

    DialogAnswers()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_seen.count(modal))
                return;
            if (auto* dialog = qobject_cast<CSqlJobSelectDlg*>(modal)) {
                m_seen.insert(modal);
                QObject::connect(modal, &QObject::destroyed, &m_timer, [this, modal] { m_seen.erase(modal); });
                Answer(*dialog, chooser);
            } else if (auto* dialog = qobject_cast<CSqlConnectDlg*>(modal)) {
                m_seen.insert(modal);
                QObject::connect(modal, &QObject::destroyed, &m_timer, [this, modal] { m_seen.erase(modal); });
                Answer(*dialog, connect);
            }
        });
        m_timer.start(20);
    }

private:
    template <class Dialog>
    static void Answer(Dialog& dialog, const std::function<void(Dialog&)>& answer)
    {
        if (answer)
            answer(dialog);
        else
            ADD_FAILURE() << "unexpected " << dialog.metaObject()->className();
        // A failed answer never leaves the command waiting.
        if (dialog.isVisible() && (!answer || ::testing::Test::HasFailure()))
            dialog.reject();
    }

    std::set<QWidget*> m_seen;
    QTimer m_timer;
};

void ReplaceText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Waits for the chooser's list, clicks the job's entry and OK.
void PickJob(CSqlJobSelectDlg& dialog, const QString& name)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsFilling(); }, 5000));
    CPickList* jobs = dialog.JobList();
    const QList<QListWidgetItem*> found = jobs->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString() << " is listed once";
    jobs->scrollToItem(found.front());
    QTest::mouseClick(jobs->viewport(), Qt::LeftButton, Qt::NoModifier, jobs->visualItemRect(found.front()).center());
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

class SqlServerChoiceTest : public MenuTest {
protected:
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_settings = sql::GetConnectionSettings();
        m_db = std::make_unique<ProgramJobDatabase>(QStringLiteral("choice"));
        ASSERT_NO_FATAL_FAILURE(Start(kMainlySql, m_dialogs));
        Frame().resize(1200, 900);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    void TearDown() override
    {
        MenuTest::TearDown();
        m_db.reset();
        sql::GetConnectionSettings() = m_settings;
    }

    // A job row of the database, as its administrator makes one; its "SQL:" path.
    static QString AddJob(sql::MySql& admin, const QString& name, const QString& key)
    {
        auto insert = admin.Prepare("INSERT INTO Jobs (JobKey,Name) VALUES (?,?)");
        insert->Bind(0, sql::Value(key));
        insert->Bind(1, sql::Value(name));
        insert->Execute();
        return QStringLiteral("SQL:%1:%2").arg(name, key);
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key(key), modifiers);
    }

    ProgramDialogs m_dialogs;
    std::unique_ptr<ProgramJobDatabase> m_db;
    sql::ConnectionSettings m_settings;
    sqltest::MemoryPasswordVault m_vault;
};

} // namespace

// Open SQL job, with a job open on one database as one user: the chooser says whose jobs it
// lists, and its "Server ..." closes the open job and brings the connect dialog, through
// which the user reaches another database as another user and opens a job there.
TEST_F(SqlServerChoiceTest, TheJobChooserLeadsToAnotherServerOrUserWithoutQuitting)
{
    const QString spring = AddJob(m_db->Admin(), QStringLiteral("Spring"), QStringLiteral("K7P2M9QX"));
    sqltest::TestDatabase other(QStringLiteral("elsewhere"));
    AddJob(other.Admin(), QStringLiteral("Autumn"), QStringLiteral("A4T8M2NZ"));
    const sqltest::RestrictedLogin clerk(
        m_db->Admin(), {{other.Name(), "ALL PRIVILEGES"}, {other.Name() + QStringLiteral("_aux"), "ALL PRIVILEGES"}});
    ASSERT_NE(GetApp()->OpenDocumentFile(spring), nullptr);
    ASSERT_TRUE(Document().IsOpen());
    const sql::MySql& connection = *sql::GetMySqlServer();
    const QString server = connection.ServerName();
    const QString firstUser = QString::fromStdU16String(connection.Params().user);
    const QString firstDatabase = QString::fromStdU16String(connection.GetDatabaseName());
    const sqltest::PrivateServer login = *sqltest::FindPrivateServer();

    QStringList serverLines;
    QStringList connectHosts;
    int choosers = 0;
    DialogAnswers answers;
    answers.chooser = [&](CSqlJobSelectDlg& dialog) {
        ++choosers;
        serverLines << dialog.ServerLine()->text();
        ASSERT_TRUE(dialog.ServerButton()->isVisible()) << "no way to another server";
        if (choosers == 1) {
            testsupport::SaveScreenshot(dialog, QStringLiteral("sql-job-chooser-server"));
            QTest::mouseClick(dialog.ServerButton(), Qt::LeftButton);
        } else {
            PickJob(dialog, QStringLiteral("Autumn"));
        }
    };
    answers.connect = [&](CSqlConnectDlg& dialog) {
        connectHosts << dialog.hostEdit()->text();
        EXPECT_FALSE(Document().IsOpen()) << "the job stays open while its connection goes elsewhere";
        ReplaceText(dialog.hostEdit(), QStringLiteral("%1:%2").arg(login.host).arg(login.port));
        ReplaceText(dialog.userEdit(), clerk.User());
        ReplaceText(dialog.passwordEdit(), clerk.Password());
        ReplaceText(dialog.databaseEdit(), other.Name());
        dialog.rememberBox()->setChecked(false);
        testsupport::SaveScreenshot(dialog, QStringLiteral("sql-connect-other-user"));
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
    ASSERT_NO_FATAL_FAILURE(ClickThroughMenus(kOpenSqlJob));

    EXPECT_EQ(choosers, 2);
    EXPECT_EQ(connectHosts.size(), 1);
    ASSERT_EQ(serverLines.size(), 2);
    EXPECT_EQ(serverLines[0], QStringLiteral("Database \"%1\" on the server \"%2\", as the user \"%3\"")
                                  .arg(firstDatabase, server, firstUser));
    EXPECT_EQ(serverLines[1], QStringLiteral("Database \"%1\" on the server \"%2\", as the user \"%3\"")
                                  .arg(other.Name(), sql::GetMySqlServer()->ServerName(), clerk.User()));
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(QString::fromStdU16String(Document().GetTitle()), QStringLiteral("Autumn"));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Autumn"));
    EXPECT_EQ(QString::fromStdU16String(sql::GetMySqlServer()->Params().user), clerk.User());
    EXPECT_EQ(QString::fromStdU16String(sql::GetMySqlServer()->GetDatabaseName()), other.Name());
    for (const ScriptedPrompts::Asked& asked : m_prompts.asked())
        ADD_FAILURE() << "unexpected message: " << asked.text.toStdString();
    Click(57602); // File > Close, before the login goes
}
// An order another workstation takes while this one is in another mode is in the Orders
// mode's list as soon as the mode is entered again.
TEST_F(SqlServerChoiceTest, EnteringTheOrdersModeShowsWhatOtherWorkstationsTookMeanwhile)
{
    const QString spring = AddJob(m_db->Admin(), QStringLiteral("Spring"), QStringLiteral("K7P2M9QX"));
    const auto addOrder = [&] {
        m_db->Admin().Query("INSERT INTO Orders (OrderKey,JobID) SELECT RandomUserKey(),JobID FROM Jobs "
                            "WHERE JobKey='K7P2M9QX'");
        const std::unique_ptr<sql::Result> key =
            m_db->Admin().Query("SELECT OrderKey FROM Orders WHERE OrderID=LAST_INSERT_ID()");
        return sql::Result::GetSingleValue(key.get()).ToQString();
    };
    const auto listed = [&] {
        QStringList keys;
        // The page class has no meta-object of its own: findChild would answer any widget.
        auto* frame = Frame().findChild<COrdersFrame*>();
        auto* page = frame ? dynamic_cast<COrdersPage*>(frame->View().Page(COrdersView::OrdersPage)) : nullptr;
        if (!page)
            return keys;
        for (int row = 1; row < page->Grid().GetRowCount(); ++row) {
            const QString key = QString::fromStdU16String(page->ParseRowKey(row).orderKey);
            if (!key.isEmpty() && !keys.contains(key))
                keys << key;
        }
        keys.sort();
        return keys;
    };
    const QString first = addOrder();
    ASSERT_NE(GetApp()->OpenDocumentFile(spring), nullptr);

    ASSERT_NO_FATAL_FAILURE(Press(Qt::Key_F4, Qt::ShiftModifier));
    ASSERT_EQ(Frame().GetCurrentMode(), OrdersMode().number);
    auto* tabs = Frame().findChild<COrdersFrame*>()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(COrdersViewTabs::OrdersPage).center());
    EXPECT_EQ(listed(), QStringList{first});

    ASSERT_NO_FATAL_FAILURE(Press(Qt::Key_F4));
    ASSERT_NE(Frame().GetCurrentMode(), OrdersMode().number);
    const QString second = addOrder();
    ASSERT_NO_FATAL_FAILURE(Press(Qt::Key_F4, Qt::ShiftModifier));
    ASSERT_EQ(Frame().GetCurrentMode(), OrdersMode().number);
    QStringList both{first, second};
    both.sort();
    EXPECT_EQ(listed(), both) << "the order taken elsewhere is missing on entry";
    testsupport::SaveScreenshot(Frame(), QStringLiteral("orders-entry-read-afresh"));
    for (const ScriptedPrompts::Asked& asked : m_prompts.asked())
        ADD_FAILURE() << "unexpected message: " << asked.text.toStdString();
}
