// Processing the pre-orders of an SQL job into orders, on the private MariaDB server
// (scripts/mariadb-private.sh start), at 10,000 and 40,000: as many subjects, each with one
// pre-order of package A (a portrait print and a retouch) for its own customer record,
// processed with "*" as the orders mode does. Each size has a job of its own, filled once,
// so that the repetitions of the cases and their references interleave. The second argument
// is the pre-orders of another job in the same database (another school of the lab, none of
// them processed): the job's run should not grow with them.
//
// The references write the rows the run writes (an order, an item, two components and a
// retouch per pre-order, and the pre-orders marked processed), with the values the run
// gives them (the item's package and options, the order's totals, keys of the program's
// form), on the same connection in one transaction: PlainInserts with prepared single-row
// inserts, MultiRowInserts with plain multi-row INSERTs of 500 rows: what the server's
// writing costs by itself. After the cases the bench compares the rows each reference left
// with the run's, ids, keys and times aside, and fails where they differ. The counters
// give the statements run on the connection, from the server's session status (Com_select:
// plain SELECTs; Com_stmt_execute: prepared statements run; Questions: every statement),
// and the processor time the server spent in the run (server ms): what of the time is the
// server's own work.
//
//     eval "$(scripts/mariadb-private.sh start)"
//     build-bench/bench/bench_preorders
//     scripts/mariadb-private.sh stop

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "platform/profile.h"
#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/transaction.h"
#include "sql/value.h"
#include "sqltest/testdatabase.h"

#include "ratioreporter.h"
#include "sqlbenchjob.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What each case's last run left in the job's tables, by case and sizes (RowsWritten).
std::map<std::string, std::string> g_rowsWritten;

// The options of every pre-order line: the portrait of pose 1.
const std::string kLineOptions = "<portrait>pose=1</portrait>";

std::string Single(sqltest::TestDatabase& db, const CStringA& sql)
{
    return sql::Result::GetSingleValue(db.Admin().Query(sql).get()).ToQString().toStdString();
}

// This many subjects of the job, each with one unprocessed pre-order of package A.
void AddPreOrders(sqltest::TestDatabase& db, const std::string& jobId, const std::string& folder, int count)
{
    const int subject0 = std::stoi(Single(db, "SELECT COALESCE(MAX(SubjectID),0) FROM Subjects")) + 1;
    InsertRows(db, "INSERT INTO Subjects (SubjectID,JobID,SubjectKey,FolderID)", count, [&](int i) {
        return "(" + std::to_string(subject0 + i) + "," + jobId + ",'S" + std::to_string(i) + "'," + folder + ")";
    });
    const int preOrder0 = std::stoi(Single(db, "SELECT COALESCE(MAX(PreOrderID),0) FROM PreOrders")) + 1;
    InsertRows(db, "INSERT INTO PreOrders (PreOrderID,SubjectID)", count, [&](int i) {
        return "(" + std::to_string(preOrder0 + i) + "," + std::to_string(subject0 + i) + ")";
    });
    InsertRows(db, "INSERT INTO PreOrderItems (PreOrderID,Sequence,PackageCode,Options,Copies)", count, [&](int i) {
        return "(" + std::to_string(preOrder0 + i) + ",0,'A','" + kLineOptions + "',1)";
    });
}

// A job with an offer of package A, and this many subjects, each with one unprocessed
// pre-order, beside another job with others; made once per pair of counts, each in a
// database of its own. The job's pre-orders come after the other job's, so that its ids
// are not the lowest of the table.
SqlJob& TheSqlJob(int preOrders, int others)
{
    static std::map<std::pair<int, int>, SqlJob> jobs;
    const auto found = jobs.find({preOrders, others});
    if (found != jobs.end()) {
        UseSqlJob(found->second);
        return found->second;
    }
    SqlJob& made = jobs[{preOrders, others}] =
        MakeSqlJob(QStringLiteral("benchpre%1_%2").arg(preOrders).arg(others), u"SQL:PreOrders");
    sqltest::TestDatabase& db = *made.db;
    const std::string& jobId = made.job;
    db.Exec("INSERT INTO Offers (JobID,Description) VALUES (" + jobId + ",'Offer')");
    const std::string offer = Single(db, "SELECT LAST_INSERT_ID()");
    db.Exec("UPDATE Jobs SET OfferID=" + offer + " WHERE JobID=" + jobId);
    db.Exec("INSERT INTO Products (ProductKey,Code,Type,TemplateKey) VALUES ('print','8x10',1,'T1'),"
            "('retouch','Retouch',5,NULL)");
    db.Exec("INSERT INTO Packages (OfferID,PackageKey,Sequence,Code,Name) VALUES (" + offer + ",'pa',0,'A','A')");
    const std::string package = Single(db, "SELECT LAST_INSERT_ID()");
    db.Exec("INSERT INTO PackagePrices (PackageID,Quantity,Price) VALUES (" + package + ",1,10)");
    db.Exec("INSERT INTO PackageProducts (PackageID,Sequence,ProductID,Copies) SELECT " + package +
            ",0,ProductID,2 FROM Products WHERE ProductKey='print'");
    db.Exec("INSERT INTO PackageProducts (PackageID,Sequence,ProductID,Copies) SELECT " + package +
            ",1,ProductID,1 FROM Products WHERE ProductKey='retouch'");
    if (others > 0) {
        db.Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('other','Other school')");
        const std::string other = Single(db, "SELECT LAST_INSERT_ID()");
        db.Exec("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (" + other + ",'F1','Class')");
        AddPreOrders(db, other, Single(db, "SELECT LAST_INSERT_ID()"), others);
    }
    db.Exec("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (" + jobId + ",'F1','Class')");
    AddPreOrders(db, jobId, Single(db, "SELECT LAST_INSERT_ID()"), preOrders);
    db.Exec("ANALYZE TABLE Subjects,PreOrders,PreOrderItems");
    return made;
}

// The rows of the job's orders, items, components and retouch requests, and how many
// pre-orders are processed, as one text: each row's values but its ids, keys and times, the
// rows it belongs to named by their pre-order. Equal texts: the same rows written.
std::string RowsWritten(SqlJob& job)
{
    const std::string orders = "FROM Orders o JOIN OrderItems i USING (OrderID)";
    const std::string ofJob = " WHERE o.JobID=" + job.job;
    std::string rows;
    for (const std::string& sql :
         {"SELECT COUNT(*),BIT_XOR(CRC32(CONCAT_WS('|',QUOTE(o.Source),QUOTE(o.CustomerID),QUOTE(o.Lastname),"
          "QUOTE(o.Firstname),QUOTE(o.Address),QUOTE(o.City),QUOTE(o.State),QUOTE(o.Postal),QUOTE(o.Country),"
          "QUOTE(o.Email),QUOTE(o.ProductsCost),QUOTE(o.Discount),QUOTE(i.PreOrderID),QUOTE(i.SubjectID),"
          "QUOTE(i.FamilyID),QUOTE(i.FolderID),QUOTE(i.JobID),QUOTE(i.PackageID),QUOTE(i.PackageOptions),"
          "QUOTE(i.Copies),QUOTE(i.Cost)))) " + orders + ofJob,
          "SELECT COUNT(*),BIT_XOR(CRC32(CONCAT_WS('|',QUOTE(i.PreOrderID),QUOTE(c.ProductID),"
          "QUOTE(c.ProductOptions),QUOTE(c.TemplateCode),QUOTE(c.Copies),QUOTE(c.DigitalDPI)))) " + orders +
              " JOIN OrderComponents c USING (OrderItemID)" + ofJob,
          "SELECT COUNT(*),BIT_XOR(CRC32(CONCAT_WS('|',QUOTE(i.PreOrderID),QUOTE(r.ProductID),QUOTE(r.SubjectID),"
          "QUOTE(r.FamilyID),QUOTE(r.FolderID),QUOTE(r.ImageID)))) " + orders + " JOIN Retouches r USING (OrderID)" + ofJob,
          std::string("SELECT SUM(Processed),COUNT(*) FROM PreOrders")}) {
        const std::unique_ptr<sql::Result> result = job.db->Admin().Query(sql.c_str());
        if (result && result->Next())
            rows += sql::ReadQString(*result, 0).toStdString() + "/" + sql::ReadQString(*result, 1).toStdString() + ";";
    }
    return rows;
}

void NoteRowsWritten(const std::string& name, const benchmark::State& state, SqlJob& job)
{
    g_rowsWritten[name + "/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1))] =
        RowsWritten(job);
}

// Every reference left the rows the run left at the same sizes; what differs is printed.
bool ReferencesWroteTheRunsRows()
{
    bool same = true;
    for (const auto& [name, rows] : g_rowsWritten) {
        const std::size_t slash = name.find('/');
        if (name.compare(0, slash, "ProcessPreOrders") == 0)
            continue;
        const auto run = g_rowsWritten.find("ProcessPreOrders" + name.substr(slash));
        if (run == g_rowsWritten.end() || run->second == rows)
            continue;
        std::fprintf(stderr, "%s wrote other rows than the run: %s against %s\n", name.c_str(), rows.c_str(),
                     run->second.c_str());
        same = false;
    }
    return same;
}

// Puts the job back as it was before processing: no orders, nothing processed.
void Unprocess(SqlJob& job)
{
    job.db->Exec("DELETE FROM Orders WHERE JobID=" + job.job);
    job.db->Exec("UPDATE PreOrders SET Processed=0");
    job.db->Exec("DELETE FROM Retouches");
    AwaitPurge(*job.db);
}

void ProcessPreOrders(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    const int kPreOrders = int(state.range(0));
    SqlJob& job = TheSqlJob(kPreOrders, int(state.range(1)));
    std::map<std::string, double> statements;
    double serverMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Unprocess(job);
        CTheDocument document(CTheDocument::StoreSql);
        if (!document.OpenFile(job.path, 9)) {
            state.SkipWithError("the SQL job did not open");
            return;
        }
        const std::map<std::string, double> before = SessionCounters(*job.connection);
        const double serverBefore = ServerCpuMs(*job.db);
        state.ResumeTiming();
        document.Impl().ProcessPreOrders(u"*");
        state.PauseTiming();
        serverMs += ServerCpuMs(*job.db) - serverBefore;
        const std::map<std::string, double> after = SessionCounters(*job.connection);
        for (const auto& counter : after)
            statements[counter.first] = counter.second - before.at(counter.first);
        const std::string items = Single(*job.db, "SELECT COUNT(*) FROM OrderItems");
        if (items != std::to_string(kPreOrders))
            state.SkipWithError(("processing made " + items + " items").c_str());
        NoteRowsWritten("ProcessPreOrders", state, job);
        document.CloseFile();
        state.ResumeTiming();
    }
    for (const auto& counter : statements)
        state.counters[counter.first] = counter.second;
    state.counters["server ms"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
}

// The first ids of the job's subjects and of their pre-orders, the others following them in
// order, as the job was filled.
std::pair<int, int> FirstRows(SqlJob& job)
{
    return {std::stoi(Single(*job.db, "SELECT MIN(SubjectID) FROM Subjects WHERE JobID=" + job.job)),
            std::stoi(Single(*job.db, "SELECT MIN(PreOrderID) FROM PreOrders JOIN Subjects USING (SubjectID) WHERE "
                                      "JobID=" + job.job))};
}

// Times the reference's writing on the job's connection in one transaction, the job put
// back before each run; the counters give its statements.
void TimeReferenceWrites(const std::string& name, benchmark::State& state, SqlJob& job,
                         const std::function<void()>& write)
{
    sql::MySql& connection = *job.connection;
    std::map<std::string, double> statements;
    double serverMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Unprocess(job);
        const std::map<std::string, double> before = SessionCounters(connection);
        const double serverBefore = ServerCpuMs(*job.db);
        state.ResumeTiming();
        sql::InTransaction(connection, write);
        state.PauseTiming();
        serverMs += ServerCpuMs(*job.db) - serverBefore;
        const std::map<std::string, double> after = SessionCounters(connection);
        for (const auto& counter : after)
            statements[counter.first] = counter.second - before.at(counter.first);
        NoteRowsWritten(name, state, job);
        state.ResumeTiming();
    }
    for (const auto& counter : statements)
        state.counters[counter.first] = counter.second;
    state.counters["server ms"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
}

// What the run writes beside the ids and the lines' options: the package of code A, and an
// order's totals for one item of A, which the offer's functions give.
struct RunValues {
    std::string package;
    std::string productsCost;
    std::string discount;
};

RunValues ValuesOfTheRun(SqlJob& job)
{
    RunValues values;
    values.package = Single(*job.db, "SELECT PackageID FROM Packages WHERE Code='A'");
    const std::string offer = Single(*job.db, "SELECT OfferID FROM Jobs WHERE JobID=" + job.job);
    values.productsCost = Single(*job.db, "SELECT OfferDiscountedPrice(" + offer + ",10)");
    values.discount = Single(*job.db, "SELECT OfferDiscountAmount(" + offer + ",10)");
    return values;
}

void PlainInserts(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    const int kPreOrders = int(state.range(0));
    SqlJob& job = TheSqlJob(kPreOrders, int(state.range(1)));
    sql::MySql& connection = *job.connection;
    const int jobId = std::stoi(job.job);
    const int product = std::stoi(Single(*job.db, "SELECT ProductID FROM Products WHERE ProductKey='print'"));
    const std::pair<int, int> firstRows = FirstRows(job);
    const int subject = firstRows.first, preOrder = firstRows.second;
    const RunValues run = ValuesOfTheRun(job);
    TimeReferenceWrites("PlainInserts", state, job, [&] {
        const std::unique_ptr<sql::PreparedStmt> order = connection.Prepare(
            "INSERT INTO Orders (OrderKey,OrderCreated,OrderDate,Source,JobID,ProductsCost,Discount) VALUES "
            "(?,?,?,0,?,?,?)",
            6);
        const std::unique_ptr<sql::PreparedStmt> item = connection.Prepare(
            "INSERT INTO OrderItems (OrderID,OrderItemKey,PreOrderID,SubjectID,PackageID,PackageOptions,Copies,Cost) "
            "VALUES (?,?,?,?,?,?,1,10)",
            6);
        const std::unique_ptr<sql::PreparedStmt> component = connection.Prepare(
            "INSERT INTO OrderComponents (OrderItemID,ProductID,ProductOptions,TemplateCode,Copies) VALUES (?,?,?,?,?)",
            5);
        const std::unique_ptr<sql::PreparedStmt> retouch = connection.Prepare(
            "INSERT INTO Retouches (OrderID,RetouchDate,ProductID,SubjectID) VALUES (?,?,?,?)", 4);
        const std::unique_ptr<sql::PreparedStmt> processed =
            connection.Prepare("UPDATE PreOrders SET Processed=1 WHERE PreOrderID BETWEEN ? AND ?", 2);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::vector<CStringW> orderKeys = MakeRandomKeys(std::size_t(kPreOrders));
        const std::vector<CStringW> itemKeys = MakeRandomKeys(std::size_t(kPreOrders));
        const sql::Value package(std::int32_t(std::stoi(run.package)));
        const sql::Value options(QString::fromStdString(kLineOptions));
        for (int i = 0; i < kPreOrders; ++i) {
            order->Bind(0, sql::Value(orderKeys[std::size_t(i)]));
            order->Bind(1, sql::Value(now));
            order->Bind(2, sql::Value(now.date()));
            order->Bind(3, sql::Value(std::int32_t(jobId)));
            order->Bind(4, sql::Value(QString::fromStdString(run.productsCost)));
            order->Bind(5, sql::Value(QString::fromStdString(run.discount)));
            order->Execute();
            const std::int32_t orderId = std::int32_t(connection.GetLastInsertId());
            item->Bind(0, sql::Value(orderId));
            item->Bind(1, sql::Value(itemKeys[std::size_t(i)]));
            item->Bind(2, sql::Value(std::int32_t(preOrder + i)));
            item->Bind(3, sql::Value(std::int32_t(subject + i)));
            item->Bind(4, package);
            item->Bind(5, options);
            item->Execute();
            const std::int32_t itemId = std::int32_t(connection.GetLastInsertId());
            // The print, twice, and the retouch, once: the package's copies of each.
            for (int c = 0; c < 2; ++c) {
                component->Bind(0, sql::Value(itemId));
                component->Bind(1, sql::Value(std::int32_t(product + c)));
                component->Bind(2, c == 0 ? sql::Value("pose=1") : sql::Value());
                component->Bind(3, c == 0 ? sql::Value("T1") : sql::Value());
                component->Bind(4, sql::Value(std::int32_t(c == 0 ? 2 : 1)));
                component->Execute();
            }
            retouch->Bind(0, sql::Value(orderId));
            retouch->Bind(1, sql::Value(now));
            retouch->Bind(2, sql::Value(std::int32_t(product + 1)));
            retouch->Bind(3, sql::Value(std::int32_t(subject + i)));
            retouch->Execute();
            if (i % 100 == 99) {
                processed->Bind(0, sql::Value(std::int32_t(preOrder + i - 99)));
                processed->Bind(1, sql::Value(std::int32_t(preOrder + i)));
                processed->Execute();
            }
        }
    });
}

// The same rows as plain multi-row INSERTs, 500 rows a statement, in one transaction: each
// statement's first id from LAST_INSERT_ID(), the rest counted on (one server, one writer).
void MultiRowInserts(benchmark::State& state)
{
    if (!sqltest::FindPrivateServer()) {
        state.SkipWithError("no private MariaDB server (scripts/mariadb-private.sh start)");
        return;
    }
    constexpr int kSlice = 500;
    const int kPreOrders = int(state.range(0));
    SqlJob& job = TheSqlJob(kPreOrders, int(state.range(1)));
    sql::MySql& connection = *job.connection;
    const std::string jobId = job.job;
    const std::string print = Single(*job.db, "SELECT ProductID FROM Products WHERE ProductKey='print'");
    const std::string retouchProduct = Single(*job.db, "SELECT ProductID FROM Products WHERE ProductKey='retouch'");
    const std::pair<int, int> firstRows = FirstRows(job);
    const int subject = firstRows.first, preOrder = firstRows.second;
    const RunValues run = ValuesOfTheRun(job);
    TimeReferenceWrites("MultiRowInserts", state, job, [&] {
        const std::string now = "UTC_TIMESTAMP()";
        // Keys of the program's form: letters and digits only, written as they are.
        const auto keys = [](int count) {
            std::vector<std::string> texts;
            for (const CStringW& key : MakeRandomKeys(std::size_t(count)))
                texts.push_back(QString::fromStdU16String(key).toStdString());
            return texts;
        };
        const std::vector<std::string> orderKeys = keys(kPreOrders);
        const std::vector<std::string> itemKeys = keys(kPreOrders);
        for (int first = 0; first < kPreOrders; first += kSlice) {
            const int end = std::min(kPreOrders, first + kSlice);
            std::string orders =
                "INSERT INTO Orders (OrderKey,OrderCreated,OrderDate,Source,JobID,ProductsCost,Discount) VALUES ";
            for (int i = first; i < end; ++i)
                orders += (i == first ? "('" : ",('") + orderKeys[std::size_t(i)] + "'," + now + ",CURDATE(),0," +
                          jobId + "," + run.productsCost + "," + run.discount + ")";
            connection.Query(orders.c_str());
            const std::uint64_t order0 = connection.GetLastInsertId();
            std::string items = "INSERT INTO OrderItems (OrderID,OrderItemKey,PreOrderID,SubjectID,PackageID,"
                                "PackageOptions,Copies,Cost) VALUES ";
            for (int i = first; i < end; ++i)
                items += (i == first ? "(" : ",(") + std::to_string(order0 + (i - first)) + ",'" +
                         itemKeys[std::size_t(i)] + "'," + std::to_string(preOrder + i) + "," +
                         std::to_string(subject + i) + "," + run.package + ",'" + kLineOptions + "',1,10)";
            connection.Query(items.c_str());
            const std::uint64_t item0 = connection.GetLastInsertId();
            std::string components =
                "INSERT INTO OrderComponents (OrderItemID,ProductID,ProductOptions,TemplateCode,Copies) VALUES ";
            for (int i = first; i < end; ++i) {
                const std::string item = std::to_string(item0 + (i - first));
                components += (i == first ? "(" : ",(") + item + "," + print + ",'pose=1','T1',2),(" + item + "," +
                              retouchProduct + ",NULL,NULL,1)";
            }
            connection.Query(components.c_str());
            std::string retouches = "INSERT INTO Retouches (OrderID,RetouchDate,ProductID,SubjectID) VALUES ";
            for (int i = first; i < end; ++i)
                retouches += (i == first ? "(" : ",(") + std::to_string(order0 + (i - first)) + "," + now + "," +
                             retouchProduct + "," + std::to_string(subject + i) + ")";
            connection.Query(retouches.c_str());
            connection.Query(("UPDATE PreOrders SET Processed=1 WHERE PreOrderID BETWEEN " +
                              std::to_string(preOrder + first) + " AND " + std::to_string(preOrder + end - 1))
                                 .c_str());
        }
    });
}

// Each repetition one run; the repetitions of every case and size interleave.
void Repeated(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"", "others"})->Args({10000, 0})->Args({40000, 0})->Args({10000, 40000});
    b->Apply(benchratio::WholeRuns<7>);
}

BENCHMARK(ProcessPreOrders)->Apply(Repeated);
BENCHMARK(PlainInserts)->Apply(Repeated);
BENCHMARK(MultiRowInserts)->Apply(Repeated);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    ProfileFileOverride profile(settings.filePath(QStringLiteral("profile.ini")));
    const int result = benchratio::RunAgainstReferences(
        argc, argv, {{"ProcessPreOrders", "PlainInserts"}, {"ProcessPreOrders", "MultiRowInserts"}}, true,
        ServerConditions);
    return result != 0 ? result : ReferencesWroteTheRunsRows() ? 0 : 1;
}
