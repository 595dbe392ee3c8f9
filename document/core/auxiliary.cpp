/*
 * Opens, creates and fills a job's auxiliary database, which is either a companion database on the
 * main connection or an SQLite file. An empty name selects the companion, and another name the
 * file. Both run the same statement texts: the file takes them as they stand, while the companion
 * rewrites column and table names first. Creating copies the image size lists from the main
 * database into the auxiliary one and into memory, and loading fills memory from the auxiliary
 * one. Either must succeed before OpenAuxiliary gives a database, and ForgetAuxiliary undoes that.
 */
#include "document/core/auxiliary.h"

#include "foundation/pathhelpers.h"
#include "sql/rows.h"
#include "sql/sqlite.h"
#include "sql/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// OpenSqliteAuxiliary cuts this text at each semicolon, so none may stand inside a statement. The
// unique index on Type and Size makes a second row for the same size of one type fail.
const char* const kAuxiliaryFileSchema =
    "CREATE TABLE ImageSizes (ImageSizeID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
    "Type INTEGER NOT NULL,Size INTEGER UNSIGNED NOT NULL,Quality INTEGER UNSIGNED NOT NULL);"
    "CREATE UNIQUE INDEX ImageSizes_TypeSize ON ImageSizes (Type,Size);"
    "CREATE TABLE Images (ImageID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
    "ExtImageID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
    "Size INTEGER UNSIGNED NOT NULL,Quality INTEGER UNSIGNED NOT NULL,Image BLOB NOT NULL);"
    "CREATE UNIQUE INDEX Images_ExtImageID_Size ON Images (ExtImageID,Size);"
    "CREATE INDEX Images_Size ON Images (Size);"
    "CREATE TABLE Backgrounds (BackgroundID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
    "ExtBackgroundID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
    "Image BLOB NOT NULL);"
    "CREATE TABLE Masks (MaskID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
    "ExtMaskID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
    "Image BLOB NOT NULL);"
    "CREATE TABLE Graphics (GraphicID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
    "ExtGraphicID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
    "Bitmap BLOB DEFAULT NULL,Vector BLOB DEFAULT NULL,Mask BLOB DEFAULT NULL)";

namespace {

// The header included next works from this name, so the definition has to stand before it.
#define QUILLMAR_STATEMENT_TABLE "document/core/auxiliary.statements.def"
#include "sql/statementtable.h"

// The tables of the auxiliary schema, the longer name first where one begins another.
constexpr const char* kAuxiliaryTables[] = {"ImageSizes", "Images", "Backgrounds", "Masks", "Graphics"};

// Both numbers are stored as the Type of a size row and also serve as keys of m_imageSizes.
// Changing one would leave the rows already written unfound.
constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;

using sql::AsQString;

sql::Value Int32(int value)
{
    return sql::Value(std::int32_t(value));
}

// Prepares the statement on the auxiliary database and runs it with the values.
std::unique_ptr<sql::Result> RunOn(CTheDocumentSQL::Auxiliary& auxiliary, const sql::Statement& statement,
                                   const sql::Params& values)
{
    const std::unique_ptr<sql::PreparedStmt> prepared = auxiliary.Prepare(statement.Text());
    return sql::Execute(*prepared, statement, values);
}

CStringW CurrentDatabaseName(sql::Server& connection)
{
    const std::unique_ptr<sql::Result> result = connection.Query(kCurrentDatabase.Text());
    return sql::Result::GetSingleValue(result.get()).ToCString();
}

} // namespace

CTheDocumentSQL::Auxiliary::~Auxiliary() = default;

// The companion database

MysqlAuxiliary::MysqlAuxiliary(std::shared_ptr<sql::Server> connection, const CStringW& databaseName)
    : m_connection(std::move(connection)), m_databaseName(databaseName)
{
}

// Turns a statement written for the file into one for the companion. With the database name
// "job_aux", "SELECT ExtImageID FROM Images" becomes "SELECT ImageID FROM `job_aux`.Images". It
// matches plain text, with letter case and without regard to word limits, so a statement must not
// contain "Ext" or a table's name in another sense.
CStringA MysqlAuxiliary::Rewrite(const CStringA& sql) const
{
    std::string text = sql;
    for (std::size_t at = text.find("Ext"); at != std::string::npos; at = text.find("Ext", at))
        text.erase(at, 3);

    // A backtick inside the name is doubled, or it would end the quoted name early.
    const QByteArray quoted = AsQString(m_databaseName).toUtf8().replace('`', "``");
    const std::string prefix = "`" + quoted.toStdString() + "`.";
    // One pass, so that a database name holding a table's name is never qualified again.
    std::string result;
    // Leaves room for four qualified tables; a statement with more only makes the string grow.
    result.reserve(text.size() + 4 * prefix.size());
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const char* table : kAuxiliaryTables) {
            const std::size_t length = std::char_traits<char>::length(table);
            if (text.compare(at, length, table) == 0) {
                result += prefix;
                result += table;
                // Steps past the whole table name, so its letters are not examined again.
                at += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += text[at++];
    }
    return result;
}

std::unique_ptr<sql::PreparedStmt> MysqlAuxiliary::Prepare(const CStringA& sql)
{
    return m_connection->Prepare(Rewrite(sql), -1);
}

// The file

SqliteAuxiliary::SqliteAuxiliary(std::shared_ptr<sql::Sqlite> database) : m_database(std::move(database)) {}

// The file's own schema has the Ext columns and needs no database prefix, so the text goes through
// unchanged.
std::unique_ptr<sql::PreparedStmt> SqliteAuxiliary::Prepare(const CStringA& sql)
{
    return m_database->Prepare(sql, -1);
}

CStringW GetAuxiliaryDatabaseName(const CStringW& databaseName)
{
    return databaseName + u"_aux";
}

// Opens no connection of its own: it shares the caller's and derives the name from the database in
// use there, so "jobs" leads to "jobs_aux". It does not check that this database exists.
std::unique_ptr<MysqlAuxiliary> OpenCompanionAuxiliary(const std::shared_ptr<sql::Server>& connection)
{
    return std::make_unique<MysqlAuxiliary>(connection, GetAuxiliaryDatabaseName(CurrentDatabaseName(*connection)));
}

CStringW GetAuxiliaryExtension()
{
    return u".auxiliary";
}

// Gives null when the file cannot be opened or made. The create flag counts only together with
// writable.
std::unique_ptr<SqliteAuxiliary> OpenSqliteAuxiliary(const CStringW& path, bool writable, bool create)
{
    if (!writable) {
        std::shared_ptr<sql::Sqlite> database = sql::Sqlite::Open(path, true);
        return database ? std::make_unique<SqliteAuxiliary>(std::move(database)) : nullptr;
    }
    if (std::shared_ptr<sql::Sqlite> database = sql::Sqlite::Open(path, false))
        return std::make_unique<SqliteAuxiliary>(std::move(database));
    // A file that exists but did not open is left alone, so creating never replaces it.
    if (!create || QFileInfo::exists(AsQString(path)))
        return nullptr;
    std::shared_ptr<sql::Sqlite> database = sql::Sqlite::Create(path);
    if (!database)
        return nullptr;
    const QByteArray schema(kAuxiliaryFileSchema);
    // Runs the schema one statement at a time. Blank pieces, such as one after a closing
    // semicolon, are skipped.
    for (const QByteArray& statement : schema.split(';')) {
        if (!statement.trimmed().isEmpty())
            database->Query(statement.toStdString());
    }
    return std::make_unique<SqliteAuxiliary>(std::move(database));
}

// The store's auxiliary database

std::unique_ptr<CTheDocumentSQL::Auxiliary> CTheDocumentSQL::OpenAuxiliary(bool writable, bool create)
{
    if (!m_auxiliaryConfigured)
        return nullptr;
    // The two flags matter to the file alone; the companion is reached the same way whatever they
    // say.
    if (m_auxiliaryName.empty())
        return OpenCompanionAuxiliary(Connection());
    return OpenSqliteAuxiliary(m_auxiliaryPath, writable, create);
}

void CTheDocumentSQL::ForgetAuxiliary()
{
    m_auxiliaryConfigured = false;
    m_auxiliaryName.clear();
    m_auxiliaryPath.clear();
    // The lists belong to the database being forgotten, so GetImageSizes must not go on answering
    // from them.
    m_imageSizes.clear();
}

// Returns false when the file cannot be made; a failing statement is not turned into a result
// here.
bool CTheDocumentSQL::CreateAuxiliary(const CStringW& name, const CStringW& path, int subSample)
{
    std::unique_ptr<Auxiliary> auxiliary;
    if (name.empty()) {
        auxiliary = OpenCompanionAuxiliary(Connection());
    } else {
        const QString file = AsQString(path);
        CreateDirectoryPath(QFileInfo(file).absolutePath());
        // An old file has to go first. Otherwise OpenSqliteAuxiliary would open it as it is and
        // never run the schema, and its old contents would remain.
        if (QFileInfo::exists(file))
            QFile::remove(file);
        auxiliary = OpenSqliteAuxiliary(path, true, true);
        if (!auxiliary)
            return false;
    }
    // The chosen subsample applies to individual images. Group images pass 0 and so get the
    // default list.
    WriteImageSizes(*auxiliary, kIndividualImages, subSample);
    WriteImageSizes(*auxiliary, kGroupImages, 0);
    // Recorded only after both lists are written, so OpenAuxiliary is not pointed at a database
    // whose filling was broken off.
    m_auxiliaryName = name;
    m_auxiliaryPath = path;
    m_auxiliaryConfigured = true;
    return true;
}

// Replaces one type's size list, in the auxiliary database and in memory together. A database
// holding a single job is addressed by type alone, while a shared one also needs the job number.
void CTheDocumentSQL::WriteImageSizes(Auxiliary& auxiliary, int imageType, int subSample)
{
    std::vector<ImageSize>& sizes = m_imageSizes[imageType];
    sizes.clear();
    const bool perJob = auxiliary.IsPerJob();

    const sql::Value job = Int32(m_jobId);
    // The old rows go before the new ones are added. In a shared database the job number limits
    // this to the current job, so the rows of others stay.
    if (perJob)
        RunOn(auxiliary, kDeleteSizesPerJob, {sql::Value(std::int16_t(imageType))});
    else
        RunOn(auxiliary, kDeleteSizesShared, {sql::Value(std::int16_t(imageType)), job});

    // A nonzero subsample is looked up by its own number. With 0 the image type is the key
    // instead, so group images ask for the defaults of -1.
    const sql::Statement& select = subSample ? kSubSampleSizes : kDefaultSubSampleSizes;
    const std::unique_ptr<sql::PreparedStmt> read = sql::Prepare(*Connection(), select);
    const std::unique_ptr<sql::Result> rows = sql::Execute(*read, select, {Int32(subSample ? subSample : imageType)});

    const sql::Statement& insertText = perJob ? kInsertSizePerJob : kInsertSizeShared;
    const std::unique_ptr<sql::PreparedStmt> insert = auxiliary.Prepare(insertText.Text());
    while (rows->Next()) {
        const ImageSize size{sql::ReadInt(*rows, 0), sql::ReadInt(*rows, 1)};
        sql::Params values{Int32(imageType), Int32(size.size), Int32(size.quality)};
        // The shared insert expects the job first: for job 7, the values -2, 256, 80 become 7, -2,
        // 256, 80.
        if (!perJob)
            values.insert(values.begin(), job);
        sql::Execute(*insert, insertText, values);
        // Added after its insert, so the list in memory does not run ahead of the rows written.
        sizes.push_back(size);
    }
}

bool CTheDocumentSQL::LoadAuxiliary(const CStringW& name, const CStringW& path)
{
    std::unique_ptr<Auxiliary> auxiliary;
    if (name.empty()) {
        auxiliary = OpenCompanionAuxiliary(Connection());
    } else {
        // Opened for reading and never created: loading a job whose file is missing returns false
        // and leaves the present settings as they were.
        auxiliary = OpenSqliteAuxiliary(path, false, false);
        if (!auxiliary)
            return false;
    }
    const bool perJob = auxiliary->IsPerJob();
    const sql::Statement& selectText = perJob ? kSelectSizesPerJob : kSelectSizesShared;
    const std::unique_ptr<sql::PreparedStmt> select = auxiliary->Prepare(selectText.Text());
    for (const int imageType : {kIndividualImages, kGroupImages}) {
        // One prepared statement serves both types. Here the type comes first and the job second,
        // the reverse of the shared insert in WriteImageSizes.
        const std::unique_ptr<sql::Result> rows =
            sql::Execute(*select, selectText,
                         perJob ? sql::Params{Int32(imageType)} : sql::Params{Int32(imageType), Int32(m_jobId)});
        std::vector<ImageSize>& sizes = m_imageSizes[imageType];
        // Clears what an earlier load or create left, so a type without rows ends with an empty
        // list.
        sizes.clear();
        while (rows->Next())
            sizes.push_back(ImageSize{sql::ReadInt(*rows, 0), sql::ReadInt(*rows, 1)});
    }
    m_auxiliaryName = name;
    m_auxiliaryPath = path;
    m_auxiliaryConfigured = true;
    return true;
}

std::vector<CTheDocumentSQL::ImageSize> CTheDocumentSQL::GetImageSizes(int imageType) const
{
    const auto found = m_imageSizes.find(imageType);
    // Hands out a copy, so the caller may change it freely. An unknown type gives an empty list
    // and adds no entry.
    return found == m_imageSizes.end() ? std::vector<ImageSize>() : found->second;
}
