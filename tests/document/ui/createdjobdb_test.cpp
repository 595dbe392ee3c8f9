// A job database made by quillmar-create-jobdb, used as the user uses it: connected to
// through the connection dialog, a job created and opened through the job dialog, people
// added and removed, the find dialogs searched, the job deleted. Every outcome is read
// back on a connection of the test's own.

#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/store/selectevents.h"
#include "document/details/detailsvalues.h"
#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "document/ui/finddlg.h"
#include "document/ui/sqljobdlg.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "document/ui/sqlconnectdlg.h"
#include "sqltest/memoryvault.h"
#include "sqltest/testdatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

namespace {

// Runs the tool on the private server; its exit code, and its output in `output`.
int RunCreateJobDb(const sqltest::PrivateServer& server, const QString& database, QString* output)
{
    QProcess tool;
    // The password goes through standard input and not the argument list, where other processes
    // could read it.
    tool.start(QStringLiteral(QUILLMAR_CREATE_JOBDB),
               {QStringLiteral("--host"), QStringLiteral("%1:%2").arg(server.host).arg(server.port),
                QStringLiteral("--user"), server.user, QStringLiteral("--password-stdin"), database});
    // A return of -1 covers a tool that did not start, ran out of time or crashed. In the first
    // two cases output is left untouched.
    if (!tool.waitForStarted())
        return -1;
    tool.write(server.password.toUtf8() + "\n");
    // Closing the channel gives the tool an end of input after the one password line.
    tool.closeWriteChannel();
    // Two minutes, in milliseconds. On a timeout the QProcess destructor kills the tool, so it
    // does not outlive the call.
    if (!tool.waitForFinished(120000))
        return -1;
    *output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// Clicks OK on the connection dialog when it shows.
class ConnectDialogOk {
public:
    // The connection dialog blocks its caller in a modal loop, so the click has to come from a
    // timer that the loop itself serves. The timer is a member, so polling ends with the object.
    ConnectDialogOk()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Counts ticks that find the dialog open. A dialog that stayed open would be counted
            // again 10 ms later, so a final value of 1 means the first click closed it.
            ++shown;
            QPushButton* ok = dialog->buttons()->button(QDialogButtonBox::Ok);
            if (ok->isEnabled())
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                dialog->reject();
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QTimer m_timer;
};

// The selections the document announces.
class Selections : public EventSink {
public:
    // Other events pass by unrecorded; the return value of 0 is the same for them and for
    // selections.
    long OnEvent(EventSource*, Event& event) override
    {
        if (auto* item = EventCast<ItemSelectEvent>(event))
            subjects.push_back({item->id, item->mode});
        return 0;
    }
    std::vector<std::pair<CObjectID, int>> subjects;
};

// The lists fill while events are processed, so this keeps the event loop turning for up to 5
// seconds and gives false if the fill has not ended by then.
bool Filled(CSqlJobSelectDlg& dialog)
{
    return QTest::qWaitFor([&dialog] { return !dialog.IsFilling(); }, 5000);
}

bool Filled(CSqlFindDlg& dialog)
{
    return QTest::qWaitFor([&dialog] { return !dialog.IsFilling(); }, 5000);
}

QStringList Entries(const CPickList& list)
{
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// The text goes unquoted into the SQL below, so it has to be the plain number the SQL store uses
// as id. An empty id would break the statement.
QString Id(const CObjectID& id)
{
    return QString::fromStdU16String(id.text());
}

// Fixture for one private database per process. It swaps the program's profile file, connection
// settings and SQL store factory, and TearDown undoes the settings and the factory before dropping
// the databases.
class CreatedJobDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // After a skip GoogleTest still runs TearDown, which then finds m_admin null and leaves at
        // once, because nothing has been replaced yet.
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_server = *sqltest::FindPrivateServer();
        // The process id keeps test runs going on at the same time on one server out of each
        // other's databases.
        m_name = QStringLiteral("qt_%1_createdjobdb").arg(QCoreApplication::applicationPid());
        m_admin = sqltest::Connect(QString());
        ASSERT_TRUE(m_admin);
        // Clears what an earlier run with the same process id may have left, since the tool is to
        // create the database afresh.
        DropDatabases();
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        m_savedSettings = sql::GetConnectionSettings();
        // The program's own SQL store, on the shared connection.
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreSql, {});
        // Comes after the earlier factory has been taken out and saved, so that TearDown puts back
        // that one and not the one installed here.
        InstallSqlStore();
    }

    void TearDown() override
    {
        if (!m_admin)
            return;
        // The program's shared connection is closed before the database under it is dropped and
        // before the settings it was opened with are replaced.
        sql::GetMySqlServer()->Close();
        sql::GetConnectionSettings() = m_savedSettings;
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql, m_previousFactory);
        DropDatabases();
    }

    void DropDatabases()
    {
        // The tool makes two databases, the named one and a companion with the suffix _aux. IF
        // EXISTS covers a test that stopped before either was made.
        for (const QString& name : {m_name, m_name + QStringLiteral("_aux")})
            m_admin->Query("DROP DATABASE IF EXISTS " + m_admin->QuoteIdentifier(name.toStdU16String()));
    }

    // The first column of the first row on the test's own connection; "" for no row.
    std::string Single(const QString& sql)
    {
        const std::unique_ptr<sql::Result> result = m_reader->Query(sql.toStdString());
        if (!result->Next())
            return std::string();
        sql::Value value;
        // A NULL column becomes the text "NULL", which keeps it apart from the empty string for no
        // row.
        return result->GetColumn(0, value) ? value.ToQString().toStdString() : std::string("NULL");
    }

    // The argument is all that follows FROM, so it may bring a condition, as in "Folders WHERE
    // JobID=7". COUNT(*) yields a row even for an empty table, so there is a number to parse.
    int Count(const QString& sql) { return std::stoi(Single(QStringLiteral("SELECT COUNT(*) FROM ") + sql)); }

    // Rows of any table of the database that name the object in one of the columns: what a
    // removal must leave none of.
    std::map<std::string, int> RowsNaming(const QStringList& columns, const CObjectID& id)
    {
        std::map<std::string, int> rows;
        // The tables come from the server's own catalogue, so a table added to the schema later is
        // covered without a change here. Two columns are joined to IN ('FolderID','ParentID'). The
        // companion database is outside this search.
        const std::unique_ptr<sql::Result> tables = m_reader->Query(
            QStringLiteral("SELECT TABLE_NAME,COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='%1' "
                           "AND COLUMN_NAME IN ('%2')")
                .arg(m_name, columns.join(QStringLiteral("','")))
                .toStdString());
        // The pairs are gathered first because Count() sends further queries on the same
        // connection, and the catalogue result should be read to its end before that.
        std::vector<std::pair<QString, QString>> found;
        while (tables->Next()) {
            sql::Value table, column;
            tables->GetColumn(0, table);
            tables->GetColumn(1, column);
            found.emplace_back(table.ToQString(), column.ToQString());
        }
        // A misspelt column name would match no table and make the removal look complete, so
        // finding nothing counts as a failure.
        EXPECT_FALSE(found.empty()) << columns.join(QLatin1Char(',')).toStdString();
        for (const auto& [table, column] : found) {
            const int count = Count(QStringLiteral("`%1` WHERE `%2`=%3").arg(table, column, Id(id)));
            // Zero counts are left out: an empty map means nothing remains, and a failure prints
            // the table and column together with the number of rows left.
            if (count != 0)
                rows[(table + QLatin1Char('.') + column).toStdString()] = count;
        }
        return rows;
    }

    sqltest::PrivateServer m_server;
    QString m_name;
    // Connected without a database, because it has to work before the tool has made one and after
    // it is dropped.
    std::shared_ptr<sql::MySql> m_admin;
    // Null until the test body connects it, which it can do once the tool has run. Single(),
    // Count() and RowsNaming() need it.
    std::shared_ptr<sql::MySql> m_reader;
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    sql::ConnectionSettings m_savedSettings;
    CTheDocument::StoreFactory m_previousFactory;
    sqltest::MemoryPasswordVault m_vault;
};

// One continuous story in which each stage works on the rows of the stage before, so the order of
// the blocks matters. What the program did is checked by SQL on m_reader, beside what the document
// itself answers.
TEST_F(CreatedJobDatabaseTest, AJobLivesAndDiesInADatabaseTheToolMade)
{
    ScriptedPrompts prompts; // any message box fails the test

    // The tool makes the database and its companion.
    QString output;
    // Asserted, since nothing below can work without the database.
    ASSERT_EQ(RunCreateJobDb(m_server, m_name, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Created the job database ") + m_name)) << output.toStdString();
    m_reader = sqltest::Connect(m_name);
    ASSERT_TRUE(m_reader);
    // Besides being empty, the table has to exist for this query to give a number, so the line
    // also proves that the companion database was made.
    EXPECT_EQ(Count(QStringLiteral("`%1_aux`.ImageSizes").arg(m_name)), 0);

    // Connecting: the connection dialog with the user's entries, and the schema check.
    sql::ConnectionSettings& settings = sql::GetConnectionSettings();
    settings.host = QStringLiteral("%1:%2").arg(m_server.host).arg(m_server.port);
    settings.user = m_server.user;
    settings.password = m_server.password;
    settings.database = m_name;
    settings.rememberPassword = false;
    settings.lastOpenSeason = settings.lastOpenWorkspace = settings.lastOpenAccount = 0;
    {
        ConnectDialogOk answer;
        // The call returns after the dialog has closed. The inner block then ends the clicking
        // timer before other dialogs come up.
        ASSERT_TRUE(sql::ConnectSqlServer(nullptr));
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(sql::ConnectedDatabaseName(), m_name.toStdU16String());

    // A new job through the job dialog's new form.
    const SqlJobDialogRunner previousRunner = SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        // Waits for the first fill before typing, and once more after typing, because the text
        // starts a new fill and OK is judged on its result.
        if (!Filled(dialog))
            return int(QDialog::Rejected);
        QTest::keyClicks(dialog.JobEdit(), QStringLiteral("Spring portraits"));
        if (!Filled(dialog))
            return int(QDialog::Rejected);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        // The runner takes the place of the modal loop, so it closes the dialog itself and hands
        // back the result the caller would have received.
        dialog.accept();
        return dialog.result();
    });
    CStringW path;
    NewJobParameters parameters;
    ASSERT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("New job"), true, path, &parameters));
    // A new job has no key yet, so the path is just the prefix and the name. Opening an existing
    // job later gives "SQL:", the name, a colon and the key.
    EXPECT_EQ(path, CStringW(u"SQL:Spring portraits"));

    CTheDocument document(CTheDocument::StoreSql);
    ASSERT_EQ(document.GetStoreType(), int(CTheDocument::StoreSql));
    ASSERT_TRUE(document.NewFile(&path, 0, &parameters, false));
    const std::string job = Single(QStringLiteral("SELECT JobID FROM Jobs WHERE Name='Spring portraits'"));
    // An empty id would turn the later conditions into broken SQL, so the test stops here.
    ASSERT_FALSE(job.empty());
    const QString jobId = QString::fromStdString(job);
    EXPECT_EQ(Count(QStringLiteral("Jobs")), 1);
    // Three checks in one string: a key length of 8, IsActive 1 and IsPrePaid 1 join to "811".
    EXPECT_EQ(Single(QStringLiteral("SELECT CONCAT(LENGTH(JobKey),IsActive,IsPrePaid) FROM Jobs")), "811");
    const CStringW key = document.GetJobKey();
    EXPECT_EQ(QString::fromStdU16String(key).toStdString(), Single(QStringLiteral("SELECT JobKey FROM Jobs")));

    // Closed and opened again through the dialog's open form, which answers its key.
    ASSERT_TRUE(document.CloseFile());
    SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        if (!Filled(dialog))
            return int(QDialog::Rejected);
        QTest::keyClicks(dialog.JobEdit(), QStringLiteral("Spring"));
        if (!Filled(dialog))
            return int(QDialog::Rejected);
        // The typed beginning of the name is enough to narrow the list to the job, and accept()
        // takes it from there.
        EXPECT_EQ(Entries(*dialog.JobList()), QStringList{"Spring portraits"});
        dialog.accept();
        return dialog.result();
    });
    // Cleared so that the comparison below sees what this call wrote and not the path of the new
    // job.
    path.clear();
    ASSERT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("Open job"), false, path, nullptr));
    SetSqlJobDialogRunner(previousRunner);
    EXPECT_EQ(path, u"SQL:Spring portraits:" + key);
    ASSERT_TRUE(document.OpenFile(path, 0));
    EXPECT_EQ(document.GetJobName(), CStringW(u"Spring portraits"));

    // People.
    const CObjectID classOne = document.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID groupA = document.AddFolder(classOne, u"Group A", CDetailsValues());
    const CObjectID anna = document.AddItemWithFlags(classOne, false);
    const CObjectID ben = document.AddItemWithFlags(groupA, false);
    document.SetItemLabel(anna, u"Anna");
    document.SetItemLabel(ben, u"Ben");
    const CObjectID set = document.AddFamilySet(u"Households");
    const CObjectID smiths = document.AddFamily(set, classOne, u"Smith", CDetailsValues());
    document.AddFamilyItem(smiths, anna);
    document.AddFamilyItem(smiths, ben);
    // An empty id means the add failed; checking here keeps such an id out of the SQL that
    // follows.
    for (const CObjectID* id : {&classOne, &groupA, &anna, &ben, &set, &smiths})
        ASSERT_FALSE(id->IsEmpty());

    EXPECT_EQ(Count(QStringLiteral("Folders WHERE JobID=%1").arg(jobId)), 2);
    EXPECT_EQ(Single(QStringLiteral("SELECT Name FROM Folders WHERE ParentID=%1").arg(Id(classOne))), "Group A");
    EXPECT_EQ(Count(QStringLiteral("Subjects WHERE JobID=%1").arg(jobId)), 2);
    EXPECT_EQ(Single(QStringLiteral("SELECT FolderID FROM Subjects WHERE SubjectID=%1").arg(Id(ben))),
              Id(groupA).toStdString());
    // Needs no job condition because the database holds this one job. ORDER BY inside GROUP_CONCAT
    // fixes the order, which would otherwise be up to the server.
    EXPECT_EQ(Single(QStringLiteral("SELECT GROUP_CONCAT(Label ORDER BY Label) FROM SubjectLabels")), "Anna,Ben");
    EXPECT_EQ(Single(QStringLiteral("SELECT Name FROM FamilySets WHERE FamilySetID=%1").arg(Id(set))), "Households");
    // Name, folder and job are compared in one string: with folder 3 and job 1 it would read
    // "Smith/3/1".
    EXPECT_EQ(Single(QStringLiteral("SELECT CONCAT(Name,'/',FolderID,'/',JobID) FROM Families WHERE FamilyID=%1")
                         .arg(Id(smiths))),
              QStringLiteral("Smith/%1/%2").arg(Id(classOne), jobId).toStdString());
    EXPECT_EQ(Count(QStringLiteral("FamilyMembers WHERE FamilyID=%1").arg(Id(smiths))), 2);

    // The find dialogs, as the lookups show them through the program's dialogs.
    const QString annaKey = QString::fromStdU16String(document.GetItemKey(anna));
    // With 8 characters in the key, the 4 typed below are a true beginning of it, so the search is
    // tested on a partial key.
    ASSERT_EQ(annaKey.size(), 8);
    SqlFindDialogRunner previousFind = SetSqlFindDialogRunner([&](CSqlFindDlg& found) {
        // The runner serves every kind of find dialog. A kind other than the expected one is
        // rejected, so the lookup fails instead of waiting for input.
        auto* dialog = qobject_cast<CSqlFindItemDlg*>(&found);
        if (!dialog)
            return int(QDialog::Rejected);
        // No subject fields in a new database: only the key can be searched.
        EXPECT_FALSE(dialog->NameEdit()->isEnabled());
        EXPECT_FALSE(dialog->IdEdit()->isEnabled());
        QTest::keyClicks(dialog->KeyEdit(), annaKey.left(4));
        if (!Filled(*dialog))
            return int(QDialog::Rejected);
        // An entry shows the key, the folder in brackets and the job. Class 1 is there because
        // Anna sits directly in it.
        EXPECT_EQ(Entries(*dialog->List()),
                  QStringList{annaKey + QStringLiteral(" (Class 1) Spring portraits")});
        QTest::keyClick(dialog->KeyEdit(), Qt::Key_Down);
        dialog->accept();
        return dialog->result();
    });
    Selections selections;
    document.Subscribe(&selections);
    EXPECT_TRUE(document.LookupSubject());
    // Asserted because the next line reads element 0.
    ASSERT_EQ(selections.subjects.size(), 1u);
    EXPECT_EQ(selections.subjects[0], std::make_pair(anna, 2));
    EXPECT_EQ(document.GetJobName(), CStringW(u"Spring portraits"));

    // Images come from the import, which is not built yet: the row it writes.
    m_reader->Query(QStringLiteral("INSERT INTO Images (JobID,Type,Number,Name) VALUES (%1,-2,1,'IMG_0417')")
                        .arg(jobId)
                        .toStdString());
    // The server assigns the id on insert, so it is read back by name to compare with what the
    // dialog returns.
    const std::string image = Single(QStringLiteral("SELECT ImageID FROM Images WHERE Name='IMG_0417'"));
    SetSqlFindDialogRunner([](CSqlFindDlg& found) {
        auto* dialog = qobject_cast<CSqlFindImageDlg*>(&found);
        if (!dialog)
            return int(QDialog::Rejected);
        QTest::keyClicks(dialog->NameEdit(), QStringLiteral("IMG_04"));
        if (!Filled(*dialog))
            return int(QDialog::Rejected);
        EXPECT_EQ(Entries(*dialog->List()), QStringList{"IMG_0417, Spring portraits"});
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Down);
        dialog->accept();
        return dialog->result();
    });
    // The image search needs the store's own connection, which the SQL implementation offers and
    // the document interface used so far does not; hence the cast.
    auto* store = qobject_cast<CTheDocumentSQL*>(document.GetImpl().data());
    ASSERT_TRUE(store);
    int foundImage = 0;
    EXPECT_TRUE(GetDocumentDialogs().FindImage(nullptr, store->Connection(), foundImage));
    EXPECT_EQ(std::to_string(foundImage), image);
    // Leads from the found image back to its job, which closes the circle to the row inserted
    // above.
    EXPECT_EQ(QString::number(store->GetJobOfImage(CObjectID(QString::number(foundImage)))), jobId);
    SetSqlFindDialogRunner(previousFind);

    // Removing: every row that names the object goes.
    const QStringList familyColumns{QStringLiteral("FamilyID")};
    const QStringList subjectColumns{QStringLiteral("SubjectID")};
    // A folder can be named by its own rows and, as parent, by the folders below it, so both
    // columns are searched.
    const QStringList folderColumns{QStringLiteral("FolderID"), QStringLiteral("ParentID")};
    document.RemoveFamilyItem(smiths, ben);
    // Just Anna's id may remain; were Ben still a member, the string would hold two ids with a
    // comma.
    EXPECT_EQ(Single(QStringLiteral("SELECT GROUP_CONCAT(SubjectID) FROM FamilyMembers WHERE FamilyID=%1")
                         .arg(Id(smiths))),
              Id(anna).toStdString());
    // Removal runs from the inside out: the family before its set, and Ben before the group that
    // holds him.
    document.RemoveFamily(smiths);
    EXPECT_EQ(RowsNaming(familyColumns, smiths), (std::map<std::string, int>{}));
    document.RemoveFamilySet(set);
    EXPECT_EQ(RowsNaming({QStringLiteral("FamilySetID")}, set), (std::map<std::string, int>{}));
    document.RemoveItem(ben);
    EXPECT_EQ(RowsNaming(subjectColumns, ben), (std::map<std::string, int>{}));
    document.RemoveFolder(groupA);
    EXPECT_EQ(RowsNaming(folderColumns, groupA), (std::map<std::string, int>{}));
    // The document's own view has to agree with the tables: Anna and Class 1 stay, and no family
    // is left.
    EXPECT_EQ(document.GetItems(), QList<CObjectID>{anna});
    EXPECT_EQ(document.GetFolders(), QList<CObjectID>{classOne});
    EXPECT_TRUE(document.GetFamilies().isEmpty());
    // A family again, so that the job's delete meets one.
    const CObjectID millers = document.AddFamily(CObjectID(), classOne, u"Miller", CDetailsValues());
    document.AddFamilyItem(millers, anna);
    EXPECT_EQ(Count(QStringLiteral("FamilyMembers WHERE FamilyID=%1").arg(Id(millers))), 1);

    // Deleting the job takes every row of it, in both databases.
    ASSERT_TRUE(document.DeleteJob());
    EXPECT_FALSE(document.IsOpen());
    EXPECT_EQ(Count(QStringLiteral("Jobs")), 0);
    // Looks at each table with a JobID column, so the image row inserted by hand is covered as
    // well.
    EXPECT_EQ(RowsNaming({QStringLiteral("JobID")}, CObjectID(jobId)), (std::map<std::string, int>{}));
    // Tables that name a subject, folder or family need not carry a JobID column, so rows left
    // behind there are looked for by the ids of the objects that were still alive.
    for (const auto& [columns, id] : {std::make_pair(subjectColumns, anna), std::make_pair(folderColumns, classOne),
                                      std::make_pair(familyColumns, millers)})
        EXPECT_EQ(RowsNaming(columns, id), (std::map<std::string, int>{})) << Id(id).toStdString();
    // RowsNaming() searches the main database alone, so the companion's table is counted
    // separately.
    EXPECT_EQ(Count(QStringLiteral("`%1_aux`.ImageSizes WHERE JobID=%2").arg(m_name, jobId)), 0);
    EXPECT_TRUE(prompts.asked().empty());
}

} // namespace
