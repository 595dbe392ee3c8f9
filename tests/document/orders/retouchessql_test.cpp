// The retouch contract on the SQL store, and the requests of an SQL job as rows: the list and
// its flags, locking and unlocking between workstations, and the cache of the hand-set marks.
// Request rows are made with the admin connection, as processing and other workstations
// leave them.

#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/orders/orderevents.h"
#include "document/orders/retouchessql.h"
#include "document/store/peopleevents.h"
#include "sql/rows.h"
#include "sql/value.h"
#include "support/printers.h"
#include "retouchcontract.h"
#include "sqlordersjobtest.h"

#include <QRegularExpression>

#include <atomic>
#include <map>
#include <thread>
#include <typeinfo>

namespace retouchtest {

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, RetouchContract, ::testing::Types<orderstest::SqlOrdersStoreMaker>);

} // namespace retouchtest

namespace {

class RetouchesSqlTest : public SqlOrdersJobTest {
protected:
    QString Text(const std::string& query)
    {
        return sql::Result::GetSingleValue(Admin().Query(query).get()).ToQString();
    }
    // A request with the columns given; its id.
    std::string Request(const std::string& columns, const std::string& values)
    {
        return Insert("INSERT INTO Retouches (" + columns + ") VALUES (" + values + ")");
    }
    std::string Order(const std::string& key, const std::string& job)
    {
        return Insert("INSERT INTO Orders (OrderKey,JobID,OrderCreated) VALUES ('" + key + "'," + job +
                      ",'2024-03-01 09:00:00')");
    }
    // "Status IsPending LockedBy LockCode CompletedBy", NULL as "-", set LockedAt and
    // CompletedAt as "@".
    QString Row(const std::string& id)
    {
        return Text("SELECT CONCAT_WS(' ',Status,IsPending,IFNULL(LockedBy,'-'),IFNULL(LockCode,'-'),"
                    "IFNULL(CompletedBy,'-'),IF(LockedAt IS NULL,'-','@'),IF(CompletedAt IS NULL,'-','@')) "
                    "FROM Retouches WHERE RetouchID=" + id);
    }
    static CStringW Id(const std::string& id) { return QString::fromStdString(id).toStdU16String(); }
};

// ---- the list ------------------------------------------------------------------------------

struct ListCase {
    int flags;
    const char* listed; // labels in list order
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << "flags " << c.flags; }

class RetouchListFlags : public RetouchesSqlTest, public ::testing::WithParamInterface<ListCase> {};

// One request of each kind, with dates that put them in label order except where two share
// a date (then by id: "folder" was made before "family").
TEST_P(RetouchListFlags, SelectsByStatusOwnerAndJobOldestFirst)
{
    const std::string otherJob = Insert("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    const std::string otherSubject = Insert("INSERT INTO Subjects (JobID) VALUES (" + otherJob + ")");
    const std::string image = Insert("INSERT INTO Images (JobID,Type,Number) VALUES (" + Job() + ",0,1)");
    const std::string order = Order("ORD1", Job());
    const std::string product = Insert("INSERT INTO Products (ProductKey,Type) VALUES ('RETOUCH',5)");
    const std::string s = subject.key.toQString().toStdString();

    std::map<std::string, std::string> labels;
    labels[Request("SubjectID,Status,RetouchDate", s + ",0,'2024-01-01'")] = "hand";
    labels[Request("SubjectID,Status,RetouchDate", otherSubject + ",0,'2024-01-02'")] = "elsewhere";
    labels[Request("FolderID,Status,RetouchDate", folder.key.toQString().toStdString() + ",-1,'2024-01-03'")] =
        "folder";
    labels[Request("FamilyID,Status,RetouchDate", family.key.toQString().toStdString() + ",2,'2024-01-03'")] =
        "family";
    labels[Request("ImageID,SubjectID,Status,RetouchDate", image + "," + s + ",0,'2024-01-04'")] = "image";
    labels[Request("OrderID,ProductID,SubjectID,Status,RetouchDate",
                   order + "," + product + "," + s + ",1,'2024-01-05'")] = "ordered";
    labels[Request("OrderID,Status,RetouchDate", order + ",0,'2024-01-06'")] = "orderonly";
    labels[Request("Status,RetouchDate", "0,'2024-01-07'")] = "nothing";

    QStringList listed;
    for (const auto& [job, retouch] : Store().GetRetouchList(GetParam().flags)) {
        const std::string label = labels.at(QString::fromStdU16String(retouch.RetouchID).toStdString());
        listed << QString::fromStdString(label);
        // Each request comes with the job of what it names.
        EXPECT_EQ(job, label == "elsewhere" ? std::stoi(otherJob) : Sql().GetJobId()) << label;
    }
    EXPECT_EQ(listed.join(' '), QString::fromLatin1(GetParam().listed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetouchListFlags,
    ::testing::Values(ListCase{0, "hand folder family image ordered orderonly"},
                      ListCase{0x80, "hand elsewhere folder family image ordered orderonly"},
                      ListCase{0x01, "hand image orderonly"}, ListCase{0x02, "ordered"},
                      ListCase{0x04, "folder"}, ListCase{0x08, "family"},
                      ListCase{0x05, "hand folder image orderonly"},
                      ListCase{0x10, "ordered orderonly"}, ListCase{0x20, "ordered"},
                      ListCase{0x31, ""}, ListCase{0x81, "hand elsewhere image orderonly"},
                      // 0x40 means nothing.
                      ListCase{0x40, "hand folder family image ordered orderonly"}),
    testsupport::PrintedName());

TEST_F(RetouchesSqlTest, ARequestIsListedWithWhatItNamesAndItsStamps)
{
    const std::string image = Insert("INSERT INTO Images (JobID,Type,Number) VALUES (" + Job() + ",0,1)");
    const std::string order = Order("ORD7", Job());
    const std::string product = Insert("INSERT INTO Products (ProductKey,Type) VALUES ('RT-Ä',5)");
    const std::string s = subject.key.toQString().toStdString();
    const std::string withImage = Request(
        "RetouchDate,OrderID,ProductID,ImageID,SubjectID,Status,LockedAt,LockedBy,CompletedAt,CompletedBy",
        "'2024-02-03 04:05:06'," + order + "," + product + "," + image + "," + s +
            ",1,'2024-02-04 10:00:00','Zoë@lab','2024-02-05 11:30:00','Max@desk'");
    const std::string orderOnly = Request("RetouchDate,OrderID", "'2024-02-06'," + order);

    const CRetouchList list = Store().GetRetouchList(0);
    ASSERT_EQ(list.size(), 2);
    const CRetouch& first = list.at(0).second;
    EXPECT_EQ(first.RetouchID, Id(withImage));
    EXPECT_EQ(first.RetouchDate, COleDateTime(2024, 2, 3, 4, 5, 6));
    EXPECT_EQ(first.OrderKey, u"ORD7");
    EXPECT_EQ(first.ProductKey, u"RT-Ä");
    EXPECT_EQ(first.Status, 1);
    EXPECT_EQ(first.Object, COrderObject(COrderObject::Image, CObjectID(QString::fromStdString(image))));
    EXPECT_EQ(first.Locked.At, COleDateTime(2024, 2, 4, 10, 0, 0));
    EXPECT_EQ(first.Locked.By, u"Zoë@lab");
    EXPECT_EQ(first.Completed.At, COleDateTime(2024, 2, 5, 11, 30, 0));
    EXPECT_EQ(first.Completed.By, u"Max@desk");

    // Made from an order that names no object: the order's job, no object, no stamps; a
    // NULL time is the zero date.
    const auto& [job, second] = list.at(1);
    EXPECT_EQ(job, Sql().GetJobId());
    EXPECT_EQ(second.RetouchID, Id(orderOnly));
    EXPECT_EQ(second.Object, COrderObject());
    EXPECT_EQ(second.ProductKey, u"");
    EXPECT_EQ(second.Status, 0);
    EXPECT_EQ(second.Locked.At.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(double(second.Locked.At), 0.0);
    EXPECT_EQ(second.Locked.By, u"");
    EXPECT_EQ(double(second.Completed.At), 0.0);

    // An order that goes takes its requests with it.
    Exec("DELETE FROM Orders WHERE OrderID=" + order);
    EXPECT_TRUE(Store().GetRetouchList(0x80).isEmpty());
}

// ---- locking -------------------------------------------------------------------------------

TEST_F(RetouchesSqlTest, LockingAnOpenRequestHandsOutOneCodeUntilForced)
{
    const std::string id = Request("SubjectID", subject.key.toQString().toStdString());
    const CStringW code = Store().LockRetouch(Id(id), u"Ann@desk1", false);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[2-9A-HJ-NP-Z]{8}$"))
                    .match(QString::fromStdU16String(code))
                    .hasMatch())
        << testsupport::Quoted(code);
    EXPECT_EQ(Row(id), "1 0 Ann@desk1 " + QString::fromStdU16String(code) + " - @ -");

    EXPECT_EQ(Store().LockRetouch(Id(id), u"Bob@desk2", false), u"");
    EXPECT_EQ(Row(id), "1 0 Ann@desk1 " + QString::fromStdU16String(code) + " - @ -");

    const CStringW forced = Store().LockRetouch(Id(id), u"Bob@desk2", true);
    EXPECT_EQ(forced.size(), 8u);
    EXPECT_NE(forced, code);
    EXPECT_EQ(Row(id), "1 0 Bob@desk2 " + QString::fromStdU16String(forced) + " - @ -");
    EXPECT_FALSE(Store().UnlockRetouch(Id(id), code, false));
    EXPECT_FALSE(Store().UnlockRetouch(Id(id), code, true));
    EXPECT_EQ(Row(id), "1 0 Bob@desk2 " + QString::fromStdU16String(forced) + " - @ -");
}

TEST_F(RetouchesSqlTest, CompletingCopiesTheLockerAndClearsTheMark)
{
    const std::string id = Request("SubjectID,IsPending", subject.key.toQString().toStdString() + ",1");
    const CStringW code = Store().LockRetouch(Id(id), u"Ann@desk1", false);
    ASSERT_FALSE(code.empty());
    EXPECT_TRUE(Store().UnlockRetouch(Id(id), code, true));
    EXPECT_EQ(Row(id), "-1 0 Ann@desk1 " + QString::fromStdU16String(code) + " Ann@desk1 @ @");
    // A completed request is not open: only force locks it, and the completed stamp stays.
    EXPECT_EQ(Store().LockRetouch(Id(id), u"Bob", false), u"");
    const CStringW again = Store().LockRetouch(Id(id), u"Bob", true);
    EXPECT_EQ(Row(id), "1 0 Bob " + QString::fromStdU16String(again) + " Ann@desk1 @ @");
}

TEST_F(RetouchesSqlTest, ReleasingKeepsTheCodeSoItCanCompleteLater)
{
    const std::string id = Request("FamilyID,IsPending", family.key.toQString().toStdString() + ",1");
    const CStringW code = Store().LockRetouch(Id(id), u"Ann", false);
    EXPECT_FALSE(Store().UnlockRetouch(Id(id), u"WRONGCOD", false));
    EXPECT_TRUE(Store().UnlockRetouch(Id(id), code, false));
    EXPECT_EQ(Row(id), "0 1 - " + QString::fromStdU16String(code) + " - - -");
    // Open again: anyone may lock it, and the old code still completes it meanwhile.
    EXPECT_TRUE(Store().UnlockRetouch(Id(id), code, true));
    EXPECT_EQ(Row(id), "-1 0 - " + QString::fromStdU16String(code) + " - - @");
}

// Two workstations, each a store on a connection of its own, claim the same open requests
// at once: every request goes to exactly one of them, with the code it was handed.
TEST_F(RetouchesSqlTest, TwoWorkstationsRacingForALockNeverBothWin)
{
    constexpr int kRequests = 40;
    std::vector<std::string> ids;
    for (int i = 0; i < kRequests; ++i)
        ids.push_back(Request("SubjectID", subject.key.toQString().toStdString()));
    std::vector<std::unique_ptr<CTheDocumentSQL>> stations;
    for (int i = 0; i < 2; ++i) {
        stations.push_back(std::make_unique<CTheDocumentSQL>(maker->Database().Connect(), nullptr));
        ASSERT_TRUE(stations.back()->OpenJob(Sql().GetJobId(), CTheDocumentSQL::OpenNoAuxiliary));
    }
    std::vector<std::vector<CStringW>> codes(2, std::vector<CStringW>(kRequests));
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s) {
        threads.emplace_back([&, s] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kRequests; ++i) {
                try {
                    codes[s][i] = stations[s]->LockRetouch(Id(ids[i]), s ? u"B" : u"A", false);
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(failures, 0);
    for (int i = 0; i < kRequests; ++i) {
        const bool a = !codes[0][i].empty(), b = !codes[1][i].empty();
        ASSERT_NE(a, b) << "request " << ids[i];
        const CStringW& won = a ? codes[0][i] : codes[1][i];
        EXPECT_EQ(Row(ids[i]), QStringLiteral("1 0 %1 %2 - @ -").arg(a ? "A" : "B", QString::fromStdU16String(won)));
        // Only the winner's code releases it.
        EXPECT_FALSE(stations[a ? 1 : 0]->UnlockRetouch(Id(ids[i]), a ? codes[1][i] : codes[0][i], false));
        EXPECT_TRUE(stations[a ? 1 : 0]->UnlockRetouch(Id(ids[i]), won, false));
    }
}

// ---- marks ---------------------------------------------------------------------------------

TEST_F(RetouchesSqlTest, AMarkIsReadOnceUntilTheJobIsOpenedAgain)
{
    const std::string s = subject.key.toQString().toStdString();
    const std::string id = Request("SubjectID,IsPending", s + ",1");
    EXPECT_TRUE(Store().IsObjectRetouchPending(subject));
    // Cleared by another workstation: this one keeps what it read.
    Exec("UPDATE Retouches SET IsPending=0 WHERE RetouchID=" + id);
    EXPECT_TRUE(Store().IsObjectRetouchPending(subject));
    maker->Reopen();
    EXPECT_FALSE(Store().IsObjectRetouchPending(subject));
}

TEST_F(RetouchesSqlTest, RequestsMadeFromOrdersAreNoMark)
{
    const std::string order = Order("ORD2", Job());
    const std::string s = subject.key.toQString().toStdString();
    Request("OrderID,SubjectID,IsPending", order + "," + s + ",1");
    EXPECT_FALSE(Store().IsObjectRetouchPending(subject));

    // Marking the subject makes a request of its own beside the order's.
    Store().SetObjectRetouchPending(subject, true, false);
    EXPECT_EQ(Text("SELECT COUNT(*) FROM Retouches WHERE SubjectID=" + s), "2");
    EXPECT_EQ(Text("SELECT IsPending FROM Retouches WHERE OrderID IS NULL"), "1");
}

// A subject and a family may have the same id: their marks are apart in the rows and the cache.
TEST_F(RetouchesSqlTest, ObjectsOfDifferentKindsWithTheSameIdHaveMarksOfTheirOwn)
{
    const COrderObject sameIdFamily(COrderObject::Family, subject.key);
    Exec("INSERT INTO Families (FamilyID,JobID,Name) VALUES (" + subject.key.toQString().toStdString() + "," +
         Job() + ",'Twin') ON DUPLICATE KEY UPDATE Name=Name");
    Store().SetObjectRetouchPending(subject, true, false);
    EXPECT_FALSE(Store().IsObjectRetouchPending(sameIdFamily));
    EXPECT_TRUE(Store().IsObjectRetouchPending(subject));
    maker->Reopen();
    EXPECT_FALSE(Store().IsObjectRetouchPending(sameIdFamily));
    EXPECT_TRUE(Store().IsObjectRetouchPending(subject));
}

} // namespace
