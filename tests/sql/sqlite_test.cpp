#include "sql/sqlite.h"

#include "document/core/auxiliary.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using sql::Sqlite;
using sql::Value;

namespace {

// The program's one SQLite database is a job's auxiliary file; the tests run on a new one
// made as the program makes it. Its Graphics table has three columns without a type
// affinity (Bitmap, Vector, Mask), which keep every value as it was bound.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = OpenSqliteAuxiliary(Path("aux.auxiliary"), true, true);
        ASSERT_TRUE(m_file);
        m_db = &m_file->Database();
    }

    // Closes the file.
    void Close()
    {
        m_db = nullptr;
        m_file.reset();
    }

    CStringW Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toStdU16String(); }

    // The one row of a query, column by column.
    std::vector<Value> Row(const CStringA& query)
    {
        auto result = m_db->Prepare(query)->Execute();
        std::vector<Value> row;
        if (!result->Next())
            return row;
        for (unsigned i = 0; i < result->GetColumnCount(); ++i) {
            Value value;
            result->GetColumn(i, &value);
            row.push_back(value);
        }
        return row;
    }

    ScriptedPrompts m_prompts;
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteAuxiliary> m_file;
    Sqlite* m_db = nullptr;
};

} // namespace

TEST_F(SqliteTest, CreatingInAMissingFolderGivesNothingAndAsksNothing)
{
    EXPECT_FALSE(Sqlite::Create(Path("missing/x.auxiliary")));
    EXPECT_FALSE(Sqlite::Open(Path("absent.auxiliary"), false));
    EXPECT_TRUE(m_prompts.asked().empty());
}

TEST_F(SqliteTest, UnboundPlaceholdersAreNull)
{
    auto insert = m_db->Prepare("INSERT INTO Graphics (ExtGraphicID,Filename,Bitmap,Vector,Mask) VALUES (1,'g',?,?,?)", 3);
    insert->Bind(1, Value(7));
    insert->Execute();
    const auto row = Row("SELECT Bitmap,Vector,Mask FROM Graphics");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_TRUE(row[0].IsNull());
    EXPECT_EQ(row[1].ToInt(), 7);
    EXPECT_TRUE(row[2].IsNull());
}

TEST_F(SqliteTest, ValuesComeBackAsTheyWent)
{
    auto insert = m_db->Prepare("INSERT INTO Graphics (ExtGraphicID,Filename,Bitmap,Vector,Mask) VALUES (1,'g',?,?,?)");
    insert->Bind(0, Value(CStringW(u"Ærø – 中")));
    insert->Bind(1, Value::FromBlob(QByteArray("\0\1\2", 3)));
    insert->Bind(2, Value(std::int64_t(5000000000)));
    insert->Execute();
    auto row = Row("SELECT Bitmap,Vector,Mask FROM Graphics");
    EXPECT_EQ(row[0].GetType(), Value::Text);
    EXPECT_EQ(row[0].ToCString(), CStringW(u"Ærø – 中"));
    // A zero character and what follows it come back too.
    auto zero = m_db->Prepare("SELECT ?");
    zero->Bind(0, Value(CStringW(u"a\0b\U0001F600", 5)));
    auto echoed = zero->Execute();
    ASSERT_TRUE(echoed->Next());
    Value back;
    echoed->GetColumn(0, &back);
    EXPECT_EQ(back.ToCString(), CStringW(u"a\0b\U0001F600", 5));
    EXPECT_EQ(row[1].BlobMember(), QByteArray("\0\1\2", 3));
    // A 64-bit integer is not cut to its low 32 bits.
    EXPECT_EQ(row[2].GetType(), Value::Int64);
    EXPECT_EQ(row[2].ToInt64(), 5000000000);

    m_db->Query("DELETE FROM Graphics");
    insert->ClearBindings();
    insert->Bind(0, Value(Value(QDateTime(QDate(2024, 3, 4), QTime(10, 20, 30), Qt::UTC))));
    insert->Bind(1, Value::FromCurrency(-12345));
    insert->Bind(2, Value(2.5));
    insert->Execute();
    row = Row("SELECT Bitmap,Vector,Mask FROM Graphics");
    EXPECT_EQ(row[0].ToQString(), QStringLiteral("2024-03-04T10:20:30Z"));
    EXPECT_EQ(row[1].ToQString(), QStringLiteral("-1.2345"));
    EXPECT_EQ(row[2].GetType(), Value::Double);
    EXPECT_EQ(row[2].ToDouble(), 2.5);
}

TEST_F(SqliteTest, DecimalParametersBindNull)
{
    auto insert = m_db->Prepare("INSERT INTO Graphics (ExtGraphicID,Filename,Bitmap) VALUES (1,'g',?)");
    DECIMAL d;
    VarDecFromStr(QStringLiteral("1.5"), &d);
    insert->Bind(0, Value(d));
    insert->Execute();
    EXPECT_TRUE(Row("SELECT Bitmap FROM Graphics")[0].IsNull());
}

TEST_F(SqliteTest, NullCellAnswersTrueWithNull)
{
    m_db->Query("INSERT INTO Graphics (ExtGraphicID,Filename,Bitmap) VALUES (1,'g',NULL)");
    auto result = m_db->Prepare("SELECT Bitmap FROM Graphics")->Execute();
    ASSERT_TRUE(result->Next());
    Value value(3);
    EXPECT_TRUE(result->GetColumn(0, &value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_FALSE(result->GetColumn(0, nullptr));
    EXPECT_THROW(result->GetColumn(1, &value), CMyException);
}

TEST_F(SqliteTest, ReferencesAreReadAtEachExecution)
{
    auto insert = m_db->Prepare("INSERT INTO Graphics (ExtGraphicID,Filename,Bitmap) VALUES (?,'g',?)");
    std::int32_t number = 0;
    QByteArray blob;
    insert->BindRef(0, sql::ValueRef(Value::Int32, &number));
    insert->BindRef(1, sql::ValueRef(Value::Blob, &blob));
    for (number = 1; number <= 3; ++number) {
        blob = QByteArray(number, 'x');
        insert->Execute();
    }
    auto result = m_db->Prepare("SELECT ExtGraphicID,length(Bitmap) FROM Graphics ORDER BY ExtGraphicID")->Execute();
    int rows = 0;
    while (result->Next()) {
        Value a, length;
        result->GetColumn(0, &a);
        result->GetColumn(1, &length);
        EXPECT_EQ(a.ToInt(), length.ToInt());
        ++rows;
    }
    EXPECT_EQ(rows, 3);
}

TEST_F(SqliteTest, AffectedRowsArriveWithTheResult)
{
    m_db->Query("INSERT INTO Graphics (ExtGraphicID,Filename) VALUES (1,'a'),(1,'b'),(2,'c')");
    EXPECT_EQ(m_db->GetAffectedRows(), -1);
    auto update = m_db->Prepare("UPDATE Graphics SET Mask=5 WHERE ExtGraphicID=1")->Execute();
    EXPECT_FALSE(update->HasResultSet());
    EXPECT_EQ(update->GetAffectedRows(), 2);
    EXPECT_EQ(m_db->GetLastInsertId(), 3u);
}

TEST_F(SqliteTest, AFailedStepIsReportedAgainByTheNextExecutionOnly)
{
    // One preview size per image type and size.
    m_db->Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,640,80)");
    auto insert = m_db->Prepare("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,?,85)");
    insert->Bind(0, Value(640));
    m_prompts.answer({IDOK, IDOK});
    try {
        insert->Execute();
        FAIL() << "the duplicate was inserted";
    } catch (const Sqlite::Error& error) {
        EXPECT_EQ(error.GetCode(), 19); // SQLITE_CONSTRAINT
        EXPECT_EQ(std::string(error.what()).rfind("Sqlite Error (19): UNIQUE constraint failed", 0), 0u) << error.what();
    }
    insert->Bind(0, Value(1280));
    EXPECT_THROW(insert->Execute(), Sqlite::Error);
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_EQ(m_prompts.asked()[0].style & MB_TYPEMASK, MB_OK);
    EXPECT_NO_THROW(insert->Execute());
    EXPECT_EQ(Row("SELECT COUNT(*) FROM ImageSizes")[0].ToInt(), 2);
}

TEST_F(SqliteTest, ReadOnlyFileRefusesInsertsAfterAMessage)
{
    Close();
    auto readOnly = Sqlite::Open(Path("aux.auxiliary"), true);
    ASSERT_TRUE(readOnly);
    m_prompts.answer(IDOK);
    try {
        readOnly->Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,640,80)");
        FAIL() << "a read-only file took an insert";
    } catch (const Sqlite::Error& error) {
        EXPECT_EQ(error.GetCode(), 8);
        EXPECT_STREQ(error.what(), "Sqlite Error (8): attempt to write a readonly database");
        ASSERT_EQ(m_prompts.asked().size(), 1u);
        // Words in the box; the file's own answer only under Details.
        EXPECT_EQ(m_prompts.asked()[0].text, error.UserText());
        EXPECT_TRUE(m_prompts.asked()[0].text.contains(QStringLiteral("could not be read or written")));
        EXPECT_EQ(m_prompts.asked()[0].details, QString::fromUtf8(error.what()));
    }
}

TEST_F(SqliteTest, SyntaxErrorsCarryTheMessage)
{
    m_prompts.answer(IDOK);
    try {
        m_db->Prepare("SELEC 1");
        FAIL();
    } catch (const Sqlite::Error& error) {
        EXPECT_STREQ(error.what(), "Sqlite Error (1): near \"SELEC\": syntax error");
    }
}

TEST_F(SqliteTest, TransactionsBeginWithBegin)
{
    m_db->Begin();
    m_db->Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,640,80)");
    m_db->Rollback();
    EXPECT_EQ(Row("SELECT COUNT(*) FROM ImageSizes")[0].ToInt(), 0);
    m_db->Begin();
    m_db->Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,640,80)");
    m_db->Commit();
    EXPECT_EQ(Row("SELECT COUNT(*) FROM ImageSizes")[0].ToInt(), 1);
    EXPECT_TRUE(m_prompts.asked().empty());
}

TEST_F(SqliteTest, QueryResultsCanBeReadToTheEnd)
{
    m_db->Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,1,80),(-2,2,80),(-2,3,80)");
    auto result = m_db->Query("SELECT Size FROM ImageSizes ORDER BY Size");
    int sum = 0;
    while (result->Next()) {
        Value a;
        result->GetColumn(0, &a);
        sum += a.ToInt();
    }
    EXPECT_EQ(sum, 6);
    // Schema texts split at ";" leave an empty last piece, which runs as nothing.
    auto empty = m_db->Query("  ");
    EXPECT_FALSE(empty->Next());
}

TEST_F(SqliteTest, AnOlderResultStopsWhenItsStatementRunsAgain)
{
    m_db->Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,1,80),(-2,2,80),(-2,3,80)");
    auto select = m_db->Prepare("SELECT Size FROM ImageSizes WHERE Size >= ? ORDER BY Size");
    select->Bind(0, Value(1));
    auto first = select->Execute();
    ASSERT_TRUE(first->Next());
    select->Bind(0, Value(3));
    auto second = select->Execute();
    EXPECT_FALSE(first->Next());
    ASSERT_TRUE(second->Next());
    Value a;
    second->GetColumn(0, &a);
    EXPECT_EQ(a.ToInt(), 3);
    first.reset();
    EXPECT_FALSE(second->Next());
}

TEST_F(SqliteTest, QuotedIdentifiersDoubleBackQuotes)
{
    EXPECT_EQ(m_db->QuoteIdentifier(u"a`b"), "`a``b`");
    EXPECT_EQ(m_db->QuoteIdentifier(u""), "``");
    EXPECT_EQ(m_db->QuoteIdentifier(u"Größe"), "`Gr\xc3\xb6\xc3\x9f" "e`");
    // Quoted names reach the file's tables and name a result column.
    EXPECT_EQ(Row("SELECT COUNT(*) FROM " + m_db->QuoteIdentifier(u"ImageSizes"))[0].ToInt(), 0);
    EXPECT_EQ(Row("SELECT 1 AS " + m_db->QuoteIdentifier(u"we`ird"))[0].ToInt(), 1);
    EXPECT_TRUE(m_db->IsSqlite());
}
