/*
 * Checks how SQL texts are counted, expanded, bound and run against a fake connection that only
 * logs. BindingLog hands out statements that write back into it, so a test makes its calls and
 * then reads what was prepared, what was bound and how often something ran. Placeholder counts and
 * the first word of a statement come from the text alone and need no connection. The run tests go
 * through a StatementCache or straight to the connection, and the HeldStatement test flips a flag
 * to play a new session.
 */
#include "sql/statement.h"

#include "sql/statementcache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A connection whose statements write down what was bound and whether they ran.
class BindingLog : public sql::Server {
public:
    class Stmt : public sql::PreparedStmt {
    public:
        // Holds a reference, not a share: the log has to outlive the statements it prepared.
        explicit Stmt(BindingLog& log) : m_log(log) {}
        void BindRef(unsigned, const sql::ValueRef*) override {}
        void Bind(unsigned index, const sql::Value* value) override
        {
            // A null pointer is logged as "null", but an empty Value is logged as empty text, so
            // sql::Value() at index 2 gives "2=".
            m_log.bound.push_back(std::to_string(index) + "=" + (value ? value->ToStdString() : "null"));
        }
        void ClearBindings() override {}
        void BindColumn(unsigned, void*) override {}
        std::unique_ptr<sql::Result> Execute() override
        {
            ++m_log.runs;
            return nullptr;
        }

    private:
        BindingLog& m_log;
    };

    bool IsSqlite() const override { return false; }
    void Begin() override {}
    void Commit() override {}
    void Rollback() override {}
    std::unique_ptr<sql::Result> Query(const CStringA&) override { return nullptr; }
    std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql, int count) override
    {
        // Text and count go into one string, so a single comparison checks both: "... VALUES (?,?)
        // #2".
        prepared.push_back(sql + " #" + std::to_string(count));
        return std::make_unique<Stmt>(*this);
    }
    // One answer for all statements, whichever is passed: the flag speaks for the whole session.
    bool IsOwnStatement(const sql::PreparedStmt&) const override { return ownStatements; }
    std::int64_t GetAffectedRows() override { return 0; }
    std::uint64_t GetLastInsertId() override { return 0; }
    CStringA QuoteIdentifier(const CStringW&) const override { return "``"; }

    std::vector<std::string> prepared;
    std::vector<std::string> bound;
    int runs = 0;
    // False once the session was re-established: every statement made before is dead.
    bool ownStatements = true;
};

struct CountCase {
    const char* text;
    int count;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase. Failures then show the SQL text instead of raw bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.text; }

class PlaceholderCount : public ::testing::TestWithParam<CountCase> {};

} // namespace

TEST_P(PlaceholderCount, CountsThePlaceholdersOutsideQuotes)
{
    EXPECT_EQ(sql::Statement(GetParam().text).ParamCount(), GetParam().count);
}

// The number after "?:" is read whole: "?,?:12" is 1 + 12 = 13, and "?:0" adds nothing. In the
// last text SQL sees 'a\'?', where the backslash keeps the quote open, so that question mark is
// skipped and 2 remain. The tests are named by index because the texts hold characters a test name
// may not have.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlaceholderCount,
    ::testing::Values(CountCase{"SELECT 1", 0}, CountCase{"SELECT a FROM t WHERE b=? AND c=?", 2},
                      CountCase{"INSERT INTO t (a,b,c) VALUES (?:3)", 3},
                      CountCase{"INSERT INTO t (j,a,b) VALUES (?,?:12)", 13},
                      CountCase{"INSERT INTO t (a) VALUES(NULL,?:0)", 0},
                      CountCase{"SELECT '?' FROM t WHERE a=?", 1},
                      CountCase{"SELECT \"a?b\",`c?` FROM t WHERE a LIKE ? ESCAPE '\\\\'", 1},
                      CountCase{"SELECT 'it''s ?' FROM t WHERE a=?", 1},
                      CountCase{"SELECT 'a\\'?' FROM t WHERE a=? AND b=?", 2}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return "Text" + std::to_string(info.index); });

TEST(StatementRun, BindsTheValuesInOrderThroughTheCache)
{
    const auto log = std::make_shared<BindingLog>();
    sql::StatementCache cache(log);
    constexpr sql::Statement kInsert = "INSERT INTO t (a,b,c) VALUES (?:3)";
    static_assert(kInsert.ParamCount() == 3, "the count is known when the constant is made");
    sql::Run(cache, kInsert, {sql::Value("x"), sql::Value(std::int32_t(7)), sql::Value()});
    sql::Run(cache, kInsert, {sql::Value("y"), sql::Value(std::int32_t(8)), sql::Value("z")});
    // One entry for two runs: the second took the statement from the cache. The shorthand is
    // already expanded when the connection sees it.
    EXPECT_EQ(log->prepared, (std::vector<std::string>{"INSERT INTO t (a,b,c) VALUES (?,?,?) #3"}));
    EXPECT_EQ(log->bound, (std::vector<std::string>{"0=x", "1=7", "2=", "0=y", "1=8", "2=z"}));
    EXPECT_EQ(log->runs, 2);
}

TEST(StatementRun, AnotherNumberOfValuesRaisesAndNothingIsBoundOrRun)
{
    const auto log = std::make_shared<BindingLog>();
    sql::StatementCache cache(log);
    constexpr sql::Statement kSelect = "SELECT a FROM t WHERE b=? AND c=?";
    // One value too few, then one too many for two placeholders. Only binding and running are
    // ruled out below; whether the text was prepared before the throw is left open.
    EXPECT_THROW(sql::Run(cache, kSelect, {sql::Value("x")}), std::invalid_argument);
    EXPECT_THROW(sql::Run(cache, kSelect, {sql::Value("x"), sql::Value("y"), sql::Value("z")}),
                 std::invalid_argument);
    EXPECT_THROW(sql::RunOnce(*log, kSelect), std::invalid_argument);
    EXPECT_TRUE(log->bound.empty());
    EXPECT_EQ(log->runs, 0);
}

TEST(StatementRun, RunOnceExpandsTheShorthandOnTheConnection)
{
    BindingLog log;
    sql::RunOnce(log, "INSERT INTO t (a,b) VALUES (?:2)", {sql::Value("x"), sql::Value("y")});
    EXPECT_EQ(log.prepared, (std::vector<std::string>{"INSERT INTO t (a,b) VALUES (?,?) #2"}));
    EXPECT_EQ(log.runs, 1);
}

TEST(HeldStatement, IsPreparedAgainOnlyForAnotherTextOrANewSession)
{
    BindingLog log;
    sql::HeldStatement held;
    // The address is compared while the text is still the same, so an equal pointer means the held
    // statement was reused.
    sql::PreparedStmt* first = &held.Get(log, "UPDATE t SET `a`=? WHERE id=?", 2);
    EXPECT_EQ(&held.Get(log, "UPDATE t SET `a`=? WHERE id=?", 2), first);
    held.Get(log, "UPDATE t SET `a`=?,`b`=? WHERE id=?", 3);
    // From here the held statement no longer counts as own, so the same text and count are
    // prepared once more and the last two entries are equal.
    log.ownStatements = false;
    held.Get(log, "UPDATE t SET `a`=?,`b`=? WHERE id=?", 3);
    EXPECT_EQ(log.prepared, (std::vector<std::string>{"UPDATE t SET `a`=? WHERE id=? #2",
                                                      "UPDATE t SET `a`=?,`b`=? WHERE id=? #3",
                                                      "UPDATE t SET `a`=?,`b`=? WHERE id=? #3"}));
}

// Whether a failed statement changed nothing, and whether a write's outcome is at stake,
// are told by its first word, whatever spaces and case it is written in.
TEST(StatementVerb, IsTheFirstWordInUpperCase)
{
    // The expected verb is the first six characters after leading white space, not cut at the end
    // of a word: "show tables" gives "SHOW T" and is still a read. Blank and empty texts give an
    // empty verb and are no read.
    const struct {
        const char* sql;
        const char* verb;
        bool read;
    } cases[] = {
        {"SELECT 1", "SELECT", true},
        {" \n\tselect Name FROM Jobs", "SELECT", true},
        {"show tables", "SHOW T", true},
        {"Commit", "COMMIT", false},
        {"UPDATE Jobs SET IsActive=0", "UPDATE", false},
        {"  ", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(sql::StatementVerb(c.sql), c.verb);
        EXPECT_EQ(sql::IsReadStatement(c.sql), c.read);
    }
}
