// Workstations on different nodes of a private three-node Galera cluster (started by
// scripts/galera-private.sh, which exports QUILLMAR_TEST_GALERA_*). Two sessions on two nodes
// meet conflicts a single server never shows: a commit one node accepts is refused on the
// other at certification. The store's writes must run again and lose nothing.

#include "privatecluster.h"

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documenttransaction.h"
#include "document/images/imagetypes.h"
#include "document/orders/order.h"
#include "document/people/itemslist.h"
#include "document/store/ordercode.h"
#include "document/store/orderobject.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "platform/profile.h"
#include "sql/mysql.h"
#include "sql/transaction.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A node may stall for seconds (an applier waiting out a lock wait, flow control holding the
// others); every wait of these tests outlasts such a stall by far.
constexpr auto kStallBound = std::chrono::seconds(90);

// A node may also hold back the rollback of an idle transaction another node's commit aborted
// until that transaction's session speaks again; a test that waits for such a commit to be
// applied then carries on after this long and lets the next statement meet the conflict.
constexpr auto kIdleAbortBound = std::chrono::seconds(3);

// Polls until the condition holds or the bound has passed; answers whether it held.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds every = std::chrono::milliseconds(10),
               std::chrono::steady_clock::duration bound = kStallBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
}

// What one workstation reported saved, what it reported not saved, and the first failure
// that stopped it.
struct Saved {
    std::vector<CObjectID> subjects;
    std::vector<CObjectID> images;
    std::vector<CStringW> orders;
    std::vector<CObjectID> preOrders;
    std::vector<CObjectID> preOrdered; // the subject of each pre-order
    std::vector<CObjectID> unpaid;
    std::atomic<int> operations{0};
    // Operations the user was told were not saved (refused on every attempt); the user
    // carries on with the next one.
    int refused = 0;
    int untried = 0; // pre-orders and payments while no subject was saved yet
    std::string refusal;
    std::string failure;
};

COrderCode PackageA()
{
    COrderCodeLine line;
    line.packageCode = u"A";
    line.copies = 1;
    COrderCode code;
    code.Add(line);
    return code;
}

class ClusterJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cluster = FindCluster();
        if (!m_cluster)
            GTEST_SKIP() << kNoCluster;
        // A node an earlier case killed joins again first.
        if (!m_cluster->script.isEmpty()) {
            QProcess revive;
            revive.start(m_cluster->script, {QStringLiteral("revive"), m_cluster->dir});
            ASSERT_TRUE(revive.waitForFinished(180000));
            ASSERT_EQ(revive.exitCode(), 0) << revive.readAllStandardError().toStdString();
        }
        static int serial = 0;
        m_database = QStringLiteral("quillmar_cluster_%1_%2").arg(getpid()).arg(++serial);

        // The job database as a site makes it: the tool, on node 1.
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_CREATE_JOBDB),
                   {QStringLiteral("--host"), QStringLiteral("%1:%2").arg(m_cluster->host).arg(m_cluster->ports[0]),
                    QStringLiteral("--user"), m_cluster->user, QStringLiteral("--password-stdin"), m_database});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(m_cluster->password.toUtf8() + "\n");
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        m_created = true;

        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
    }

    void TearDown() override
    {
        m_workstations.clear();
        if (!m_created)
            return;
        if (const std::shared_ptr<sql::MySql> admin = Connect(1)) {
            for (const QString& name : {m_database, m_database + QStringLiteral("_aux")})
                admin->Query("DROP DATABASE IF EXISTS " + admin->QuoteIdentifier(name.toStdU16String()));
        }
    }

    // A new connection to the job database through node 1, 2 or 3; a causal one reads every
    // commit the cluster made before each statement, as a check after the run must.
    std::shared_ptr<sql::MySql> Connect(int node, bool causal = false)
    {
        sql::InitMySqlLibrary();
        sql::MySqlParams params;
        params.host = m_cluster->host.toStdU16String();
        params.port = m_cluster->ports[std::size_t(node - 1)];
        params.user = m_cluster->user.toStdU16String();
        params.password = m_cluster->password.toStdU16String();
        params.database = m_database.toStdU16String();
        auto connection = std::make_shared<sql::MySql>();
        sql::ConnectFailure failure;
        if (!connection->Open(params, &failure)) {
            ADD_FAILURE() << "node " << node << ": " << failure.details.toStdString();
            return nullptr;
        }
        if (causal)
            connection->Query("SET SESSION wsrep_sync_wait=1");
        return connection;
    }

    // A workstation on a node: a connection of its own and the job open in a document on it;
    // the first one makes the job.
    CTheDocumentSQL& Workstation(int node)
    {
        const std::shared_ptr<sql::MySql> connection = Connect(node);
        if (!connection)
            throw std::runtime_error("no connection");
        CTheDocument::StoreFactory previous = CTheDocument::SetStoreFactory(
            CTheDocument::StoreSql, {[connection](CTheDocument* owner) {
                                         return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(connection, owner));
                                     },
                                     &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        auto document = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(previous));
        if (m_jobPath.empty()) {
            CStringW path = u"SQL:Cluster job";
            if (!document->NewFile(&path, 0, nullptr, false))
                throw std::runtime_error("no new job");
            auto* store = qobject_cast<CTheDocumentSQL*>(document->GetImpl().data());
            m_jobId = store->GetJobId();
            m_jobPath = store->GetJobPath(m_jobId);
        } else if (connection->CatchUpWithCluster(), !document->OpenFile(m_jobPath, 0)) {
            // Caught up first: the node may not yet have applied the job made a moment ago
            // on another node.
            throw std::runtime_error("the job does not open on node " + std::to_string(node));
        }
        m_workstations.push_back(std::move(document));
        return *qobject_cast<CTheDocumentSQL*>(m_workstations.back()->GetImpl().data());
    }

    // Adds subjects, images, orders, pre-orders and payments to the job, one kind after the
    // other, until count operations are done or one fails (its failure kept). An operation
    // reported not saved for conflicts is counted and the next one goes on.
    static void Work(CTheDocumentSQL& store, const std::string& name, int count, Saved& saved,
                     const std::atomic<bool>* stop = nullptr)
    {
        CObjectID subject;
        for (int i = 0; i < count && !(stop && *stop); ++i) {
            // Pre-orders and payments need a subject saved before.
            if (i % 5 >= 3 && subject.IsEmpty()) {
                ++saved.untried;
                continue;
            }
            try {
                switch (i % 5) {
                case 0:
                    subject = store.AddItemWithFlags(CObjectID(), false);
                    saved.subjects.push_back(subject);
                    break;
                case 1:
                    saved.images.push_back(store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr));
                    break;
                case 2: {
                    const CStringW key = QString::fromStdString(name + "-" + std::to_string(i)).toStdU16String();
                    COrder order(1, QDateTime(QDate(2024, 5, 6), QTime(9, 30), Qt::UTC), QDate(2024, 5, 6), key,
                                 CStringW(), COrderObject());
                    store.AddOrder(order);
                    saved.orders.push_back(key);
                    break;
                }
                case 3:
                    saved.preOrders.push_back(store.AddPreOrderItem(COrderObject(COrderObject::Subject, subject),
                                                                    PackageA(), CStringW(), CObjectID()));
                    saved.preOrdered.push_back(subject);
                    break;
                case 4:
                    // A new job assumes every subject paid; a subject marked unpaid is stored.
                    store.SetObjectHasPaid(COrderObject(COrderObject::Subject, subject), false, CStringW());
                    saved.unpaid.push_back(subject);
                    break;
                }
                ++saved.operations;
            } catch (const sql::TransactionConflictError& error) {
                ++saved.refused;
                if (saved.refusal.empty())
                    saved.refusal = error.what();
            } catch (const std::exception& error) {
                saved.failure = error.what();
                return;
            }
        }
    }

    std::string Cell(sql::MySql& connection, const std::string& statement)
    {
        std::string text = statement;
        for (std::size_t at = text.find("{job}"); at != std::string::npos; at = text.find("{job}"))
            text.replace(at, 5, std::to_string(m_jobId));
        const sql::Value value = sql::Result::GetSingleValue(connection.Query(text).get());
        return value.IsNull() ? "NULL" : value.ToAnsiText();
    }

    // Every row a workstation was told was saved is in the database a live node answers for;
    // answers how many are missing.
    int ExpectSaved(sql::MySql& connection, const Saved& saved)
    {
        int lost = 0;
        const auto has = [&](const std::string& statement, const CStringW& id) {
            const std::unique_ptr<sql::PreparedStmt> query = connection.Prepare(statement, 1);
            query->Bind(0, sql::Value(id));
            const bool found = sql::Result::GetSingleValue(query->Execute().get()).ToInt() >= 1;
            lost += found ? 0 : 1;
            return found;
        };
        for (const CObjectID& id : saved.subjects)
            EXPECT_TRUE(has("SELECT COUNT(*) FROM Subjects WHERE SubjectID=?", id.text())) << "subject " << id.toQString().toStdString();
        for (const CObjectID& id : saved.images)
            EXPECT_TRUE(has("SELECT COUNT(*) FROM Images WHERE ImageID=?", id.text())) << "image " << id.toQString().toStdString();
        for (const CStringW& key : saved.orders)
            EXPECT_TRUE(has("SELECT COUNT(*) FROM Orders WHERE OrderKey=?", key)) << "order";
        for (const CObjectID& id : saved.preOrders)
            EXPECT_TRUE(has("SELECT COUNT(*) FROM PreOrders WHERE PreOrderID=?", id.text())) << "pre-order";
        for (const CObjectID& id : saved.unpaid)
            EXPECT_TRUE(has("SELECT COUNT(*) FROM PreOrders WHERE SubjectID=? AND HasPaid=0", id.text()))
                << "payment mark of subject " << id.toQString().toStdString();
        return lost;
    }

    // The job's image numbers run 1..n with no gap and no number twice.
    void ExpectGaplessImageNumbers(sql::MySql& connection, int expected)
    {
        EXPECT_EQ(Cell(connection, "SELECT CONCAT(COUNT(*),'/',COUNT(DISTINCT Number),'/',IFNULL(MIN(Number),0),'/',"
                                   "IFNULL(MAX(Number),0)) FROM Images WHERE JobID={job} AND Type=-2"),
                  std::to_string(expected) + "/" + std::to_string(expected) + "/" + (expected ? "1" : "0") + "/" +
                      std::to_string(expected));
    }

    std::optional<Cluster> m_cluster;
    QString m_database;
    bool m_created = false;
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    std::vector<std::unique_ptr<CTheDocument>> m_workstations;
    CStringW m_jobPath;
    int m_jobId = 0;
};

std::string Utf8(const CStringW& text)
{
    return QString::fromStdU16String(text).toStdString();
}

std::uint64_t ServerConflicts(sql::MySql& connection)
{
    std::uint64_t total = 0;
    const std::unique_ptr<sql::Result> rows = connection.Query(
        "SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_local_cert_failures','wsrep_local_bf_aborts')");
    sql::Value value;
    while (rows && rows->Next())
        if (rows->GetColumn(1, value))
            total += std::uint64_t(value.ToInt());
    return total;
}

} // namespace

// Another node's commit rolls back a transaction that sits idle with a result open: the node
// reports the conflict to the reset that ends the result. The transaction must not be
// reported committed then; the work runs again as a whole and its write is kept.
TEST_F(ClusterJob, ATransactionRolledBackWhileAResultIsOpenRunsAgainAndKeepsItsWrite)
{
    Workstation(2);
    const std::shared_ptr<sql::MySql> writer = Connect(2);
    const std::shared_ptr<sql::MySql> rival = Connect(3);
    const std::shared_ptr<sql::MySql> watcher = Connect(2);
    ASSERT_TRUE(writer && rival && watcher);
    const std::string job = std::to_string(m_jobId);

    int attempts = 0;
    sql::InTransaction(*writer, [&] {
        ++attempts;
        writer->Query("UPDATE Jobs SET Notes='kept' WHERE JobID=" + job);
        const std::unique_ptr<sql::PreparedStmt> read = writer->Prepare("SELECT Name FROM Jobs WHERE JobID=?", 1);
        read->Bind(0, sql::Value(std::int32_t(m_jobId)));
        const std::unique_ptr<sql::Result> open = read->Execute();
        ASSERT_TRUE(open->Next());
        if (attempts > 1)
            return;
        // The rival's commit reaches node 2 only after the idle transaction there that
        // holds the row has been rolled back; if the node holds that back, the next
        // statement or the commit meets the conflict.
        rival->Query("UPDATE Jobs SET Name='Renamed on node 3' WHERE JobID=" + job);
        WaitUntil(
            [&] { return Cell(*watcher, "SELECT Name FROM Jobs WHERE JobID={job}") == "Renamed on node 3"; },
            std::chrono::milliseconds(10), kIdleAbortBound);
    });
    EXPECT_EQ(attempts, 2);
    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Cell(*first, "SELECT CONCAT(Name,'/',IFNULL(Notes,'lost')) FROM Jobs WHERE JobID={job}"),
              "Renamed on node 3/kept");
}

// A command's work in one transaction (an import) that another node's commit refuses runs
// again as a whole; what the refused run put in the store's caches went with it, so the
// workstation shows only what the second run saved.
TEST_F(ClusterJob, WorkRunAgainAfterAConflictLeavesNothingOfTheRefusedRunInTheCaches)
{
    CTheDocumentSQL& store = Workstation(2);
    CTheDocument& document = *m_workstations.back();
    const std::shared_ptr<sql::MySql> rival = Connect(3);
    const std::shared_ptr<sql::MySql> watcher = Connect(2);
    ASSERT_TRUE(rival && watcher);

    int runs = 0;
    CObjectID image;
    CObjectID subject;
    RunInTransaction(document, [&] {
        ++runs;
        image = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
        if (runs == 1) {
            // The image's numbering lock holds the job row that the rival renames.
            rival->Query("UPDATE Jobs SET Name='Renamed on node 3' WHERE JobID=" + std::to_string(m_jobId));
            WaitUntil(
                [&] { return Cell(*watcher, "SELECT Name FROM Jobs WHERE JobID={job}") == "Renamed on node 3"; },
                std::chrono::milliseconds(10), kIdleAbortBound);
        }
        subject = store.AddItemWithFlags(CObjectID(), false);
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(store.GetImagesOfType(ImageTypeIndividual), QList<CObjectID>{image});
    EXPECT_EQ(store.GetImageNumber(image), 1);
    EXPECT_EQ(store.GetItems(), QList<CObjectID>{subject});
    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Cell(*first, "SELECT CONCAT(COUNT(*),'/',MIN(ImageID)) FROM Images WHERE JobID={job}"),
              "1/" + image.toQString().toStdString());
}

// The run again reads the job afresh, and finds there another node's change of a value the
// work writes: it still compares with the value the workstation showed before the command,
// so that change is refused and told, not written over.
TEST_F(ClusterJob, WorkRunAgainAfterAConflictDoesNotWriteOverAnotherNodesChange)
{
    CTheDocumentSQL& store = Workstation(2);
    CTheDocument& document = *m_workstations.back();
    const CObjectID folder = store.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const std::string name = "SELECT Name FROM Folders WHERE FolderID=" + folder.toQString().toStdString();
    const std::shared_ptr<sql::MySql> rival = Connect(3);
    const std::shared_ptr<sql::MySql> watcher = Connect(2);
    ASSERT_TRUE(rival && watcher);
    ASSERT_TRUE(WaitUntil([&] { return Cell(*rival, name) == "Class 1"; }));

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    int runs = 0;
    RunInTransaction(document, [&] {
        ++runs;
        store.RenameFolder(folder, u"Class 1B");
        if (runs == 1) {
            // The rename holds the folder's row on node 2 until the commit; node 3 renames it first.
            rival->Query("UPDATE Folders SET Name='Class 1A' WHERE FolderID=" + folder.toQString().toStdString());
            WaitUntil([&] { return Cell(*watcher, name) == "Class 1A"; }, std::chrono::milliseconds(10),
                      kIdleAbortBound);
        }
    });
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_NE(prompts.asked()[0].text.indexOf(
                  QStringLiteral("Name: it showed \"Class 1\" here, the other workstation saved \"Class 1A\", and "
                                 "your \"Class 1B\" was not saved.")),
              -1)
        << prompts.asked()[0].text.toStdString();
    EXPECT_EQ(Utf8(store.GetFolderName(folder)), "Class 1A");
    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Cell(*first, name), "Class 1A");
}

// Two workstations on nodes 2 and 3 add to one job at once, 500 operations each: every write
// refused at commit ran again, nothing is lost or doubled, the image numbers have no gap, and
// both workstations read the same job.
TEST_F(ClusterJob, TwoWorkstationsOnTwoNodesAddToOneJobAtOnceAndLoseNothing)
{
    CTheDocumentSQL& second = Workstation(2);
    CTheDocumentSQL& third = Workstation(3);
    std::uint64_t serverConflictsBefore = 0;
    for (int node = 1; node <= 3; ++node)
        serverConflictsBefore += ServerConflicts(*Connect(node));
    const std::uint64_t retriedBefore = sql::RetriedTransactionConflicts();

    constexpr int kOperations = 500;
    Saved onSecond;
    Saved onThird;
    const auto started = std::chrono::steady_clock::now();
    std::thread a([&] { Work(second, "N2", kOperations, onSecond); });
    std::thread b([&] { Work(third, "N3", kOperations, onThird); });
    a.join();
    b.join();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(onSecond.failure, "");
    EXPECT_EQ(onThird.failure, "");
    // Every operation was either reported saved or reported not saved, naming the job.
    const int refused = onSecond.refused + onThird.refused;
    ASSERT_EQ(onSecond.operations + onThird.operations + refused + onSecond.untried + onThird.untried,
              2 * kOperations);
    for (const Saved* saved : {&onSecond, &onThird}) {
        if (saved->refused > 0) {
            EXPECT_NE(saved->refusal.find("\"Cluster job\" were not saved"), std::string::npos) << saved->refusal;
        }
    }

    // What was reported saved, once each: a refused operation left nothing behind.
    const auto sum = [&](auto member) { return std::to_string((onSecond.*member).size() + (onThird.*member).size()); };
    std::set<CObjectID> unpaid(onSecond.unpaid.begin(), onSecond.unpaid.end());
    unpaid.insert(onThird.unpaid.begin(), onThird.unpaid.end());
    std::set<CObjectID> preOrdered(onSecond.preOrdered.begin(), onSecond.preOrdered.end());
    preOrdered.insert(onThird.preOrdered.begin(), onThird.preOrdered.end());
    std::size_t markedOnly = 0; // unpaid marks of subjects without a pre-order make a row of their own
    for (const CObjectID& subject : unpaid)
        markedOnly += preOrdered.count(subject) ? 0 : 1;

    // Read through node 1, which neither workstation wrote on.
    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    const int lost = ExpectSaved(*first, onSecond) + ExpectSaved(*first, onThird);
    const std::string subjects = sum(&Saved::subjects);
    EXPECT_EQ(Cell(*first, "SELECT COUNT(*) FROM Subjects WHERE JobID={job}"), subjects);
    EXPECT_EQ(Cell(*first, "SELECT COUNT(DISTINCT SubjectKey) FROM Subjects WHERE JobID={job}"), subjects);
    ExpectGaplessImageNumbers(*first, std::stoi(sum(&Saved::images)));
    EXPECT_EQ(Cell(*first, "SELECT COUNT(*) FROM Orders WHERE JobID={job}"), sum(&Saved::orders));
    EXPECT_EQ(Cell(*first, "SELECT CONCAT(COUNT(*),'/',SUM(p.HasPaid=0)) FROM PreOrders p JOIN Subjects s "
                           "USING (SubjectID) WHERE s.JobID={job}"),
              std::to_string(onSecond.preOrders.size() + onThird.preOrders.size() + markedOnly) + "/" +
                  std::to_string(unpaid.size()));

    // Both workstations, caught up with the cluster and their caches dropped, read the same
    // job, and each reads the other's payment marks.
    for (CTheDocumentSQL* store : {&second, &third}) {
        dynamic_cast<sql::MySql&>(*store->Connection()).CatchUpWithCluster();
        store->ResetCaches();
    }
    EXPECT_EQ(std::to_string(second.GetItems().size()), subjects);
    EXPECT_EQ(second.GetItems(), third.GetItems());
    EXPECT_EQ(second.GetImagesOfType(ImageTypeIndividual), third.GetImagesOfType(ImageTypeIndividual));
    QList<CStringW> ordersOnSecond = second.GetOrders();
    QList<CStringW> ordersOnThird = third.GetOrders();
    std::sort(ordersOnSecond.begin(), ordersOnSecond.end());
    std::sort(ordersOnThird.begin(), ordersOnThird.end());
    EXPECT_EQ(std::to_string(ordersOnSecond.size()), sum(&Saved::orders));
    EXPECT_EQ(ordersOnSecond, ordersOnThird);
    for (const CObjectID& subject : onThird.unpaid)
        EXPECT_FALSE(second.GetObjectHasPaid(COrderObject(COrderObject::Subject, subject), CStringW()));
    for (const CObjectID& subject : onSecond.unpaid)
        EXPECT_FALSE(third.GetObjectHasPaid(COrderObject(COrderObject::Subject, subject), CStringW()));

    std::uint64_t serverConflicts = 0;
    for (int node = 1; node <= 3; ++node)
        serverConflicts += ServerConflicts(*Connect(node));
    std::printf("[ cluster  ] operations %d in %.1f s, conflicts retried %llu (the nodes refused %llu), "
                "reported not saved %d, lost %d\n",
                onSecond.operations + onThird.operations, seconds,
                static_cast<unsigned long long>(sql::RetriedTransactionConflicts() - retriedBefore),
                static_cast<unsigned long long>(serverConflicts - serverConflictsBefore), refused, lost);
}

// The node of one workstation is killed while both add to the job: that workstation gets a
// clear error, and once it opens the job again through a live node, everything it was told
// was saved is there, as is everything the other workstation saved.
TEST_F(ClusterJob, SubjectsAddedManyAtOnceOnTwoNodesEachKeepTheirOwnLabel)
{
    // The nodes step ids by three and the two workstations take ids between each other's:
    // a subject's id must come back from the server, never be counted on.
    CTheDocumentSQL& second = Workstation(2);
    CTheDocumentSQL& third = Workstation(3);
    constexpr int kBatches = 4;
    constexpr int kPerBatch = 150;
    std::map<CObjectID, std::string> expected[2];
    std::string failure[2];
    const auto work = [&](CTheDocumentSQL& store, int side) {
        try {
            for (int batch = 0; batch < kBatches; ++batch) {
                QList<NewItem> items;
                for (int i = 0; i < kPerBatch; ++i)
                    items.append({CObjectID(), QStringLiteral("N%1-%2-%3").arg(side + 2).arg(batch).arg(i).toStdU16String(),
                                  CDetailsValues()});
                const QList<CObjectID> added = store.AddItemsWithValues(items);
                for (int i = 0; i < added.size(); ++i)
                    expected[side][added[i]] = QString::fromStdU16String(items[i].Label).toStdString();
            }
        } catch (const std::exception& error) {
            failure[side] = error.what();
        }
    };
    std::thread a([&] { work(second, 0); });
    std::thread b([&] { work(third, 1); });
    a.join();
    b.join();
    EXPECT_EQ(failure[0], "");
    EXPECT_EQ(failure[1], "");

    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Cell(*first, "SELECT COUNT(*) FROM Subjects WHERE JobID={job}"), std::to_string(2 * kBatches * kPerBatch));
    std::map<CObjectID, std::string> stored;
    const std::unique_ptr<sql::Result> rows = first->Query(
        "SELECT s.SubjectID,l.Label FROM Subjects s JOIN SubjectLabels l USING (SubjectID) WHERE s.JobID=" +
        std::to_string(m_jobId));
    sql::Value id;
    sql::Value label;
    while (rows && rows->Next() && rows->GetColumn(0, id) && rows->GetColumn(1, label))
        stored[CObjectID(id.ToCString())] = label.ToAnsiText();
    std::map<CObjectID, std::string> both = expected[0];
    both.insert(expected[1].begin(), expected[1].end());
    EXPECT_EQ(both.size(), std::size_t(2 * kBatches * kPerBatch));
    EXPECT_TRUE(stored == both);
}

TEST_F(ClusterJob, AWorkstationWhoseNodeDiesLosesNothingItWasToldWasSaved)
{
    CTheDocumentSQL& doomed = Workstation(3);
    CTheDocumentSQL& other = Workstation(2);

    QFile pidFile(m_cluster->dir + QStringLiteral("/node3/mariadbd.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t node3 = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(node3, 0);

    constexpr int kOperations = 400;
    Saved onDoomed;
    Saved onOther;
    std::atomic<bool> stopOther{false};
    std::thread a([&] { Work(doomed, "N3", kOperations, onDoomed); });
    std::thread b([&] { Work(other, "N2", kOperations, onOther, &stopOther); });
    // Killed mid-run: after the doomed workstation has saved some, well before it is done
    // (400 operations take seconds; a stall only holds them longer).
    constexpr int kKillAfter = 60;
    const bool reached = WaitUntil([&] { return onDoomed.operations >= kKillAfter || !onDoomed.failure.empty(); },
                                   std::chrono::milliseconds(5));
    ASSERT_EQ(kill(node3, SIGKILL), 0);
    a.join();
    stopOther = true;
    b.join();

    ASSERT_TRUE(reached);
    ASSERT_GE(onDoomed.operations.load(), kKillAfter) << onDoomed.failure;
    EXPECT_LT(onDoomed.operations.load(), kOperations);
    EXPECT_TRUE(onDoomed.failure.find("MySQL Error (20") != std::string::npos) << onDoomed.failure;
    EXPECT_EQ(onOther.failure, "");

    // The workstation opens the job again through node 1.
    m_workstations.erase(m_workstations.begin());
    CTheDocumentSQL& reconnected = Workstation(1);
    EXPECT_EQ(reconnected.GetJobId(), m_jobId);
    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    const int lost = ExpectSaved(*first, onDoomed) + ExpectSaved(*first, onOther);
    const int images = std::stoi(Cell(*first, "SELECT COUNT(*) FROM Images WHERE JobID={job} AND Type=-2"));
    EXPECT_GE(images, int(onDoomed.images.size() + onOther.images.size()));
    ExpectGaplessImageNumbers(*first, images);
    std::printf("[ cluster  ] node 3 killed after %d operations on it (%d on node 2, reported not saved %d); "
                "saved rows lost %d\n",
                onDoomed.operations.load(), onOther.operations.load(), onDoomed.refused + onOther.refused, lost);
}

// A value is written only over the value the workstation showed, also when the two
// workstations are on two nodes: the second writer is refused and told, the stored value is
// the first one's and the second's view shows it.
TEST_F(ClusterJob, AValueChangedOnAnotherNodeIsNotWrittenOverAndTheUserIsTold)
{
    CTheDocumentSQL& second = Workstation(2);
    const CObjectID folder = second.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const COrderObject subject(COrderObject::Subject, second.AddItemWithFlags(folder, false));
    const CStringW comment = u"Call first";
    second.SetObjectPaymentComment(subject, &comment, CStringW());
    CTheDocumentSQL& third = Workstation(3);
    ASSERT_EQ(Utf8(third.GetFolderName(folder)), "Class 1");
    ASSERT_EQ(Utf8(third.GetObjectPaymentComment(subject, CStringW())), "Call first");

    ScriptedPrompts prompts;
    prompts.answer({IDOK, IDOK});
    const std::uint64_t retriedBefore = sql::RetriedTransactionConflicts();
    // Each write on node 3 follows the commit on node 2 at once: node 3 has applied it and
    // the locked read sees it, or it has not and the cluster refuses the commit, which runs
    // again and sees it then (the next test meets that every few rounds).
    second.RenameFolder(folder, u"Class 1A");
    third.RenameFolder(folder, u"Class 1B");
    const CStringW cash = u"Paid cash";
    const CStringW card = u"Paid by card";
    second.SetObjectPaymentComment(subject, &cash, CStringW());
    third.SetObjectPaymentComment(subject, &card, CStringW());

    ASSERT_EQ(prompts.asked().size(), 2u);
    EXPECT_NE(prompts.asked()[0].text.indexOf(
                  QStringLiteral("Name: it showed \"Class 1\" here, the other workstation saved \"Class 1A\", and "
                                 "your \"Class 1B\" was not saved.")),
              -1)
        << prompts.asked()[0].text.toStdString();
    EXPECT_NE(prompts.asked()[1].text.indexOf(
                  QStringLiteral("Comment: it showed \"Call first\" here, the other workstation saved \"Paid cash\", "
                                 "and your \"Paid by card\" was not saved.")),
              -1)
        << prompts.asked()[1].text.toStdString();
    EXPECT_EQ(Utf8(third.GetFolderName(folder)), "Class 1A");
    EXPECT_EQ(Utf8(third.GetObjectPaymentComment(subject, CStringW())), "Paid cash");
    const std::shared_ptr<sql::MySql> first = Connect(1, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Cell(*first, "SELECT Name FROM Folders WHERE JobID={job}"), "Class 1A");
    EXPECT_EQ(Cell(*first, "SELECT `Comment` FROM PreOrders WHERE SubjectID=" + subject.key.toQString().toStdString()),
              "Paid cash");
    std::printf("[ cluster  ] refused writes run again after the cluster refused their commit: %llu\n",
                static_cast<unsigned long long>(sql::RetriedTransactionConflicts() - retriedBefore));
}

// Both workstations rename one folder at the same moment from the name both show, round
// after round: a writer whose commit the cluster refuses runs its write again, now reads
// the other's name and is refused. One of them wins each round, the other is told, and the
// stored name is the winner's; never are both told that theirs was saved.
TEST_F(ClusterJob, TwoNodesRenamingOneFolderAtOnceLeaveOneWinnerAndTellTheOther)
{
    CTheDocumentSQL& second = Workstation(2);
    const CObjectID folder = second.AddFolder(CObjectID(), u"Round 0", CDetailsValues());
    CTheDocumentSQL& third = Workstation(3);
    const std::uint64_t retriedBefore = sql::RetriedTransactionConflicts();
    constexpr int kRounds = 20;
    int refusedOnSecond = 0;
    int refusedOnThird = 0;
    for (int round = 1; round <= kRounds; ++round) {
        for (CTheDocumentSQL* store : {&second, &third}) {
            dynamic_cast<sql::MySql&>(*store->Connection()).CatchUpWithCluster();
            store->ResetCaches();
        }
        const CStringW shown = u"Round " + QString::number(round - 1).toStdU16String();
        ASSERT_EQ(Utf8(second.GetFolderName(folder)), Utf8(shown));
        ASSERT_EQ(Utf8(third.GetFolderName(folder)), Utf8(shown));

        ScriptedPrompts prompts;
        prompts.answer({IDOK, IDOK});
        const CStringW mine[2] = {QStringLiteral("Round %1 on node 2").arg(round).toStdU16String(),
                                  QStringLiteral("Round %1 on node 3").arg(round).toStdU16String()};
        std::string failure;
        std::mutex failed;
        const auto rename = [&](CTheDocumentSQL& store, const CStringW& name) {
            try {
                store.RenameFolder(folder, name);
            } catch (const std::exception& error) {
                std::lock_guard<std::mutex> lock(failed);
                failure += error.what();
            }
        };
        std::thread a([&] { rename(second, mine[0]); });
        std::thread b([&] { rename(third, mine[1]); });
        a.join();
        b.join();
        ASSERT_EQ(failure, "");
        ASSERT_EQ(prompts.asked().size(), 1u) << "round " << round;
        const bool secondLost = prompts.asked()[0].text.contains(
            QStringLiteral("your \"%1\"").arg(QString::fromStdU16String(mine[0])));
        (secondLost ? refusedOnSecond : refusedOnThird) += 1;
        const std::shared_ptr<sql::MySql> first = Connect(1, true);
        ASSERT_TRUE(first);
        const CStringW winner = mine[secondLost ? 1 : 0];
        EXPECT_EQ(Cell(*first, "SELECT Name FROM Folders WHERE JobID={job}"), Utf8(winner));
        EXPECT_EQ(Utf8((secondLost ? second : third).GetFolderName(folder)), Utf8(winner));
        // The next round starts from a name the winner gives.
        (secondLost ? third : second).RenameFolder(folder, u"Round " + QString::number(round).toStdU16String());
    }
    std::printf("[ cluster  ] %d rounds: refused on node 2 %d, on node 3 %d; commits the cluster refused and "
                "ran again %llu\n",
                kRounds, refusedOnSecond, refusedOnThird,
                static_cast<unsigned long long>(sql::RetriedTransactionConflicts() - retriedBefore));
}

// What one workstation books on its node shows on another workstation on another node once
// that one reads the job afresh (the mode chosen again, the job opened again), however soon
// after the commit.
TEST_F(ClusterJob, APreOrderBookedOnOneNodeShowsOnAnotherAtItsNextRefresh)
{
    CTheDocumentSQL& first = Workstation(1);
    CTheDocumentSQL& second = Workstation(2);
    COrderCode code;
    ASSERT_TRUE(code.Parse(u"A.2", true));
    for (int round = 0; round < 20; ++round) {
        const COrderObject booked(COrderObject::Subject, first.AddItemWithFlags(CObjectID(), false));
        first.AddPreOrderItem(booked, code, CStringW(), CObjectID());
        second.Refresh();
        ASSERT_FALSE(second.GetPreOrders(booked).empty()) << "round " << round;
    }
}
