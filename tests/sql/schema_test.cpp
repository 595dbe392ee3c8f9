#include "sql/schema.h"

#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

std::vector<std::string> Column(sql::Server& server, const CStringA& query)
{
    std::vector<std::string> values;
    auto result = server.Query(query);
    while (result->Next()) {
        sql::Value value;
        result->GetColumn(0, &value);
        values.push_back(value.ToQString().toStdString());
    }
    return values;
}

// What a database holds, for comparing two loads of the schema.
std::vector<std::string> Shape(sql::Server& server, const QString& database)
{
    const CStringA name = database.toStdString();
    std::vector<std::string> shape;
    for (const char* query :
         {"SELECT CONCAT(TABLE_NAME,'.',COLUMN_NAME,' ',COLUMN_TYPE,' ',IS_NULLABLE,' ',IFNULL(COLUMN_DEFAULT,'-')) "
          "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='%' ORDER BY TABLE_NAME,ORDINAL_POSITION",
          "SELECT CONCAT(CONSTRAINT_NAME,' ',UPDATE_RULE,' ',DELETE_RULE,' ',REFERENCED_TABLE_NAME) FROM "
          "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='%' ORDER BY CONSTRAINT_NAME",
          "SELECT CONCAT(TABLE_NAME,'.',INDEX_NAME,' ',COLUMN_NAME,' ',NON_UNIQUE) FROM information_schema.STATISTICS "
          "WHERE TABLE_SCHEMA='%' ORDER BY TABLE_NAME,INDEX_NAME,SEQ_IN_INDEX",
          "SELECT CONCAT(ROUTINE_NAME,' ',ROUTINE_TYPE,' ',MD5(ROUTINE_DEFINITION)) FROM information_schema.ROUTINES "
          "WHERE ROUTINE_SCHEMA='%' ORDER BY ROUTINE_NAME"}) {
        CStringA text = query;
        text.replace(text.find('%'), 1, name);
        for (std::string& row : Column(server, text))
            shape.push_back(std::move(row));
    }
    for (std::string& row : Column(server, "SELECT CONCAT(KeyName,'=',IFNULL(IntegerValue,'-')) FROM `" + name +
                                               "`.Settings ORDER BY KeyName"))
        shape.push_back(std::move(row));
    return shape;
}

bool IsKeyLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

TEST(SqlScript, SplitsAtTheDelimiterOutsideQuotesAndComments)
{
    const QByteArray script = "-- a comment; with a semicolon\n"
                              "CREATE TABLE a (x VARCHAR(5) DEFAULT ';');\n"
                              "# another; comment\n"
                              "INSERT INTO a VALUES ('it''s;'), (\"q\\\";\"), (`b;`) ;\n"
                              "/* block; comment */ SELECT 1;;\n"
                              "DELIMITER //\n"
                              "CREATE FUNCTION f() RETURNS INT BEGIN DECLARE x INT; RETURN 1; END//\n"
                              "delimiter ;\n"
                              "SELECT 2";
    const std::vector<CStringA> statements = sql::SplitSqlScript(script);
    ASSERT_EQ(statements.size(), 5u);
    EXPECT_EQ(statements[0], "CREATE TABLE a (x VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(statements[1], "INSERT INTO a VALUES ('it''s;'), (\"q\\\";\"), (`b;`)");
    EXPECT_EQ(statements[2], "/* block; comment */ SELECT 1");
    EXPECT_EQ(statements[3], "CREATE FUNCTION f() RETURNS INT BEGIN DECLARE x INT; RETURN 1; END");
    EXPECT_EQ(statements[4], "SELECT 2");
}

TEST(JobSchema, TheProgramCarriesTheSchemaFilesInNameOrder)
{
    const std::vector<sql::SchemaFile> files = sql::JobSchemaFiles();
    ASSERT_GE(files.size(), 2u);
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_LT(files[i - 1].name, files[i].name);
    EXPECT_TRUE(files.front().text.contains("CREATE TABLE Jobs"));
}

// The stock client (the private server's database) and the program's loader make the
// same database from the files.
TEST(JobSchema, TheProgramLoadsWhatTheStockClientLoads)
{
    QUILLMAR_REQUIRE_MYSQL();
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    sqltest::TestDatabase db("shape");
    const std::vector<std::string> loaded = Shape(db.Admin(), db.Name());
    EXPECT_EQ(loaded, Shape(db.Admin(), server.database));
    EXPECT_GT(loaded.size(), 50u);
    const auto settings = Column(db.Admin(), "SELECT CONCAT(KeyName,'=',IntegerValue) FROM Settings ORDER BY KeyName");
    EXPECT_EQ(settings, (std::vector<std::string>{"SchemaCompatibility=2460221", "SchemaVersion=2460221"}));
}

TEST(JobSchema, RandomUserKeyFollowsTheKeyRule)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db("keys");
    const std::vector<std::string> keys = Column(db.Admin(), "SELECT RandomUserKey() FROM seq_1_to_3000");
    ASSERT_EQ(keys.size(), 3000u);
    const std::string alphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::set<char> seen;
    std::set<std::string> distinct(keys.begin(), keys.end());
    EXPECT_GT(distinct.size(), 2990u);
    for (const std::string& key : keys) {
        ASSERT_EQ(key.size(), 8u) << key;
        int run = 0;
        bool vowel = false;
        for (char c : key) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << key;
            seen.insert(c);
            if (IsKeyLetter(c)) {
                ++run;
                vowel = vowel || c == 'A' || c == 'E' || c == 'U';
                EXPECT_FALSE(run >= 4 && vowel) << key;
            } else {
                run = 0;
                vowel = false;
            }
        }
    }
    EXPECT_EQ(seen.size(), alphabet.size());
    // Runs of consonants survive.
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
        return QRegularExpression(QStringLiteral("[B-DF-HJ-NP-TV-Z]{4}")).match(QString::fromStdString(key)).hasMatch();
    }));

    db.Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('K7P2M9QX','Spring')");
    db.Exec("UPDATE Jobs SET JobKey=RandomUserKey() WHERE JobKey='K7P2M9QX'");
    EXPECT_EQ(Column(db.Admin(), "SELECT LENGTH(JobKey) FROM Jobs"), std::vector<std::string>{"8"});
}

// The keys and cascades the stores' statements rely on.
TEST(JobSchema, KeysAndCascadesOfTheJobTables)
{
    QUILLMAR_REQUIRE_MYSQL();
    sqltest::TestDatabase db("cascade");
    db.Exec("INSERT INTO Seasons (SeasonKey,Code,Description) VALUES ('S1','24','Spring 2024')");
    db.Exec("INSERT INTO Jobs (JobKey,Name,SeasonID) VALUES ('AAAA2222','One',1),('BBBB3333','Two',NULL)");
    EXPECT_THROW(db.Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('AAAA2222','Again')"), sql::MySql::Error);

    // One row per job and key name: writers update on a duplicate key.
    db.Exec("INSERT INTO JobSettings (JobID,KeyName,IntegerValue) VALUES (1,'MonitorMismatched',1)");
    db.Exec("INSERT INTO JobSettings (JobID,KeyName,IntegerValue) VALUES (1,'MonitorMismatched',0) "
            "ON DUPLICATE KEY UPDATE IntegerValue=VALUES(IntegerValue)");
    db.Exec("INSERT INTO JobSettings (JobID,KeyName,IntegerValue) VALUES (1,'monitormismatched',5)");
    EXPECT_EQ(Column(db.Admin(), "SELECT IntegerValue FROM JobSettings WHERE KeyName='MonitorMismatched'"),
              std::vector<std::string>{"0"});

    // A job's own offer, its paths and fields.
    db.Exec("INSERT INTO Offers (JobID,Description) VALUES (1,'List') ON DUPLICATE KEY UPDATE Description=VALUES(Description)");
    db.Exec("INSERT INTO Offers (JobID,Description) VALUES (1,'List 2') ON DUPLICATE KEY UPDATE Description=VALUES(Description)");
    db.Exec("UPDATE Jobs SET OfferID=(SELECT OfferID FROM Offers WHERE JobID=1) WHERE JobID=1");
    db.Exec("INSERT INTO Paths (Type,Path,JobID) VALUES (1,'/a',1),(1,'/b',NULL)");
    db.Exec("INSERT INTO Fields (JobID,FieldSet,Sequence,Name) VALUES (1,3,1,'Nick'),(NULL,3,1,'Grade')");
    EXPECT_EQ(Column(db.Admin(), "SELECT COUNT(*) FROM Offers"), std::vector<std::string>{"1"});

    // Deleting the job's own offer leaves the job without one.
    db.Exec("INSERT INTO Offers (JobID,Description) VALUES (2,'Other')");
    db.Exec("UPDATE Jobs SET OfferID=(SELECT OfferID FROM Offers WHERE JobID=2) WHERE JobID=2");
    db.Exec("DELETE FROM Offers WHERE JobID=2");
    EXPECT_EQ(Column(db.Admin(), "SELECT IFNULL(OfferID,'none') FROM Jobs WHERE JobID=2"), std::vector<std::string>{"none"});

    // A season that a job uses stays.
    EXPECT_THROW(db.Exec("DELETE FROM Seasons WHERE SeasonID=1"), sql::MySql::Error);

    // The job's delete as the store runs it takes everything of the job along.
    db.Exec("UPDATE Jobs SET OfferID=NULL WHERE JobID=1");
    db.Exec("DELETE FROM Jobs WHERE JobID=1");
    for (const char* table : {"JobSettings", "Offers", "Fields", "Paths"})
        EXPECT_EQ(Column(db.Admin(), CStringA("SELECT COUNT(*) FROM ") + table + " WHERE JobID=1"),
                  std::vector<std::string>{"0"})
            << table;
    EXPECT_EQ(Column(db.Admin(), "SELECT COUNT(*) FROM Paths"), std::vector<std::string>{"1"});
    EXPECT_EQ(Column(db.Admin(), "SELECT COUNT(*) FROM Fields"), std::vector<std::string>{"1"});

    // Once no job uses it, the season goes with its scoped rows.
    db.Exec("INSERT INTO Paths (Type,Path,SeasonID) VALUES (0,'/aux',1)");
    db.Exec("DELETE FROM Seasons WHERE SeasonID=1");
    EXPECT_EQ(Column(db.Admin(), "SELECT COUNT(*) FROM Paths WHERE SeasonID IS NOT NULL"), std::vector<std::string>{"0"});

    db.Exec("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'Default',1)");
    db.Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,640,80),(1,1280,85)");
    EXPECT_THROW(db.Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,640,90)"), sql::MySql::Error);
    db.Exec("DELETE FROM SubSamples");
    EXPECT_EQ(Column(db.Admin(), "SELECT COUNT(*) FROM SubSampleSizes"), std::vector<std::string>{"0"});
}

TEST(JobSchema, TheToolCreatesAJobDatabase)
{
    QUILLMAR_REQUIRE_MYSQL();
    const sqltest::PrivateServer server = *sqltest::FindPrivateServer();
    const QString name = QStringLiteral("qt_%1_tool").arg(QCoreApplication::applicationPid());
    auto admin = sqltest::Connect(QString());
    ASSERT_TRUE(admin);
    // The tool makes the companion database too.
    const auto drop = [&] {
        for (const QString& made : {name, name + QStringLiteral("_aux")})
            admin->Query("DROP DATABASE IF EXISTS `" + made.toStdString() + "`");
    };
    drop();

    QProcess tool;
    tool.start(QStringLiteral(QUILLMAR_CREATE_JOBDB),
               {QStringLiteral("--host"), QStringLiteral("%1:%2").arg(server.host).arg(server.port),
                QStringLiteral("--user"), server.user, QStringLiteral("--password-stdin"), name});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(server.password.toUtf8() + "\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    auto created = sqltest::Connect(name);
    ASSERT_TRUE(created);
    EXPECT_EQ(sql::Result::GetSingleValue(created->Query("SELECT IntegerValue FROM Settings WHERE "
                                                         "KeyName='SchemaVersion'").get())
                  .ToInt(),
              2460221);

    // A second run refuses to touch the existing database.
    QProcess again;
    again.start(QStringLiteral(QUILLMAR_CREATE_JOBDB),
                {QStringLiteral("--host"), QStringLiteral("%1:%2").arg(server.host).arg(server.port),
                 QStringLiteral("--user"), server.user, QStringLiteral("--password-stdin"), name});
    again.write(server.password.toUtf8() + "\n");
    again.closeWriteChannel();
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_TRUE(again.readAllStandardError().contains("1007")); // database exists
    EXPECT_EQ(sql::Result::GetSingleValue(created->Query("SELECT COUNT(*) FROM `" + name.toStdString() +
                                                         "_aux`.ImageSizes").get())
                  .ToInt(),
              0);
    drop();
}
