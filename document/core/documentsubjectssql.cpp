// Subjects in the SQL job: the rows of `Subjects` with their labels, detail values
// (`SubjectDetails` columns for fields of all jobs, `SubjectExtras` rows for the others),
// home folders, further folders and relationships (`SubjectFolders`), and the job's height
// indicators; read through caches that the store's own writes keep in step. Every write
// reaches the database first; caches change and events fire only after it succeeded.
//
// Opening a big job reads every kind of cache in one statement for the whole job on its
// first miss; a miss after that (a subject another workstation added since) reads the one
// subject.

#include "document/core/documentsql.h"

#include "document/core/documentdetailswkz.h"
#include "document/store/documentruntime.h"
#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/people/sqlpeopleindex.h"
#include "document/details/details.h"
#include "document/people/itemslist.h"
#include "foundation/myexception.h"
#include "foundation/systemhelpers.h"
#include "platform/variant.h"
#include "sql/sql.h"
#include "sql/value.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// Subjects
constexpr const char* kSelectSubjects = "SELECT SubjectID FROM Subjects WHERE JobID=?";
// Bound to one job, as is the lookup by key below it: the same global id in another job's subjects
// is not found. Only kFindByKeyInAnyJob leaves the job out.
constexpr const char* kFindByGid = "SELECT SubjectID FROM Subjects WHERE JobID=? AND SubjectGID=?";
constexpr const char* kFindByKey = "SELECT SubjectID FROM Subjects WHERE JobID=? AND SubjectKey=?";
constexpr const char* kFindByKeyInAnyJob = "SELECT SubjectID FROM Subjects WHERE SubjectKey=?";
constexpr const char* kSelectJob = "SELECT JobID FROM Subjects WHERE SubjectID=?";
constexpr const char* kSetKey = "UPDATE Subjects SET SubjectKey=? WHERE SubjectID=?";
// The test on Labels.Label in the WHERE clause drops the rows a LEFT JOIN would fill with NULL, so
// an unlabelled subject is not returned and the selected id comes from a real label row.
constexpr const char* kSelectByLabel =
    "SELECT Labels.SubjectID FROM Subjects LEFT JOIN SubjectLabels AS Labels USING (SubjectID) "
    "WHERE Subjects.JobID=? AND Labels.Label=?";
constexpr const char* kDeleteLabel = "DELETE FROM SubjectLabels WHERE SubjectID=?";
constexpr const char* kInsertLabel = "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?)";
// The field id is followed by the five typed value columns. ReadExtraRow counts on that order: it
// reads the id at its column and hands the next column to ReadDetailExtraValue.
constexpr const char* kSelectExtras =
    "SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM SubjectExtras WHERE SubjectID=?";
// The same columns as kSelectExtras with the subject id in front, so the field id moves from
// column 0 to column 1; the two callers of ReadExtraRow pass exactly these positions.
constexpr const char* kSelectJobExtras =
    "SELECT SubjectExtras.SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue "
    "FROM SubjectExtras JOIN Subjects USING (SubjectID) WHERE Subjects.JobID=?";
// The record's columns after the column fields; the job's records add the id at the end.
constexpr const char* kRecordColumns =
    "CreatedAt,CreatedBy,Subjects.SubjectGID,Subjects.SubjectKey,SubjectLabels.Label";
// Both joins are LEFT joins, so a subject without a details row or without a label still gives a
// row. A subject with two labels gives two, which the readers have to allow for.
constexpr const char* kRecordTables =
    " FROM Subjects LEFT JOIN SubjectDetails USING (SubjectID) "
    "LEFT JOIN SubjectLabels ON (Subjects.SubjectID=SubjectLabels.SubjectID)";
constexpr const char* kInsertSubject =
    "INSERT INTO Subjects (SubjectGID,SubjectKey,JobID,FolderID,CreatedAt,CreatedBy) VALUES (?,?,?,?,?,?)";
// LAST_INSERT_ID() belongs to the connection, so this must run on the one that inserted the
// subject, after that insert and before another insert there generates an id.
constexpr const char* kInsertLabelAfterSubject =
    "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (LAST_INSERT_ID(),?)";
constexpr const char* kSelectLastId = "SELECT LAST_INSERT_ID()";
constexpr const char* kSelectInsertedKey = "SELECT SubjectKey FROM Subjects WHERE SubjectID=LAST_INSERT_ID()";
constexpr const char* kDeleteOrderItems = "DELETE FROM OrderItems WHERE SubjectID=?";
constexpr const char* kDeleteSubject = "DELETE FROM Subjects WHERE SubjectID=?";
// Parameters 0 and 1 are the subject and the field, 2 to 6 the value columns in the order listed.
// On an existing row all five value columns are rewritten, not just the one that holds the field's
// type.
constexpr const char* kUpsertExtra =
    "INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) "
    "VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
    "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
constexpr const char* kDeleteExtra = "DELETE FROM SubjectExtras WHERE SubjectID=? AND FieldID=?";

// Height indicators
constexpr const char* kSelectHeights =
    "SELECT (SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorCode1'),"
    "(SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorHeight1'),"
    "(SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorCode2'),"
    "(SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorHeight2')";
// A height setting without a value is kept as a missing row, not as an empty text; kSelectHeights
// reads a missing row as NULL.
constexpr const char* kDeleteSetting = "DELETE FROM JobSettings WHERE JobID=? AND KeyName=?";
constexpr const char* kUpsertSetting =
    "INSERT INTO JobSettings (JobID,KeyName,TextValue) VALUES (?,?,?) ON DUPLICATE KEY UPDATE "
    "TextValue=VALUES(TextValue)";
constexpr const char* kIndicatorCode1 = "IndicatorCode1";
constexpr const char* kIndicatorHeight1 = "IndicatorHeight1";
constexpr const char* kIndicatorCode2 = "IndicatorCode2";
constexpr const char* kIndicatorHeight2 = "IndicatorHeight2";

// Folders and relationships
constexpr const char* kSelectHome = "SELECT FolderID FROM Subjects WHERE SubjectID=?";
constexpr const char* kSelectJobHomes = "SELECT SubjectID,FolderID FROM Subjects WHERE JobID=?";
constexpr const char* kSetHome = "UPDATE Subjects SET FolderID=? WHERE SubjectID=?";
constexpr const char* kClearHome = "UPDATE Subjects SET FolderID=NULL WHERE SubjectID=?";
constexpr const char* kSelectWithFolder = "SELECT SubjectID FROM Subjects WHERE JobID=? AND FolderID=?";
constexpr const char* kSelectWithoutFolder = "SELECT SubjectID FROM Subjects WHERE JobID=? AND FolderID IS NULL";
// Type tells two uses of this table apart: rows with 0 or more are folder memberships, rows with
// -1 are relationships. IGNORE lets a membership that already exists pass without an error.
constexpr const char* kInsertFurther = "INSERT IGNORE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (?,?,0)";
// The test on Type spares the relationship the subject may have with the same folder.
constexpr const char* kDeleteFurther = "DELETE FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type>=0";
constexpr const char* kSelectFurther = "SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type>=0";
constexpr const char* kCountFurther =
    "SELECT COUNT(*) FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type>=0";
// Every subject of the job with its home folder and each further folder, one row per pair.
constexpr const char* kSelectJobFolderSets =
    "SELECT Subjects.SubjectID,Subjects.FolderID,SubjectFolders.FolderID FROM Subjects "
    "LEFT JOIN SubjectFolders ON (SubjectFolders.SubjectID=Subjects.SubjectID AND SubjectFolders.Type>=0) "
    "WHERE Subjects.JobID=?";
// The folder id is bound twice, once per half. UNION removes duplicates, so a subject that has the
// folder both as home and as further folder comes once.
constexpr const char* kSelectFolderMembers =
    "(SELECT SubjectID FROM Subjects WHERE FolderID=?) UNION "
    "(SELECT SubjectID FROM SubjectFolders WHERE FolderID=? AND Type>=0)";
// REPLACE removes a row with the same key before it inserts, and no text is given here, so adding
// a relationship that already exists discards its old text.
constexpr const char* kAddRelation = "REPLACE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (?,?,-1)";
constexpr const char* kSetRelation =
    "REPLACE INTO SubjectFolders (SubjectID,FolderID,Type,Relationship) VALUES (?,?,-1,?)";
constexpr const char* kDeleteRelation = "DELETE FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type=-1";
constexpr const char* kDeleteRelations = "DELETE FROM SubjectFolders WHERE SubjectID=? AND Type=-1";
constexpr const char* kSelectRelationFolders = "SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type=-1";
constexpr const char* kSelectItemRelations =
    "SELECT FolderID,Relationship FROM SubjectFolders WHERE SubjectID=? AND Type=-1";
constexpr const char* kSelectFolderRelations =
    "SELECT SubjectID,Relationship FROM SubjectFolders WHERE FolderID=? AND Type=-1";

// A column that yields no value becomes an empty id. The folder readers depend on this: an empty
// id is how a NULL home folder and the unmatched side of a LEFT JOIN appear to them.
CObjectID ReadId(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? CObjectID(value.ToCString()) : CObjectID();
}

CStringW ReadText(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? value.ToCString() : CStringW();
}

// The set is ordered and free of duplicates, so lists made here come out ascending by id, whatever
// order the database returned.
QList<CObjectID> ToList(const std::set<CObjectID>& ids)
{
    return QList<CObjectID>(ids.begin(), ids.end());
}

// Two texts are equal when neither sorts before the other, which keeps this comparison in line
// with the maps that are ordered by NoCaseTextLess.
bool SameTextNoCase(const CStringW& a, const CStringW& b)
{
    const NoCaseTextLess less;
    return !less(a, b) && !less(b, a);
}

// The extras row of a subject's extra-stored field: the value in its type's column, or no
// row for an empty value.
void WriteSubjectExtra(sql::StatementCache& statements, const CObjectID& item, const CDetailsField& field,
                       const VARIANT& value)
{
    // An empty value is stored as no row at all, so it selects the delete with 2 parameters;
    // another value selects the upsert with 7.
    const bool empty = value.vt == VT_EMPTY;
    const std::shared_ptr<sql::PreparedStmt> statement =
        statements.Prepare(empty ? kDeleteExtra : kUpsertExtra, empty ? 2 : 7);
    // The cached statement may still carry the bindings of an earlier field. Since one value
    // column is bound per call, a leftover in another column would be written along with it.
    statement->ClearBindings();
    statement->Bind(0, IdValue(item));
    statement->Bind(1, IdValue(field.Id));
    if (!empty)
        statement->Bind(2 + unsigned(DetailExtraColumnOf(field.Type)), DetailBindValue(field, value));
    statement->Execute();
}

} // namespace

// All that the store remembers about one job's subjects, with the statements that fill it. In the
// indexes, Has tells whether a key's list was loaded, and MarkLoaded records a list that may turn
// out empty. Code that writes extends a list only when Has is true, since a single link in an
// unread list would pass for the whole list. The loaders read into local containers first and
// touch the cache when the rows are complete.
struct CTheDocumentSQL::SubjectCache {
    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;

    // Filled by GetItems and extended by InsertItem at the end, so the order holds only while
    // idsSorted is true. Whoever searches it binarily has to go through GetItems first.
    std::vector<CObjectID> ids;
    bool idsLoaded = false;
    bool idsSorted = false;

    // A statement prepared on the server and kept with the text it was made from: the text
    // follows the subject field list, so a changed list makes a new statement.
    struct HeldStatement {
        // Compared with the wanted text on each use; a renamed, added or removed column field
        // changes the text and so retires the statement.
        CStringA sql;
        std::shared_ptr<sql::PreparedStmt> statement;
    };

    // GetCachedItemRecord hands out references into this map. Map nodes stay in place when others
    // are added, so such a reference lasts until the subject is removed or the whole cache is
    // replaced for another job.
    std::map<CObjectID, CSubjectRecord> records;
    bool recordsLoaded = false; // the whole job was read once
    HeldStatement recordStatement;
    HeldStatement detailsStatement;
    // One statement per column field, used by SetItemDetailValue; a single shared one would be
    // prepared again whenever two fields are written in turn.
    std::map<CObjectID, HeldStatement> fieldStatements;

    // Label to the subjects that carry it, loaded label by label in FindItemsByLabel.
    CLabelIndex labels;
    std::map<CObjectID, CStringW> sortNames;
    // Id text to subject, without regard to case. Several subjects may share an id text, hence a
    // multimap. It is built for the whole job or not at all, as idTextsStale tells.
    std::multimap<CStringW, CObjectID, NoCaseTextLess> idTexts;
    bool idTextsStale = true;

    HeightSettings heights;
    bool heightsStale = true;

    // subject -> home folder id (empty: known to have none)
    CIdTextIndex homeFolders;
    // Set once the homes of the whole job were read; a subject still without an entry is then
    // asked for alone.
    bool homesLoaded = false;
    // folder (empty: none) -> the subjects at home there
    CIdLinkIndex homeSubjects;
    // subject -> its home folder and further folders
    CIdLinkIndex folderSets;
    bool folderSetsLoaded = false;
    // folder -> the subjects that have it as home or further folder
    CIdLinkIndex folderMembers;
    // The same relationships seen from both sides and loaded independently, so a write has to
    // update each side that is loaded.
    CRelationIndex relationsBySubject;
    CRelationIndex relationsByFolder;

    // The held statement of the text, prepared again when the text changed or the connection
    // was re-established since.
    static sql::PreparedStmt& Held(CTheDocumentSQL& store, HeldStatement& held, const CStringA& sql, int params)
    {
        // Three things make a held statement unusable: there is none yet, its text differs, or it
        // belongs to a connection that has since been replaced.
        if (!held.statement || held.sql != sql || !store.Connection()->IsOwnStatement(*held.statement)) {
            // The old statement is let go before the new one is prepared. Should Prepare throw,
            // the holder is left empty and the next call prepares again, although the old text is
            // still noted.
            held.statement.reset();
            held.statement = store.Connection()->Prepare(sql, params);
            held.sql = sql;
        }
        return *held.statement;
    }

    // The record columns read from a row of the record statement: n column fields first.
    static void ReadRecordRow(sql::Result& row, const CFieldStorageSplit& split, CSubjectRecord& record)
    {
        // The row starts with n column fields, then come creation time, creator, global id, key
        // and label at n to n+4. With 3 column fields they are columns 3 to 7, and the job's
        // select adds the subject id as column 8.
        const unsigned n = unsigned(split.GetColumnCount());
        sql::Value value;
        // A column without a value sets nothing, so the record does not hold an entry for a field
        // the subject has no value for.
        for (unsigned i = 0; i < n; ++i) {
            if (row.GetColumn(i, value)) {
                VARIANT read;
                value.ToVariant(&read);
                record.Values.SetValue(split.GetColumnField(int(i)).Id, read);
            }
        }
        const QDateTime at = row.GetColumn(n, value) ? value.ToDateTime() : QDateTime();
        const QString by = row.GetColumn(n + 1, value) ? value.ToQString() : QString();
        record.Created.Stamp(at, by);
        // Global id, key and label are left at their initial state when the column is NULL, as the
        // label is for a subject without a label row.
        if (row.GetColumn(n + 2, value))
            record.Gid = value.ToStdString();
        if (row.GetColumn(n + 3, value))
            record.Key = value.ToCString();
        if (row.GetColumn(n + 4, value))
            record.Label = value.ToCString();
    }

    // The extras row's value when its field is an extra-stored subject field.
    static void ReadExtraRow(sql::Result& row, unsigned fieldColumn, const CDetailsFields& fields,
                             CSubjectRecord& record)
    {
        const CObjectID field = ReadId(row, fieldColumn);
        // Extras count only for fields that still exist and are not of all jobs; the value of a
        // field of all jobs comes from its SubjectDetails column, and a leftover extras row must
        // not replace it.
        if (!fields.HasId(field) || fields.GetById(field).Scope == DetailScopeAllJobs)
            return;
        const VARIANT value = ReadDetailExtraValue(row, fieldColumn + 1);
        if (value.vt != VT_EMPTY)
            record.Values.SetValue(field, value);
    }

    // Builds the select list without its FROM part, so that the job's reader can append the
    // subject id before kRecordTables while the single reader appends the tables directly. The
    // column order is the one ReadRecordRow expects.
    static CStringA RecordSelect(CTheDocumentSQL& store, const CFieldStorageSplit& split)
    {
        CStringA sql = "SELECT ";
        // Each column brings its own trailing comma, so the list stays valid when there are no
        // column fields: the fixed columns then follow SELECT directly.
        for (int i = 0; i < split.GetColumnCount(); ++i)
            sql += "SubjectDetails." +
                   store.Connection()->QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String()) + ",";
        return sql + kRecordColumns;
    }

    // Every record of the job, with its extras: two statements. Records already cached are
    // kept, since they may hold what only the cache has (the flags of a new subject).
    static void LoadJobRecords(CTheDocumentSQL& store)
    {
        const CDetailsFields& fields = store.GetDetailFieldSets().ItemFields;
        const CDetailsValues none;
        // Only the division of the fields into columns and extras is wanted here, so an empty set
        // of values is enough.
        const CFieldStorageSplit split(fields, none, true);
        const unsigned n = unsigned(split.GetColumnCount());
        // Prepared for this one use and not held, since recordsLoaded keeps the job from being
        // read this way again while the cache lasts.
        const std::unique_ptr<sql::PreparedStmt> statement = store.Connection()->Prepare(
            RecordSelect(store, split) + ",Subjects.SubjectID" + kRecordTables + " WHERE Subjects.JobID=?", 1);
        statement->Bind(0, sql::Value(std::int32_t(store.GetJobId())));
        // Gathered apart from the cache, so that an error halfway through the rows or the extras
        // leaves the cache as it was.
        std::map<CObjectID, CSubjectRecord> read;
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next()) {
            // The id follows the n column fields and the five fixed columns.
            const CObjectID id = ReadId(*rows, n + 5);
            // A subject with several labels comes once per label: its first row counts.
            if (id.IsEmpty() || read.count(id))
                continue;
            CSubjectRecord& record = read[id];
            record.Id = id;
            ReadRecordRow(*rows, split, record);
        }

        const std::shared_ptr<sql::PreparedStmt> extras = store.Statements().Prepare(kSelectJobExtras, 1);
        extras->Bind(0, sql::Value(std::int32_t(store.GetJobId())));
        const std::unique_ptr<sql::Result> extraRows = extras->Execute();
        while (extraRows && extraRows->Next()) {
            // An extras row whose subject was not among the records read above is passed over.
            // That can happen when a subject is added between the two statements; it is read alone
            // when asked for.
            const auto found = read.find(ReadId(*extraRows, 0));
            if (found != read.end())
                ReadExtraRow(*extraRows, 1, fields, found->second);
        }

        // Moved in with emplace, which does nothing for an id that is already present; that is
        // what keeps the cached records.
        SubjectCache& cache = store.Subjects();
        for (auto& entry : read)
            cache.records.emplace(entry.first, std::move(entry.second));
        // Set last, so a read that failed is tried again on the next miss.
        cache.recordsLoaded = true;
    }

    // One subject's record: the joined row and the extras.
    static CSubjectRecord ReadRecord(CTheDocumentSQL& store, const CObjectID& item)
    {
        // Starts with nothing but the id, and is returned like that when the select gives no row.
        // The caller caches it either way.
        CSubjectRecord record;
        record.Id = item;
        const CDetailsFields& fields = store.GetDetailFieldSets().ItemFields;
        const CDetailsValues none;
        const CFieldStorageSplit split(fields, none, true);
        const CStringA sql = RecordSelect(store, split) + kRecordTables + " WHERE Subjects.SubjectID=?";
        // Held and not prepared per call, because misses after the job was read come one subject
        // at a time with the same text.
        sql::PreparedStmt& statement = Held(store, store.Subjects().recordStatement, sql, 1);
        statement.Bind(0, IdValue(item));
        // Only the first row is read; a second label of the subject would repeat the same columns.
        std::unique_ptr<sql::Result> row = statement.Execute();
        if (!row || !row->Next())
            return record;
        ReadRecordRow(*row, split, record);
        // The result may still have unread rows; it is released before the next statement runs on
        // the same connection.
        row.reset();

        const std::shared_ptr<sql::PreparedStmt> extras = store.Statements().Prepare(kSelectExtras, 1);
        extras->Bind(0, IdValue(item));
        const std::unique_ptr<sql::Result> extraRows = extras->Execute();
        while (extraRows && extraRows->Next())
            ReadExtraRow(*extraRows, 0, fields, record);
        return record;
    }

    // The home folder of every subject of the job that has no entry yet.
    static void LoadJobHomes(CTheDocumentSQL& store)
    {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobHomes, 1);
        statement->Bind(0, sql::Value(std::int32_t(store.GetJobId())));
        // Subject to home folder. A NULL home is kept as an empty id, so the index afterwards
        // knows that the subject has none instead of knowing nothing.
        std::map<CObjectID, CObjectID> read;
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next())
            read[ReadId(*rows, 0)] = ReadId(*rows, 1);
        SubjectCache& cache = store.Subjects();
        // Entries already present are left alone, since the store's own writes put them there.
        for (const auto& home : read)
            if (!cache.homeFolders.Has(home.first))
                cache.homeFolders.Set(home.first, home.second.text());
        cache.homesLoaded = true;
    }

    // The folder set of every subject of the job that has none yet; the folders' member
    // lists come out whole as well.
    static void LoadJobFolderSets(CTheDocumentSQL& store)
    {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobFolderSets, 1);
        statement->Bind(0, sql::Value(std::int32_t(store.GetJobId())));
        // A subject S at home in A with further folders B and C arrives as the rows S,A,B and
        // S,A,C. That gives homes[S]=A and further[S]={B,C}; the loop below makes the set {A,B,C}
        // and lists S as a member of all three.
        std::map<CObjectID, CObjectID> homes;
        std::map<CObjectID, std::set<CObjectID>> further;
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next()) {
            const CObjectID item = ReadId(*rows, 0);
            homes[item] = ReadId(*rows, 1);
            // The lookup creates the set even when the subject has no further folder.
            std::set<CObjectID>& folders = further[item];
            // Empty for a subject without further folders: the LEFT JOIN still returns one row to
            // carry its home folder.
            const CObjectID folder = ReadId(*rows, 2);
            if (!folder.IsEmpty())
                folders.insert(folder);
        }

        SubjectCache& cache = store.Subjects();
        std::map<CObjectID, std::set<CObjectID>> members;
        for (const auto& home : homes) {
            const CObjectID& item = home.first;
            // A home already cached wins over the one just read, and the set below is made from
            // the cached one, so the two caches agree.
            if (!cache.homeFolders.Has(item))
                cache.homeFolders.Set(item, home.second.text());
            std::set<CObjectID> set = further[item];
            const CObjectID homeFolder(cache.homeFolders.Get(item));
            if (!homeFolder.IsEmpty())
                set.insert(homeFolder);
            // Done before the test for a cached set. A folder's list must contain all its
            // subjects, including those whose own set was loaded earlier and is skipped below.
            for (const CObjectID& folder : set)
                members[folder].insert(item);
            if (cache.folderSets.Has(item))
                continue;
            // Needed for a subject without any folder: no link is added for it, and it would
            // otherwise be read again on each question.
            cache.folderSets.MarkLoaded(item);
            for (const CObjectID& folder : set)
                cache.folderSets.AddLink(item, folder);
        }
        for (const auto& folder : members) {
            // A list loaded earlier is kept as it is. The test stands outside the inner loop
            // because the first link added would make the list count as present.
            if (cache.folderMembers.Has(folder.first))
                continue;
            for (const CObjectID& member : folder.second)
                cache.folderMembers.AddLink(folder.first, member);
        }
        // The statement returned each subject's home as well, so GetItemFolder need not run
        // LoadJobHomes after this.
        cache.homesLoaded = true;
        cache.folderSetsLoaded = true;
    }

    // One subject's folder set: its home folder and its further folders.
    static void FillFolderSet(CTheDocumentSQL& store, const CObjectID& item)
    {
        // Asked first, because it may itself read from the database and fill the home cache.
        const CObjectID home = store.GetItemFolder(item);
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectFurther, 1);
        statement->Bind(0, IdValue(item));
        const QList<CObjectID> further = ReadIdColumn(statement->Execute().get());
        // Marked loaded before links are added, so that a subject with neither home nor further
        // folders is remembered as such. A home that is also a further folder is one link.
        SubjectCache& cache = store.Subjects();
        cache.folderSets.MarkLoaded(item);
        if (!home.IsEmpty())
            cache.folderSets.AddLink(item, home);
        for (const CObjectID& folder : further)
            cache.folderSets.AddLink(item, folder);
    }

    // Makes sure the subject's set is loaded before the index is returned. The first miss reads
    // the whole job; a subject still missing after that is read alone, so callers can use
    // Get(item) directly.
    static const CIdLinkIndex& FolderSets(CTheDocumentSQL& store, const CObjectID& item)
    {
        SubjectCache& cache = store.Subjects();
        if (!cache.folderSets.Has(item)) {
            if (!cache.folderSetsLoaded)
                LoadJobFolderSets(store);
            if (!cache.folderSets.Has(item))
                FillFolderSet(store, item);
        }
        return store.Subjects().folderSets;
    }

};

// The single way to the cache. When the job id has changed, everything is dropped at once and a
// new, empty cache is begun, which also ends the life of references into the old one. Methods
// therefore call this again after a query or another store method rather than keep a reference
// across it where they can.
CTheDocumentSQL::SubjectCache& CTheDocumentSQL::Subjects()
{
    if (!m_subjectCache || m_subjectCache->job != GetJobId()) {
        m_subjectCache = std::make_shared<SubjectCache>();
        m_subjectCache->job = GetJobId();
    }
    return *m_subjectCache;
}

CSubjectRecord& CTheDocumentSQL::GetCachedItemRecord(const CObjectID& item)
{
    SubjectCache& cache = Subjects();
    auto found = cache.records.find(item);
    if (found != cache.records.end())
        return found->second;
    // Without this flag each unknown id would read the whole job once more.
    if (!cache.recordsLoaded) {
        SubjectCache::LoadJobRecords(*this);
        found = cache.records.find(item);
        if (found != cache.records.end())
            return found->second;
    }
    // A subject the job did not have when it was read: read alone (a record holding only
    // its id when there is no such subject).
    CSubjectRecord record = SubjectCache::ReadRecord(*this, item);
    // The record is cached even when the subject does not exist, so asking again costs no query.
    // That is why a record is no proof of existence; ItemExists is.
    return Subjects().records.emplace(item, std::move(record)).first->second;
}

// Adding and removing subjects

CObjectID CTheDocumentSQL::AddItemWithFlags(const CObjectID& folder, bool flags)
{
    // The flag has no column in the database. It lives in the record that InsertItem puts into the
    // cache and is gone once that cache is dropped.
    CSubjectRecord record;
    record.Flags = flags;
    return InsertItem(record, folder);
}

CObjectID CTheDocumentSQL::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{
    // A job without an id field cannot take the value, so nothing is inserted and the empty id
    // tells the caller.
    const CObjectID field = GetIdFieldId(GetDetailFieldSets().ItemFields);
    if (field.IsEmpty())
        return CObjectID();
    CDetailsValues values;
    values.SetValue(field, idValue);
    return AddItemWithValues(folder, label, values);
}

CObjectID CTheDocumentSQL::AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                             const CDetailsValues& values)
{
    CSubjectRecord record;
    record.Label = label;
    record.Values = values;
    return InsertItem(record, folder);
}

// The common end of the AddItem methods. The subject, its details and its label are written in one
// transaction; after the commit the new id goes into each cache list that is already loaded, and
// the events come last. Lists that were not loaded need nothing, as they will read the new subject
// from the database.
CObjectID CTheDocumentSQL::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    // A record that brings its own creation stamp keeps it; only an unstamped one gets the current
    // time and user.
    CreatedStamp stamp = record.Created;
    if (stamp.Unstamped) {
        // Whole seconds, as the database keeps them, so the cached stamp is the stored one.
        QDateTime now = QDateTime::currentDateTimeUtc();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        stamp.Stamp(now, GetUserAtComputer());
    }
    CSubjectRecord added = record;
    // A global id the record already has is kept, and so is its key below; new ones are made only
    // where they are missing.
    CStringA gid = GetObjectGid(added);
    if (gid.empty())
        gid = NewObjectGid();
    const CStringW key = record.Key.empty() ? MakeRandomKey() : record.Key;
    const CDetailsFields& fields = GetDetailFieldSets().ItemFields;
    const CFieldStorageSplit split(fields, record.Values, false);

    CObjectID id;
    CStringW storedKey;
    sql::Server& connection = *Connection();
    RunInTransaction(connection, [&] {
        const std::unique_ptr<sql::PreparedStmt> insert = connection.Prepare(kInsertSubject, 6);
        insert->Bind(0, sql::Value(gid));
        insert->Bind(1, sql::Value(key));
        insert->Bind(2, sql::Value(std::int32_t(GetJobId())));
        insert->Bind(3, IdValue(folder));
        // A missing time or creator is stored as NULL instead of an empty value.
        insert->Bind(4, stamp.CreatedAt.isNull() ? sql::Value() : sql::Value(stamp.CreatedAt));
        insert->Bind(5, stamp.CreatedBy.isEmpty() ? sql::Value() : sql::Value(stamp.CreatedBy));
        insert->Execute();

        // Follows the subject's insert directly, since the details row needs the subject to exist.
        InsertNewObjectDetails(connection, "Subject", split, true);
        if (!record.Label.empty()) {
            const std::shared_ptr<sql::PreparedStmt> label = Statements().Prepare(kInsertLabelAfterSubject, 1);
            label->Bind(0, sql::Value(record.Label));
            label->Execute();
        }
        // Read inside the transaction, so that a failure here leaves no subject behind.
        id = CObjectID(sql::Result::GetSingleValue(Statements().Prepare(kSelectLastId, 0)->Execute().get())
                           .ToCString());
        // The key is read back, so that the cache holds what the database stored and not merely
        // what was sent.
        storedKey = sql::Result::GetSingleValue(Statements().Prepare(kSelectInsertedKey, 0)->Execute().get())
                        .ToCString();
    });

    SubjectCache& cache = Subjects();
    // Appended without sorting, which keeps adding many subjects cheap; clearing idsSorted makes
    // the next GetItems sort once.
    if (cache.idsLoaded) {
        cache.ids.push_back(id);
        cache.idsSorted = false;
    }
    added.Id = id;
    added.Key = storedKey;
    added.Gid = gid;
    added.Created = stamp;
    // Assigned and not emplaced: the record just written must replace anything cached under this
    // id.
    cache.records[id] = added;

    cache.homeFolders.Set(id, folder.text());
    // Holds for the empty folder too, whose list is the subjects without a home.
    if (cache.homeSubjects.Has(folder))
        cache.homeSubjects.AddLink(folder, id);
    // The subject is new, so its home is its whole set, and it can be marked loaded without a
    // query.
    cache.folderSets.MarkLoaded(id);
    if (!folder.IsEmpty()) {
        cache.folderSets.AddLink(id, folder);
        if (cache.folderMembers.Has(folder))
            cache.folderMembers.AddLink(folder, id);
    }
    // A new subject has no relationships yet; the empty list is complete.
    cache.relationsBySubject.MarkLoaded(id);
    if (!record.Label.empty() && cache.labels.Has(record.Label))
        cache.labels.AddLink(record.Label, id);
    NoteNewItemForFamilies(id);
    // The id text index was built without this subject, so it has to be built again.
    InvalidateItemTextCache(id);

    // Listeners may ask the store at once, so the events wait until the caches include the
    // subject.
    FireEvent(AddItemEvent(id));
    FireEvent(ItemEvent());
    if (!folder.IsEmpty())
        FireEvent(FolderEvent());
    return id;
}

void CTheDocumentSQL::RemoveItem(const CObjectID& item)
{
    // The order items go first and in the same transaction, so a failed delete of the subject does
    // not leave it stripped of its orders.
    RunInTransaction(*Connection(), [&] {
        const std::shared_ptr<sql::PreparedStmt> orderItems = Statements().Prepare(kDeleteOrderItems, 1);
        orderItems->Bind(0, IdValue(item));
        orderItems->Execute();
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteSubject, 1);
        remove->Bind(0, IdValue(item));
        remove->Execute();
    });

    SubjectCache& cache = Subjects();
    // Removing keeps the order of the remaining ids, so idsSorted stays right whatever it was.
    cache.ids.erase(std::remove(cache.ids.begin(), cache.ids.end(), item), cache.ids.end());
    cache.records.erase(item);
    cache.homeFolders.Remove(item);
    // From here on the subject is taken out both as a key and as a value: out of its own lists,
    // and out of the lists of folders that mention it.
    cache.homeSubjects.RemoveValue(item);
    cache.folderSets.RemoveKey(item);
    cache.folderMembers.RemoveValue(item);
    cache.relationsBySubject.RemoveKey(item);
    cache.relationsByFolder.RemoveOther(item);
    // A removed subject is found by none of its texts any more.
    cache.labels.RemoveValue(item);
    cache.sortNames.erase(item);
    // The index is ordered by text, not by subject, so the whole of it is searched. erase returns
    // the next entry, which keeps the loop valid after a removal.
    for (auto text = cache.idTexts.begin(); text != cache.idTexts.end();)
        text = text->second == item ? cache.idTexts.erase(text) : std::next(text);
    DropItemFromFamilyCaches(item);
    DropObjectMatches(MatchType::Item, item);

    FireEvent(RemoveItemEvent(item));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

// Reads the ids once per cache and sorts only when something was appended since. The result is a
// copy, so callers can add or remove subjects while they walk it.
QList<CObjectID> CTheDocumentSQL::GetItems()
{
    SubjectCache& cache = Subjects();
    if (!cache.idsLoaded) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectSubjects, 1);
        statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        cache.ids.assign(ids.begin(), ids.end());
        cache.idsLoaded = true;
        cache.idsSorted = false;
    }
    if (!cache.idsSorted) {
        std::sort(cache.ids.begin(), cache.ids.end());
        // unique removes only neighbours, so it has to follow the sort.
        cache.ids.erase(std::unique(cache.ids.begin(), cache.ids.end()), cache.ids.end());
        cache.idsSorted = true;
    }
    return QList<CObjectID>(cache.ids.begin(), cache.ids.end());
}

bool CTheDocumentSQL::ItemExists(const CObjectID& item)
{
    // Called for its effect: it loads the list and sorts it, which the binary search below
    // requires. A subject another workstation added after the list was read is not found here.
    GetItems();
    const SubjectCache& cache = Subjects();
    return std::binary_search(cache.ids.begin(), cache.ids.end(), item);
}

// Flags, global ids and keys

void CTheDocumentSQL::SetItemFlags(const CObjectID& item, bool)
{
    // The job database has no column for the flag.
    FireEvent(ChangeItemEvent(item));
    // The argument is ignored and the cached flag stays as it was; what remains of the call is the
    // two notifications.
    FireEvent(ItemEvent());
}

bool CTheDocumentSQL::GetItemFlags(const CObjectID& item)
{
    // Existence is tested first, so an unknown id does not leave an empty record in the cache.
    return ItemExists(item) && GetCachedItemRecord(item).Flags;
}

CSubjectRecord CTheDocumentSQL::GetItemRecord(const CObjectID& item)
{
    return GetCachedItemRecord(item);
}

CStringA CTheDocumentSQL::GetItemGID(const CObjectID& item)
{
    return GetObjectGid(GetCachedItemRecord(item));
}

// Asks the database each time, so it also finds a subject added elsewhere after the records were
// cached.
CObjectID CTheDocumentSQL::FindItemByGID(const CStringA& gid)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByGid, 2);
    statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
    statement->Bind(1, sql::Value::TextOrNull(gid));
    return CObjectID(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
}

// Replaces the key by a new random one and returns it. Unlike SetItemKey it fires no event, so a
// caller that needs views to notice must see to that itself.
CStringW CTheDocumentSQL::RenewItemKey(const CObjectID& item)
{
    const CStringW key = MakeRandomKey();
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(item));
    statement->Execute();
    SubjectCache& cache = Subjects();
    // Only a record that is already cached is corrected; one read later brings the new key from
    // the database.
    const auto found = cache.records.find(item);
    if (found != cache.records.end())
        found->second.Key = key;
    return key;
}

CStringW CTheDocumentSQL::GetItemKey(const CObjectID& item)
{
    return GetCachedItemRecord(item).Key;
}

CObjectID CTheDocumentSQL::FindItemByKey(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKey, 2);
    statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
    statement->Bind(1, sql::Value(key));
    return CObjectID(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
}

// Searches beyond the open job, so the subject found may belong to another one; GetJobOfItem tells
// which.
CObjectID CTheDocumentSQL::FindItemByKeyInAnyJob(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKeyInAnyJob, 1);
    statement->Bind(0, sql::Value(key));
    return CObjectID(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
}

// Returns 0 when there is no such subject or it has no job.
int CTheDocumentSQL::GetJobOfItem(const CObjectID& item)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectJob, 1);
    statement->Bind(0, IdValue(item));
    const sql::Value job = sql::Result::GetSingleValue(statement->Execute().get());
    return job.IsNull() ? 0 : job.ToInt();
}

void CTheDocumentSQL::SetItemKey(const CObjectID& item, const CStringW& key)
{
    // Stored, so that giving keyless subjects a key works as in a job file.
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(item));
    statement->Execute();
    SubjectCache& cache = Subjects();
    const auto found = cache.records.find(item);
    if (found != cache.records.end())
        found->second.Key = key;
    FireEvent(ChangeItemEvent(item));
    FireEvent(ItemEvent());
}

// Labels

CStringW CTheDocumentSQL::GetItemLabel(const CObjectID& item)
{
    return GetCachedItemRecord(item).Label;
}

QList<CObjectID> CTheDocumentSQL::FindItemsByLabel(const CStringW& label)
{
    // Subjects without a label have no label row, so an empty text could not find them; it answers
    // with none before asking.
    if (label.empty())
        return {};
    SubjectCache& cache = Subjects();
    if (!cache.labels.Has(label)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectByLabel, 2);
        statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
        statement->Bind(1, sql::Value(label));
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        // Marked even when no subject was found, so that a label nobody has is asked for once.
        // SetItemLabel and InsertItem later add to the list because it counts as loaded.
        cache.labels.MarkLoaded(label);
        for (const CObjectID& id : ids)
            cache.labels.AddLink(label, id);
    }
    return ToList(cache.labels.Get(label));
}

void CTheDocumentSQL::SetItemLabel(const CObjectID& item, const CStringW& label)
{
    // One transaction, so that a failed insert does not leave the subject without its label.
    RunInTransaction(*Connection(), [&] {
        // All the subject's label rows go, not just one, so afterwards it has the new label or,
        // for an empty text, none.
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteLabel, 1);
        remove->Bind(0, IdValue(item));
        remove->Execute();
        if (!label.empty()) {
            const std::shared_ptr<sql::PreparedStmt> insert = Statements().Prepare(kInsertLabel, 2);
            insert->Bind(0, IdValue(item));
            insert->Bind(1, sql::Value(label));
            insert->Execute();
        }
    });
    SubjectCache& cache = Subjects();
    const auto found = cache.records.find(item);
    if (found != cache.records.end())
        found->second.Label = label;
    // Taken out of whichever label list holds it, since the old label need not be known here; then
    // added to the new label's list if that one was loaded.
    cache.labels.RemoveValue(item);
    if (!label.empty() && cache.labels.Has(label))
        cache.labels.AddLink(label, item);
    FireEvent(ChangeItemEvent(item));
    FireEvent(ItemEvent());
}

// Detail values

CDetailsValues CTheDocumentSQL::GetItemDetailValues(const CObjectID& item)
{
    return GetCachedItemRecord(item).Values;
}

VARIANT CTheDocumentSQL::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{
    return GetCachedItemRecord(item).Values.GetValue(field);
}

// Stores a complete set of values. Fields of all jobs go into one SubjectDetails row by a single
// statement and the others into extras rows. Afterwards the cached set is replaced as a whole, the
// texts derived from it are dropped and the events are fired.
void CTheDocumentSQL::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{
    // Brings the record into the cache before the write, so that a failure to read it comes before
    // anything has been changed.
    GetCachedItemRecord(item);
    const CDetailsFields& fields = GetDetailFieldSets().ItemFields;
    const CFieldStorageSplit split(fields, values, true);
    sql::Server& connection = *Connection();
    auto write = [&] {
        // For two column fields Height and Class the statement sets SubjectID, Height and Class
        // from three parameters, and on an existing row assigns Height=VALUES(Height) and
        // Class=VALUES(Class). Without column fields the update part would be empty and invalid,
        // so the statement is left out.
        if (split.GetColumnCount() > 0) {
            CStringA sql = "INSERT INTO SubjectDetails SET SubjectID=?";
            CStringA update;
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                const CStringA q = connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
                sql += "," + q + "=?";
                update += (update.empty() ? "" : ",") + q + "=VALUES(" + q + ")";
            }
            sql::PreparedStmt& statement = SubjectCache::Held(*this, Subjects().detailsStatement,
                                                              sql + " ON DUPLICATE KEY UPDATE " + update,
                                                              split.GetColumnCount() + 1);
            // The subject is parameter 0, so column i is bound at i+1, in the order in which the
            // text was built above.
            statement.Bind(0, IdValue(item));
            for (int i = 0; i < split.GetColumnCount(); ++i)
                statement.Bind(unsigned(i + 1), DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
            statement.Execute();
        }
        // Written here rather than one by one through SetItemDetailValue, so that nothing is
        // cached or announced before the commit.
        for (int i = 0; i < split.GetExtraCount(); ++i)
            WriteSubjectExtra(Statements(), item, split.GetExtraField(i), split.GetExtraValue(i));
    };
    // A single upsert succeeds or fails as a whole and needs no transaction. With extras there can
    // be several statements, and they must be committed together.
    if (split.GetExtraCount() == 0)
        write();
    else
        RunInTransaction(connection, write);
    GetCachedItemRecord(item).Values = values;
    InvalidateItemTextCache(item);
    FireEvent(ChangeItemEvent(item));
    FireEvent(ItemEvent());
}

void CTheDocumentSQL::SetItemDetailValue(const CObjectID& item, const CObjectID& fieldId, const VARIANT& value)
{
    const CDetailsFields& fields = GetDetailFieldSets().ItemFields;
    // A field that is no longer among the subject fields is ignored without a write or an event.
    if (!fields.HasId(fieldId))
        return;
    // A value equal to the cached one ends here, so saving an unchanged form neither writes nor
    // makes views refresh.
    if (DetailValuesEqual(GetCachedItemRecord(item).Values.GetValue(fieldId), value))
        return;
    const CDetailsField& field = fields.GetById(fieldId);
    // The field's scope decides where the value lives, the same division the readers make: an
    // extras row for a field that is not of all jobs, a SubjectDetails column otherwise.
    if (field.Scope != DetailScopeAllJobs) {
        WriteSubjectExtra(Statements(), item, field, value);
    } else {
        const CStringA q = Connection()->QuoteIdentifier(field.Name.toStdU16String());
        const CStringA sql = "INSERT INTO SubjectDetails SET SubjectID=?," + q + "=? ON DUPLICATE KEY UPDATE " + q +
                             "=VALUES(" + q + ")";
        // Held under the field's id. A renamed field gives a different text, which makes Held
        // prepare it anew.
        sql::PreparedStmt& statement = SubjectCache::Held(*this, Subjects().fieldStatements[fieldId], sql, 2);
        statement.Bind(0, IdValue(item));
        statement.Bind(1, DetailBindValue(field, value));
        statement.Execute();
    }
    CSubjectRecord& record = GetCachedItemRecord(item);
    // The cached record treats an empty value as no entry, just as a fresh read from the database
    // would.
    if (value.vt == VT_EMPTY)
        record.Values.RemoveValue(fieldId);
    else
        record.Values.SetValue(fieldId, value);
    InvalidateItemTextCache(item);
    FireEvent(ChangeItemEvent(item));
    FireEvent(ItemEvent());
}

// Names and texts

CStringW CTheDocumentSQL::GetItemLastName(const CObjectID& item)
{
    return GetDetailsLastName(GetDetailFieldSets().ItemFields, GetCachedItemRecord(item).Values).toStdU16String();
}

CStringW CTheDocumentSQL::GetItemFirstName(const CObjectID& item)
{
    return GetDetailsFirstName(GetDetailFieldSets().ItemFields, GetCachedItemRecord(item).Values).toStdU16String();
}

CStringW CTheDocumentSQL::GetItemMiddleName(const CObjectID& item)
{
    return GetDetailsMiddleName(GetDetailFieldSets().ItemFields, GetCachedItemRecord(item).Values)
        .toStdU16String();
}

CStringW CTheDocumentSQL::GetItemSortName(const CObjectID& item)
{
    {
        // The reference is confined to this block, because the name getters below may read records
        // and so work on the cache themselves.
        const SubjectCache& cache = Subjects();
        const auto cached = cache.sortNames.find(item);
        if (cached != cache.sortNames.end())
            return cached->second;
    }
    const CStringW last = GetItemLastName(item);
    const CStringW first = GetItemFirstName(item);
    const CStringW middle = GetItemMiddleName(item);
    CStringW sortName;
    // Spaces, dots and hyphens are left out so that spellings sort together, while the tabs keep
    // the three parts apart. Last name "St. John", first name "Mary-Ann" and no middle name give
    // "StJohn", tab, "MaryAnn", tab.
    for (char16_t c : last + u'\t' + first + u'\t' + middle)
        if (c != u' ' && c != u'.' && c != u'-')
            sortName += c;
    Subjects().sortNames[item] = sortName;
    return sortName;
}

QList<CObjectID> CTheDocumentSQL::FindItemByIdText(const CStringW& text)
{
    SubjectCache& cache = Subjects();
    if (cache.idTextsStale) {
        // Built apart and moved in when complete, so an error while reading records leaves the
        // index stale instead of half filled.
        std::multimap<CStringW, CObjectID, NoCaseTextLess> built;
        const CDetailsFields& fields = GetDetailFieldSets().ItemFields;
        // Touches each subject's record, but the first miss reads the whole job at once, so this
        // does not become a query per subject.
        for (const CObjectID& item : GetItems()) {
            const QString idText = GetDetailsIdText(fields, GetCachedItemRecord(item).Values);
            if (!idText.isEmpty())
                built.emplace(idText.toStdU16String(), item);
        }
        SubjectCache& filled = Subjects();
        filled.idTexts = std::move(built);
        filled.idTextsStale = false;
    }
    QList<CObjectID> found;
    // Uses the map's own order, so the match ignores case and returns all subjects that share the
    // text.
    const auto range = Subjects().idTexts.equal_range(text);
    for (auto entry = range.first; entry != range.second; ++entry)
        found.append(entry->second);
    return found;
}

// One subject's sort name is dropped, but the id text index as a whole: its old text is not known
// here, and the rebuild comes only when someone searches. To be called after each change of detail
// values.
void CTheDocumentSQL::InvalidateItemTextCache(const CObjectID& item)
{
    SubjectCache& cache = Subjects();
    cache.sortNames.erase(item);
    cache.idTexts.clear();
    cache.idTextsStale = true;
}

// For changes that affect all subjects at once, such as other name or id fields: the records may
// be right while the texts made from them are not.
void CTheDocumentSQL::InvalidateItemTextCaches()
{
    SubjectCache& cache = Subjects();
    cache.sortNames.clear();
    cache.idTexts.clear();
    cache.idTextsStale = true;
}

void CTheDocumentSQL::DropItemTextCaches()
{
    InvalidateItemTextCaches();
}

// Height indicators

HeightSettings CTheDocumentSQL::GetHeightSettings()
{
    SubjectCache& cache = Subjects();
    if (cache.heightsStale) {
        // Four independent subselects, so there is one row even when no setting exists, with NULL
        // for each missing one. The job id has to be bound to each of them.
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectHeights, 4);
        for (unsigned i = 0; i < 4; ++i)
            statement->Bind(i, sql::Value(std::int32_t(GetJobId())));
        HeightSettings read;
        const std::unique_ptr<sql::Result> row = statement->Execute();
        if (row && row->Next()) {
            const CStringW code1 = ReadText(*row, 0);
            const CStringW code2 = ReadText(*row, 2);
            // A code is a single character: the first of the stored text, or 0 when there is none.
            // SetHeightSettings turns 0 back into an empty text, which deletes the row.
            read.IndicatorCode1 = code1.empty() ? WCHAR(0) : WCHAR(code1[0]);
            read.IndicatorHeight1 = ReadText(*row, 1);
            read.IndicatorCode2 = code2.empty() ? WCHAR(0) : WCHAR(code2[0]);
            read.IndicatorHeight2 = ReadText(*row, 3);
        }
        SubjectCache& filled = Subjects();
        // Also filled when nothing is set, so a job without indicators is asked once and not on
        // each call.
        filled.heights = read;
        filled.heightsStale = false;
    }
    return Subjects().heights;
}

void CTheDocumentSQL::SetHeightSettings(const HeightSettings& settings)
{
    const std::pair<const char*, CStringW> values[] = {
        {kIndicatorCode1, settings.IndicatorCode1 ? CStringW(1, settings.IndicatorCode1) : CStringW()},
        {kIndicatorHeight1, settings.IndicatorHeight1},
        {kIndicatorCode2, settings.IndicatorCode2 ? CStringW(1, settings.IndicatorCode2) : CStringW()},
        {kIndicatorHeight2, settings.IndicatorHeight2},
    };
    // One transaction, so that the four values are never left half written.
    RunInTransaction(*Connection(), [&] {
        for (const auto& value : values) {
            // A code of 'F' is upserted under IndicatorCode1; a code of 0 became an empty text
            // above and deletes that row, so old settings do not survive being cleared.
            const bool unset = value.second.empty();
            const std::shared_ptr<sql::PreparedStmt> statement =
                Statements().Prepare(unset ? kDeleteSetting : kUpsertSetting, unset ? 2 : 3);
            statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
            statement->Bind(1, sql::Value(value.first));
            if (!unset)
                statement->Bind(2, sql::Value(value.second));
            statement->Execute();
        }
    });
    // The settings are not copied into the cache but read again on next use, which keeps it to
    // what was really stored.
    Subjects().heightsStale = true;
    FireEvent(HeightSettingsChangeEvent());
}

bool CTheDocumentSQL::SetItemHeight(const CObjectID& item, const CStringW& height)
{
    // The height is an ordinary detail value in whichever field the job uses for it. Without such
    // a field nothing is stored and false is returned; otherwise SetItemDetailValue sees to caches
    // and events.
    const CObjectID field = GetHeightFieldId(GetDetailFieldSets().ItemFields);
    if (field.IsEmpty())
        return false;
    SetItemDetailValue(item, field, VariantFromQString(QString::fromStdU16String(height)));
    return true;
}

CStringW CTheDocumentSQL::GetItemHeight(const CObjectID& item)
{
    const CObjectID field = GetHeightFieldId(GetDetailFieldSets().ItemFields);
    if (field.IsEmpty())
        return CStringW();
    return VariantToQString(GetItemDetailValue(item, field)).toStdU16String();
}

// Home folders and further folders. The home folder is never a `SubjectFolders` row, but
// counts as one of the subject's folders: it is in its folder set and the folder's members.

CObjectID CTheDocumentSQL::GetItemFolder(const CObjectID& item)
{
    SubjectCache& cache = Subjects();
    // The first miss reads the homes of the whole job; only a subject still unknown after that
    // costs a statement of its own.
    if (!cache.homeFolders.Has(item) && !cache.homesLoaded)
        SubjectCache::LoadJobHomes(*this);
    if (cache.homeFolders.Has(item))
        return CObjectID(cache.homeFolders.Get(item));
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectHome, 1);
    statement->Bind(0, IdValue(item));
    const CObjectID folder(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
    // An empty answer is cached too, so a subject without a home is not asked for again.
    Subjects().homeFolders.Set(item, folder.text());
    return folder;
}

bool CTheDocumentSQL::HasItemFolder(const CObjectID& item)
{
    return !GetItemFolder(item).IsEmpty();
}

// Moves the subject's home and mends four caches. Moving from A to B turns the folder set {A} into
// {B}, but into {A,B} when A is also one of its further folders, since that membership row is
// untouched by the move.
void CTheDocumentSQL::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{
    // Must be read before the update, which overwrites the only place where the previous home is
    // stored.
    const CObjectID previous = GetItemFolder(item);
    SubjectCache& cache = Subjects();
    // The previous home folder stays in the subject's folder set only while it is also one of
    // its further folders; asked only when a loaded list would show it.
    const bool previousListed = !previous.IsEmpty() && previous != folder &&
                                (cache.folderSets.Has(item) || cache.folderMembers.Has(previous));
    bool previousStays = false;
    // Skipped when no loaded list mentions the previous home; previousStays then has no effect,
    // because its use below also requires previousListed.
    if (previousListed) {
        const std::shared_ptr<sql::PreparedStmt> count = Statements().Prepare(kCountFurther, 2);
        count->Bind(0, IdValue(item));
        count->Bind(1, IdValue(previous));
        previousStays = sql::Result::GetSingleValue(count->Execute().get()).ToInt() > 0;
    }
    // No home is stored as NULL, which is what the search for subjects without a folder tests for.
    if (folder.IsEmpty()) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kClearHome, 1);
        statement->Bind(0, IdValue(item));
        statement->Execute();
    } else {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetHome, 2);
        statement->Bind(0, IdValue(folder));
        statement->Bind(1, IdValue(item));
        statement->Execute();
    }

    SubjectCache& after = Subjects();
    // Taken out of all home lists before it is added to the new one, which keeps it in at most
    // one. The empty folder's list takes part in this as well.
    after.homeSubjects.RemoveValue(item);
    after.homeFolders.Set(item, folder.text());
    if (after.homeSubjects.Has(folder))
        after.homeSubjects.AddLink(folder, item);
    if (previousListed && !previousStays) {
        if (after.folderSets.Has(item))
            after.folderSets.RemoveLink(item, previous);
        if (after.folderMembers.Has(previous))
            after.folderMembers.RemoveLink(previous, item);
    }
    if (!folder.IsEmpty()) {
        if (after.folderSets.Has(item))
            after.folderSets.AddLink(item, folder);
        if (after.folderMembers.Has(folder))
            after.folderMembers.AddLink(folder, item);
    }
    FireEvent(ItemFolderEvent(item, folder));
}

QList<CObjectID> CTheDocumentSQL::GetItemsWithFolder(const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    if (!cache.homeSubjects.Has(folder)) {
        std::shared_ptr<sql::PreparedStmt> statement;
        // Needs a statement of its own, because in SQL a comparison with = does not match NULL.
        if (folder.IsEmpty()) {
            statement = Statements().Prepare(kSelectWithoutFolder, 1);
            statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
        } else {
            statement = Statements().Prepare(kSelectWithFolder, 2);
            statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
            statement->Bind(1, IdValue(folder));
        }
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        SubjectCache& filled = Subjects();
        filled.homeSubjects.MarkLoaded(folder);
        for (const CObjectID& id : ids) {
            // A subject is at home in one folder only.
            filled.homeSubjects.RemoveValue(id);
            // The rows tell each subject's home as well, so the opposite index is brought in line
            // at the same time.
            filled.homeSubjects.AddLink(folder, id);
            filled.homeFolders.Set(id, folder.text());
        }
    }
    return ToList(Subjects().homeSubjects.Get(folder));
}

QList<CObjectID> CTheDocumentSQL::GetItemsWithoutFolder()
{
    return GetItemsWithFolder(CObjectID());
}

void CTheDocumentSQL::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{
    // An empty id stands for no folder, and a membership in it would be meaningless, so neither a
    // row nor an event results.
    if (folder.IsEmpty())
        return;
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kInsertFurther, 2);
    statement->Bind(0, IdValue(item));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    SubjectCache& cache = Subjects();
    if (cache.folderSets.Has(item))
        cache.folderSets.AddLink(item, folder);
    if (cache.folderMembers.Has(folder))
        cache.folderMembers.AddLink(folder, item);
    FireEvent(ItemAddFolderEvent(item, folder));
    FireEvent(ItemFolderEvent(item, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

bool CTheDocumentSQL::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{
    return SubjectCache::FolderSets(*this, item).Get(item).count(folder) != 0;
}

// Ends a further membership and leaves the home folder alone. When the folder is also the
// subject's home, the row goes but the cached set and member list still show the folder, matching
// what a fresh read would give.
void CTheDocumentSQL::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    // The home folder is no membership row: it stays in the subject's set and the folder's
    // members.
    const bool listed = cache.folderSets.Has(item) || cache.folderMembers.Has(folder);
    // The home is looked up only when a loaded list depends on the answer.
    const bool home = listed && !folder.IsEmpty() && GetItemFolder(item) == folder;
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kDeleteFurther, 2);
    statement->Bind(0, IdValue(item));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    SubjectCache& after = Subjects();
    if (!home) {
        if (after.folderSets.Has(item))
            after.folderSets.RemoveLink(item, folder);
        if (after.folderMembers.Has(folder))
            after.folderMembers.RemoveLink(folder, item);
    }
    FireEvent(ItemRemoveFolderEvent(item, folder));
    FireEvent(ItemFolderEvent(item, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

// Returns further folders only and asks the database each time; GetItemFolderSet is the cached
// answer that includes the home folder.
QList<CObjectID> CTheDocumentSQL::GetItemFolders(const CObjectID& item)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFurther, 1);
    statement->Bind(0, IdValue(item));
    return ReadIdColumn(statement->Execute().get());
}

QList<CObjectID> CTheDocumentSQL::GetItemFolderSet(const CObjectID& item)
{
    return ToList(SubjectCache::FolderSets(*this, item).Get(item));
}

// Members by home or by membership, loaded folder by folder unless LoadJobFolderSets already
// brought the list. An empty folder is marked loaded too.
QList<CObjectID> CTheDocumentSQL::GetFolderItems(const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    if (!cache.folderMembers.Has(folder)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFolderMembers, 2);
        statement->Bind(0, IdValue(folder));
        statement->Bind(1, IdValue(folder));
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        SubjectCache& filled = Subjects();
        filled.folderMembers.MarkLoaded(folder);
        for (const CObjectID& id : ids)
            filled.folderMembers.AddLink(folder, id);
    }
    return ToList(Subjects().folderMembers.Get(folder));
}

// Relationships: a subject related to a folder with a text, independent of its folders.

void CTheDocumentSQL::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kAddRelation, 2);
    statement->Bind(0, IdValue(item));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    SubjectCache& cache = Subjects();
    // The relationship is set without a text, as the new row has none; a text cached for an
    // earlier one is overwritten.
    if (cache.relationsBySubject.Has(item))
        cache.relationsBySubject.Set(item, folder, CStringW());
    if (cache.relationsByFolder.Has(folder))
        cache.relationsByFolder.Set(folder, item, CStringW());
    FireEvent(ItemAddRelationshipEvent(item, folder));
    FireEvent(ItemRelationshipEvent(item, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetRelation, 3);
    statement->Bind(0, IdValue(item));
    statement->Bind(1, IdValue(folder));
    statement->Bind(2, sql::Value(text));
    statement->Execute();
    SubjectCache& cache = Subjects();
    if (cache.relationsBySubject.Has(item))
        cache.relationsBySubject.Set(item, folder, text);
    if (cache.relationsByFolder.Has(folder))
        cache.relationsByFolder.Set(folder, item, text);
    FireEvent(ItemSetRelationshipEvent(item, folder));
    FireEvent(ItemRelationshipEvent(item, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

bool CTheDocumentSQL::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    // The subject's list answers when it is the only one loaded. Otherwise the folder's list is
    // used and loaded if need be, since callers tend to ask about many subjects of one folder.
    if (!cache.relationsByFolder.Has(folder) && cache.relationsBySubject.Has(item))
        return cache.relationsBySubject.Find(item, folder);
    GetFolderRelatedItems(folder);
    return Subjects().relationsByFolder.Find(folder, item);
}

// An empty text means either no relationship or one without a text; HasItemRelationship tells them
// apart. The choice between the two lists is the same as there.
CStringW CTheDocumentSQL::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    CStringW text;
    SubjectCache& cache = Subjects();
    if (!cache.relationsByFolder.Has(folder) && cache.relationsBySubject.Has(item)) {
        cache.relationsBySubject.Find(item, folder, &text);
        return text;
    }
    GetFolderRelatedItems(folder);
    Subjects().relationsByFolder.Find(folder, item, &text);
    return text;
}

void CTheDocumentSQL::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kDeleteRelation, 2);
    statement->Bind(0, IdValue(item));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    SubjectCache& cache = Subjects();
    cache.relationsBySubject.Remove(item, folder);
    cache.relationsByFolder.Remove(folder, item);
    FireEvent(ItemRemoveRelationshipEvent(item, folder));
    FireEvent(ItemFolderEvent(item, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::RemoveItemRelationships(const CObjectID& item)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kDeleteRelations, 1);
    statement->Bind(0, IdValue(item));
    statement->Execute();
    SubjectCache& cache = Subjects();
    cache.relationsBySubject.RemoveKey(item);
    cache.relationsByFolder.RemoveOther(item);
    // The empty folder id in these events stands for all the folders the subject was related to.
    FireEvent(ItemRemoveRelationshipEvent(item, CObjectID()));
    FireEvent(ItemFolderEvent(item, CObjectID()));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

QList<CObjectID> CTheDocumentSQL::GetItemRelationshipFolders(const CObjectID& item)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectRelationFolders, 1);
    statement->Bind(0, IdValue(item));
    return ReadIdColumn(statement->Execute().get());
}

// The cached counterpart of GetItemRelationshipFolders. It reads the texts along with the folders,
// so that HasItemRelationship and GetItemRelationship can answer from the same list.
QList<CObjectID> CTheDocumentSQL::GetItemRelationships(const CObjectID& item)
{
    SubjectCache& cache = Subjects();
    if (!cache.relationsBySubject.Has(item)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectItemRelations, 1);
        statement->Bind(0, IdValue(item));
        // The rows are collected before the list is marked loaded, so a read that fails does not
        // leave a partial list that looks complete.
        std::vector<std::pair<CObjectID, CStringW>> rows;
        const std::unique_ptr<sql::Result> result = statement->Execute();
        while (result && result->Next())
            rows.emplace_back(ReadId(*result, 0), ReadText(*result, 1));
        SubjectCache& filled = Subjects();
        filled.relationsBySubject.MarkLoaded(item);
        for (const auto& row : rows)
            filled.relationsBySubject.Set(item, row.first, row.second);
    }
    return ToList(Subjects().relationsBySubject.GetOthers(item));
}

// Returns the subjects, but is also called just to load relationsByFolder before a lookup in it.
QList<CObjectID> CTheDocumentSQL::GetFolderRelatedItems(const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    if (!cache.relationsByFolder.Has(folder)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFolderRelations, 1);
        statement->Bind(0, IdValue(folder));
        std::vector<std::pair<CObjectID, CStringW>> rows;
        const std::unique_ptr<sql::Result> result = statement->Execute();
        while (result && result->Next())
            rows.emplace_back(ReadId(*result, 0), ReadText(*result, 1));
        SubjectCache& filled = Subjects();
        filled.relationsByFolder.MarkLoaded(folder);
        for (const auto& row : rows)
            filled.relationsByFolder.Set(folder, row.first, row.second);
    }
    return ToList(Subjects().relationsByFolder.GetOthers(folder));
}

// Order-item identification: related subjects by their relationship text first, then
// subjects of that label at home in the folder, then any subject of that label.
QList<CObjectID> CTheDocumentSQL::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{
    QList<CObjectID> found;
    // The list call loads the folder's relationships with their texts, so the lookups inside the
    // loop are answered from the cache.
    for (const CObjectID& item : GetFolderRelatedItems(folder))
        if (SameTextNoCase(GetItemRelationship(item, folder), text))
            found.append(item);
    // A relationship match ends the search; labels are not consulted any more, even if one would
    // match in the same folder.
    if (!found.isEmpty())
        return found;
    const QList<CObjectID> labelled = FindItemsByLabel(text);
    for (const CObjectID& item : labelled)
        if (GetItemFolder(item) == folder)
            found.append(item);
    // With the label "12" on subject X at home in this folder and Y elsewhere, only X is returned;
    // were neither at home here, both would be, and the caller has to deal with several.
    return found.isEmpty() ? labelled : found;
}

// For a folder that is going away: takes it out of the caches, as key and as value, without
// writing to the database or firing events.
void CTheDocumentSQL::DropFolderFromItemCaches(const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    SubjectCache& cache = Subjects();
    // Its subjects are left without a home folder; read again (for the whole job at once)
    // on next use, as is the list of subjects without one.
    const std::set<CObjectID> homeless = cache.homeFolders.IdsOf(folder.text());
    for (const CObjectID& item : homeless)
        cache.homeFolders.Remove(item);
    // Lets GetItemFolder read the job's homes in one statement instead of asking once per subject;
    // entries that are still cached are kept by that read.
    if (!homeless.empty())
        cache.homesLoaded = false;
    cache.homeSubjects.RemoveKey(folder);
    cache.homeSubjects.RemoveKey(CObjectID());
    // The subjects' sets stay loaded and merely lose this folder, while the folder's own member
    // list is dropped as a whole.
    cache.folderSets.RemoveValue(folder);
    cache.folderMembers.RemoveKey(folder);
    cache.relationsBySubject.RemoveOther(folder);
    cache.relationsByFolder.RemoveKey(folder);
}

// Answers from the match table: the subject's entries are its images, in table order.

bool CTheDocumentSQL::IsItemPhotographed(const CObjectID& item)
{
    return AnyMatchHasImage(GetItemMatches(item));
}

MatchStatus CTheDocumentSQL::GetItemMatchStatus(const CObjectID& item)
{
    return GetMatchStatusOf(GetItemMatches(item));
}

CObjectID CTheDocumentSQL::GetItemPrimaryImage(const CObjectID& item)
{
    return GetPrimaryImageOf(GetItemMatches(item));
}

QList<CObjectID> CTheDocumentSQL::GetItemMatchedImages(const CObjectID& item)
{
    return GetItemMatches(item);
}

void CTheDocumentSQL::ClearItemPrimaryImage(const CObjectID&)
{
    // The primary mark of an SQL job's entries is changed only through the match table.
}

// Excluded folders and subjects win over included ones; the empty folder id includes
// every subject.
UnphotographedItems CTheDocumentSQL::GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                            const QList<CObjectID>& excludeFolders,
                                                            const QList<CObjectID>& includeItems,
                                                            const QList<CObjectID>& excludeItems)
{
    // Inclusion comes first and exclusion second, and the order matters. With folder subjects 1, 2
    // and 3 and subject 4 included, and subjects 3 and 4 excluded, Items is {1,2}; if 1 has an
    // image, Unphotographed is {2}.
    UnphotographedItems result;
    std::set<CObjectID>& selected = result.Items;
    for (const CObjectID& folder : includeFolders) {
        if (folder.IsEmpty()) {
            for (const CObjectID& item : GetItems())
                selected.insert(item);
        } else if (FolderExists(folder)) {
            for (const CObjectID& item : GetFolderItems(folder))
                selected.insert(item);
        }
    }
    // Ids that are not subjects of this job are skipped, so that they do not end up being reported
    // as unphotographed.
    for (const CObjectID& item : includeItems)
        if (ItemExists(item))
            selected.insert(item);
    for (const CObjectID& folder : excludeFolders)
        for (const CObjectID& item : GetFolderItems(folder))
            selected.erase(item);
    for (const CObjectID& item : excludeItems)
        selected.erase(item);
    // Items keeps the whole selection and Unphotographed is a part of it, so a caller can relate
    // one to the other.
    for (const CObjectID& item : selected)
        if (!IsItemPhotographed(item))
            result.Unphotographed.insert(item);
    return result;
}

CPoseSet CTheDocumentSQL::GetItemImagePoses(const CObjectID& item)
{
    return GetPosesOfImages(GetItemMatchedImages(item));
}

// Searches among the subject's matched images only, in the order in which GetItemMatchedImages
// gives them.
CObjectID CTheDocumentSQL::GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
{
    return GetImageWithPose(GetItemMatchedImages(item), pose);
}
