/*
 * Exercises the sql::MySql driver against a real server, from loading the client library through
 * connecting, binding and reading to errors and lost sessions. The fixture's tests start with a
 * test database and an open connection, write mostly to the Settings table, and read back through
 * helpers that fetch one row either by a plain query or by a prepared statement, since the two
 * decode columns by separate paths and must agree. Two tests need no database: one runs a connect
 * in a child process whose client library is broken, the other checks identifier quoting. Session
 * loss is provoked by killing the connection from outside, so the order of statements after the
 * kill is what those tests are about.
 */
#include "sql/mysql.h"

#include "foundation/myexception.h"
#include "sqltest/silenthost.h"
#include "sqltest/testdatabase.h"
#include "support/loadedlibraries.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

using sql::MySql;
using sql::Value;

namespace {

// Parses the text through the OLE Automation routine, so a test gets a DECIMAL without building
// its fields by hand. The check is an EXPECT because googletest's ASSERT macros return without a
// value and so cannot be used in a function that returns one.
DECIMAL Decimal(const char* text)
{
    DECIMAL d;
    EXPECT_EQ(VarDecFromStr(QString::fromLatin1(text), &d), S_OK);
    return d;
}

// Googletest builds a new fixture object for each test, so rows, session variables and statements
// left by one test are not met through the next one's members.
class MySqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLMAR_REQUIRE_MYSQL();
        m_db = std::make_unique<sqltest::TestDatabase>("mysql");
        m_c = m_db->Connect();
        // A fatal failure in SetUp keeps googletest from running the test's body, which is why the
        // tests use m_c without checking it.
        ASSERT_TRUE(m_c);
    }

    // Advances the result by one row and returns that row's columns in order, or an empty vector
    // when no row is left. Further rows stay unread, so a select meant for this helper must put
    // the wanted row first.
    std::vector<Value> Row(const std::unique_ptr<sql::Result>& result)
    {
        std::vector<Value> row;
        if (!result->Next())
            return row;
        for (unsigned i = 0; i < result->GetColumnCount(); ++i) {
            // A new Value for each column, so nothing carries over from the column before.
            // GetColumn's answer is ignored on purpose: it is false for NULL, and the NULL must
            // still be pushed to keep the vector's indexes equal to the column numbers.
            Value value;
            result->GetColumn(i, &value);
            row.push_back(value);
        }
        return row;
    }

    std::vector<Value> QueryRow(const CStringA& sql) { return Row(m_c->Query(sql)); }
    // The statement is a temporary that lives until the whole return expression is done, so it is
    // still there while Row reads from its result.
    std::vector<Value> PreparedRow(const CStringA& sql) { return Row(m_c->Prepare(sql)->Execute()); }

    // Ends the connection's session from the server side, as a restart or a network
    // failure would.
    void KillSession(MySql& victim)
    {
        // Sent through m_db and not through the victim, which is told nothing. The tests rely on
        // this: the victim's next statement has to be the one that discovers the loss.
        m_db->Exec("KILL CONNECTION " + std::to_string(victim.GetThreadId()));
    }

    // Declared ahead of m_c because members are destroyed in reverse order: the fixture lets go of
    // its connection before it destroys the database that the connection uses.
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<MySql> m_c;
};

} // namespace

// The MariaDB client and the TLS libraries it brings are not mapped when the program starts,
// only once a session opens.
TEST_F(MySqlTest, TheClientLibraryIsLoadedWithTheFirstSession)
{
    const std::vector<std::string> named = testsupport::LibrariesMappedAtStartOf(QString::fromUtf8(QUILLMAR_PROGRAM));
    // An empty list would let the loop below pass without checking anything. The search for the Qt
    // widgets library guards against the same thing: it proves that the list belongs to the real
    // program.
    ASSERT_FALSE(named.empty()) << "ldd tells nothing of " << QUILLMAR_PROGRAM;
    EXPECT_NE(std::find_if(named.begin(), named.end(),
                           [](const std::string& name) { return name.find("libQt5Widgets") != std::string::npos; }),
              named.end())
        << "the list is not the program's";
    for (const std::string& name : named) {
        EXPECT_EQ(name.find("libmariadb"), std::string::npos) << name;
        EXPECT_EQ(name.find("libcrypto"), std::string::npos) << name;
    }
    // The list above concerns the program's binary at its start. From here on the test looks at
    // its own process, where SetUp has already opened a session, so the library has to be present
    // and started by now.
    EXPECT_TRUE(testsupport::IsLibraryLoaded("libmariadb.so"));
    EXPECT_TRUE(sql::IsMySqlLibraryStarted());
}

// Where the client library is missing or does not load, a connect says so in words. The
// case runs in a program of its own, started with the broken library in its loader's path.
TEST(MySqlLibraryDeathTest, AMissingClientLibraryIsSaidInWords)
{
    // In this style googletest starts the test binary afresh for the child instead of only
    // forking. A forked child would inherit the libraries already mapped here and would not search
    // the loader's path again. The fresh child runs this test from its top, up to the EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Kept in a named object so that it lasts until the child has ended. It is declared after the
    // folder and therefore destroyed before the folder is removed.
    const testsupport::BrokenLibrary broken(folder.path(), QStringLiteral("libmariadb.so.3"));
    // The child reports twice: exit code 0 means that Open failed as wanted, and 1 that it
    // succeeded. The words go to stderr because that is the stream googletest matches against the
    // pattern.
    EXPECT_EXIT(
        {
            MySql connection;
            sql::MySqlParams params;
            params.host = u"127.0.0.1";
            params.user = u"nobody";
            params.database = u"orvalline";
            sql::ConnectFailure failure;
            const bool opened = connection.Open(params, &failure);
            std::fprintf(stderr, "%s\n", failure.words.toUtf8().constData());
            std::exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "The database client library \\(libmariadb 3\\) is missing or does not load, so no job database can be "
        "reached\\.");
}

TEST_F(MySqlTest, ExpectedCountFillsUnboundParametersWithNull)
{
    // The 5 tells the statement how many placeholders it has. Only indexes 0 and 2 are bound, so
    // 1, 3 and 4 (TextValue, FloatValue, DateValue) must be sent as NULL.
    auto insert = m_c->Prepare("INSERT INTO Settings (KeyName,TextValue,IntegerValue,FloatValue,DateValue) "
                               "VALUES (?,?,?,?,?)",
                               5);
    insert->Bind(0, Value("sized"));
    insert->Bind(2, Value(9));
    insert->Execute();
    const auto row = QueryRow("SELECT TextValue,IntegerValue,FloatValue,DateValue FROM Settings WHERE KeyName='sized'");
    ASSERT_EQ(row.size(), 4u);
    // The select has its own column order: positions 0, 2 and 3 are the unbound text, float and
    // date, while position 1 is the bound integer.
    for (int i : {0, 2, 3})
        EXPECT_TRUE(row[std::size_t(i)].IsNull()) << i;
    EXPECT_EQ(row[1].ToInt(), 9);

    // Without a count, placeholders after the last binding are NULL too.
    auto unsized = m_c->Prepare("INSERT INTO Settings (KeyName,IntegerValue,DateValue) VALUES (?,?,?)");
    unsized->Bind(0, Value("unsized"));
    unsized->Bind(1, Value(1));
    unsized->Execute();
    EXPECT_TRUE(QueryRow("SELECT DateValue FROM Settings WHERE KeyName='unsized'")[0].IsNull());
    EXPECT_EQ(QueryRow("SELECT IntegerValue FROM Settings WHERE KeyName='unsized'")[0].ToInt(), 1);
}

TEST_F(MySqlTest, TextsAndBlobsKeepTheirLengthsBesideOtherParameters)
{
    // Several parameters of variable length in one statement: each must reach the server
    // whole, however the bindings are laid out in memory.
    auto insert = m_c->Prepare("INSERT INTO Settings (IntegerValue,TextValue,BlobValue,KeyName) VALUES (?,?,?,?)");
    insert->Bind(0, Value(7));
    // Five characters but seven bytes in UTF-8, as the two middle letters take two bytes each. A
    // length counted in characters would cut the text short.
    insert->Bind(1, Value(QStringLiteral("Gr\u00FC\u00DFe")));
    // The length is given because the data begins with a zero byte: read as a C string it would be
    // empty.
    insert->Bind(2, Value::FromBlob(QByteArray("\x00\x01\x02\x03\x04", 5)));
    insert->Bind(3, Value(QStringLiteral("a longer note than the name")));
    insert->Execute();
    const auto row = QueryRow("SELECT TextValue, BlobValue, KeyName FROM Settings WHERE IntegerValue=7");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].ToQString(), QStringLiteral("Gr\u00FC\u00DFe"));
    EXPECT_EQ(row[1].BlobMember(), QByteArray("\x00\x01\x02\x03\x04", 5));
    EXPECT_EQ(row[2].ToQString(), QStringLiteral("a longer note than the name"));
}

// Characters outside the Basic Multilingual Plane and a zero character travel whole both
// ways, as a parameter and in a result of either kind.
TEST_F(MySqlTest, EveryCharacterOfATextComesBack)
{
    // The 11 counts UTF-16 units, including the zero, and keeps the constructor from stopping at
    // it. The two characters outside the basic plane take two units each, so the text has 9
    // characters.
    const CStringW text(u"a\0b \U0001F600 \U00020000 \u00FC", 11);
    auto insert = m_c->Prepare("INSERT INTO Settings (KeyName,TextValue) VALUES (?,?)", 2);
    insert->Bind(0, Value(text));
    insert->Bind(1, Value(text));
    insert->Execute();
    const CStringA select =
        "SELECT KeyName,TextValue,CHAR_LENGTH(TextValue) FROM Settings WHERE TextValue IS NOT NULL";
    for (const auto& row : {PreparedRow(select), QueryRow(select)}) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0].ToCString(), text);
        EXPECT_EQ(row[1].ToCString(), text);
        EXPECT_EQ(row[1].ToQString(), QString::fromStdU16String(text));
        // The server does this count, which shows that it stored 9 whole characters. Surrogate
        // halves stored one by one would give 11, even if reading them back joined them again.
        EXPECT_EQ(row[2].ToInt(), 9);
    }
    // With no table column involved, the text comes back without having been converted to a
    // column's type.
    auto echo = m_c->Prepare("SELECT ?");
    echo->Bind(0, Value(text));
    EXPECT_EQ(Row(echo->Execute())[0].ToCString(), text);
}

// Values given at once are bound where they lie, not copied: each must reach the server as
// the same value bound alone does, whatever its kind and length.
TEST_F(MySqlTest, ValuesGivenAtOnceArriveAsValuesBoundOneByOne)
{
    // The kinds are mixed so that a slip in laying them out shows: empty text and empty blob
    // beside full ones, zero bytes inside, and a NULL followed by a text that would arrive wrong
    // if the NULL shifted its successors. The vector must stay alive and unchanged through
    // ExecuteWith, which refers to its elements.
    const std::vector<Value> values{
        Value(CStringW(u"Gr\u00FC\u00DFe \U0001F600")),
        Value(CStringW(u"a\0b", 3)),
        Value(CStringW()),
        Value(CStringA("caf\xe9")),
        Value::FromBlob(QByteArray("\x00\xff\x01", 3)),
        Value::FromBlob(QByteArray()),
        Value(7),
        Value::FromCurrency(-123456),
        Value(QDateTime(QDate(2024, 3, 4), QTime(10, 20, 30), Qt::UTC)),
        Value(),
        Value(QStringLiteral("last, after a NULL")),
    };
    // Builds one placeholder for each value: 11 values give the first question mark and ten more.
    CStringA select = "SELECT ?";
    for (std::size_t i = 1; i < values.size(); ++i)
        select += ",?";
    auto bound = m_c->Prepare(select);
    for (std::size_t i = 0; i < values.size(); ++i)
        bound->Bind(unsigned(i), values[i]);
    const std::vector<Value> one = Row(bound->Execute());
    const std::vector<Value> atOnce = Row(m_c->Prepare(select)->ExecuteWith(values));
    ASSERT_EQ(one.size(), values.size());
    ASSERT_EQ(atOnce.size(), values.size());
    // The two ways are compared with each other and not with the inputs, because the server may
    // return another type than the one bound. Text and blob are both compared so that a difference
    // shows whichever of them the value uses.
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atOnce[i].GetType(), one[i].GetType());
        EXPECT_EQ(atOnce[i].ToQString(), one[i].ToQString());
        EXPECT_EQ(atOnce[i].BlobMember(), one[i].BlobMember());
    }
    // Agreement alone would also hold if both ways failed alike, so three delicate values are
    // checked against what was put in: text beyond ASCII, text with a zero, and bytes with a zero.
    EXPECT_EQ(atOnce[0].ToCString(), values[0].ToCString());
    EXPECT_EQ(atOnce[1].ToCString(), CStringW(u"a\0b", 3));
    EXPECT_EQ(atOnce[4].BlobMember(), QByteArray("\x00\xff\x01", 3));
}

TEST_F(MySqlTest, BindingAnIndexAgainKeepsTheLaterValue)
{
    // Index 1 is bound first as a number and then as text, so the later binding has to replace the
    // type as well as the value. Index 0 is never bound and reads as NULL.
    auto select = m_c->Prepare("SELECT ?,?");
    select->Bind(1, Value(1));
    select->Bind(1, Value(QStringLiteral("later")));
    const auto row = Row(select->Execute());
    EXPECT_TRUE(row[0].IsNull());
    EXPECT_EQ(row[1].ToQString(), QStringLiteral("later"));
}

TEST_F(MySqlTest, ColumnAccessChecksItsIndexAndNulls)
{
    for (bool prepared : {false, true}) {
        auto result = prepared ? m_c->Prepare("SELECT NULL,1")->Execute() : m_c->Query("SELECT NULL,1");
        ASSERT_TRUE(result->HasResultSet());
        ASSERT_EQ(result->GetColumnCount(), 2u);
        ASSERT_TRUE(result->Next());
        // Starts as 5 to prove that reading a NULL column overwrites the caller's value and does
        // not merely return false.
        Value value(5);
        EXPECT_FALSE(result->GetColumn(0, &value));
        EXPECT_TRUE(value.IsNull());
        // Without a place to store the value, the call still answers whether the column holds one:
        // false for the NULL, true for the 1.
        EXPECT_FALSE(result->GetColumn(0, nullptr));
        EXPECT_TRUE(result->GetColumn(1, nullptr));
        try {
            // The columns are 0 and 1, so 2 is the first index past them. FAIL returns from the
            // test and throws nothing that the handler below would take for the expected error.
            result->GetColumn(2, &value);
            FAIL() << "an index past the columns was read";
        } catch (const CMyException& error) {
            EXPECT_EQ(error.code, E_INVALIDARG);
        }
        EXPECT_FALSE(result->Next());
    }
}

// Each value type goes into a column of the job schema that the program binds it to and
// comes back, read through a prepared statement and through a plain query. A type that no
// schema column has comes back from an expression of that type, bound and as a literal.
TEST_F(MySqlTest, EveryValueTypeRoundTrips)
{
    // The cases below insert rows that refer to this job and this image by the id 1, so these two
    // rows must come first.
    m_c->Query("INSERT INTO Jobs (JobID,JobKey,Name) VALUES (1,'KEYAAAA2','Types')");
    m_c->Query("INSERT INTO Images (ImageID,JobID,Type,Number) VALUES (1,1,-2,1)");
    struct Case {
        const char* column;
        const char* insert; // binds the value; none: the select binds it, or is a literal
        const char* select;
        Value value;
        // Often not the type that was bound: the column decides. An Int8 of -5 put into a TINYINT
        // comes back as Int16, and a float of 1.5 put into a DOUBLE column comes back as Double.
        Value::Type back;
        const char* text; // ToQString of what comes back
    };
    // The unsigned values lie above the signed range of their width, so a lost sign flag shows:
    // 60000 read as signed 16 bits would be -5536. Currency counts ten-thousandths, so -123456 is
    // -12.3456, and the DECIMAL(30,3) case comes close to the largest amount that 64 bits can hold
    // in that unit.
    const Case cases[] = {
        {"TINYINT", "INSERT INTO Seasons (SeasonKey,IsDefault) VALUES ('i8',?)",
         "SELECT IsDefault FROM Seasons WHERE SeasonKey='i8'", Value::FromInt8(-5), Value::Int16, "-5"},
        {"TINYINT flag", "INSERT INTO Seasons (SeasonKey,IsActive) VALUES ('bool',?)",
         "SELECT IsActive FROM Seasons WHERE SeasonKey='bool'", Value::FromBool(true), Value::Int16, "1"},
        {"SMALLINT from unsigned 8 bits", "INSERT INTO SubSamples (Type,Description) VALUES (?,'u8')",
         "SELECT Type FROM SubSamples WHERE Description='u8'", Value::FromUInt8(200), Value::Int16, "200"},
        {"SMALLINT", "INSERT INTO SubSamples (Type,Description) VALUES (?,'i16')",
         "SELECT Type FROM SubSamples WHERE Description='i16'", Value(std::int16_t(-30000)), Value::Int16, "-30000"},
        {"SMALLINT UNSIGNED", "INSERT INTO ImageMasks (ImageID,White) VALUES (1,?)",
         "SELECT White FROM ImageMasks WHERE ImageID=1", Value::FromUInt16(60000), Value::UInt16, "60000"},
        {"INT", "INSERT INTO Settings (KeyName,IntegerValue) VALUES ('i32',?)",
         "SELECT IntegerValue FROM Settings WHERE KeyName='i32'", Value(-2000000000), Value::Int32, "-2000000000"},
        {"INT UNSIGNED", "INSERT INTO Folders (JobID,Name,PresentOnline) VALUES (1,'u32',?)",
         "SELECT PresentOnline FROM Folders WHERE Name='u32'", Value(4000000000u), Value::UInt32, "4000000000"},
        {"DECIMAL from 64 bits", "INSERT INTO Orders (OrderKey,JobID,ProductsCost) VALUES ('i64',1,?)",
         "SELECT ProductsCost FROM Orders WHERE OrderKey='i64'", Value(std::int64_t(-5000000000)), Value::Decimal,
         "-5000000000.0000"},
        {"BIGINT", nullptr, "SELECT CAST(? AS SIGNED)", Value(std::int64_t(-5000000000)), Value::Int64, "-5000000000"},
        {"BIGINT literal", nullptr, "SELECT CAST(-5000000000 AS SIGNED)", Value(), Value::Int64, "-5000000000"},
        {"BIGINT UNSIGNED", nullptr, "SELECT CAST(? AS UNSIGNED)", Value(std::uint64_t(18000000000000000000ull)),
         Value::UInt64, "18000000000000000000"},
        {"BIGINT UNSIGNED literal", nullptr, "SELECT CAST(18000000000000000000 AS UNSIGNED)", Value(), Value::UInt64,
         "18000000000000000000"},
        {"DOUBLE from FLOAT", "INSERT INTO Settings (KeyName,FloatValue) VALUES ('f',?)",
         "SELECT FloatValue FROM Settings WHERE KeyName='f'", Value(1.5f), Value::Double, "1.5"},
        {"FLOAT", nullptr, "SELECT CAST(? AS FLOAT)", Value(1.5f), Value::Float, "1.5"},
        {"FLOAT literal", nullptr, "SELECT CAST(-0.25 AS FLOAT)", Value(), Value::Float, "-0.25"},
        {"DOUBLE", "INSERT INTO Settings (KeyName,FloatValue) VALUES ('d',?)",
         "SELECT FloatValue FROM Settings WHERE KeyName='d'", Value(-2.25e-10), Value::Double, "-2.25e-10"},
        {"VARCHAR", "INSERT INTO Jobs (JobKey,Name) VALUES ('KEYBBBB3',?)",
         "SELECT Name FROM Jobs WHERE JobKey='KEYBBBB3'", Value(CStringW(u"Grüße – 中")), Value::Text, "Grüße – 中"},
        {"VARCHAR from ANSI", "INSERT INTO Jobs (JobKey,Name) VALUES ('KEYCCCC4',?)",
         "SELECT Name FROM Jobs WHERE JobKey='KEYCCCC4'", Value(CStringA("caf\xe9")), Value::Text, "café"},
        {"CHAR", "INSERT INTO Offers (Description,Currency) VALUES ('char',?)",
         "SELECT Currency FROM Offers WHERE Description='char'", Value("EUR"), Value::Text, "EUR"},
        {"TEXT", "INSERT INTO Fields (FieldSet,Name,Type,Value) VALUES (3,'text',0,?)",
         "SELECT Value FROM Fields WHERE Name='text'", Value(QStringLiteral("long")), Value::Text, "long"},
        {"MEDIUMTEXT", "INSERT INTO Settings (KeyName,TextValue) VALUES ('text',?)",
         "SELECT TextValue FROM Settings WHERE KeyName='text'", Value(QStringLiteral("longer")), Value::Text, "longer"},
        {"DATETIME", "INSERT INTO Settings (KeyName,DateValue) VALUES ('dt',?)",
         "SELECT DateValue FROM Settings WHERE KeyName='dt'",
         Value(QDateTime(QDate(2024, 3, 4), QTime(10, 20, 30), Qt::UTC)), Value::DateTime, "2024-03-04T10:20:30Z"},
        {"DATE", "INSERT INTO Orders (OrderKey,JobID,OrderDate) VALUES ('date',1,?)",
         "SELECT OrderDate FROM Orders WHERE OrderKey='date'", Value(QDate(1999, 12, 31)), Value::Date, "1999-12-31"},
        {"TIME", nullptr, "SELECT CAST(? AS TIME)", Value(QTime(7, 8, 9)), Value::Time, "07:08:09"},
        {"TIME literal", nullptr, "SELECT CAST('23:59:58' AS TIME)", Value(), Value::Time, "23:59:58"},
        {"DECIMAL(15,4)", "INSERT INTO Orders (OrderKey,JobID,ProductsCost) VALUES ('cy',1,?)",
         "SELECT ProductsCost FROM Orders WHERE OrderKey='cy'", Value::FromCurrency(-123456), Value::Decimal,
         "-12.3456"},
        {"DECIMAL(30,3)", nullptr, "SELECT CAST(? AS DECIMAL(30,3))", Value::FromCurrency(922337203685477LL * 10000),
         Value::Decimal, "922337203685477.000"},
        {"LONGBLOB", "INSERT INTO Settings (KeyName,BlobValue) VALUES ('blob',?)",
         "SELECT BlobValue FROM Settings WHERE KeyName='blob'", Value::FromBlob(QByteArray("\0\xff\x01", 3)),
         Value::Blob, ""},
        {"VARBINARY", nullptr, "SELECT CAST(? AS BINARY)", Value::FromBlob(QByteArray("ab")), Value::Blob, ""},
        {"NULL", "INSERT INTO Settings (KeyName,IntegerValue) VALUES ('null',?)",
         "SELECT IntegerValue FROM Settings WHERE KeyName='null'", Value(), Value::Null, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Sorts the cases into three ways. With an insert, the value is bound there and the select
        // reads the stored column. Without one, a value such as -5000000000 is bound in the select
        // itself. Without either, the select holds a literal. The NULL case has an insert and so
        // goes the first way.
        const bool bindsInSelect = !c.insert && !c.value.IsNull();
        if (c.insert) {
            auto insert = m_c->Prepare(c.insert);
            insert->Bind(0, c.value);
            insert->Execute();
        }
        for (bool prepared : {true, false}) {
            // A plain query cannot fill a placeholder, so a select that binds its value is run as
            // a prepared statement only.
            if (bindsInSelect && !prepared)
                continue;
            SCOPED_TRACE(prepared ? "prepared" : "query");
            Value back;
            if (bindsInSelect) {
                auto select = m_c->Prepare(c.select);
                select->Bind(0, c.value);
                // at() throws when Row came back empty, so a select that finds nothing fails the
                // test instead of reading past the vector.
                back = Row(select->Execute()).at(0);
            } else {
                back = (prepared ? PreparedRow(c.select) : QueryRow(c.select)).at(0);
            }
            EXPECT_EQ(back.GetType(), c.back);
            // Blobs are compared byte by byte with the bound value; the text in the table is left
            // empty for them.
            if (c.back == Value::Blob) {
                EXPECT_EQ(back.BlobMember(), c.value.IsNull() ? QByteArray() : c.value.BlobMember());
            } else {
                EXPECT_EQ(back.ToQString(), QString::fromUtf8(c.text));
            }
            // A DATETIME carries no time zone on the server, so the meaning of the value depends
            // on the driver marking it as UTC when it reads it.
            if (c.back == Value::DateTime) {
                EXPECT_EQ(back.ToDateTime().timeSpec(), Qt::UTC);
            }
        }
    }
}

// Columns whose type the site chooses: the detail columns a site administrator adds to a
// details table for all jobs, which the program reads whatever their type. The types the
// schema itself never uses arrive there.
TEST_F(MySqlTest, SiteDetailColumnsOfTypesOutsideTheSchemaAreRead)
{
    m_c->Query("INSERT INTO Jobs (JobID,JobKey,Name) VALUES (1,'KEYAAAA2','Site')");
    m_c->Query("INSERT INTO Subjects (SubjectID,JobID) VALUES (1,1)");
    struct Case {
        const char* type;
        Value value;
        Value::Type back;
        const char* text;
    };
    const Case cases[] = {
        {"TINYINT UNSIGNED", Value::FromUInt8(200), Value::Int16, "200"},
        {"MEDIUMINT", Value(-8000000), Value::Int32, "-8000000"},
        {"TIMESTAMP", Value(QDateTime(QDate(2021, 12, 31), QTime(23, 59, 58), Qt::UTC)), Value::DateTime,
         "2021-12-31T23:59:58Z"},
        {"TIME", Value(QTime(7, 8, 9)), Value::Time, "07:08:09"},
        {"FLOAT", Value(1.5f), Value::Float, "1.5"},
    };
    // The row exists before the columns do. Each case adds its column to the table and then
    // updates this one row, so an insert per case is not needed.
    m_c->Query("INSERT INTO SubjectDetails (SubjectID) VALUES (1)");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Gives "Site A", "Site B" and so on, one new column for each case. The space in the name
        // makes the quoting below necessary.
        const QString name = QStringLiteral("Site ") + QChar(u'A' + n++);
        sqltest::AddSiteDetailColumn(*m_db, "SubjectDetails", name, c.type);
        const CStringA column = m_c->QuoteIdentifier(name.toStdU16String());
        auto update = m_c->Prepare("UPDATE SubjectDetails SET " + column + "=? WHERE SubjectID=1");
        update->Bind(0, c.value);
        update->Execute();
        const CStringA select = "SELECT " + column + " FROM SubjectDetails WHERE SubjectID=1";
        // Both selects are prepared or sent after the column was added, so neither depends on a
        // description of the table from before the change.
        for (bool prepared : {true, false}) {
            const Value back = (prepared ? PreparedRow(select) : QueryRow(select)).at(0);
            EXPECT_EQ(back.GetType(), c.back) << prepared;
            EXPECT_EQ(back.ToQString(), QString::fromUtf8(c.text)) << prepared;
        }
    }
}

// A result column of a type the driver does not know (a geometry here) is refused by a
// prepared statement and left unconverted by a plain query.
TEST_F(MySqlTest, ColumnsOfUnknownTypesAreRefusedOrLeftUnconverted)
{
    const CStringA select = "SELECT ST_GeomFromText('POINT(1 1)')";
    // Preparing is outside the try block because it has to succeed: the refusal comes when the
    // statement is executed.
    auto shape = m_c->Prepare(select);
    try {
        shape->Execute();
        FAIL() << "a geometry column was bound";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_FAIL);
    }
    auto result = m_c->Query(select);
    ASSERT_TRUE(result->Next());
    // The plain query returns the row, but the geometry column looks like a NULL: false is
    // returned and the earlier 1 is cleared. GetColumn alone therefore does not tell the two
    // apart.
    Value value(1);
    EXPECT_FALSE(result->GetColumn(0, &value));
    EXPECT_TRUE(value.IsNull());
    // The statement has been reset and runs other work again.
    EXPECT_EQ(QueryRow("SELECT 7")[0].ToInt(), 7);
}

TEST_F(MySqlTest, DecimalsAreReadExactly)
{
    // This number has 21 significant digits, more than a double can hold, so a detour through
    // floating point would change its end. The second value has a zero before the point, where a
    // sign taken from the whole part would get lost.
    EXPECT_EQ(QueryRow("SELECT CAST('12345678901234567.8901' AS DECIMAL(25,4))")[0].ToQString(),
              QStringLiteral("12345678901234567.8901"));
    EXPECT_EQ(PreparedRow("SELECT CAST('-0.0001' AS DECIMAL(10,4))")[0].ToQString(), QStringLiteral("-0.0001"));
}

TEST_F(MySqlTest, CountsAndIdsKeepAll64Bits)
{
    // LAST_INSERT_ID with an argument sets the session's id to that number, which avoids inserting
    // billions of rows. The number is above 32 bits: cut to them, it would be 705032704. The
    // update has to match a row for this to happen, so it relies on the SchemaVersion row being in
    // a new database.
    m_c->Query("UPDATE Settings SET TextValue=LAST_INSERT_ID(5000000000) WHERE KeyName='SchemaVersion'");
    EXPECT_EQ(m_c->GetLastInsertId(), 5000000000u);
    EXPECT_EQ(PreparedRow("SELECT LAST_INSERT_ID()")[0].ToInt64(), 5000000000);
    EXPECT_EQ(QueryRow("SELECT LAST_INSERT_ID()")[0].ToInt64(), 5000000000);
    // Relies on a new database holding exactly two Settings rows; a change to its initial content
    // changes this number. The count is small but has the 64-bit type, which the next line checks.
    EXPECT_EQ(PreparedRow("SELECT COUNT(*) FROM Settings")[0].ToInt(), 2);
    EXPECT_EQ(PreparedRow("SELECT COUNT(*) FROM Settings")[0].GetType(), Value::Int64);
}

// Decimals can be read but not bound. Bind accepts the value and the refusal comes from Execute,
// so the error has to be expected there. Amounts are bound as currency values instead, as in the
// round trip cases.
TEST_F(MySqlTest, DecimalParametersAreRefused)
{
    auto select = m_c->Prepare("SELECT ?");
    select->Bind(0, Value(Decimal("1.5")));
    try {
        select->Execute();
        FAIL() << "a decimal was bound";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_INVALIDARG);
    }
}

TEST_F(MySqlTest, ReferencesAreReadAtEachExecution)
{
    auto insert = m_c->Prepare("INSERT INTO Settings (IntegerValue,KeyName) VALUES (?,?)", 2);
    std::int32_t number = 0;
    sql::CodePagedText text{sql::CP_UTF8, {}};
    // Binds the addresses once, before the loop; number and text must outlive the executions. Had
    // the values been copied here, the rows would hold 0 and an empty name, and the second insert
    // would repeat the first one's primary key.
    insert->BindRef(0, sql::ValueRef(Value::Int32, &number));
    insert->BindRef(1, sql::ValueRef(Value::Text, &text));
    // The loop counter is itself the bound variable, so counting up changes the next row. The rows
    // are 1 with ref10, 2 with ref20 and 3 with ref30, which gives the sum of 6.
    for (number = 1; number <= 3; ++number) {
        text.bytes = "ref" + QByteArray::number(number * 10);
        insert->Execute();
    }
    const auto row = QueryRow("SELECT SUM(IntegerValue), GROUP_CONCAT(KeyName ORDER BY IntegerValue) FROM Settings "
                              "WHERE KeyName LIKE 'ref%'");
    EXPECT_EQ(row[0].ToInt(), 6);
    EXPECT_EQ(row[1].ToQString(), QStringLiteral("ref10,ref20,ref30"));
}

// A write costs the server one round trip: nothing is reset after it. A select's statement
// is reset once its rows are done with, and runs again.
TEST_F(MySqlTest, AWriteIsNotFollowedByAResetOfItsStatement)
{
    // Reads the server's own counter for this session; column 1 of the reply is the value beside
    // the variable's name. It goes through a plain query, so that asking does not itself prepare
    // or reset a statement.
    const auto resets = [&] {
        return QueryRow("SHOW SESSION STATUS LIKE 'Com_stmt_reset'").at(1).ToQString().toInt();
    };
    auto insert = m_c->Prepare("INSERT INTO Settings (IntegerValue,KeyName) VALUES (?,?)", 2);
    const int before = resets();
    for (int i = 1; i <= 3; ++i) {
        insert->Bind(0, Value(std::int32_t(i)));
        insert->Bind(1, Value(QStringLiteral("write%1").arg(i)));
        insert->Execute();
    }
    EXPECT_EQ(resets(), before);

    auto select = m_c->Prepare("SELECT COUNT(*) FROM Settings WHERE KeyName LIKE ?", 1);
    select->Bind(0, Value("write%"));
    EXPECT_EQ(Row(select->Execute()).at(0).ToInt(), 3);
    // The result was a temporary and ended with the line above, which caused exactly one reset.
    // The select then runs again without a new Bind, so the reset leaves the binding in place.
    EXPECT_EQ(resets(), before + 1);
    EXPECT_EQ(Row(select->Execute()).at(0).ToInt(), 3);
}

TEST_F(MySqlTest, StatementErrorsCarryTheServersText)
{
    try {
        m_c->Query("SELEC 1");
        FAIL();
    } catch (const MySql::Error& error) {
        EXPECT_EQ(error.GetNumber(), 1064);
        const std::string text = error.what();
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. The wording after it varies between servers and is not compared.
        EXPECT_EQ(text.rfind("MySQL Error (1064): You have an error in your SQL syntax", 0), 0u) << text;
        EXPECT_TRUE(QString::fromStdString(text).endsWith(QStringLiteral("; Cause: Statement \"SELEC 1\" "))) << text;
    }
    try {
        // The server looks up the table while preparing, so the error comes before any Execute.
        // Like a failed query it names the statement's text, whereas the failed execution below
        // gives only the server's message.
        m_c->Prepare("SELECT nothing FROM nowhere");
        FAIL();
    } catch (const MySql::Error& error) {
        EXPECT_EQ(error.GetNumber(), 1146);
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(
            QStringLiteral("; Cause: Statement \"SELECT nothing FROM nowhere\" ")));
    }
    auto insert = m_c->Prepare("INSERT INTO Settings (KeyName) VALUES (?)");
    insert->Bind(0, Value("Twice"));
    insert->Execute();
    // The binding is kept after the first run, so this inserts the same primary key again.
    try {
        insert->Execute();
        FAIL();
    } catch (const MySql::Error& error) {
        EXPECT_EQ(error.GetNumber(), 1062);
        EXPECT_STREQ(error.what(), "MySQL Error (1062): Duplicate entry 'Twice' for key 'PRIMARY'");
    }
    // The statement is usable again after its failure.
    insert->Bind(0, Value("Once"));
    EXPECT_EQ(insert->Execute()->GetAffectedRows(), 1);
}

TEST_F(MySqlTest, SessionHasTheProgramsOptions)
{
    // Asks the server what is in force and not what the driver believes it has set. Strict mode
    // makes a value that does not fit an error instead of being cut, and utf8mb4 is needed for
    // characters of four bytes, which the text tests send.
    const auto row = QueryRow("SELECT @@session.wait_timeout, @@session.sql_mode, @@character_set_client, "
                              "@@character_set_connection, @@character_set_results, @@collation_connection");
    EXPECT_EQ(row[0].ToInt(), 2147483);
    EXPECT_EQ(row[1].ToQString(), QStringLiteral("STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION"));
    for (int i : {2, 3, 4})
        EXPECT_EQ(row[std::size_t(i)].ToQString(), QStringLiteral("utf8mb4")) << i;
    EXPECT_EQ(row[5].ToQString(), QStringLiteral("utf8mb4_unicode_520_ci"));
    EXPECT_EQ(m_c->GetDatabaseName(), m_db->Name().toStdU16String());
}

TEST_F(MySqlTest, AResultOutlivesItsStatementAndStopsWhenTheStatementRunsAgain)
{
    // The server's sequence of 1 to 3.
    auto select = m_c->Prepare("SELECT seq FROM seq_1_to_3 WHERE seq >= ? ORDER BY seq");
    select->Bind(0, Value(2));
    auto first = select->Execute();
    select->Bind(0, Value(3));
    auto second = select->Execute();
    // The first result still had 2 and 3 to give. Once the statement has run again it reports its
    // end, so that it cannot hand out rows of the second run as its own.
    EXPECT_FALSE(first->Next());
    first.reset(); // must not disturb the later result
    // The statement is let go while the second result is still unread; the row must nevertheless
    // be there afterwards.
    select.reset();
    ASSERT_TRUE(second->Next());
    Value a;
    second->GetColumn(0, &a);
    EXPECT_EQ(a.ToInt(), 3);
    EXPECT_FALSE(second->Next());
}

TEST_F(MySqlTest, ALostSessionFailsItsStatementAndTheNextOpensANewOne)
{
    auto select = m_c->Prepare("SELECT 1");
    EXPECT_TRUE(m_c->IsOwnStatement(*select));
    const unsigned long before = m_c->GetThreadId();
    // A user variable lives in the session alone, so it shows later whether a statement ran in the
    // old session or in a new one.
    m_c->Query("SET @job_id := 42");
    KillSession(*m_c);

    // The statement that meets the loss fails: it must not run on a new session without
    // the variable it reads.
    EXPECT_THROW(m_c->Query("SELECT @job_id"), MySql::Error);
    // The statement is disowned as soon as the loss is noticed. A caller that keeps statements can
    // ask this before using one again, and prepare it anew when the answer is false.
    EXPECT_FALSE(m_c->IsOwnStatement(*select));

    // The failed statement was not repeated, but this one opens a session by itself. The variable
    // is NULL there, which proves that the session is new.
    const auto row = QueryRow("SELECT @job_id, @@session.wait_timeout");
    EXPECT_TRUE(row[0].IsNull());
    EXPECT_EQ(row[1].ToInt(), 2147483); // the init commands ran again
    EXPECT_NE(m_c->GetThreadId(), before);
    EXPECT_FALSE(m_c->IsOwnStatement(*select));
    EXPECT_TRUE(m_c->IsOwnStatement(*m_c->Prepare("SELECT 1")));
    // The old statement stays unusable although the connection works again: it belongs to the
    // session that has gone and is not moved to the new one.
    EXPECT_THROW(select->Execute(), MySql::Error);
}

// Outside a transaction the statement after a loss opens a new session. Inside one it must not:
// tx3 would then be stored although tx1, from the same transaction, was thrown away by the server.
// Query, Prepare and Commit therefore keep failing until the caller rolls back.
TEST_F(MySqlTest, ALostSessionInATransactionFailsUntilRolledBack)
{
    m_c->Begin();
    EXPECT_TRUE(m_c->InTransaction());
    m_c->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx1',1)");
    KillSession(*m_c);

    EXPECT_THROW(m_c->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx2',2)"), MySql::Error);
    // Still inside the lost transaction: nothing runs on a new session.
    EXPECT_THROW(m_c->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx3',3)"), MySql::Error);
    EXPECT_THROW(m_c->Prepare("SELECT 1"), MySql::Error);
    // Commit has to fail too, or the caller would believe that tx1 had been saved.
    EXPECT_THROW(m_c->Commit(), MySql::Error);
    // The server has already dropped the work along with the session, so the rollback succeeds
    // without it and clears the transaction's state. After that the connection can open a session
    // again.
    EXPECT_NO_THROW(m_c->Rollback());
    EXPECT_FALSE(m_c->InTransaction());

    EXPECT_EQ(QueryRow("SELECT COUNT(*) FROM Settings WHERE KeyName LIKE 'tx%'")[0].ToInt(), 0);
    m_c->Begin();
    m_c->Query("INSERT INTO Settings (KeyName,IntegerValue) VALUES ('tx4',4)");
    m_c->Commit();
    // The sum is 4 only if tx4 alone was stored: a surviving tx1 would make it 5.
    EXPECT_EQ(QueryRow("SELECT SUM(IntegerValue) FROM Settings WHERE KeyName LIKE 'tx%'")[0].ToInt(), 4);
}

namespace {

// Each way a connect fails is said in words: the server with its port, the database, what is
// wrong and what to check; the library's own text goes to the details.
struct FailedConnect {
    const char* name;
    // The parameters that fail, made from the private server's.
    std::function<sql::MySqlParams(const sql::MySqlParams& good, sqltest::TestDatabase& db)> params;
    std::vector<QString> said; // what the words say, each as a part of them
};

} // namespace

TEST_F(MySqlTest, FailedConnectsSayWhichServerWhatIsWrongAndWhatToCheck)
{
    const sqltest::SilentHost silent;
    ASSERT_NE(silent.Port(), 0);
    // Made by the lambda of the case without rights, but held out here so that the login still
    // exists when the loop connects with it after the lambda has returned.
    std::unique_ptr<sqltest::RestrictedLogin> stranger;
    const auto server = [](const sql::MySqlParams& p) { return QStringLiteral("\"127.0.0.1:%1\"").arg(p.port); };
    // Apart from the case without rights, which takes a login of its own, each case changes a
    // working set of parameters just enough to cause its one failure. The lambdas run in the loop
    // below, one by one, and not while this table is built.
    const FailedConnect cases[] = {
        {"no server on the port",
         [](const sql::MySqlParams& good, sqltest::TestDatabase&) {
             sql::MySqlParams p = good;
             p.port = sqltest::UnusedPort();
             return p;
         },
         {"could not be reached for the job database", "Check that the database server runs",
          "\"host:port\""}},
        {"a wrong password",
         [](const sql::MySqlParams& good, sqltest::TestDatabase&) {
             sql::MySqlParams p = good;
             p.password = u"wrong password";
             return p;
         },
         {"refused the user", "the user name or the password is wrong"}},
        {"no such job database",
         [](const sql::MySqlParams& good, sqltest::TestDatabase&) {
             sql::MySqlParams p = good;
             p.database = u"no_such_database";
             return p;
         },
         {"The job database \"no_such_database\" does not exist", "quillmar-create-jobdb --host 127.0.0.1:",
          " no_such_database"}},
        {"no rights on the job database",
         [&stranger](const sql::MySqlParams& good, sqltest::TestDatabase& db) {
             // The list of rights is empty. The user and the password are good, so this failure
             // has to be told apart from a refused login.
             stranger = std::make_unique<sqltest::RestrictedLogin>(db.Admin(), std::initializer_list<sqltest::RestrictedLogin::Right>{});
             sql::MySqlParams p = stranger->Params(QString::fromStdU16String(good.database));
             return p;
         },
         {"may not use the job database", "_aux\"", "rights on both"}},
        {"a host that never answers",
         [&silent](const sql::MySqlParams& good, sqltest::TestDatabase&) {
             sql::MySqlParams p = good;
             p.port = silent.Port();
             // Keeps the wait well inside the five seconds allowed below, and makes the message
             // use the singular "1 second.".
             p.connectSeconds = 1;
             return p;
         },
         {"took the connection for the job database", "did not answer within 1 second.", "\"host:port\""}},
    };
    const sql::MySqlParams good = sqltest::Params(m_db->Name());
    for (const FailedConnect& c : cases) {
        SCOPED_TRACE(c.name);
        const sql::MySqlParams params = c.params(good, *m_db);
        // A new object for each case, so that no state of an earlier failure can reach the next
        // one.
        MySql other;
        sql::ConnectFailure failure;
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(other.Open(params, &failure));
        EXPECT_LT(took.elapsed(), 5000) << "the connect did not end in its time";
        EXPECT_FALSE(other.IsOpen());
        EXPECT_TRUE(failure.words.contains(server(params))) << failure.words.toStdString();
        if (!params.database.empty()) {
            EXPECT_TRUE(failure.words.contains(QString::fromStdU16String(params.database))) << failure.words.toStdString();
        }
        for (const QString& part : c.said)
            EXPECT_TRUE(failure.words.contains(part)) << "\"" << part.toStdString() << "\" in:\n" << failure.words.toStdString();
        // The error number and the library's wording belong in the details, in the same form that
        // MySql::Error uses.
        EXPECT_TRUE(failure.details.startsWith(QStringLiteral("MySQL Error (%1): ").arg(failure.number)))
            << failure.details.toStdString();
        // This also fails when the library text is empty, because a QString contains the empty
        // string; a failure must therefore bring some text with it.
        EXPECT_FALSE(failure.words.contains(failure.libraryText)) << "the library's text is for the details";
    }
    // Opening a new session by itself is for a connection that was open once. An object that was
    // never opened throws instead.
    MySql closed;
    EXPECT_THROW(closed.Query("SELECT 1"), MySql::Error);
}

TEST(MySqlIdentifiers, QuotedWithBackQuotesDoubled)
{
    // Never opened: quoting works on the name alone and needs no server.
    MySql server;
    struct Case {
        const char16_t* name;
        const char* quoted;
    };
    // A back quote inside the name is doubled so that it does not end the identifier, and the
    // result is UTF-8. The last literal is split in two because the e would otherwise be read as
    // another digit of the hexadecimal escape before it.
    const Case cases[] = {
        {u"Name", "`Name`"},
        {u"a`b", "`a``b`"},
        {u"", "``"},
        {u"Größe", "`Gr\xc3\xb6\xc3\x9f" "e`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.QuoteIdentifier(c.name), c.quoted);
    // MySQL allows 64 characters in an identifier, so 65 is the first length to be refused. It is
    // an error here rather than a shortened name, which could match another object.
    EXPECT_THROW(server.QuoteIdentifier(CStringW(65, u'x')), CMyException);
    EXPECT_FALSE(server.IsSqlite());
}
