#include "sql/rowbatch.h"

#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/statementcache.h"
#include "sql/value.h"
#include "sqltest/testdatabase.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

struct ShapeCase {
    const char* name;
    const char* oneRow;
    const char* head;
    const char* row;
    const char* tail;
    const char* separator;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class RowBatchShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RowBatchShape, SplitsTheOneRowStatementAroundItsRow)
{
    const ShapeCase& c = GetParam();
    const sql::RowBatch::Shape shape = sql::RowBatch::ShapeOf(c.oneRow);
    EXPECT_EQ(shape.head, c.head);
    EXPECT_EQ(shape.row, c.row);
    EXPECT_EQ(shape.tail, c.tail);
    EXPECT_STREQ(shape.separator, c.separator);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowBatchShape,
    ::testing::Values(
        ShapeCase{"Values", "INSERT INTO T (a,b) VALUES (?,?)", "INSERT INTO T (a,b) VALUES ", "(?,?)", "", ","},
        ShapeCase{"CallsInTheRowAndATail",
                  "INSERT INTO T (a,b) values (?,f(?,@x)) ON DUPLICATE KEY UPDATE b=VALUES(b)",
                  "INSERT INTO T (a,b) values ", "(?,f(?,@x))", " ON DUPLICATE KEY UPDATE b=VALUES(b)", ","},
        ShapeCase{"Shorthand", "INSERT INTO T (a,b,c) VALUES (?:3)", "INSERT INTO T (a,b,c) VALUES ", "(?,?,?)", "",
                  ","},
        ShapeCase{"QuotedWordsAreNotTheKeyword", "INSERT INTO `VALUES` (a) VALUES (')VALUES(')",
                  "INSERT INTO `VALUES` (a) VALUES ", "(')VALUES(')", "", ","},
        ShapeCase{"Select", "INSERT INTO T (a,b) SELECT ?,(SELECT x FROM U WHERE y=?) FROM DUAL WHERE EXISTS (SELECT 1)",
                  "INSERT INTO T (a,b) ", "SELECT ?,(SELECT x FROM U WHERE y=?) FROM DUAL WHERE EXISTS (SELECT 1)", "",
                  " UNION ALL "}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(RowBatchShapeErrors, RefusesAStatementWithNoRowToRepeat)
{
    EXPECT_THROW(sql::RowBatch::ShapeOf("UPDATE T SET a=? WHERE b=?"), std::invalid_argument);
    EXPECT_THROW(sql::RowBatch::ShapeOf("INSERT INTO T (a) VALUES ?"), std::invalid_argument);
}

constexpr sql::Statement kInsertProduct = "INSERT INTO Products (ProductKey,Code) VALUES (?,?)";
constexpr sql::Statement kProductIdsByKey = "SELECT ProductID,ProductKey FROM Products WHERE ProductID>=? AND ProductKey IN ({ids})";
constexpr sql::Statement kProductIdsByCode = "SELECT ProductID,Code FROM Products WHERE ProductID>=? AND Code IN ({ids})";

class RowBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLMAR_REQUIRE_MYSQL();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("rowbatch"));
        m_connection = m_db->Connect();
        ASSERT_TRUE(m_connection);
        m_statements = std::make_unique<sql::StatementCache>(m_connection);
    }

    std::string IdOfKey(const std::string& key)
    {
        return sql::Result::GetSingleValue(
                   m_db->Admin().Query("SELECT ProductID FROM Products WHERE ProductKey='" + key + "'").get())
            .ToQString()
            .toStdString();
    }

    double Executed()
    {
        const std::unique_ptr<sql::Result> result =
            m_connection->Query("SHOW SESSION STATUS LIKE 'Com_stmt_execute'");
        sql::Value value;
        return result->Next() && result->GetColumn(1, value) ? value.ToQString().toDouble() : -1;
    }

    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;
    std::unique_ptr<sql::StatementCache> m_statements;
};

constexpr sql::Statement kInsertProductUnlessThere = "INSERT IGNORE INTO Products (ProductKey,Code) VALUES (?,?)";

struct StepCase {
    const char* name;
    sql::Statement insert;
    bool countable; // every row named is added: ids may be counted where the server allows
};

class RowBatchSteps : public RowBatchTest, public ::testing::WithParamInterface<StepCase> {};

// As on a three-node cluster, where ids step by three, and with another session's row
// between two slices: every row gets the id the server gave it. Where the server gives one
// statement's rows consecutive ids, a plain INSERT's ids are counted, not read back.
TEST_P(RowBatchSteps, TakesTheIdsTheServerGaveWhenTheyStepAndInterleave)
{
    const StepCase& c = GetParam();
    m_connection->Query("SET SESSION auto_increment_increment=3");
    sql::RowBatch batch(*m_statements, c.insert, 2);
    batch.ReadIdsBy(kProductIdsByKey, 0);
    const double before = Executed();
    batch.Add({sql::Value("k0"), sql::Value("A")});
    batch.Add({sql::Value("k1"), sql::Value("A")});
    m_db->Exec("INSERT INTO Products (ProductKey) VALUES ('other')");
    for (int i = 2; i < 5; ++i)
        batch.Add({sql::Value("k" + std::to_string(i)), sql::Value("B")});
    batch.Flush();
    // Three slices, each with its read-back unless the ids are counted.
    const int lockMode =
        sql::Result::GetSingleValue(m_connection->Query("SELECT @@innodb_autoinc_lock_mode").get()).ToInt();
    EXPECT_EQ(Executed() - before, c.countable && lockMode <= 1 ? 3 : 6);
    ASSERT_EQ(batch.GetCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QString::fromStdU16String(batch.GetId(i)).toStdString(), IdOfKey("k" + std::to_string(i)));
    }
    // A cluster node sets the step itself; it is more than one either way.
    const int step = sql::Result::GetSingleValue(m_connection->Query("SELECT @@auto_increment_increment").get()).ToInt();
    EXPECT_GT(step, 1);
    EXPECT_EQ(std::stoi(IdOfKey("k1")) - std::stoi(IdOfKey("k0")), step);
}

INSTANTIATE_TEST_SUITE_P(Inserts, RowBatchSteps,
                         ::testing::Values(StepCase{"Plain", kInsertProduct, true},
                                           StepCase{"Ignoring", kInsertProductUnlessThere, false}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// An INSERT IGNORE that skips a row whose key is taken: the rows it added still get their
// own ids, the skipped one none.
TEST_F(RowBatchTest, ARowTheServerSkippedGetsNoId)
{
    m_db->Exec("INSERT INTO Products (ProductKey,Code) VALUES ('k1','A')");
    sql::RowBatch batch(*m_statements, kInsertProductUnlessThere);
    batch.ReadIdsBy(kProductIdsByKey, 0);
    for (int i = 0; i < 3; ++i)
        batch.Add({sql::Value("k" + std::to_string(i)), sql::Value("B")});
    batch.Flush();
    EXPECT_EQ(QString::fromStdU16String(batch.GetId(0)).toStdString(), IdOfKey("k0"));
    EXPECT_TRUE(batch.GetId(1).empty());
    EXPECT_EQ(QString::fromStdU16String(batch.GetId(2)).toStdString(), IdOfKey("k2"));
}

// Rows that share a key take that key's new ids in the order they were added; rows the key
// had before are not taken for new ones.
TEST_F(RowBatchTest, RowsSharingAKeyTakeItsNewIdsInTheirOrder)
{
    m_db->Exec("INSERT INTO Products (ProductKey,Code) VALUES ('old','A')");
    sql::RowBatch batch(*m_statements, kInsertProduct);
    batch.ReadIdsBy(kProductIdsByCode, 1);
    const char* codes[] = {"A", "B", "A", "A", "B"};
    for (int i = 0; i < 5; ++i)
        batch.Add({sql::Value("k" + std::to_string(i)), sql::Value(codes[i])});
    batch.Flush();
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QString::fromStdU16String(batch.GetId(i)).toStdString(), IdOfKey("k" + std::to_string(i)));
    }
}

constexpr sql::Statement kInsertDescribedProduct =
    "INSERT INTO Products (ProductKey,Code,Type,UserType,Description) VALUES (?,?,?,?,?)";

// Row i of a round: texts of many lengths, some NULL, and numbers.
struct GivenRow {
    std::string key;
    std::string code; // empty: NULL
    std::int32_t type;
    std::uint16_t userType;
    std::string description;

    GivenRow(int round, int i)
        : key("r" + std::to_string(round) + "k" + std::to_string(i)),
          code(i % 7 == 0 ? std::string() : std::string(std::size_t(i % 40 + 1), char('a' + (round + i) % 26))),
          type(i * 3 - 500),
          userType(std::uint16_t(i % 9)),
          description(std::size_t(i % 300), 'd')
    {
    }
    sql::Params Values() const
    {
        return {sql::Value(key), code.empty() ? sql::Value() : sql::Value(code), sql::Value(type),
                sql::Value::FromUInt16(userType), sql::Value(description)};
    }
    // As the server gives the row back, "|"-joined.
    std::string Text() const
    {
        return key + "|" + (code.empty() ? "NULL" : code) + "|" + std::to_string(type) + "|" +
               std::to_string(userType) + "|" + description;
    }
};

// A thread keeps its bindings from one execution to the next: every slice still writes its
// own values, whether it runs here (its ids read back) or on the connection's worker, in
// slices of several sizes by turns.
TEST_F(RowBatchTest, EverySliceWritesItsOwnValuesWhereverItRuns)
{
    constexpr int kRows = 650;
    sql::SendingAhead ahead(*m_connection);
    const std::size_t sizes[] = {300, 7, 300, 64};
    for (int round = 0; round < 4; ++round) {
        sql::RowBatch batch(*m_statements, kInsertDescribedProduct, sizes[round]);
        if (round % 2 == 1)
            batch.ReadIdsBy(kProductIdsByKey, 0);
        for (int i = 0; i < kRows; ++i)
            batch.Add(GivenRow(round, i).Values());
        batch.Flush();
    }
    ahead.Finish();
    std::map<std::string, std::string> written;
    const std::unique_ptr<sql::Result> rows =
        m_db->Admin().Query("SELECT ProductKey,CONCAT_WS('|',ProductKey,IFNULL(Code,'NULL'),Type,UserType,Description) "
                            "FROM Products");
    while (rows->Next())
        written[sql::ReadQString(*rows, 0).toStdString()] = sql::ReadQString(*rows, 1).toStdString();
    ASSERT_EQ(written.size(), 4u * kRows);
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < kRows; ++i) {
            const GivenRow given(round, i);
            EXPECT_EQ(written[given.key], given.Text());
        }
}

TEST_F(RowBatchTest, RefusesARowWithTheWrongNumberOfValues)
{
    sql::RowBatch batch(*m_statements, kInsertProduct);
    EXPECT_THROW(batch.Add({sql::Value("k0")}), std::invalid_argument);
    batch.Flush();
    EXPECT_EQ(m_db->Admin().Query("SELECT 1 FROM Products")->Next(), false);
}

} // namespace
