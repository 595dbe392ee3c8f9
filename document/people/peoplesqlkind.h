#pragma once

// What the SQL part does alike for subjects, families and folders, over the statements of
// each kind: its ids, finding by global id and key, the job of an object, keys, records
// read whole for the job or one by one, detail values (the kind's details columns and
// extras rows), labels and tags. Included by the people parts' files only.

#include "document/details/details.h"
#include "document/details/sqldetails.h"
#include "document/details/sqlwritecheck.h"
#include "document/people/createdstamp.h"
#include "document/people/peoplesql.h"
#include "document/people/sqlpeopleindex.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

namespace peoplesql {

// The statements every kind keeps in its own table (its file's statements), and the name
// that makes its tables: "<kind>Details" and "<kind>Extras", keyed "<kind>ID".
struct KindText {
    const char* kind;
    sql::Statement selectIds;         // the job's ids (job)
    sql::Statement findByGid;         // (job, global id)
    sql::Statement findByKey;         // (job, key)
    sql::Statement findByKeyInAnyJob; // (key)
    sql::Statement selectJob;         // the object's job (id)
    sql::Statement setKey;            // (key, id)
    sql::Statement selectExtras;      // one object's extras rows from the field column on (id)
    sql::Statement selectJobExtras;   // the job's extras rows: the id, then as above (job)
    sql::Statement upsertExtra;       // (id, field, the five value columns)
    sql::Statement deleteExtra;       // (id, field)
    // The job's records (job): the column fields in the hole "{detailColumns}", the common
    // columns and the kind's own, then the id, idOffset columns after the column fields.
    sql::Statement selectJobRecords;
    unsigned idOffset;
};

// Each kind's row of those statements, taken from the kind's own table.
extern const KindText kSubjectText;
extern const KindText kFamilyText;
extern const KindText kFolderText;

// A record from a row of its kind's record select: the common columns, then the kind's own
// columns, one member each in column order (a text, or a flag word).
inline void ReadOwnColumn(sql::Result& row, unsigned column, CStringW& text)
{
    text = sql::ReadText(row, column);
}
inline void ReadOwnColumn(sql::Result& row, unsigned column, DWORD& flags)
{
    flags = DWORD(sql::ReadInt(row, column));
}
template <class Record, auto... members>
void ReadRecordRow(sql::Result& row, const CFieldStorageSplit& split, Record& record);

// The parts of a kind's cache that the three kinds keep alike.
template <class Record>
struct KindCache {
    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;
    CIdList ids;
    std::map<CObjectID, Record> records;
    bool recordsLoaded = false; // the whole job was read once
    // The statements whose texts follow the column fields: one object's record, its
    // details row, and one column per field id.
    sql::HeldStatement recordStatement;
    sql::HeldStatement detailsStatement;
    std::map<CObjectID, sql::HeldStatement> fieldStatements;
};

// One kind as the part's keyed operations see it: its statements, the common part of its
// cache, its field list in the setup, its cached records (read when missing) and what its
// caches and events make of changed detail values.
template <class Record>
struct KindView {
    const KindText& text;
    KindCache<Record>& cache;
    CDetailsFields CDetailsSetup::*fields;
    Record& (CPeopleSql::*record)(const CObjectID&);
    void (CPeopleSql::*valuesChanged)(const CObjectID&);
    // The record as stored now, its rows locked until the transaction ends.
    Record (CPeopleSql::*stored)(const CObjectID&);
    // The record as stored, read on a session other than the store's (a write's read-back
    // once its own session was cut).
    Record (*storedOn)(sql::Server&, const CDetailsFields&, const CObjectID&);
};

// The cache of the open job: a new one when there is none or it was filled for another job.
template <class Cache>
Cache& CacheOfJob(std::shared_ptr<Cache>& cache, int job)
{
    if (!cache || cache->job != job) {
        cache = std::make_shared<Cache>();
        cache->job = job;
    }
    return *cache;
}

// The statement run over the open job, the job its one value.
std::unique_ptr<sql::Result> RunForJob(CSqlStoreContext& context, const sql::Statement& statement);

// The (id, id) rows of the statement run over the open job; a row without its first id is
// left out.
std::vector<std::pair<CObjectID, CObjectID>> ReadJobIdPairs(CSqlStoreContext& context,
                                                            const sql::Statement& statement);

// The job's ids of the kind, read on first use.
QList<CObjectID> Ids(CSqlStoreContext& context, const KindText& kind, CIdList& ids);
CObjectID FindByGid(CSqlStoreContext& context, const KindText& kind, const CStringA& gid);
CObjectID FindByKey(CSqlStoreContext& context, const KindText& kind, const CStringW& key);
CObjectID FindByKeyInAnyJob(CSqlStoreContext& context, const KindText& kind, const CStringW& key);
int JobOf(CSqlStoreContext& context, const KindText& kind, const CObjectID& id);
// Stores one column of a row through the update (value, id); the row's cached record, when
// there is one, takes the value in its member, and the events of the change fire in order.
template <class Record, class Value, class... Events>
void WriteCachedColumn(CSqlStoreContext& context, const sql::Statement& update, std::map<CObjectID, Record>& records,
                       Value Record::*member, const CObjectID& id, const Value& value, Events&&... events)
{
    sql::Run(context.Statements(), update, {sql::Value(value), sql::IdValue(id)});
    const auto found = records.find(id);
    if (found != records.end())
        found->second.*member = value;
    (context.FireEvent(events), ...);
}
// Stores one text column of a row over the value the workstation showed (the record's
// member): the column is read with its row locked (selectLocked, the id bound) and written
// through the update (value, id) only while it still holds what was shown. Otherwise the
// record takes the stored value and the user is told, the change named by what. Either
// way the record shows what is stored and the events of the change fire in order.
template <class Record, class... Events>
void WriteCheckedText(CSqlStoreContext& context, const sql::Statement& selectLocked, const sql::Statement& update,
                      Record& record, CStringW Record::*member, const CObjectID& id, const CStringW& value,
                      const QString& what, Events&&... events)
{
    const CStringW shown =
        ShownValuesOfCommand::Shown(ShownValueKey(typeid(Record).name(), id, CObjectID(what)), record.*member);
    CStringW stored;
    sql::InTransaction(context.Connection(), [&] {
        stored = sql::RunForValue(context.Statements(), selectLocked, {sql::IdValue(id)}).ToCString();
        if (stored == shown)
            sql::Run(context.Statements(), update, {sql::Value(value), sql::IdValue(id)});
    });
    record.*member = stored == shown ? value : stored;
    (context.FireEvent(events), ...);
    if (stored != shown && stored != value)
        TellChangedElsewhere({{what, ValueWords(QString::fromStdU16String(shown)),
                               ValueWords(QString::fromStdU16String(stored)),
                               ValueWords(QString::fromStdU16String(value))}});
}
// Stores the key; a cached record takes it.
template <class Record>
void WriteKey(CSqlStoreContext& context, const KindText& kind, std::map<CObjectID, Record>& records,
              const CObjectID& id, const CStringW& key)
{
    WriteCachedColumn(context, kind.setKey, records, &Record::Key, id, key);
}

// A new object's stamp, global id and key: the record's own, else made now.
CStringW KeyForInsert(const CStringW& key);
struct NewRow {
    CreatedStamp stamp;
    CStringA gid;
    CStringW key;
};
template <class Record>
NewRow NewRowFor(const Record& record)
{
    NewRow row{record.Created, DeriveObjectGid(record.Gid, record.Id), KeyForInsert(record.Key)};
    row.stamp.StampIfAbsent();
    if (row.gid.empty())
        row.gid = NewObjectGid();
    return row;
}
// The new object in the cache: its id listed and its record as the database holds it.
template <class Record>
Record& NoteInserted(KindCache<Record>& cache, const Record& record, const CObjectID& id, const CStringW& storedKey,
                     const NewRow& row)
{
    cache.ids.Add(id);
    Record& cached = cache.records[id] = record;
    cached.Id = id;
    cached.Key = storedKey;
    cached.Gid = row.gid;
    cached.Created = row.stamp;
    return cached;
}
// A removed object leaves the list of ids and the records.
template <class Record>
void ForgetRemoved(KindCache<Record>& cache, const CObjectID& id)
{
    cache.ids.Remove(id);
    cache.records.erase(id);
}
// The stamp as the insert binds it: NULL for a null time or no creator.
sql::Value StampTime(const CreatedStamp& stamp);
sql::Value StampCreator(const CreatedStamp& stamp);

// The kind's record select with the split's column fields ("<kind>Details.`a`,...,") in its
// hole "{detailColumns}", before the record's own columns.
CStringA RecordSelect(sql::Server& connection, const sql::Statement& select, const char* kind,
                      const CFieldStorageSplit& split);
// The columns every kind's record starts with, from first on: the column fields' values,
// the stamp, the global id and the key. Answers the column after them.
template <class Record>
unsigned ReadRecordStart(sql::Result& row, unsigned first, const CFieldStorageSplit& split, Record& record)
{
    ReadDetailColumns(row, first, split, record.Values);
    const unsigned n = first + unsigned(split.GetColumnCount());
    sql::Value value;
    const QDateTime at = row.GetColumn(n, value) ? value.ToDateTime() : QDateTime();
    const QString by = row.GetColumn(n + 1, value) ? value.ToQString() : QString();
    record.Created.Stamp(at, by);
    if (row.GetColumn(n + 2, value))
        record.Gid = value.ToStdString();
    if (row.GetColumn(n + 3, value))
        record.Key = value.ToCString();
    return n + 4;
}

template <class Record, auto... members>
void ReadRecordRow(sql::Result& row, const CFieldStorageSplit& split, Record& record)
{
    unsigned column = ReadRecordStart(row, 0, split, record);
    (ReadOwnColumn(row, column++, record.*members), ...);
}

// Every record of the job the cache does not hold, with its extras: the select (its id the
// column idColumn, the job bound) prepared for this one read, then the kind's job extras.
// Each row with an id goes to onRow, with the record to fill when the row is the first of
// a record not cached; a record that comes once per label counts its first row.
template <class Record, class OnRow>
std::map<CObjectID, Record> ReadJobRecords(CSqlStoreContext& context, const KindText& kind, const CStringA& select,
                                           unsigned idColumn, const CDetailsFields& fields,
                                           const std::map<CObjectID, Record>& cached, OnRow onRow)
{
    std::map<CObjectID, Record> fresh;
    std::set<CObjectID> seen;
    {
        const std::unique_ptr<sql::PreparedStmt> statement = context.Connection().Prepare(select, 1);
        statement->Bind(0, sql::JobValue(context.GetJobId()));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next()) {
            const CObjectID id = sql::ReadId(*rows, idColumn);
            if (id.IsEmpty())
                continue;
            Record* record = nullptr;
            if (seen.insert(id).second && !cached.count(id)) {
                record = &fresh[id];
                record->Id = id;
            }
            onRow(*rows, id, record);
        }
    }
    if (!fresh.empty()) {
        const std::unique_ptr<sql::Result> rows = RunForJob(context, kind.selectJobExtras);
        while (rows && rows->Next()) {
            const auto found = fresh.find(sql::ReadId(*rows, 0));
            if (found != fresh.end())
                ReadDetailExtraRow(*rows, 1, fields, found->second.Values);
        }
    }
    return fresh;
}

// The text of a select that locks the rows it reads until the transaction ends, and reads
// them as last committed rather than as the transaction first saw the database.
inline CStringA Locking(const CStringA& select)
{
    return select + " FOR UPDATE";
}

// One object's record: its row through the held select (the id bound; a record holding
// only its id when there is no row), read by readRow, then its extras. A locked read takes
// both selects as locking reads (prepared through the statement cache, not held).
template <class Record, class ReadRow>
Record ReadOneRecord(CSqlStoreContext& context, const KindText& kind, sql::HeldStatement& held,
                     const CStringA& select, const CDetailsFields& fields, const CObjectID& id, ReadRow readRow,
                     bool locked = false)
{
    Record record;
    record.Id = id;
    sql::StatementCache& statements = context.Statements();
    const std::shared_ptr<sql::PreparedStmt> lockingRecord = locked ? statements.Prepare(Locking(select), 1) : nullptr;
    sql::PreparedStmt& statement = locked ? *lockingRecord : held.Get(context.Connection(), select, 1);
    statement.Bind(0, sql::IdValue(id));
    std::unique_ptr<sql::Result> row = statement.Execute();
    if (!row || !row->Next())
        return record;
    readRow(*row, record);
    sql::Drain(row.get());
    row.reset();

    std::unique_ptr<sql::Result> extras;
    if (locked) {
        const std::shared_ptr<sql::PreparedStmt> lockingExtras =
            statements.Prepare(Locking(kind.selectExtras.Text()), 1);
        lockingExtras->Bind(0, sql::IdValue(id));
        extras = lockingExtras->Execute();
    } else {
        extras = sql::Run(statements, kind.selectExtras, {sql::IdValue(id)});
    }
    while (extras && extras->Next())
        ReadDetailExtraRow(*extras, 0, fields, record.Values);
    return record;
}

// Every record of the job that the cache does not hold, through the kind's job select
// (selectJob, its hole filled with the kind's column fields; the id idOffset columns after
// them), readRow reading the kind's own columns. Records already cached stay as they are,
// since they may hold what only the cache has (the flags of a new subject). onRow sees each
// row with its id and the count of column fields before the common columns (by default
// nothing more is read of a row). cacheOf answers the kind's cache.
struct NoMoreOfRow {
    void operator()(sql::Result&, const CObjectID&, unsigned) const {}
};
template <class Record, class CacheOf, class OnRow = NoMoreOfRow>
void LoadKindJobRecords(CSqlStoreContext& context, const KindText& kind, const sql::Statement& selectJob,
                        const CDetailsFields& fields, unsigned idOffset, CacheOf cacheOf,
                        void (*readRow)(sql::Result&, const CFieldStorageSplit&, Record&), OnRow onRow = {})
{
    const CDetailsValues none;
    const CFieldStorageSplit split(fields, none, true);
    const unsigned n = unsigned(split.GetColumnCount());
    const CStringA select = RecordSelect(context.Connection(), selectJob, kind.kind, split);
    std::map<CObjectID, Record> fresh = ReadJobRecords(
            context, kind, select, n + idOffset, fields, cacheOf().records,
            [&](sql::Result& row, const CObjectID& id, Record* record) {
                onRow(row, id, n);
                if (record)
                    readRow(row, split, *record);
            });
    auto& cache = cacheOf();
    for (auto& entry : fresh)
        cache.records.emplace(entry.first, std::move(entry.second));
    cache.recordsLoaded = true;
}

// One object's record read alone through the kind's record select (selectRecord, its hole
// filled with the kind's column fields); readRow reads the kind's own columns after the
// common ones.
// Locked, the record as it is stored now, its rows locked until the transaction ends: what
// a write that must not go over another workstation's change compares with.
template <class Record>
Record ReadKindRecord(CSqlStoreContext& context, const KindText& kind, const sql::Statement& selectRecord,
                      sql::HeldStatement& held, const CDetailsFields& fields, const CObjectID& id,
                      void (*readRow)(sql::Result&, const CFieldStorageSplit&, Record&), bool locked = false)
{
    const CDetailsValues none;
    const CFieldStorageSplit split(fields, none, true);
    const CStringA select = RecordSelect(context.Connection(), selectRecord, kind.kind, split);
    return ReadOneRecord<Record>(
        context, kind, held, select, fields, id, [&](sql::Result& row, Record& record) { readRow(row, split, record); },
        locked);
}

// The object's record as the database holds it, read on the connection given rather than
// through the store's statements: a write whose answer was cut is read back so, on a session
// that answers, when the store and its session may be gone.
template <class Record>
Record ReadKindRecordOn(sql::Server& connection, const KindText& kind, const sql::Statement& selectRecord,
                        const CDetailsFields& fields, const CObjectID& id,
                        void (*readRow)(sql::Result&, const CFieldStorageSplit&, Record&))
{
    const CDetailsValues none;
    const CFieldStorageSplit split(fields, none, true);
    Record record;
    record.Id = id;
    const CStringA select = RecordSelect(connection, selectRecord, kind.kind, split);
    std::unique_ptr<sql::Result> row = sql::RunOnceForRows(connection, sql::Statement(select.c_str()), {sql::IdValue(id)});
    if (!row || !row->Next())
        return record;
    readRow(*row, split, record);
    sql::Drain(row.get());
    row.reset();
    const std::unique_ptr<sql::Result> extras = sql::RunOnceForRows(connection, kind.selectExtras, {sql::IdValue(id)});
    while (extras && extras->Next())
        ReadDetailExtraRow(*extras, 0, fields, record.Values);
    return record;
}

// Deletes the object's order items and its row in one transaction; the database drops what
// hangs on the row.
void DeleteObject(CSqlStoreContext& context, const sql::Statement& deleteOrderItems, const sql::Statement& deleteRow,
                  const CObjectID& id);
// The id and the stored key of the row the connection inserted last.
std::pair<CObjectID, CStringW> ReadInserted(CSqlStoreContext& context, const sql::Statement& selectLastId,
                                            const sql::Statement& selectInsertedKey);
// A new object of the kind: its row (insert: the job, global id and key, the kind's own
// values, then the stamp) and its details rows in one transaction, with what more goes in
// it (more, after the details); the cache then lists it with its record as the database
// holds it, the id and key read back through selectLastId and selectInsertedKey.
struct NoMoreRows {
    void operator()() const {}
};
template <class Record, class More = NoMoreRows>
Record& InsertObject(CSqlStoreContext& context, const KindText& kind, KindCache<Record>& cache, const Record& record,
                     const CDetailsFields& fields, const sql::Statement& insert, const sql::Params& own,
                     const sql::Statement& selectLastId, const sql::Statement& selectInsertedKey, More more = {})
{
    const NewRow row = NewRowFor(record);
    const CFieldStorageSplit split(fields, record.Values, false);
    sql::Params values{sql::JobValue(context.GetJobId()), sql::Value::TextOrNull(row.gid), sql::Value(row.key)};
    values.insert(values.end(), own.begin(), own.end());
    values.push_back(StampTime(row.stamp));
    values.push_back(StampCreator(row.stamp));
    sql::Server& connection = context.Connection();
    sql::InTransaction(connection, [&] {
        sql::RunOnce(connection, insert, values);
        InsertNewObjectDetails(context.Statements(), kind.kind, split, false);
        more();
    });
    const auto [id, storedKey] = ReadInserted(context, selectLastId, selectInsertedKey);
    return NoteInserted(cache, record, id, storedKey, row);
}

// Writes the object's values of the split's fields: its details row for the column fields,
// then its extras rows, in one transaction when there are extras. Nothing is cached here,
// so that nothing is cached or announced before the commit.
void WriteDetailValues(CSqlStoreContext& context, const KindText& kind, sql::HeldStatement& held,
                       const CFieldStorageSplit& split, const CObjectID& id);
// Writes one value: the field's column of the details row, or its extras row.
void WriteDetailValue(CSqlStoreContext& context, const KindText& kind,
                      std::map<CObjectID, sql::HeldStatement>& held, const CDetailsField& field, const CObjectID& id,
                      const VARIANT& value);
// The values after one field was written: an empty value leaves them.
void NoteDetailValue(CDetailsValues& values, const CObjectID& field, const VARIANT& value);

// Replaces the object's label (delete, then insert unless empty) in one transaction, so that
// a failed insert does not leave the object without its label.
void WriteLabel(CSqlStoreContext& context, const sql::Statement& remove, const sql::Statement& insert,
                const CObjectID& id, const CStringW& label);
// The label index and a cached record after the object's label changed.
template <class Record>
void NoteLabel(CLabelIndex& labels, std::map<CObjectID, Record>& records, const CObjectID& id, const CStringW& label)
{
    const auto found = records.find(id);
    if (found != records.end())
        found->second.Label = label;
    labels.RemoveValue(id);
    if (!label.empty() && labels.Has(label))
        labels.AddLink(label, id);
}
// The ids with the label, read into the index when it has none for the label.
QList<CObjectID> FindByLabel(CSqlStoreContext& context, const sql::Statement& select, CLabelIndex& labels,
                             const CStringW& label);

QList<CObjectID> ToList(const std::set<CObjectID>& ids);

// The object's entry in the index: the whole job's entries read first (loadJob) while they
// are not, then the object's own (select, the id bound) when the index still has none.
template <class LoadJob>
CObjectID CachedEntry(CSqlStoreContext& context, CEntryLists& index, LoadJob loadJob, const sql::Statement& select,
                      const CObjectID& id)
{
    if (!index.entries.Has(id) && !index.jobLoaded)
        loadJob();
    if (!index.entries.Has(id))
        index.FileEntry(id, sql::ReadSingleId(sql::Run(context.Statements(), select, {sql::IdValue(id)}).get()));
    return index.entries.Get(id);
}
// The ids under the key: the whole job's entries read first (loadJob) while they are not,
// then the key's list when the index has none (withoutKey for the empty key, the job bound;
// withKey with the job and the key).
template <class LoadJob>
QList<CObjectID> CachedList(CSqlStoreContext& context, CEntryLists& index, LoadJob loadJob,
                            const sql::Statement& withoutKey, const sql::Statement& withKey, const CObjectID& key)
{
    if (!index.lists.Has(key) && !index.jobLoaded)
        loadJob();
    if (!index.lists.Has(key)) {
        const sql::Value job = sql::JobValue(context.GetJobId());
        sql::StatementCache& statements = context.Statements();
        index.FileList(key, sql::ReadIdColumn((key.IsEmpty() ? sql::Run(statements, withoutKey, {job})
                                                             : sql::Run(statements, withKey, {job, sql::IdValue(key)}))
                                                  .get()));
    }
    return ToList(index.lists.Get(key));
}

// Puts the object under the key (update: the key, then the id; the empty key binds NULL)
// and the index follows; then the events of the change fire in order.
template <class... Events>
void WriteEntry(CSqlStoreContext& context, const sql::Statement& update, CEntryLists& index, const CObjectID& id,
                const CObjectID& key, Events&&... events)
{
    sql::Run(context.Statements(), update, {sql::IdValue(key), sql::IdValue(id)});
    index.Move(id, key);
    (context.FireEvent(events), ...);
}

// Adds the owner to the further folder (insert: the owner, then the folder), none for the
// empty folder; the link joins the lists that are loaded, then the events fire in order.
template <class... Events>
void WriteFolderLink(CSqlStoreContext& context, const sql::Statement& insert, CBothSides<CIdLinkIndex>& folders,
                     const CObjectID& owner, const CObjectID& folder, Events&&... events)
{
    if (folder.IsEmpty())
        return;
    sql::Run(context.Statements(), insert, {sql::IdValue(owner), sql::IdValue(folder)});
    folders.Link(owner, folder);
    (context.FireEvent(events), ...);
}
// Takes the owner out of the further folder (remove: the owner, then the folder); the lists
// lose the link unless it stays (the owner's home folder, which is no such row), then the
// events fire in order.
template <class... Events>
void WriteFolderUnlink(CSqlStoreContext& context, const sql::Statement& remove, CBothSides<CIdLinkIndex>& folders,
                       const CObjectID& owner, const CObjectID& folder, bool stays, Events&&... events)
{
    sql::Run(context.Statements(), remove, {sql::IdValue(owner), sql::IdValue(folder)});
    if (!stays)
        folders.Unlink(owner, folder);
    (context.FireEvent(events), ...);
}

// A kind's tags of its objects, read for the whole job on the first miss.
struct KindTags {
    CTagsIndex index;
    bool jobLoaded = false;
};
// The object's tags; none for the empty id. While the job's tags are not read they are
// (selectJob: every object of the job with each of its tags, a NULL tag for one without);
// an object the index still lacks has its own read (select: its tags).
std::set<CStringW> CachedTags(CSqlStoreContext& context, KindTags& tags, const sql::Statement& selectJob,
                              const sql::Statement& select, const CObjectID& id);
// Makes the object's tag rows ("<kind>Tags") exactly the set, in one transaction.
void WriteTagRows(CSqlStoreContext& context, const KindText& kind, const CObjectID& id, const std::set<CStringW>& set);
// The tag rows written, the index takes the set and the events of the change fire in order;
// nothing for the empty id.
template <class... Events>
void WriteTags(CSqlStoreContext& context, const KindText& kind, KindTags& tags, const CObjectID& id,
               const std::set<CStringW>& set, Events&&... events)
{
    if (id.IsEmpty())
        return;
    WriteTagRows(context, kind, id, set);
    tags.index.Set(id, set);
    (context.FireEvent(events), ...);
}

// Identifying text -> ids, compared without case, in the order they were entered.
using IdTexts = std::multimap<CStringW, CObjectID, NoCaseTextLess>;
// The index over the ids' identifying texts; valuesOf gives an id's detail values.
template <class ValuesOf>
IdTexts BuildIdTexts(const CDetailsFields& fields, const QList<CObjectID>& ids, ValuesOf valuesOf)
{
    IdTexts texts;
    for (const CObjectID& id : ids) {
        const QString text = GetDetailsIdText(fields, valuesOf(id));
        if (!text.isEmpty())
            texts.emplace(text.toStdU16String(), id);
    }
    return texts;
}
QList<CObjectID> FindIdText(const IdTexts& texts, const CStringW& text);
void ForgetIdText(IdTexts& texts, const CObjectID& id);

} // namespace peoplesql

// The object's cached record. While the cache lacks it and has not read the whole job, the
// job's records are read (the empty id is never among them): by the kind's own loadJob, or
// without one through the kind's job select, nothing more read of a row. Still lacking, the
// object's record is read alone and kept: a record holding only its id when there is no
// such object. The cache is asked for afresh after each read, since a read may replace it.
template <class Cache, class Record>
Record& CPeopleSql::CachedRecord(Cache& (CPeopleSql::*cacheOf)(), void (*loadJob)(CPeopleSql&),
                                 const peoplesql::KindText& kind, const sql::Statement& selectRecord,
                                 CDetailsFields CDetailsSetup::*fields,
                                 void (*readRow)(sql::Result&, const CFieldStorageSplit&, Record&), const CObjectID& id)
{
    const auto cached = [&]() -> Record* {
        auto& records = (this->*cacheOf)().records;
        const auto found = records.find(id);
        return found == records.end() ? nullptr : &found->second;
    };
    if (Record* record = cached())
        return *record;
    if (!(this->*cacheOf)().recordsLoaded && !id.IsEmpty()) {
        if (loadJob)
            loadJob(*this);
        else
            peoplesql::LoadKindJobRecords(m_context, kind, kind.selectJobRecords, FieldSets().*fields, kind.idOffset,
                                          [this, cacheOf]() -> Cache& { return (this->*cacheOf)(); }, readRow);
        if (Record* record = cached())
            return *record;
    }
    Record record = peoplesql::ReadKindRecord(m_context, kind, selectRecord, (this->*cacheOf)().recordStatement,
                                              FieldSets().*fields, id, readRow);
    return (this->*cacheOf)().records.emplace(id, std::move(record)).first->second;
}
