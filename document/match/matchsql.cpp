// The match cache of an SQL job, its writes and the batches of pending writes, and what the
// image part tells of added, removed and duplicated images. The operations of the store
// interface are in matchsqlops.cpp.

#include "document/match/matchsql.h"

#include "document/store/documentimpl.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"

#include <algorithm>
#include <string>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/match/matchsql.statements.def"
#undef STATEMENT

// The store interface's image types.
constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;

// The most entries one batch writes.
constexpr int kBatchSize = 32;

// The entry of a row of kSelectJobMatches: the match from the first column that is not
// NULL among the subject, family, folder and text; the image number is not kept here.
MatchEntry ReadEntry(sql::Result& row, const CObjectID& image)
{
    MatchEntry entry;
    entry.key = image;
    entry.imageId = image.text();
    if (sql::ReadInt(row, 1) != 0)
        entry.flags |= MatchFlag::Locked;
    if (sql::ReadInt(row, 2) != 0)
        entry.flags |= MatchFlag::Primary;
    sql::Value value;
    const MatchType types[] = {MatchType::Item, MatchType::Family, MatchType::Folder};
    for (unsigned column = 3; column <= 5; ++column) {
        if (row.GetColumn(column, value)) {
            entry.type = types[column - 3];
            entry.objectId = CObjectID(value.ToCString());
            return entry;
        }
    }
    if (row.GetColumn(6, value)) {
        entry.type = MatchType::Miscellaneous;
        entry.text = value.ToCString();
    }
    return entry;
}

// The seven values of an entry's row: the image, the two flags, the object in the column of
// its kind and the text of a miscellaneous match; NULL in the other columns.
void AppendRowValues(sql::Params& values, const CObjectID& image, const MatchEntry& entry)
{
    const auto objectOf = [&entry](MatchType type) {
        return entry.type == type ? sql::IdValue(entry.objectId) : sql::Value();
    };
    values.push_back(sql::IdValue(image));
    values.push_back(sql::Value(std::int16_t(entry.IsLocked() ? 1 : 0)));
    values.push_back(sql::Value(std::int16_t(entry.IsPrimary() ? 1 : 0)));
    values.push_back(objectOf(MatchType::Item));
    values.push_back(objectOf(MatchType::Family));
    values.push_back(objectOf(MatchType::Folder));
    values.push_back(entry.type == MatchType::Miscellaneous ? sql::Value(entry.text) : sql::Value());
}

// Runs a statement whose holes the caller filled, with its values bound in order.
void RunFilled(sql::StatementCache& statements, const CStringA& text, const sql::Params& values)
{
    const std::shared_ptr<sql::PreparedStmt> prepared = statements.Prepare(text, int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        prepared->Bind(unsigned(i), values[i]);
    prepared->Execute();
}

} // namespace

MatchEntry CMatchSql::UnmatchedEntry(const CObjectID& image)
{
    MatchEntry entry;
    entry.key = image;
    entry.imageId = image.text();
    return entry;
}

CIdLinkIndex* CMatchSql::Cache::IndexOf(MatchType type)
{
    switch (type) {
    case MatchType::Item:
        return &bySubject;
    case MatchType::Family:
        return &byFamily;
    case MatchType::Folder:
        return &byFolder;
    default:
        return nullptr;
    }
}

// The entry leaves the list of its old object and joins that of its new one; a match
// without object id is in no list.
void CMatchSql::Cache::Reindex(const CObjectID& image, const MatchEntry& before, const MatchEntry& after)
{
    if (before.type == after.type && before.objectId == after.objectId)
        return;
    if (CIdLinkIndex* index = IndexOf(before.type); index && !before.objectId.IsEmpty()) {
        index->RemoveLink(before.objectId, image);
        lists.erase(MatchObjectRef{before.type, before.objectId});
    }
    if (CIdLinkIndex* index = IndexOf(after.type); index && !after.objectId.IsEmpty()) {
        index->AddLink(after.objectId, image);
        lists.erase(MatchObjectRef{after.type, after.objectId});
    }
}


CMatchSql::CMatchSql(CSqlStoreContext& context) : CStorePartOn(context) {}
CMatchSql::~CMatchSql() = default;

void CMatchSql::Reset()
{
    m_cache.reset();
}

CMatchSql::Cache& CMatchSql::Cached()
{
    if (!m_cache || m_cache->job != m_context.GetJobId()) {
        m_cache = std::make_unique<Cache>();
        m_cache->job = m_context.GetJobId();
    }
    return *m_cache;
}

// The cache, read from the database first when it is not loaded.
CMatchSql::Cache& CMatchSql::Loaded()
{
    Cache& cache = Cached();
    if (cache.loaded)
        return cache;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectJobMatches, {sql::JobValue(m_context.GetJobId())});
    std::map<CObjectID, MatchEntry> entries;
    while (rows && rows->Next()) {
        const CObjectID image = sql::ReadId(*rows, 0);
        if (!image.IsEmpty())
            entries[image] = ReadEntry(*rows, image);
    }
    cache.entries.swap(entries);
    cache.bySubject.Clear();
    cache.byFamily.Clear();
    cache.byFolder.Clear();
    cache.lists.clear();
    for (const auto& entry : cache.entries)
        if (CIdLinkIndex* index = cache.IndexOf(entry.second.type))
            index->AddLink(entry.second.objectId, entry.first);
    cache.loaded = true;
    return cache;
}

// Individual images by number, then group images by number, then whatever else by id.
int CMatchSql::RankOf(const CObjectID& image)
{
    Cache& cache = Cached();
    if (!cache.ranksValid) {
        cache.ranks.clear();
        int rank = 0;
        for (int type : {kIndividualImages, kGroupImages})
            for (const CObjectID& id : m_context.Store().GetImagesOfType(type))
                cache.ranks.emplace(id, rank++);
        cache.ranksValid = true;
    }
    const auto found = cache.ranks.find(image);
    return found == cache.ranks.end() ? int(cache.ranks.size()) : found->second;
}

const QList<CObjectID>& CMatchSql::ObjectMatches(const MatchObjectRef& object)
{
    Cache& cache = Loaded();
    const auto found = cache.lists.find(object);
    if (found != cache.lists.end())
        return found->second;
    std::vector<std::pair<int, CObjectID>> ranked;
    if (const CIdLinkIndex* index = cache.IndexOf(object.type))
        for (const CObjectID& image : index->Get(object.objectId))
            ranked.emplace_back(RankOf(image), image);
    // Ids of one rank (no image of the job) keep the id order of the index.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<CObjectID> images;
    for (const auto& entry : ranked)
        images.append(entry.second);
    return cache.lists.emplace(object, images).first->second;
}

MatchEntry CMatchSql::GetMatchEntry(const CObjectID& image)
{
    return Loaded().entries.emplace(image, MatchEntry()).first->second;
}

QList<CObjectID> CMatchSql::GetObjectMatches(const MatchObjectRef& object)
{
    return ObjectMatches(object);
}

QList<CObjectID> CMatchSql::GetItemMatches(const CObjectID& item) { return GetObjectMatches({MatchType::Item, item}); }
QList<CObjectID> CMatchSql::GetFamilyMatches(const CObjectID& family) { return GetObjectMatches({MatchType::Family, family}); }
QList<CObjectID> CMatchSql::GetFolderMatches(const CObjectID& folder) { return GetObjectMatches({MatchType::Folder, folder}); }

void CMatchSql::DropObjectMatches(MatchType type, const CObjectID& object)
{
    if (!m_cache || m_cache->job != m_context.GetJobId() || !m_cache->loaded)
        return;
    Cache& cache = *m_cache;
    CIdLinkIndex* index = cache.IndexOf(type);
    if (!index)
        return;
    for (const CObjectID& image : index->Get(object)) {
        cache.entries[image] = UnmatchedEntry(image);
        DropPoseCaches(image);
    }
    index->RemoveKey(object);
    cache.lists.erase(MatchObjectRef{type, object});
}

bool CMatchSql::IsPrimaryImageFirst()
{
    return m_context.Store().IsPrimaryImageFirst();
}

// Writing entries

void CMatchSql::SetMatchEntry(const CObjectID& image, const MatchEntry& entry)
{
    Cache& cache = Loaded();
    if (cache.deferring) {
        cache.pending.insert(image);
    } else {
        WriteMatchEntry(image, entry);
        // Written whole: an earlier pending write of the image has nothing left to do.
        cache.pending.erase(image);
    }
    MatchEntry& cached = cache.entries.emplace(image, MatchEntry()).first->second;
    if (cached.type != entry.type || cached.objectId != entry.objectId) {
        cache.Reindex(image, cached, entry);
        // The poses an image shows follow what it is matched to.
        DropPoseCaches(image);
    }
    cached = entry;
}

void CMatchSql::WriteMatchEntry(const CObjectID& image, const MatchEntry& entry)
{
    if (!entry.IsMatched()) {
        // An unmatched image has no row, and keeps no flag.
        sql::Run(m_context.Statements(), kDeleteMatch, {sql::IdValue(image)});
        return;
    }
    sql::Params values;
    AppendRowValues(values, image, entry);
    sql::Run(m_context.Statements(), kWriteMatch, values);
}

// The store's queue of deferred writes is what its flush timer, its close, freeze and
// refresh and its destruction look at: while batches remain, one queued step stands for
// them, and each pass of the flush writes the next batch after the queue.
void CMatchSql::ScheduleFlush()
{
    m_context.QueueMatchChange([] {});
}

bool CMatchSql::FlushMatchWrites()
{
    if (!m_cache || m_cache->job != m_context.GetJobId() || m_cache->pending.empty())
        return false;
    Cache& cache = *m_cache;
    std::vector<CObjectID> taken;
    sql::Params deletes;
    sql::Params rows;
    for (const CObjectID& image : cache.pending) {
        if (int(taken.size()) == kBatchSize)
            break;
        taken.push_back(image);
        const auto found = cache.entries.find(image);
        if (found == cache.entries.end())
            continue; // an image gone since: nothing to write
        if (found->second.IsMatched())
            AppendRowValues(rows, image, found->second);
        else
            deletes.push_back(sql::IdValue(image));
    }
    try {
        if (!deletes.empty())
            RunFilled(m_context.Statements(),
                      sql::FillHoles(kDeleteMatches.Text(), {{"count", CStringA(std::to_string(deletes.size()))}}),
                      deletes);
        if (!rows.empty()) {
            CStringA more;
            for (std::size_t row = 7; row < rows.size(); row += 7)
                more += ",(?:7)";
            RunFilled(m_context.Statements(), sql::FillHoles(kWriteMatches.Text(), {{"moreValues", more}}), rows);
        }
    } catch (...) {
        // The batch stays pending, and the flush is to come back for it.
        ScheduleFlush();
        throw;
    }
    for (const CObjectID& image : taken)
        cache.pending.erase(image);
    if (cache.pending.empty())
        return false;
    ScheduleFlush();
    return true;
}

// What the image part tells

void CMatchSql::ImageAdded(const CObjectID& image)
{
    if (!m_cache || m_cache->job != m_context.GetJobId())
        return;
    m_cache->ranksValid = false;
    if (m_cache->loaded)
        m_cache->entries.emplace(image, UnmatchedEntry(image));
}

void CMatchSql::ImageRemoved(const CObjectID& image)
{
    Cache& cache = Loaded();
    cache.ranksValid = false;
    // Its row went with the image.
    cache.pending.erase(image);
    DropPoseCaches(image);
    const auto found = cache.entries.find(image);
    if (found == cache.entries.end())
        return;
    cache.Reindex(image, found->second, MatchEntry());
    cache.entries.erase(found);
}

void CMatchSql::CopyMatchWithoutPrimary(const CObjectID& target, const CObjectID& source)
{
    MatchEntry entry = GetMatchEntry(source);
    entry.key = target;
    entry.imageId = target.text();
    entry.imageNumber = 0;
    entry.flags &= ~MatchFlag::Primary;
    SetMatchEntry(target, entry);
}

// Pose caches

void CMatchSql::DropPoseCaches(const CObjectID& image)
{
    Cache& cache = Cached();
    for (bool& stale : cache.posesStale)
        stale = true;
    cache.imagePoses.erase(image);
}
