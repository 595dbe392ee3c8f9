// The job databases of the tests are copies of a template loaded once per server: a copy
// must hold exactly what a fresh load of the schema files holds.

#include "sql/mysql.h"
#include "sql/schema.h"
#include "sqltest/testdatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

namespace {

// What information_schema says of a database, its name left out of every row.
struct Catalogue {
    // Label put before each line Describe makes from this query's rows, followed by ": ". Count
    // finds lines by the same label, so the strings given to Count must match these.
    const char* what;
    const char* query; // %1: the database's name as a string literal
};

// Where a row would carry the database's name, the query hides it so that two databases can give
// equal text. Schema columns are compared with %1 and yield 1 or 0, and the view query cuts the
// `name`. prefix out of the definition. QString::arg fills each %1 in a query with the same
// literal, so it may occur several times. ORDER BY keeps the printed lists in a stable order.
const Catalogue kCatalogues[] = {
    {"database", "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME, SCHEMA_COMMENT "
                 "FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = %1"},
    {"tables", "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, ROW_FORMAT, AUTO_INCREMENT, TABLE_COLLATION, CREATE_OPTIONS, "
               "TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1 ORDER BY TABLE_NAME"},
    {"columns", "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT, IS_NULLABLE, COLUMN_TYPE, "
                "CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_KEY, EXTRA, COLUMN_COMMENT, IS_GENERATED, "
                "GENERATION_EXPRESSION FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 "
                "ORDER BY TABLE_NAME, ORDINAL_POSITION"},
    {"indexes", "SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME, COLLATION, SUB_PART, "
                "INDEX_TYPE, INDEX_COMMENT FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = %1 "
                "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"},
    {"constraints", "SELECT TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE FROM information_schema.TABLE_CONSTRAINTS "
                    "WHERE CONSTRAINT_SCHEMA = %1 ORDER BY TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE"},
    {"foreign keys", "SELECT TABLE_NAME, CONSTRAINT_NAME, UNIQUE_CONSTRAINT_SCHEMA = %1, UNIQUE_CONSTRAINT_NAME, "
                     "MATCH_OPTION, UPDATE_RULE, DELETE_RULE, REFERENCED_TABLE_NAME "
                     "FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = %1 "
                     "ORDER BY TABLE_NAME, CONSTRAINT_NAME"},
    {"key columns", "SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, ORDINAL_POSITION, POSITION_IN_UNIQUE_CONSTRAINT, "
                    "REFERENCED_TABLE_SCHEMA = %1, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME "
                    "FROM information_schema.KEY_COLUMN_USAGE WHERE CONSTRAINT_SCHEMA = %1 "
                    "ORDER BY TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION"},
    {"checks", "SELECT TABLE_NAME, CONSTRAINT_NAME, LEVEL, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS "
               "WHERE CONSTRAINT_SCHEMA = %1 ORDER BY TABLE_NAME, CONSTRAINT_NAME"},
    {"routines", "SELECT ROUTINE_NAME, ROUTINE_TYPE, DTD_IDENTIFIER, ROUTINE_BODY, ROUTINE_DEFINITION, "
                 "IS_DETERMINISTIC, SQL_DATA_ACCESS, SECURITY_TYPE, SQL_MODE, ROUTINE_COMMENT, DEFINER, "
                 "CHARACTER_SET_CLIENT, COLLATION_CONNECTION, DATABASE_COLLATION "
                 "FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = %1 ORDER BY ROUTINE_NAME"},
    {"parameters", "SELECT SPECIFIC_NAME, ORDINAL_POSITION, PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER "
                   "FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = %1 "
                   "ORDER BY SPECIFIC_NAME, ORDINAL_POSITION"},
    {"triggers", "SELECT TRIGGER_NAME, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_ORDER, ACTION_STATEMENT, "
                 "ACTION_TIMING, SQL_MODE, DEFINER, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, DATABASE_COLLATION "
                 "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1 ORDER BY TRIGGER_NAME"},
    {"views", "SELECT TABLE_NAME, REPLACE(VIEW_DEFINITION, CONCAT('`', %1, '`.'), ''), CHECK_OPTION, IS_UPDATABLE, "
              "DEFINER, SECURITY_TYPE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, ALGORITHM "
              "FROM information_schema.VIEWS WHERE TABLE_SCHEMA = %1 ORDER BY TABLE_NAME"},
};

// Adds the quotes but escapes nothing, so it fits only names without quotes or backslashes, such
// as qt_123_fresh.
CStringA Literal(const QString& name)
{
    return ("'" + name + "'").toStdString();
}

// Every catalogue and every table's rows (count and checksum) of a database.
QStringList Describe(sql::MySql& server, const QString& database)
{
    // One line of text per row, starting with its label, lets the test compare two databases as
    // plain lists and print the differences.
    QStringList lines;
    for (const Catalogue& catalogue : kCatalogues) {
        for (const QStringList& row :
             sqltest::QueryRows(server, QString::fromLatin1(catalogue.query).arg(QString::fromStdString(Literal(database))).toStdString()))
            lines << QString::fromLatin1(catalogue.what) + QStringLiteral(": ") + row.join(QStringLiteral(" | "));
    }
    // The same name is needed in two forms: as a string literal when it is compared with a column,
    // and as a quoted identifier when it names the database in a statement.
    const CStringA quoted = server.QuoteIdentifier(database.toStdU16String());
    // Views are left out here because they store no rows of their own; their definitions are
    // covered by the "views" catalogue.
    for (const QStringList& table : sqltest::QueryRows(
             server, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = " +
                         Literal(database) + " ORDER BY TABLE_NAME")) {
        // The qualified name makes the statements independent of whichever database the connection
        // currently has selected.
        const CStringA qualified = quoted + "." + server.QuoteIdentifier(table[0].toStdU16String());
        // value(0) yields an empty entry when there is no row or column, where an index would be
        // out of range.
        const QString count = sqltest::QueryRows(server, "SELECT COUNT(*) FROM " + qualified).value(0).value(0);
        // CHECKSUM TABLE answers with the table's name and then the checksum. Only column 1 is
        // taken, as column 0 contains the database's name and would differ between the two
        // databases.
        const QString sum = sqltest::QueryRows(server, "CHECKSUM TABLE " + qualified + " EXTENDED").value(0).value(1);
        // The arg call with three strings fills the markers in one pass, so a percent sign in a
        // table name is not taken for a marker. The test below relies on this layout: name, count,
        // checksum, parted by single blanks.
        lines << QStringLiteral("rows: %1 %2 %3").arg(table[0], count, sum);
    }
    return lines;
}

// The ": " is part of the match, so a label counts only when it is the whole text before the
// colon.
int Count(const QStringList& lines, const QString& what)
{
    int count = 0;
    for (const QString& line : lines)
        count += line.startsWith(what + QStringLiteral(": ")) ? 1 : 0;
    return count;
}

// A job database loaded from the schema files the program's way, dropped at the end.
class FreshLoad {
public:
    // The process id keeps test programs running side by side on one server apart. The drop before
    // the load clears databases that an earlier process with the same id may have left behind.
    explicit FreshLoad(sql::MySql& server)
        : m_server(server), m_name(QStringLiteral("qt_%1_fresh").arg(QCoreApplication::applicationPid()))
    {
        Drop();
        sql::CreateJobDatabase(server, m_name.toStdU16String());
    }
    // Uses the server connection, which therefore has to outlive this object.
    ~FreshLoad() { Drop(); }
    const QString& Name() const { return m_name; }

private:
    // Covers the main database and its "_aux" companion. IF EXISTS lets the same method serve
    // before the load, when usually neither is there, and after it.
    void Drop()
    {
        for (const QString& name : {m_name, m_name + QStringLiteral("_aux")})
            m_server.Query("DROP DATABASE IF EXISTS " + m_server.QuoteIdentifier(name.toStdU16String()));
    }
    sql::MySql& m_server;
    QString m_name;
};

} // namespace

// Describes the main and the "_aux" database of both sides, then compares the lines in both
// directions so that a failure shows what is missing and what is extra.
TEST(TestDatabase, ACopyOfTheTemplateHoldsWhatAFreshLoadOfTheSchemaHolds)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase copy(QStringLiteral("copy"));
    const std::shared_ptr<sql::MySql> server = sqltest::Connect(QString());
    ASSERT_TRUE(server);
    // Declared after the connection it refers to, so it is destroyed first and can still drop its
    // databases.
    FreshLoad fresh(*server);

    for (const QString& suffix : {QString(), QStringLiteral("_aux")}) {
        SCOPED_TRACE(suffix.toStdString());
        const QStringList loaded = Describe(*server, fresh.Name() + suffix);
        const QStringList copied = Describe(*server, copy.Name() + suffix);
        QStringList onlyLoaded, onlyCopied;
        for (const QString& line : loaded)
            if (!copied.contains(line))
                onlyLoaded << line;
        for (const QString& line : copied)
            if (!loaded.contains(line))
                onlyCopied << line;
        // contains ignores how often a line occurs, so the sizes are compared as well: {a, a, b}
        // against {a, b} leaves both difference lists empty, but 3 is not 2.
        EXPECT_EQ(copied.size(), loaded.size());
        EXPECT_TRUE(onlyLoaded.isEmpty() && onlyCopied.isEmpty())
            << "only in the fresh load:\n" << onlyLoaded.join('\n').toStdString()
            << "\nonly in the copy:\n" << onlyCopied.join('\n').toStdString();
        // Two empty descriptions would also be equal, for instance if a name matched no database.
        EXPECT_GT(Count(loaded, QStringLiteral("tables")), 0);
    }

    // What the comparison covered: the schema has functions, foreign keys and rows.
    const QStringList job = Describe(*server, fresh.Name());
    EXPECT_GT(Count(job, QStringLiteral("routines")), 0);
    EXPECT_GT(Count(job, QStringLiteral("foreign keys")), 0);
    // The blank after Settings keeps a table whose name merely begins with that word from
    // matching.
    const auto settings = std::find_if(job.begin(), job.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("rows: Settings "));
    });
    // Has to stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(settings, job.end());
    EXPECT_FALSE(settings->startsWith(QStringLiteral("rows: Settings 0 ")));
}

// Changes a row in one copy and reads the same row in the other.
TEST(TestDatabase, ACopyIsADatabaseOfItsOwnWithTheSchemasFunctions)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase first(QStringLiteral("first"));
    sqltest::TestDatabase second(QStringLiteral("second"));
    ASSERT_NE(first.Name(), second.Name());

    // The admin connection is left in the new database, as a fresh load leaves it.
    first.Exec("UPDATE Settings SET IntegerValue = 1 WHERE KeyName = 'SchemaVersion'");
    const std::shared_ptr<sql::MySql> other = second.Connect();
    ASSERT_TRUE(other);
    // Tells the copies apart only as long as the template's own SchemaVersion is not 1.
    EXPECT_NE(sqltest::QueryRows(*other, "SELECT IntegerValue FROM Settings WHERE KeyName = 'SchemaVersion'"),
              (QList<QStringList>{{QStringLiteral("1")}}));
    // The function is called without a database name, so it is looked up in the connection's
    // current database: the second copy must have its own.
    EXPECT_EQ(sqltest::QueryRows(*other, "SELECT LENGTH(RandomUserKey())"), (QList<QStringList>{{QStringLiteral("8")}}));
}
