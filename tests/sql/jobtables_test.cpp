// The job database as the schema files make it, checked on the private server: what a
// cluster needs of every table, how texts compare, and the keys and cascades that the
// image and order statements rely on, exercised with statements of the stores' forms.

#include "sql/mysql.h"
#include "sql/value.h"
#include "sqltest/testdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using sql::Value;
using Texts = std::vector<std::string>;

// The first column of every row, as text ("NULL" for NULL).
Texts Column(sql::Server& server, const CStringA& query, const std::vector<Value>& parameters = {})
{
    // The parameter count comes from the list, so the query must hold as many question marks as
    // values are passed. Bind counts from 0.
    const std::unique_ptr<sql::PreparedStmt> statement = server.Prepare(query, int(parameters.size()));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement->Bind(unsigned(i), parameters[i]);
    const std::unique_ptr<sql::Result> result = statement->Execute();
    Texts values;
    while (result->Next()) {
        Value value;
        // GetColumn returns false for NULL, which becomes the text "NULL" so that a row is never
        // dropped from the list.
        values.push_back(result->GetColumn(0, &value) ? value.ToQString().toStdString() : std::string("NULL"));
    }
    return values;
}

// An empty string means no row at all, while a NULL cell gives "NULL"; an empty text in the cell
// looks the same as no row.
std::string One(sql::Server& server, const CStringA& query, const std::vector<Value>& parameters = {})
{
    const Texts values = Column(server, query, parameters);
    return values.empty() ? std::string() : values.front();
}

// "?,?,...": what the store's statement cache makes of "?:N".
CStringA Placeholders(int count)
{
    // A count of 3 gives "?,?,?"; 0 gives an empty text.
    CStringA text;
    for (int i = 0; i < count; ++i)
        text += i ? ",?" : "?";
    return text;
}

// For statements whose rows do not matter. A failure surfaces as an exception, which tests of
// unique keys catch.
void Execute(sql::Server& server, const CStringA& statement, const std::vector<Value>& parameters = {})
{
    const std::unique_ptr<sql::PreparedStmt> prepared = server.Prepare(statement, int(parameters.size()));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        prepared->Bind(unsigned(i), parameters[i]);
    prepared->Execute();
}

// Every test starts with a new database, and the tests rely on its ids counting from 1: jobs 1 and
// 2, folder 1, subjects 1 and 2 and family 1 are written as literals throughout. Adding rows to
// SetUp can shift those ids.
class JobTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLMAR_REQUIRE_MYSQL();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("tables"));
        m_c = m_db->Connect();
        ASSERT_TRUE(m_c);
        Execute(*m_c, "INSERT INTO Jobs (JobKey,Name) VALUES ('JOBAAAA2','One'),('JOBBBBB3','Two')");
        Execute(*m_c, "INSERT INTO Folders (JobID,Name) VALUES (1,'Class 1')");
        // Two subjects of the same job, for tests that need two owners of one kind.
        Execute(*m_c, "INSERT INTO Subjects (JobID,FolderID) VALUES (1,1),(1,1)");
        Execute(*m_c, "INSERT INTO Families (JobID,Name) VALUES (1,'Poe')");
    }

    // A new image of job 1 at the end of its type, written as the stores add one; its id.
    std::string AddImage(int type = -2)
    {
        // The highest number goes into a session variable that the INSERT below reads, so both
        // must run on the same connection. With no image of the type yet, IFNULL gives 0 and the
        // first image gets number 1.
        Execute(*m_c, "SELECT @max_number:=IFNULL(MAX(Number),0) FROM Images WHERE JobID=? AND Type=?",
                {Value(1), Value(std::int16_t(type))});
        // Each image added here carries the same ImageGID, so the tests work only while that
        // column may repeat. The key is made by the database's own function.
        Execute(
            *m_c,
            "INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,CreatedAt,CreatedBy,FolderID,Path,Filename,Name) "
            "VALUES (?,?,RandomUserKey(),?,@max_number+1,?,?,?,?,?,?)",
            {Value(1), Value("AAAAAAAAAAAAAAAAAAAAAA"), Value(std::int32_t(type)), Value(), Value(), Value(),
             Value(u"/photos"), Value(u"a.jpg"), Value(u"a")});
        // Takes the id the INSERT just made, so nothing may be inserted between the two.
        Execute(*m_c, "INSERT INTO ImageBitmaps (ImageID,Thumbnail) VALUES (LAST_INSERT_ID(),?)",
                {Value::FromBlob(QByteArray("jpeg"))});
        // Still the image's id, because the bitmap row is written with a given id and generates
        // none.
        return One(*m_c, "SELECT LAST_INSERT_ID()");
    }

    // The argument is pasted into the SQL text, so it may be a bare table name or one with a
    // condition. COUNT(*) gives a row even for an empty table, so there is a number to convert.
    int Count(const CStringA& tableAndCondition)
    {
        return std::stoi(One(*m_c, "SELECT COUNT(*) FROM " + tableAndCondition));
    }

    // Declared before m_c, so the connection is released before the database object is destroyed.
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_c;
};

} // namespace

// A Galera cluster replicates rows by their primary key and only in InnoDB tables: every
// table of the job database and of its companion has both.
TEST_F(JobTablesTest, EveryTableHasAPrimaryKeyAndIsInnoDB)
{
    for (const QString& database : {m_db->Name(), m_db->Name() + QStringLiteral("_aux")}) {
        SCOPED_TRACE(database.toStdString());
        const Value schema(database);
        // Guards the two checks below: a misspelt schema name would find no tables, and their
        // empty lists would pass for the wrong reason.
        EXPECT_GE(
            Column(*m_c, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=?", {schema}).size(), 5u);
        // Lists the offending tables instead of counting them, so a failure names what to repair.
        EXPECT_EQ(Column(*m_c,
                         "SELECT t.TABLE_NAME FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA=? AND NOT EXISTS "
                         "(SELECT * FROM information_schema.TABLE_CONSTRAINTS c WHERE c.TABLE_SCHEMA=t.TABLE_SCHEMA "
                         "AND c.TABLE_NAME=t.TABLE_NAME AND c.CONSTRAINT_TYPE='PRIMARY KEY') ORDER BY 1",
                         {schema}),
                  Texts());
        // IFNULL is needed because CONCAT with a NULL engine, as a view has, would give NULL
        // instead of the table's name.
        EXPECT_EQ(
            Column(*m_c,
                   "SELECT CONCAT(TABLE_NAME,' ',TABLE_TYPE,' ',IFNULL(ENGINE,'-')) FROM information_schema.TABLES "
                   "WHERE TABLE_SCHEMA=? AND (TABLE_TYPE<>'BASE TABLE' OR ENGINE<>'InnoDB') ORDER BY 1",
                   {schema}),
            Texts());
    }
}

// Every text column is four-byte UTF-8 and compares in one of the two ways the schema
// uses, and none refuses a parameter with characters outside the Basic Multilingual Plane
// ("Illegal mix of collations"): a lookup for such a text finds nothing instead.
TEST_F(JobTablesTest, EveryTextColumnTakesAnyParameter)
{
    for (const QString& database : {m_db->Name(), m_db->Name() + QStringLiteral("_aux")}) {
        SCOPED_TRACE(database.toStdString());
        const Value schema(database);
        // Columns that hold no text have a NULL collation and are left out. A column added with
        // the server's default collation would show up here by name.
        EXPECT_EQ(Column(*m_c,
                         "SELECT CONCAT(TABLE_NAME,'.',COLUMN_NAME,' ',COLLATION_NAME) FROM information_schema.COLUMNS "
                         "WHERE TABLE_SCHEMA=? AND COLLATION_NAME IS NOT NULL AND COLLATION_NAME NOT IN "
                         "('utf8mb4_unicode_520_ci','utf8mb4_bin') ORDER BY 1",
                         {schema}),
                  Texts());
        const Texts columns = Column(*m_c,
                                     "SELECT CONCAT(TABLE_NAME,'.',COLUMN_NAME) FROM information_schema.COLUMNS WHERE "
                                     "TABLE_SCHEMA=? AND COLLATION_NAME IS NOT NULL ORDER BY 1",
                                     {schema});
        // Without any column the loop below would check nothing and still pass.
        EXPECT_FALSE(columns.empty());
        for (const std::string& column : columns) {
            // The names were joined as "Table.Column" above and are split at the first dot, so
            // table names must not contain one.
            const std::size_t dot = column.find('.');
            // Qualified with the database, because the connection's default is the main one and
            // would not find the companion's tables.
            const CStringA table = m_c->QuoteIdentifier(database.toStdU16String()) + "."
                + m_c->QuoteIdentifier(QString::fromStdString(column.substr(0, dot)).toStdU16String());
            const CStringA name = m_c->QuoteIdentifier(QString::fromStdString(column.substr(dot + 1)).toStdU16String());
            // Tries both = and LIKE, since each compares the parameter with the column's
            // collation. A refusal arrives as an exception; EXPECT_NO_THROW turns it into a
            // failure that names the column, and the loop goes on to the next.
            EXPECT_NO_THROW(
                EXPECT_EQ(One(*m_c, "SELECT COUNT(*) FROM " + table + " WHERE " + name + "=? OR " + name + " LIKE ?",
                              {Value(u"\U0001F600 \U00020000"), Value(u"%\U0001F600%")}),
                          "0"))
                << column;
        }
    }
}

// Texts compared without case still tell characters outside the Basic Multilingual Plane
// apart; tags and global ids compare exactly; codes and keys without case.
TEST_F(JobTablesTest, TextsCompareByTheirColumnsRule)
{
    // Two texts are stored, then one lookup counts how many of them it matches: 1 means they are
    // told apart, 2 that they count as equal, 0 that neither equals the text looked for.
    struct Case {
        const char* what;
        CStringA insert;
        CStringW first, second;
        CStringA count;
        int rows;
    };
    // Collations such as utf8mb4_general_ci give all characters beyond the Basic Multilingual
    // Plane one weight, and the first two cases would then count 2. The byte escapes are the UTF-8
    // forms of U+1F600 and U+20000. The last case looks for "abcdef", which neither "abcDEF" nor
    // "ABCdef" equals in an exact comparison.
    const Case cases[] = {
        {"labels tell emoji apart", "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?)", u"\U0001F600",
         u"\U0001F601", "SubjectLabels WHERE Label='\xF0\x9F\x98\x80'", 1},
        {"labels tell CJK characters of Extension B apart", "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?)",
         u"\U00020000\U00020001", u"\U00020002\U00020003", "SubjectLabels WHERE Label LIKE '\xF0\xA0\x80\x80%'", 1},
        {"labels ignore case", "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?)", u"Anna", u"ANNA",
         "SubjectLabels WHERE Label='anna'", 2},
        {"tags keep case", "INSERT INTO FolderTags (FolderID,Tag) VALUES (1,?),(1,?)", u"a", u"A",
         "FolderTags WHERE Tag='a'", 1},
        {"global ids keep case", "UPDATE Subjects SET SubjectGID=IF(SubjectID=1,?,?)", u"abcDEF", u"ABCdef",
         "Subjects WHERE SubjectGID='abcdef'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A subject holds one label, so the previous case's labels have to go before new ones can
        // be inserted.
        m_db->Exec("DELETE FROM SubjectLabels");
        // Tests whether the statement starts with that text. The label statement takes one row at
        // a time and runs for subjects 1 and 2; the others take both texts at once.
        if (c.insert.rfind("INSERT INTO SubjectLabels", 0) == 0) {
            Execute(*m_c, c.insert, {Value(1), Value(c.first)});
            Execute(*m_c, c.insert, {Value(2), Value(c.second)});
        } else {
            Execute(*m_c, c.insert, {Value(c.first), Value(c.second)});
        }
        EXPECT_EQ(Count(c.count), c.rows);
    }

    // A view code names one view of a job whatever its case, and a new spelling is kept.
    const CStringA addView = "INSERT INTO ImageViewSets (JobID,Code,ImageViewKey) VALUES (?,?,RandomUserKey()) ON "
                             "DUPLICATE KEY UPDATE ImageViewID=LAST_INSERT_ID(ImageViewID),Code=VALUES(Code)";
    // When the code exists already, LAST_INSERT_ID(ImageViewID) in the update part makes the
    // following SELECT return the existing row's id, so the caller gets an id whether the view was
    // added or found.
    Execute(*m_c, addView, {Value(1), Value(u"Portrait")});
    const std::string portrait = One(*m_c, "SELECT LAST_INSERT_ID()");
    Execute(*m_c, addView, {Value(1), Value(u"\U0001F600")});
    const std::string smile = One(*m_c, "SELECT LAST_INSERT_ID()");
    Execute(*m_c, addView, {Value(1), Value(u"PORTRAIT")});
    // "PORTRAIT" meets the row of "Portrait", so no second view is made.
    EXPECT_EQ(One(*m_c, "SELECT LAST_INSERT_ID()"), portrait);
    Execute(*m_c, addView, {Value(1), Value(u"\U0001F601")});
    // A different emoji must not land on the first one's view.
    EXPECT_NE(One(*m_c, "SELECT LAST_INSERT_ID()"), smile);
    // The same code in job 2 makes a row of its own: codes are unique within a job, not across
    // jobs.
    Execute(*m_c, addView, {Value(2), Value(u"portrait")});
    EXPECT_NE(One(*m_c, "SELECT LAST_INSERT_ID()"), portrait);
    EXPECT_EQ(Column(*m_c, "SELECT Code FROM ImageViewSets WHERE ImageViewID=?", {Value(portrait)}), Texts{"PORTRAIT"});
}

// Rows written with LAST_INSERT_ID() as their owner's id leave it alone: the stores read the
// new subject's, family's or image's id with it afterwards.
TEST_F(JobTablesTest, RowsWrittenWithTheNewIdLeaveLastInsertIdAlone)
{
    // The order of the following statements is what is under test: the owner first, then its
    // dependent rows, then the reading of the id.
    Execute(*m_c,
            "INSERT INTO Subjects (SubjectGID,SubjectKey,JobID,FolderID,CreatedAt,CreatedBy) VALUES (?,?,?,?,?,?)",
            {Value(), Value(u"SUBJ0003"), Value(1), Value(), Value(), Value()});
    const std::string subject = One(*m_c, "SELECT LAST_INSERT_ID()");
    // These rows get their key from the owner. If such a table gained an automatically numbered
    // column, LAST_INSERT_ID() would change here and the next statement would attach its row to a
    // wrong subject.
    Execute(*m_c, "INSERT INTO SubjectDetails (SubjectID) VALUES (LAST_INSERT_ID())");
    Execute(*m_c, "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (LAST_INSERT_ID(),?)", {Value(u"L")});
    EXPECT_EQ(One(*m_c, "SELECT LAST_INSERT_ID()"), subject);
    EXPECT_EQ(One(*m_c, "SELECT Label FROM SubjectLabels WHERE SubjectID=?", {Value(subject)}), "L");
    // A second label for the same subject is refused, so changing a label takes an update and not
    // another insert.
    EXPECT_THROW(Execute(*m_c, "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,'second')", {Value(subject)}),
                 sql::MySql::Error);

    Execute(*m_c, "INSERT INTO Families (JobID,Name) VALUES (1,'Doe')");
    const std::string family = One(*m_c, "SELECT LAST_INSERT_ID()");
    // The family's label follows the same rule as the subject's.
    Execute(*m_c, "INSERT INTO FamilyLabels (FamilyID,Label) VALUES (LAST_INSERT_ID(),?)", {Value(u"F")});
    EXPECT_EQ(One(*m_c, "SELECT LAST_INSERT_ID()"), family);

    // Adding and duplicating an image.
    const std::string image = AddImage();
    // AddImage has written a bitmap row after the image, and the id is still the image's.
    EXPECT_EQ(One(*m_c, "SELECT LAST_INSERT_ID()"), image);
    // Gives the source image one row in each dependent table, so every copy statement below has
    // something to copy.
    Execute(*m_c, "INSERT INTO ImageMasks (ImageID,Filename) VALUES (?,'m.png')", {Value(image)});
    Execute(*m_c, "INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) VALUES (?,1,'p','o','g')",
            {Value(image)});
    Execute(*m_c, "INSERT INTO ImageFaceControls (ImageID,Options) VALUES (?,NULL)", {Value(image)});
    Execute(*m_c, "INSERT INTO ImageFaces (ImageID,FaceIndex,CaptureX,PitchAngle,TemplateValue) VALUES (?,0,0.5,3,'t')",
            {Value(image)});
    // Keeps the source's number in a session variable for the next statement; the copy is numbered
    // one higher, here 2 after 1.
    Execute(*m_c, "SELECT @number:=Number FROM Images WHERE ImageID=?", {Value(image)});
    Execute(
        *m_c,
        "INSERT INTO Images (JobID,ImageGID,ImageKey,Number,Type,CreatedAt,CreatedBy,Path,Filename,Name,IsDuplicate) "
        "SELECT JobID,?,RandomUserKey(),@number+1,Type,?,?,Path,Filename,Name,1 FROM Images WHERE ImageID=?",
        {Value("BBBBBBBBBBBBBBBBBBBBBB"), Value(), Value(), Value(image)});
    // Remembered before the copying, to compare with afterwards.
    const std::string copy = One(*m_c, "SELECT LAST_INSERT_ID()");
    // Each statement copies one table's row from the source to the image that LAST_INSERT_ID()
    // names. All five rely on none of the others changing that id. The column lists are selective:
    // the mask's Filename and the face's PitchAngle, for instance, are left out.
    for (const char* statement :
         {"INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) SELECT LAST_INSERT_ID(),Thumbnail,Original FROM "
          "ImageBitmaps WHERE ImageID=?",
          "INSERT INTO ImageMasks (ImageID,Auto,Black,White,CropX,CropY,Scale,Rotate,Blur) SELECT "
          "LAST_INSERT_ID(),Auto,Black,White,CropX,CropY,Scale,Rotate,Blur FROM ImageMasks WHERE ImageID=?",
          "INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) SELECT "
          "LAST_INSERT_ID(),IsOn,Profile,Opaque,Garbage FROM ImageChromaKeys WHERE ImageID=?",
          "INSERT INTO ImageFaceControls (ImageID,Options) SELECT LAST_INSERT_ID(),Options FROM ImageFaceControls "
          "WHERE ImageID=?",
          "INSERT INTO ImageFaces (ImageID,FaceIndex,CaptureX,CaptureY,CaptureCX,CaptureCY,Landmarks,LeftEyeEstimate,"
          "RightEyeEstimate,TemplateType,TemplateValue) SELECT LAST_INSERT_ID(),FaceIndex,CaptureX,CaptureY,CaptureCX,"
          "CaptureCY,Landmarks,LeftEyeEstimate,RightEyeEstimate,TemplateType,TemplateValue FROM ImageFaces WHERE "
          "ImageID=?"})
        Execute(*m_c, statement, {Value(image)});
    EXPECT_EQ(One(*m_c, "SELECT LAST_INSERT_ID()"), copy);
    // The id is digits only, so it can be joined into the condition as text.
    for (const char* table : {"ImageBitmaps", "ImageMasks", "ImageChromaKeys", "ImageFaceControls", "ImageFaces"})
        EXPECT_EQ(Count(CStringA(table) + " WHERE ImageID=" + copy), 1) << table;
    // White was never written, so 255 is the column's default carried over from the source.
    // PitchAngle was 3 in the source but is not among the copied columns, so the copy has its
    // default, 0.
    EXPECT_EQ(One(*m_c,
                  "SELECT CONCAT(White,' ',PitchAngle) FROM ImageMasks JOIN ImageFaces USING (ImageID) "
                  "WHERE ImageID=?",
                  {Value(copy)}),
              "255 0");
}

// Numbers are unique per job and type; making room moves the highest number first.
TEST_F(JobTablesTest, ImageNumbersStayUniqueAndMoveUpHighestFirst)
{
    const std::string first = AddImage();
    const std::string second = AddImage();
    // Another type of the same job, whose numbering starts again at 1.
    const std::string group = AddImage(-1);
    // In order of creation: 1 and 2 for the first type, then 1 for the other.
    EXPECT_EQ(One(*m_c, "SELECT GROUP_CONCAT(Number ORDER BY ImageID) FROM Images"), "1,2,1");
    // Number 1 of that type is taken by the first image, so the unique key refuses it.
    EXPECT_THROW(Execute(*m_c, "UPDATE Images SET Number=1 WHERE ImageID=?", {Value(second)}), sql::MySql::Error);

    // MySQL checks a unique key row by row during an UPDATE. From the highest down, 2 becomes 3
    // and then 1 becomes 2, each moving to a free number. Without the ORDER BY, 1 could be moved
    // to 2 while 2 is still in use, and the statement would fail.
    Execute(*m_c, "UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND Number>=? ORDER BY Number DESC",
            {Value(1), Value(std::int16_t(-2)), Value(std::int16_t(1))});
    // Fills the number 1 just freed. The values follow the order of the 28 listed columns, so a
    // column added to the list needs a value at the same place and a higher placeholder count.
    Execute(
        *m_c,
        "INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,CreatedAt,CreatedBy,Path,Filename,Name,Orientation,"
        "FlipVertical,FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,SharpenStrength,"
        "CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation) VALUES ("
            + Placeholders(28) + ")",
        {Value(1),
         Value("CCCCCCCCCCCCCCCCCCCCCC"),
         Value(u"K2P4M6Q8"),
         Value(std::int16_t(-2)),
         Value(std::int16_t(1)),
         Value(),
         Value(),
         Value(),
         Value(),
         Value(),
         Value(std::int16_t(0)),
         Value(std::int16_t(0)),
         Value(std::int16_t(1)),
         Value(std::int32_t(5)),
         Value(),
         Value(),
         Value(1.0),
         Value(0.0),
         Value(0.0),
         Value(std::int16_t(1)),
         Value(std::int16_t(3)),
         Value(std::int16_t(100)),
         Value(1),
         Value(2),
         Value(3),
         Value(4),
         Value(5),
         Value(6)});
    // The new image has number 1, the first has moved to 2 and the second to 3.
    EXPECT_EQ(Column(*m_c, "SELECT ImageID FROM Images WHERE JobID=? AND Type=? ORDER BY Number,ImageID",
                     {Value(1), Value(std::int16_t(-2))}),
              (Texts{One(*m_c, "SELECT LAST_INSERT_ID()"), first, second}));
    // The image of the other type was not touched by the move.
    EXPECT_EQ(One(*m_c, "SELECT Number FROM Images WHERE ImageID=?", {Value(group)}), "1");
}

// A pose names one image per owner, and owners of different kinds never meet.
TEST_F(JobTablesTest, PosesAreUniquePerOwner)
{
    const std::string one = AddImage();
    const std::string two = AddImage();
    // The three statements differ in the owner column they fill. The update part moves an existing
    // pose to the new image and leaves Pose alone.
    const CStringA subjectPose = "INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE "
                                 "ImageID=VALUES(ImageID),SubjectID=VALUES(SubjectID),FolderID=NULL";
    // SubjectID is not among the inserted columns, so VALUES(SubjectID) stands for its default and
    // the row keeps no subject.
    const CStringA familyPose = "INSERT INTO ImagePoses (ImageID,FamilyID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE "
                                "ImageID=VALUES(ImageID),SubjectID=VALUES(SubjectID),FolderID=NULL";
    const CStringA folderPose = "INSERT INTO ImagePoses (ImageID,FolderID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE "
                                "ImageID=VALUES(ImageID),FolderID=VALUES(FolderID),SubjectID=NULL";
    // Puts three placeholders in the place of "?:3", the short form used by the store's
    // statements; the server itself does not know it.
    const auto expand = [](CStringA text) { return text.replace(text.find("?:3"), 3, Placeholders(3)); };
    Execute(*m_c, expand(subjectPose), {Value(one), Value(u"1"), Value(u"A")});
    Execute(*m_c, expand(subjectPose), {Value(one), Value(u"2"), Value(u"A")});
    Execute(*m_c, expand(familyPose), {Value(one), Value(u"1"), Value(u"A")});
    Execute(*m_c, expand(folderPose), {Value(one), Value(u"1"), Value(u"A")});
    // Subject 1, subject 2, family 1 and folder 1 each hold pose A of the same image. Three of
    // them share the id 1, which shows that the kinds are kept apart.
    EXPECT_EQ(Count("ImagePoses WHERE ImageID=" + one), 4);

    // The pose moves to the owner's other image.
    Execute(*m_c, expand(subjectPose), {Value(two), Value(u"1"), Value(u"a")});
    Execute(*m_c, expand(familyPose), {Value(two), Value(u"1"), Value(u"A")});
    Execute(*m_c, expand(folderPose), {Value(two), Value(u"1"), Value(u"A")});
    // One text per row: the image's id, then subject, family and folder, with "-" for NULL. So "5
    // 2--" would be image 5 with subject 2.
    Texts poses = Column(*m_c,
                         "SELECT CONCAT(ImageID,' ',IFNULL(SubjectID,'-'),IFNULL(FamilyID,'-'),"
                         "IFNULL(FolderID,'-')) FROM ImagePoses");
    // The query asks for no order, and the texts begin with ids whose order as text may differ
    // from their order as numbers, so both lists are sorted.
    std::sort(poses.begin(), poses.end());
    // Only subject 2 was not moved and still has the first image. The count stays at four, so the
    // moves replaced rows and added none.
    Texts expected{one + " 2--", two + " --1", two + " -1-", two + " 1--"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(poses, expected);
    // The move was written with a small "a", which matched the existing "A" because poses compare
    // without case; as the update does not set Pose, the old spelling stays.
    EXPECT_EQ(Column(*m_c,
                     "SELECT DISTINCT Pose FROM Subjects LEFT JOIN ImagePoses USING (SubjectID) WHERE "
                     "Subjects.JobID=? AND Pose IS NOT NULL",
                     {Value(1)}),
              Texts{"A"});
}

// Removing an image, a view set or an object of the job takes along what belongs to it;
// orders keep their lines without the image.
TEST_F(JobTablesTest, RemovingAnImageOrAViewTakesItsRowsAlong)
{
    // Both images get nearly the same dependent rows, but only this one is deleted. The other
    // shows that the delete does not reach too far.
    const std::string image = AddImage();
    const std::string other = AddImage();
    Execute(*m_c, "INSERT INTO ImageViewSets (JobID,Code) VALUES (1,'Close')");
    const std::string view = One(*m_c, "SELECT LAST_INSERT_ID()");
    Execute(*m_c, "INSERT INTO Fields (JobID,FieldSet,Name) VALUES (1,4,'Note')");
    const std::string field = One(*m_c, "SELECT LAST_INSERT_ID()");
    for (const std::string& id : {image, other}) {
        const Value i(id);
        Execute(*m_c, "INSERT INTO ImageViews (ImageViewID,ImageID,Scale,CropX,CropY) VALUES (?,?,1.5,0,0)",
                {Value(view), i});
        Execute(*m_c, "INSERT INTO ImageMasks (ImageID,Filename) VALUES (?,NULL)", {i});
        Execute(*m_c, "INSERT INTO ImageChromaKeys (ImageID,IsOn) VALUES (?,1)", {i});
        Execute(*m_c, "INSERT INTO ImageFaceControls (ImageID) VALUES (?)", {i});
        // Two faces per image, so a cascade that handled one row only would be noticed.
        Execute(*m_c, "INSERT INTO ImageFaces (ImageID,FaceIndex) VALUES (?,0),(?,1)", {i, i});
        Execute(*m_c, "INSERT INTO ImageMarks (ImageID,Head) VALUES (?,0.2)", {i});
        Execute(*m_c,
                "INSERT INTO ImageRetouches (ImageID,RetouchedAt,RetouchedBy) VALUES (?,CURRENT_TIMESTAMP(),'me')",
                {i});
        Execute(*m_c, "INSERT INTO ImageDetails SET ImageID=?", {i});
        // One extra is tied to a field and the next to a mere name. Deleting the field later must
        // take the first and leave the second.
        Execute(*m_c, "INSERT INTO ImageExtras (ImageID,FieldID,TextValue) VALUES (?,?,'x')", {i, Value(field)});
        Execute(*m_c, "INSERT INTO ImageExtras (ImageID,FieldName,TextValue) VALUES (?,'Named','y')", {i});
        Execute(*m_c, "INSERT INTO ImageMatches (ImageID,SubjectID) VALUES (?,1)", {i});
    }
    // Only the image to be deleted gets a pose, which is why the check on the other image allows
    // none in that table.
    Execute(*m_c, "INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (?,1,'A')", {Value(image)});
    // From here each statement picks up the id made by the one before: order, item, component,
    // image line. Reordering them or inserting between them would link the wrong rows.
    Execute(*m_c, "INSERT INTO Orders (OrderKey,JobID) VALUES ('ORDER001',1)");
    Execute(*m_c, "INSERT INTO OrderItems (OrderID,SubjectID) VALUES (LAST_INSERT_ID(),1)");
    Execute(*m_c, "INSERT INTO OrderComponents (OrderItemID) VALUES (LAST_INSERT_ID())");
    Execute(*m_c, "INSERT INTO OrderComponentImages (OrderComponentID,ImageID) VALUES (LAST_INSERT_ID(),?)",
            {Value(image)});
    // OrderID 1 is the order just made, the first in this database.
    Execute(*m_c, "INSERT INTO Retouches (OrderID,ImageID,SubjectID) VALUES (1,?,1)", {Value(image)});

    // The tables whose rows belong to an image. A new dependent table belongs in this list and in
    // the loop above.
    const char* const children[]
        = {"ImageBitmaps", "ImageViews",     "ImageMasks",   "ImageChromaKeys", "ImageFaceControls", "ImageFaces",
           "ImageMarks",   "ImageRetouches", "ImageDetails", "ImageExtras",     "ImagePoses",        "ImageMatches"};
    Execute(*m_c, "DELETE FROM Images WHERE ImageID=?", {Value(image)});
    for (const char* table : children) {
        EXPECT_EQ(Count(CStringA(table) + " WHERE ImageID=" + image), 0) << table;
        // The std::string makes this a comparison of contents; comparing two char pointers would
        // compare addresses.
        EXPECT_GE(Count(CStringA(table) + " WHERE ImageID=" + other), table == std::string("ImagePoses") ? 0 : 1)
            << table;
    }
    // The order's line is still there, with its ImageID set to NULL. A cascade here would have
    // removed the line, and One would have returned an empty text.
    EXPECT_EQ(One(*m_c, "SELECT IFNULL(ImageID,'none') FROM OrderComponentImages"), "none");
    EXPECT_EQ(One(*m_c, "SELECT IFNULL(ImageID,'none') FROM Retouches"), "none");

    // The other image still had a view of this set, so the count of 0 shows that the set's removal
    // took it along.
    Execute(*m_c, "DELETE FROM ImageViewSets WHERE ImageViewID=?", {Value(view)});
    EXPECT_EQ(Count("ImageViews"), 0);
    Execute(*m_c, "DELETE FROM Fields WHERE FieldID=?", {Value(field)});
    // The deleted image's extras went with it, so what remains is the other image's extra by name.
    EXPECT_EQ(Column(*m_c, "SELECT FieldName FROM ImageExtras"), Texts{"Named"});

    // A removed subject takes its matches and poses along; a job its images.
    Execute(*m_c, "INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (?,1,'B')", {Value(other)});
    Execute(*m_c, "DELETE FROM Subjects WHERE SubjectID=1");
    // The pose added just above and the other image's match both belonged to subject 1.
    EXPECT_EQ(Count("ImageMatches") + Count("ImagePoses"), 0);
    // The offer is detached first, in the same order that the store's job delete uses in
    // RetouchRequestsAndLookupsIgnoreRepeats.
    Execute(*m_c, "UPDATE Jobs SET OfferID=NULL WHERE JobID=1");
    Execute(*m_c, "DELETE FROM Jobs WHERE JobID=1");
    // The second image was still there until now, so these zeros come from deleting the job.
    EXPECT_EQ(Count("Images") + Count("ImageBitmaps") + Count("ImageViewSets"), 0);
}

// An image's extras are kept by field and by name: writing either again replaces it.
TEST_F(JobTablesTest, ImageExtrasAreKeptByFieldAndByName)
{
    const std::string image = AddImage();
    Execute(*m_c, "INSERT INTO Fields (JobID,FieldSet,Name) VALUES (1,4,'Note')");
    const std::string field = One(*m_c, "SELECT LAST_INSERT_ID()");
    // The two statements differ in the column that identifies the extra. Both overwrite all five
    // value columns, so an extra that changes from text to number does not keep its old text.
    const CStringA byField
        = "INSERT INTO ImageExtras (ImageID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES "
          "(?,?,?,?,?,?,?) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
          "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
    const CStringA byName
        = "INSERT INTO ImageExtras (ImageID,FieldName,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES "
          "(?,?,?,?,?,?,?) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
          "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
    // The second round repeats every key. Three rows must remain, not six, and the texts must be
    // those of the second round.
    for (const char16_t* text : {u"first", u"second"}) {
        Execute(*m_c, byField, {Value(image), Value(field), Value(text), Value(), Value(), Value(), Value()});
        Execute(*m_c, byName, {Value(image), Value(u"Pose"), Value(), Value(7), Value(), Value(), Value()});
        Execute(*m_c, byName, {Value(image), Value(u"Seat"), Value(text), Value(), Value(), Value(), Value()});
    }
    // COALESCE shows the text or, failing that, the integer. MySQL sorts NULL first, so the extra
    // by field leads, then Pose and Seat.
    EXPECT_EQ(Column(*m_c,
                     "SELECT CONCAT(IFNULL(FieldID,'-'),' ',IFNULL(FieldName,'-'),' ',COALESCE(TextValue,"
                     "IntegerValue)) FROM ImageExtras ORDER BY FieldName"),
              (Texts{field + " - second", "- Pose 7", "- Seat second"}));
    // Removes the named extras except the one given. "seat" spares "Seat", as names compare
    // without case, so only Pose goes; the extra by field has no name and is not meant, which
    // leaves two.
    Execute(*m_c, "DELETE FROM ImageExtras WHERE ImageID=? AND FieldName IS NOT NULL AND FieldName!=?",
            {Value(image), Value(u"seat")});
    EXPECT_EQ(Count("ImageExtras"), 2);
}

// Storing an order under an existing key updates that order and answers its id; removing an
// order takes along everything of it.
TEST_F(JobTablesTest, OrdersAreKeptByKeyAndGoWholly)
{
    const std::string image = AddImage();
    // OrderID=LAST_INSERT_ID(OrderID) makes an update report the existing order's id, just as an
    // insert reports a new one. The update part lists name, address and email only, so the key,
    // the dates and the job stay as first stored. The job comes from the session variable @job_id.
    const CStringA addOrder
        = "INSERT INTO Orders (OrderKey,OrderCreated,OrderDate,Source,JobID,CustomerID,Lastname,Firstname,Address,City,"
          "State,Postal,Country,Email) VALUES (?,?,?,0,@job_id,?,?,?,?,?,?,?,?,?) ON DUPLICATE KEY UPDATE "
          "OrderID=LAST_INSERT_ID(OrderID),Lastname=VALUES(Lastname),Firstname=VALUES(Firstname),Address=VALUES("
          "Address),"
          "City=VALUES(City),State=VALUES(State),Postal=VALUES(Postal),Country=VALUES(Country),Email=VALUES(Email)";
    // Stores an order and returns its id. It also leaves that id in @order_id, so each call
    // redirects the later statements that use the variable.
    const auto orderOf = [&](const char16_t* key, const char16_t* lastname) {
        Execute(*m_c, addOrder,
                {Value(key), Value(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)), Value(QDate(2024, 5, 6)),
                 Value(), Value(lastname), Value(), Value(), Value(), Value(), Value(), Value(), Value()});
        return One(*m_c, "SELECT @order_id:=LAST_INSERT_ID()");
    };
    // Has to be set on this session before the first order is stored.
    Execute(*m_c, "SELECT @job_id:=1");
    const std::string order = orderOf(u"K7P2M9QX", u"Poe");
    // Adds the customer only if the job has none with that username, so job and username are bound
    // twice: once to insert and once to look.
    Execute(*m_c,
            "INSERT INTO Customers (CustomerKey,JobID,Username,Email,Lastname,Firstname) SELECT "
            "RandomUserKey(),?,?,?,?,? FROM DUAL WHERE NOT EXISTS (SELECT * FROM Customers WHERE JobID=? AND "
            "Username=?)",
            {Value(1), Value(u"ann"), Value(u""), Value(u""), Value(u""), Value(1), Value(u"ann")});
    // Behind that look-up stands a unique key: a plain insert of the same username is refused.
    EXPECT_THROW(Execute(*m_c, "INSERT INTO Customers (JobID,Username) VALUES (1,'ann')"), sql::MySql::Error);
    EXPECT_NE(orderOf(u"OTHER001", u"Doe"), order);
    // The key differs from the first only in case, so it finds that order and changes its name to
    // Lee instead of adding a third order.
    EXPECT_EQ(orderOf(u"k7p2m9qx", u"Lee"), order);
    EXPECT_EQ(One(*m_c, "SELECT Lastname FROM Orders WHERE OrderID=?", {Value(order)}), "Lee");

    // Points the variable at the order under test before its parts are written, whichever order
    // was stored last.
    Execute(*m_c, "SELECT @order_id:=?", {Value(order)});
    Execute(*m_c, "INSERT INTO OrderCosts (OrderID,Code,Amount) VALUES (@order_id,?,?)", {Value(u"P"), Value(2.5)});
    Execute(*m_c, "INSERT INTO OrderSurcharges (OrderID,Code,Amount) VALUES (@order_id,?,?)",
            {Value(u"S"), Value(1.0)});
    Execute(*m_c, "INSERT INTO OrderTaxes (OrderID,Type,TaxRate,ExTaxAmount,TaxAmount) VALUES (@order_id,?,?,?,?)",
            {Value(u"VAT"), Value(0.2), Value(10.0), Value(2.0)});
    Execute(*m_c, "INSERT INTO OrderNoteReads (OrderID) VALUES (@order_id)");
    Execute(*m_c, "INSERT INTO DigitalDeliveryQueue (OrderID) VALUES (@order_id)");
    Execute(*m_c,
            "INSERT INTO OrderItems (OrderID,OrderItemKey,PreOrderID,SubjectID,FamilyID,FolderID,TicketID,JobID,"
            "PackageID,PackageQualifier,Copies,Cost) VALUES (@order_id,?,?,(SELECT SubjectID FROM Subjects WHERE "
            "SubjectKey=?),NULL,NULL,NULL,NULL,NULL,?,?,?)",
            {Value(u"ITEM0001"), Value(), Value(u""), Value(), Value(2), Value(9.5)});
    // Kept in a variable at once, since several later rows need the item's id and an insert in
    // between may change LAST_INSERT_ID().
    Execute(*m_c, "SET @order_item_id:=LAST_INSERT_ID()");
    Execute(*m_c, "INSERT INTO OrderItemIdentifyContacts (OrderItemID,Name) VALUES (@order_item_id,'Ann')");
    Execute(*m_c, "INSERT INTO OrderItemIdentifySubjects (OrderItemID,Lastname) VALUES (@order_item_id,'Poe')");
    Execute(*m_c, "INSERT INTO OrderItemText (OrderItemID,Name,Value) VALUES (@order_item_id,?,?)",
            {Value(u"Caption"), Value(u"one")});
    // Finds the item by its key instead of the variable. "caption" meets the row "Caption"; the
    // update sets the value only, so the result is "Caption=two" with the old spelling.
    Execute(*m_c,
            "INSERT INTO OrderItemText (OrderItemID,Name,Value) VALUES ((SELECT OrderItemID FROM OrderItems WHERE "
            "OrderItemKey=? LIMIT 1),?,?) ON DUPLICATE KEY UPDATE Value=VALUES(Value)",
            {Value(u"ITEM0001"), Value(u"caption"), Value(u"two")});
    EXPECT_EQ(Column(*m_c, "SELECT CONCAT(Name,'=',Value) FROM OrderItemText"), Texts{"Caption=two"});
    Execute(*m_c,
            "INSERT INTO OrderItemIdentifyStatus (OrderItemID,Status) VALUES ((SELECT OrderItemID FROM OrderItems "
            "WHERE OrderItemKey=?),?) ON DUPLICATE KEY UPDATE Status=VALUES(Status)",
            {Value(u"ITEM0001"), Value(1)});
    Execute(*m_c,
            "INSERT INTO OrderComponents (OrderItemID,ProductID,ProductOptions,TemplateCode,Copies,DigitalDPI,Status) "
            "VALUES (@order_item_id,NULL,?,?,?,?,1)",
            {Value(), Value(), Value(1), Value()});
    // Saved for the image line and the pack page, which both refer to the component.
    Execute(*m_c, "SET @order_component_id:=LAST_INSERT_ID()");
    Execute(*m_c, "INSERT INTO OrderComponentImages (OrderComponentID,ImageID) SELECT @order_component_id,? FROM DUAL",
            {Value(image)});
    Execute(*m_c, "INSERT INTO PackPages (QueueID,OrderComponentID) VALUES (3,@order_component_id)");
    // Rows written without a sequence are read back.
    EXPECT_EQ(One(*m_c, "SELECT Sequence FROM OrderComponentImages"), "0");

    // Everything that must vanish with the order, directly or through its items and components. A
    // new table of order parts needs a row above and its name here.
    const char* const parts[] = {"OrderItems",
                                 "OrderComponents",
                                 "OrderComponentImages",
                                 "OrderItemText",
                                 "OrderItemIdentifyStatus",
                                 "OrderItemIdentifyContacts",
                                 "OrderItemIdentifySubjects",
                                 "OrderCosts",
                                 "OrderSurcharges",
                                 "OrderTaxes",
                                 "OrderNoteReads",
                                 "DigitalDeliveryQueue",
                                 "PackPages"};
    // Each table holds exactly one row first, so the zeros after the delete cannot come from a
    // table that was empty all along.
    for (const char* table : parts)
        EXPECT_EQ(Count(table), 1) << table;
    Execute(*m_c, "DELETE FROM Orders WHERE OrderKey=?", {Value(u"K7P2M9QX")});
    for (const char* table : parts)
        EXPECT_EQ(Count(table), 0) << table;
    // The image belongs to the job and outlives the order that used it.
    EXPECT_EQ(Count("Images"), 1);
}

// Pre-orders of the default set have no set; lines are kept by sequence; a set, a
// pre-order or an object that goes takes its own along.
TEST_F(JobTablesTest, PreOrdersAreKeptPerSetAndLine)
{
    // An empty name is still a set with an id, unlike the default set, which is a NULL in
    // PreOrders.
    Execute(*m_c, "INSERT INTO PreOrderSets (JobID,Name) VALUES(?,?)", {Value(1), Value(u"")});
    const std::string set = One(*m_c, "SELECT LAST_INSERT_ID()");
    const CStringA addPreOrder = "INSERT INTO PreOrders (PreOrderSetID,SubjectID,FamilyID,FolderID,CustomerID) "
                                 "VALUES (?,?,?,?,?)";
    // Lines are identified by pre-order and sequence. @pre_order_id has to be set on this session
    // before the statement runs.
    const CStringA addLine = "INSERT INTO PreOrderItems (PreOrderID,Sequence,PackageCode,Options,Copies) VALUES "
                             "(@pre_order_id,?,?,?,?) ON DUPLICATE KEY UPDATE PackageCode=VALUES(PackageCode),"
                             "Options=VALUES(Options),Copies=VALUES(Copies)";
    // The leading NULL puts the pre-order of subject 1 into the default set.
    Execute(*m_c, addPreOrder, {Value(), Value(u"1"), Value(), Value(), Value()});
    const std::string inDefault = One(*m_c, "SELECT @pre_order_id:=LAST_INSERT_ID()");
    // Sequence 0 is written twice and must end as one line. Copies is the sequence plus 1, so the
    // lines hold 1 and 2.
    for (int sequence : {0, 1, 0})
        Execute(*m_c, addLine, {Value(sequence), Value(u"A"), Value(), Value(sequence + 1)});
    // The inserts changed LAST_INSERT_ID() at most, not the variable, so further lines would still
    // reach the same pre-order.
    EXPECT_EQ(One(*m_c, "SELECT @pre_order_id"), inDefault);
    EXPECT_EQ(Column(*m_c, "SELECT Copies FROM PreOrderItems ORDER BY Sequence"), (Texts{"1", "2"}));
    EXPECT_EQ(Column(*m_c, "SELECT PreOrderID FROM PreOrders WHERE PreOrderSetID IS NULL"), Texts{inDefault});
    EXPECT_EQ(One(*m_c, "SELECT Processed FROM PreOrders"), "0");

    Execute(*m_c, addPreOrder, {Value(set), Value(), Value(u"1"), Value(), Value()});
    const std::string inSet = One(*m_c, "SELECT LAST_INSERT_ID()");
    // With this one the set holds two pre-orders, one of a family and one of a folder, and both
    // must go with it.
    Execute(*m_c, addPreOrder, {Value(set), Value(), Value(), Value(u"1"), Value()});
    Execute(*m_c, "INSERT INTO Orders (OrderKey,JobID) VALUES ('ORDER001',1)");
    // An order item that came from the family's pre-order, to see what becomes of it when the set
    // is deleted.
    Execute(*m_c, "INSERT INTO OrderItems (OrderID,PreOrderID,FamilyID) VALUES (LAST_INSERT_ID(),?,1)", {Value(inSet)});

    Execute(*m_c, "DELETE FROM PreOrderSets WHERE PreOrderSetID=?", {Value(set)});
    // The pre-order without a set is not touched.
    EXPECT_EQ(Column(*m_c, "SELECT PreOrderID FROM PreOrders"), Texts{inDefault});
    // The item stays in its order and only loses the reference.
    EXPECT_EQ(One(*m_c, "SELECT IFNULL(PreOrderID,'none') FROM OrderItems"), "none");

    // The stores remove a subject's order items themselves, then the subject.
    Execute(*m_c, "INSERT INTO OrderItems (OrderID,SubjectID) VALUES (1,1)");
    // The ids are bound as text, and the server compares them with the integer column by value.
    Execute(*m_c, "DELETE FROM OrderItems WHERE SubjectID=?", {Value(u"1")});
    Execute(*m_c, "DELETE FROM Subjects WHERE SubjectID=?", {Value(u"1")});
    // The remaining pre-order belonged to subject 1 and disappears with it, lines included.
    EXPECT_EQ(Count("PreOrders") + Count("PreOrderItems"), 0);
    // This is the item ordered for the family above; it goes before the family does.
    Execute(*m_c, "DELETE FROM OrderItems WHERE FamilyID=?", {Value(u"1")});
    Execute(*m_c, "DELETE FROM Families WHERE FamilyID=?", {Value(u"1")});
    EXPECT_EQ(Count("OrderItems"), 0);
}

// Requests made from orders and remembered identifications ignore a repeat.
TEST_F(JobTablesTest, RetouchRequestsAndLookupsIgnoreRepeats)
{
    Execute(*m_c, "INSERT INTO Orders (OrderKey,JobID) VALUES ('ORDER001',1)");
    // Everything in the loop is sent twice, unchanged.
    for (int round = 0; round < 2; ++round) {
        // The three rows differ in product or owner, so none repeats another within a round. In
        // the second round IGNORE drops all three, which leaves 3.
        Execute(*m_c,
                "INSERT IGNORE INTO Retouches (OrderID,RetouchDate,ProductID,SubjectID,FamilyID) VALUES "
                "(1,NULL,5,1,NULL),(1,NULL,5,NULL,1),(1,NULL,6,1,NULL)");
        // A request without an order is inserted plainly both times. Its OrderID is NULL, and
        // NULLs do not collide in a unique key, so two rows are expected.
        Execute(*m_c, "INSERT INTO Retouches (SubjectID,FamilyID,FolderID,IsPending,Status) VALUES (?,?,?,?,?)",
                {Value(u"2"), Value(), Value(), Value(std::int16_t(1)), Value(0)});
        Execute(*m_c,
                "INSERT IGNORE INTO IdentifiedLookups (JobID,IdentifyKey,SubjectID,FamilyID,FolderID) VALUES "
                "(?,?,?,?,?)",
                {Value(1), Value(u"aB-_0123456789abcdefgh"), Value(u"1"), Value(), Value()});
    }
    // Differs from the key above only in the case of its first letter and must make a row of its
    // own, so identification keys compare exactly.
    Execute(*m_c,
            "INSERT IGNORE INTO IdentifiedLookups (JobID,IdentifyKey,SubjectID,FamilyID,FolderID) VALUES (?,?,?,?,?)",
            {Value(1), Value(u"AB-_0123456789abcdefgh"), Value(), Value(u"1"), Value()});
    EXPECT_EQ(Count("Retouches WHERE OrderID=1"), 3);
    EXPECT_EQ(Count("Retouches WHERE OrderID IS NULL"), 2);
    // The status was not given in the insert; 0 is the column's default.
    EXPECT_EQ(One(*m_c, "SELECT Status FROM Retouches WHERE ProductID=6"), "0");
    // Signature gives back the text that was written to IdentifyKey. A capital A sorts before a
    // small one in an exact comparison, hence this order.
    EXPECT_EQ(Column(*m_c, "SELECT Signature FROM IdentifiedLookups WHERE JobID=? ORDER BY Signature", {Value(1)}),
              (Texts{"AB-_0123456789abcdefgh", "aB-_0123456789abcdefgh"}));

    // A job's delete as the store runs it leaves nothing of the job's orders behind.
    Execute(*m_c, "INSERT INTO PreOrders (SubjectID) VALUES (2)");
    // Order 1 belongs to job 1, so this item must go when the job's orders are deleted.
    Execute(*m_c, "INSERT INTO OrderItems (OrderID,SubjectID) VALUES (1,2)");
    // The order counts: the pre-orders are found through the job's subjects, families and folders,
    // so they must be deleted while those rows exist. Once the job is gone, the joins would find
    // nothing.
    for (const char* statement :
         {"DELETE FROM Orders WHERE JobID=?",
          "DELETE PreOrders from PreOrders INNER JOIN Subjects s USING (SubjectID) WHERE s.JobID=?",
          "DELETE PreOrders from PreOrders INNER JOIN Families f USING (FamilyID) WHERE f.JobID=?",
          "DELETE PreOrders from PreOrders INNER JOIN Folders g USING (FolderID) WHERE g.JobID=?",
          "UPDATE Jobs SET OfferID=NULL WHERE JobID=?", "DELETE FROM Jobs WHERE JobID=?"})
        Execute(*m_c, statement, {Value(1)});
    // The two requests without an order named subject 2, so they leave with the job's subjects and
    // not with its orders.
    for (const char* table : {"Orders", "OrderItems", "PreOrders", "Retouches", "IdentifiedLookups", "Subjects"})
        EXPECT_EQ(Count(table), 0) << table;
}
