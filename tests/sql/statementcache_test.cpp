/*
 * Exercises the cache of prepared statements, first on a fake connection that records each
 * preparation, then on a real MySQL server. With the fake, tests compare pointers, the entry count
 * and the recorded texts to tell a cache hit from a new preparation; a clock moved by hand sets
 * the age of entries, and a session number turns older statements into foreign ones. The MySQL
 * tests end a session for real, and check when taking a statement has to wait for work sent ahead
 * on the connection's worker.
 */
#include "sql/statementcache.h"

#include "platform/clock.h"
#include "sqltest/testdatabase.h"

#include "sql/mysql.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

using sql::StatementCache;

namespace {

// A connection that records what it prepares; statements of an older "session" stop
// being own when the session changes.
class RecordingServer : public sql::Server {
public:
    class Stmt : public sql::PreparedStmt {
    public:
        // Stamped with the session of its preparation; IsOwnStatement later compares that stamp
        // with the server's current number.
        Stmt(int session, CStringA text, int count) : session(session), text(std::move(text)), count(count) {}
        void BindRef(unsigned, const sql::ValueRef*) override {}
        void Bind(unsigned, const sql::Value*) override {}
        void ClearBindings() override {}
        void BindColumn(unsigned, void*) override {}
        std::unique_ptr<sql::Result> Execute() override { return nullptr; }

        int session;
        CStringA text;
        int count;
    };

    bool IsSqlite() const override { return false; }
    void Begin() override {}
    void Commit() override {}
    void Rollback() override {}
    std::unique_ptr<sql::Result> Query(const CStringA&) override { return nullptr; }
    std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql, int count) override
    {
        prepared.push_back(sql);
        return std::make_unique<Stmt>(session, sql, count);
    }
    bool IsOwnStatement(const sql::PreparedStmt& stmt) const override
    {
        // The pointer cast gives null for a statement of another class, which then counts as not
        // own instead of throwing.
        const auto* own = dynamic_cast<const Stmt*>(&stmt);
        return own && own->session == session;
    }
    std::int64_t GetAffectedRows() override { return 0; }
    std::uint64_t GetLastInsertId() override { return lastInsertId; }
    CStringA QuoteIdentifier(const CStringW&) const override { return "``"; }

    int session = 1;
    std::uint64_t lastInsertId = 0;
    std::vector<CStringA> prepared;
};

class StatementCacheTest : public ::testing::Test {
protected:
    StatementCacheTest()
        : m_server(std::make_shared<RecordingServer>())
        , m_cache(m_server)
        , m_useClock(m_clock)
    {
    }

    // Starting at 1000 keeps the numbers at four digits, so key order equals number order. Without
    // it "SELECT 10" would sort before "SELECT 9".
    static CStringA Text(int i) { return "SELECT " + std::to_string(1000 + i); }

    // Order matters: members are built from top to bottom, so the server exists before the cache
    // and the clock before the object that refers to it. They are destroyed in reverse.
    std::shared_ptr<RecordingServer> m_server;
    StatementCache m_cache;
    ManualTickClock m_clock{1000};
    ScopedTickClock m_useClock;
};

} // namespace

TEST(ParameterShorthand, ExpandsToPlaceholders)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Each shorthand is expanded by itself, "?:0" and a bare "?:" leave nothing, and plain
    // placeholders stay as they are.
    const Case cases[] = {
        {"VALUES(?:1)", "VALUES(?)"},
        {"VALUES(?:5)", "VALUES(?,?,?,?,?)"},
        {"(?:2) AND (?:2)", "(?,?) AND (?,?)"},
        {"f(?:0)", "f()"},
        {"f(?:)", "f()"},
        {"x=? AND y=?", "x=? AND y=?"},
        {"VALUES(?:12)", "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"},
        {"INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) VALUES(?:5) ON DUPLICATE KEY UPDATE IsOn=VALUES(IsOn)",
         "INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) VALUES(?,?,?,?,?) ON DUPLICATE KEY UPDATE IsOn=VALUES(IsOn)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sql::ExpandParameterShorthand(c.in), c.out) << c.in;
}

TEST_F(StatementCacheTest, TheSameTextGivesTheSameStatementPreparedOnce)
{
    const auto first = m_cache.Prepare("SELECT a FROM t WHERE id IN (?:3)", 3);
    const auto second = m_cache.Prepare("SELECT a FROM t WHERE id IN (?:3)", 3);
    EXPECT_EQ(first, second);
    ASSERT_EQ(m_server->prepared.size(), 1u);
    EXPECT_EQ(m_server->prepared[0], "SELECT a FROM t WHERE id IN (?,?,?)");
    EXPECT_EQ(static_cast<RecordingServer::Stmt&>(*first).count, 3);

    // Keys are compared with their case, so the same query in small letters is a second entry.
    const auto upper = m_cache.Prepare("select a from t where id in (?:3)");
    EXPECT_NE(upper, first);
    EXPECT_EQ(m_cache.GetCount(), 2u);
}

TEST_F(StatementCacheTest, TheLeastRecentlyUsedGoesFirst)
{
    // Fills the cache to its limit of 64, each entry with a tick of its own.
    for (int i = 0; i < 64; ++i) {
        m_clock.Advance(10);
        m_cache.Prepare(Text(i));
    }
    m_clock.Advance(10);
    m_cache.Prepare(Text(0)); // used again: Text(1) is now the oldest
    m_clock.Advance(10);
    m_cache.Prepare(Text(64));
    EXPECT_EQ(m_cache.GetCount(), 64u);
    EXPECT_TRUE(m_cache.Holds(Text(0)));
    EXPECT_FALSE(m_cache.Holds(Text(1)));
    EXPECT_TRUE(m_cache.Holds(Text(64)));
    // There were 66 calls but 65 preparations: the second use of Text(0) was a hit.
    EXPECT_EQ(m_server->prepared.size(), 65u);
}

TEST_F(StatementCacheTest, OnEqualTicksTheFirstInKeyOrderGoes)
{
    // The clock stands still, and Text(0) is added last. That it goes first shows that the key
    // decides between equal ticks, not the order of insertion.
    for (int i = 0; i < 64; ++i)
        m_cache.Prepare(Text(63 - i));
    m_cache.Prepare("SELECT 9999");
    EXPECT_EQ(m_cache.GetCount(), 64u);
    EXPECT_FALSE(m_cache.Holds(Text(0))); // "SELECT 1000" sorts first
    EXPECT_TRUE(m_cache.Holds(Text(1)));
}

TEST_F(StatementCacheTest, AnEvictedStatementStaysWithItsHolder)
{
    const auto held = m_cache.Prepare(Text(0));
    // With the held one these make 65 texts, one over the limit, and Text(0) has the oldest tick.
    for (int i = 1; i <= 64; ++i) {
        m_clock.Advance(1);
        m_cache.Prepare(Text(i));
    }
    EXPECT_FALSE(m_cache.Holds(Text(0)));
    EXPECT_EQ(static_cast<RecordingServer::Stmt&>(*held).text, Text(0));
}

TEST_F(StatementCacheTest, AfterAReconnectDeadStatementsArePreparedAgainAndPurged)
{
    const auto a = m_cache.Prepare("SELECT a");
    m_cache.Prepare("SELECT b");
    m_cache.Prepare("SELECT c");
    // All three statements now belong to a past session. The next Prepare replaces "SELECT a" and
    // drops the other two as well, which leaves one entry after 3 + 1 = 4 preparations.
    m_server->session = 2;
    const auto again = m_cache.Prepare("SELECT a");
    // The old statement is still held here, so its address cannot have been reused and the
    // comparison means something.
    EXPECT_NE(again, a);
    EXPECT_TRUE(m_server->IsOwnStatement(*again));
    EXPECT_EQ(m_cache.GetCount(), 1u);
    EXPECT_EQ(m_server->prepared.size(), 4u);
}

TEST_F(StatementCacheTest, LastInsertIdIsTextAndEmptyForZero)
{
    EXPECT_EQ(m_cache.GetLastInsertId(), CStringW());
    // Larger than 32 bits can hold: a cut to 32 bits would give 705032704.
    m_server->lastInsertId = 5000000000ull;
    EXPECT_EQ(m_cache.GetLastInsertId(), CStringW(u"5000000000"));
}

// A cache of a connection to a database of the private server.
class StatementCacheOnMySql : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLMAR_REQUIRE_MYSQL();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("cache"));
        m_connection = m_db->Connect();
        ASSERT_TRUE(m_connection);
        m_cache = std::make_unique<StatementCache>(m_connection);
    }

    // Destroyed from the bottom up: the cache goes before the connection, and the connection
    // before its database.
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;
    std::unique_ptr<StatementCache> m_cache;
};

TEST_F(StatementCacheOnMySql, StatementsOfALostSessionArePreparedAgain)
{
    const auto before = m_cache->Prepare("SELECT ?:2");
    m_db->Exec("KILL CONNECTION " + std::to_string(m_connection->GetThreadId()));
    before->Bind(0, sql::Value(1));
    // The loss shows when the statement runs, not when it is bound, and comes as an error. The
    // Prepare after it yields a new statement on a live session.
    EXPECT_THROW(before->Execute(), sql::MySql::Error);

    const auto after = m_cache->Prepare("SELECT ?:2");
    EXPECT_NE(after, before);
    after->Bind(0, sql::Value(1));
    after->Bind(1, sql::Value(2));
    auto result = after->Execute();
    ASSERT_TRUE(result->Next());
    sql::Value second;
    // Columns count from 0, so this reads the value bound at index 1.
    result->GetColumn(1, &second);
    EXPECT_EQ(second.ToInt(), 2);
}

// Rows sent ahead run on the connection's worker while the next are made: taking a statement
// the cache holds does not wait for them.
TEST_F(StatementCacheOnMySql, ACachedStatementIsTakenWhileStatementsSentAheadStillRun)
{
    // Both are prepared before anything is sent ahead, so the timed Prepare below is a pure hit.
    const auto cached = m_cache->Prepare("SELECT ?:1");
    const auto slow = m_cache->Prepare("DO SLEEP(?:1)");
    sql::SendingAhead ahead(*m_connection);
    slow->ExecuteAhead({sql::Value(2)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_cache->Prepare("SELECT ?:1"), cached);
    // The statement sent ahead sleeps for 2 seconds, so a Prepare that waited for it would miss
    // this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ahead.Finish();
}

// Work run ahead may use the cache on the worker: the owning thread's next use of the cache
// waits until that work is done.
TEST_F(StatementCacheOnMySql, TheCacheWaitsForWorkRunAheadThatMayUseIt)
{
    const auto cached = m_cache->Prepare("SELECT ?:1");
    sql::SendingAhead ahead(*m_connection);
    std::atomic<bool> done{false};
    ASSERT_TRUE(sql::RunAhead(*m_connection, [&] {
        // The pause lets the owning thread reach its Prepare while this work is still under way;
        // otherwise the wait might never be put to the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_cache->Prepare("SELECT ?:2");
        done = true;
    }));
    EXPECT_EQ(m_cache->Prepare("SELECT ?:1"), cached);
    // Checked before Finish, so it is the Prepare above that waited. The flag is set after the
    // work's own use of the cache, so that use was over too.
    EXPECT_TRUE(done);
    ahead.Finish();
}

// Work run ahead that a failure before it drops unrun is done with all the same: later rows
// sent ahead do not make the cache wait for them.
TEST_F(StatementCacheOnMySql, WorkRunAheadDroppedAfterAFailureLeavesTheCacheUnhindered)
{
    const auto cached = m_cache->Prepare("SELECT ?:1");
    const auto slow = m_cache->Prepare("DO SLEEP(?:1)");
    // Prepared well, refused when run: its subquery gives two rows.
    const auto refused = m_cache->Prepare("SELECT (SELECT ? UNION SELECT 2)");
    std::atomic<bool> ran{false};
    {
        sql::SendingAhead ahead(*m_connection);
        // Keeps the worker busy for 0.3 seconds, so the next two are queued before the failure
        // happens.
        slow->ExecuteAhead({sql::Value(0.3)});
        // The bound value must differ from 2: UNION removes duplicates, and 2 with 2 would be one
        // row and no error.
        refused->ExecuteAhead({sql::Value(1)});
        // True means only that the work was taken on; it may still be dropped, as it is here.
        ASSERT_TRUE(sql::RunAhead(*m_connection, [&] { ran = true; }));
        // The failure of a statement sent ahead is raised here, not where it was sent.
        EXPECT_THROW(ahead.Finish(), sql::MySql::Error);
    }
    EXPECT_FALSE(ran) << "the work after the refused statement was dropped";

    // If the dropped work still counted as pending, the Prepare below would wait out the 2 seconds
    // of sleep and miss the limit.
    sql::SendingAhead ahead(*m_connection);
    slow->ExecuteAhead({sql::Value(2)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_cache->Prepare("SELECT ?:1"), cached);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ahead.Finish();
}
