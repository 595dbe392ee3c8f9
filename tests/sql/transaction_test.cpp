#include "sql/transaction.h"

#include "sql/connectionsubject.h"
#include "sqltest/testdatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A connection that writes down the transaction calls and fails the ones it is told to.
class TransactionLog : public sql::Server {
public:
    bool IsSqlite() const override { return false; }
    void Begin() override { Call("begin", failBegin); }
    void Commit() override { Call("commit", failCommit); }
    void Rollback() override { Call("rollback", failRollback); }
    std::unique_ptr<sql::Result> Query(const CStringA&) override { return nullptr; }
    std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA&, int) override { return nullptr; }
    bool IsOwnStatement(const sql::PreparedStmt&) const override { return false; }
    std::int64_t GetAffectedRows() override { return 0; }
    std::uint64_t GetLastInsertId() override { return 0; }
    CStringA QuoteIdentifier(const CStringW&) const override { return "``"; }

    std::vector<std::string> calls;
    bool failBegin = false;
    bool failCommit = false;
    bool failRollback = false;

private:
    void Call(const char* name, bool fail)
    {
        calls.push_back(name);
        if (fail)
            throw std::runtime_error(std::string(name) + " failed");
    }
};

struct GuardCase {
    const char* name;
    bool workFails;
    bool failCommit;
    bool failRollback;
    std::vector<std::string> calls;
    const char* raised; // nullptr: nothing raised
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class TransactionGuard : public ::testing::TestWithParam<GuardCase> {};

} // namespace

TEST_P(TransactionGuard, CommitsOrRollsBackAndTheFirstFailureWins)
{
    const GuardCase& c = GetParam();
    TransactionLog connection;
    connection.failCommit = c.failCommit;
    connection.failRollback = c.failRollback;
    std::string raised;
    try {
        sql::InTransaction(connection, [&] {
            connection.calls.push_back("work");
            if (c.workFails)
                throw std::runtime_error("work failed");
        });
    } catch (const std::runtime_error& error) {
        raised = error.what();
    }
    EXPECT_EQ(connection.calls, c.calls);
    EXPECT_EQ(raised, c.raised ? c.raised : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionGuard,
    ::testing::Values(
        GuardCase{"WorkDone", false, false, false, {"begin", "work", "commit"}, nullptr},
        GuardCase{"WorkFails", true, false, false, {"begin", "work", "rollback"}, "work failed"},
        GuardCase{"WorkAndRollbackFail", true, false, true, {"begin", "work", "rollback"}, "work failed"},
        GuardCase{"CommitFails", false, true, false, {"begin", "work", "commit", "rollback"}, "commit failed"},
        GuardCase{"CommitAndRollbackFail", false, true, true, {"begin", "work", "commit", "rollback"},
                  "commit failed"}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST(TransactionGuardScope, AGuardLeftWithoutCommitRollsBack)
{
    TransactionLog connection;
    {
        sql::Transaction transaction(connection);
    }
    EXPECT_EQ(connection.calls, (std::vector<std::string>{"begin", "rollback"}));
}

TEST(TransactionGuardScope, ABeginThatFailsLeavesNothingToRollBack)
{
    TransactionLog connection;
    connection.failBegin = true;
    bool ran = false;
    EXPECT_THROW(sql::InTransaction(connection, [&] { ran = true; }), std::runtime_error);
    EXPECT_FALSE(ran);
    EXPECT_EQ(connection.calls, (std::vector<std::string>{"begin"}));
}

// On the server: a session lost inside the work fails the work, the guard's rollback
// leaves the connection usable, and nothing of the work stays.
TEST(TransactionGuardOnServer, ALostSessionRaisesTheWorksFailureAndFreesTheConnection)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db(QStringLiteral("tx"));
    const std::shared_ptr<sql::MySql> connection = db.Connect();
    ASSERT_TRUE(connection);

    EXPECT_THROW(sql::InTransaction(*connection,
                                    [&] {
                                        connection->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx1',1)");
                                        db.Exec("KILL CONNECTION " + std::to_string(connection->GetThreadId()));
                                        connection->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx2',2)");
                                    }),
                 sql::MySql::Error);
    EXPECT_FALSE(connection->InTransaction());
    sql::InTransaction(*connection, [&] { connection->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx4',4)"); });
    EXPECT_EQ(sql::Result::GetSingleValue(connection->Query("SELECT SUM(IntegerValue) FROM Settings WHERE KeyName LIKE 'tx%'").get()).ToInt(), 4);
}

// On the server: a guard inside another holds a savepoint. Its commit leaves the work to the
// outer guard (another session sees nothing yet), its rollback undoes only its own work, and
// the outer guard's rollback undoes what the inner one committed.
TEST(TransactionGuardOnServer, GuardsNestWithoutEndingTheOuterTransaction)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db(QStringLiteral("txnest"));
    const std::shared_ptr<sql::MySql> connection = db.Connect();
    ASSERT_TRUE(connection);
    const auto seen = [&] {
        return sql::Result::GetSingleValue(
                   db.Admin().Query("SELECT IFNULL(SUM(IntegerValue),0) FROM Settings WHERE KeyName LIKE 'nest%'").get())
            .ToInt();
    };
    const auto insert = [&](const char* key, int value) {
        connection->Query(CStringA("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('") + key + "'," +
                          std::to_string(value) + ")");
    };

    sql::InTransaction(*connection, [&] {
        insert("nest1", 1);
        sql::InTransaction(*connection, [&] { insert("nest2", 2); });
        EXPECT_EQ(sql::Transaction::Depth(*connection), 1);
        EXPECT_EQ(seen(), 0) << "the inner commit ended the outer transaction";
        EXPECT_THROW(sql::InTransaction(*connection,
                                        [&] {
                                            insert("nest4", 4);
                                            throw std::runtime_error("inner work failed");
                                        }),
                     std::runtime_error);
    });
    EXPECT_EQ(seen(), 3);
    EXPECT_EQ(sql::Transaction::Depth(*connection), 0);

    EXPECT_THROW(sql::InTransaction(*connection,
                                    [&] {
                                        sql::InTransaction(*connection, [&] { insert("nest8", 8); });
                                        throw std::runtime_error("outer work failed");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(seen(), 3);
    EXPECT_EQ(sql::Transaction::Depth(*connection), 0);
}

namespace {

// A connection whose commits the server refuses with the given errors, one per commit, before
// it accepts one.
class RefusingConnection : public TransactionLog {
public:
    void Commit() override
    {
        calls.push_back("commit");
        if (!refusals.empty()) {
            const int number = refusals.front();
            refusals.erase(refusals.begin());
            throw sql::MySql::Error(number, "refused");
        }
    }
    std::vector<int> refusals;
};

struct RetryCase {
    const char* name;
    std::vector<int> refusals;
    int runs;           // how often the work ran
    int retried;        // conflicts counted as retried
    const char* raised; // the start of what is raised; nullptr: nothing
};

void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

class TransactionRetry : public ::testing::TestWithParam<RetryCase> {};

} // namespace

// A commit refused for a conflict runs the whole work again, each run in a transaction of
// its own; any other failure, and the last of the attempts, is raised.
TEST_P(TransactionRetry, RunsTheWholeWorkAgainOnlyAfterAConflict)
{
    const RetryCase& c = GetParam();
    RefusingConnection connection;
    connection.refusals = c.refusals;
    const int owner = 0;
    const int listing = 0; // a second owner with no job open names nothing
    sql::SetConnectionSubject(connection, &owner, [] { return CStringW(u"Fall 2024"); });
    sql::SetConnectionSubject(connection, &listing, [] { return CStringW(); });
    const std::uint64_t retriedBefore = sql::RetriedTransactionConflicts();
    int runs = 0;
    std::string raised;
    try {
        sql::InTransaction(connection, [&] { ++runs; });
    } catch (const std::exception& error) {
        raised = error.what();
    }
    sql::ForgetConnectionSubject(connection, &owner);
    sql::ForgetConnectionSubject(connection, &listing);

    EXPECT_EQ(runs, c.runs);
    std::vector<std::string> expected;
    for (int run = 1; run <= c.runs; ++run) {
        expected.insert(expected.end(), {"begin", "commit"});
        if (run < c.runs || c.raised)
            expected.push_back("rollback");
    }
    EXPECT_EQ(connection.calls, expected);
    if (c.raised)
        EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised) << raised;
    else
        EXPECT_EQ(raised, "");
    EXPECT_EQ(sql::RetriedTransactionConflicts() - retriedBefore, std::uint64_t(c.retried));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionRetry,
    ::testing::Values(
        RetryCase{"DeadlockTwice", {1213, 1213}, 3, 2, nullptr},
        RetryCase{"LockWaitTimeoutIsNotRetried", {1205, 1213}, 1, 0, "MySQL Error (1205)"},
        RetryCase{"DuplicateKeyIsNotRetried", {1062, 1213}, 1, 0, "MySQL Error (1062)"},
        RetryCase{"ConflictOnEveryAttempt", std::vector<int>(sql::kConflictAttempts, 1213), sql::kConflictAttempts,
                  sql::kConflictAttempts - 1,
                  "The changes to the job \"Fall 2024\" were not saved: the database server refused them 16 times"}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// A conflict met inside an inner guard is the whole transaction's: the outermost call runs
// all of its work again, the inner call does not retry on its own.
TEST(TransactionRetryScope, AConflictInsideAnInnerGuardRunsTheOuterWorkAgain)
{
    TransactionLog connection;
    int outerRuns = 0;
    int innerRuns = 0;
    sql::InTransaction(connection, [&] {
        ++outerRuns;
        sql::InTransaction(connection, [&] {
            if (++innerRuns == 1)
                throw sql::MySql::Error(1213, "Deadlock found when trying to get lock");
        });
    });
    EXPECT_EQ(outerRuns, 2);
    EXPECT_EQ(innerRuns, 2);
    EXPECT_EQ(connection.calls, (std::vector<std::string>{"begin", "rollback", "begin", "commit"}));
}

// The error after the last attempt names no job when none was named for the connection, and
// carries the server's number.
TEST(TransactionRetryScope, TheFinalErrorKeepsTheServersNumber)
{
    RefusingConnection connection;
    connection.refusals.assign(sql::kConflictAttempts, 1213);
    try {
        sql::InTransaction(connection, [] {});
        FAIL() << "nothing raised";
    } catch (const sql::TransactionConflictError& error) {
        EXPECT_EQ(error.GetNumber(), 1213);
        EXPECT_EQ(std::string(error.what()).rfind("The changes were not saved: ", 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find("MySQL Error (1213): refused"), std::string::npos);
    }
}
