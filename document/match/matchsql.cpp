#include "document/match/matchsql.h"

#include "document/people/sqlpeopleindex.h"
#include "document/store/documentimpl.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <map>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/match/matchsql.statements.def"
#undef STATEMENT

// An image's entry without a match: it holds its image, and nothing else is kept of it.
MatchEntry UnmatchedEntry(const CObjectID& image)
{
    MatchEntry entry;
    entry.key = image;
    entry.imageId = image.text();
    return entry;
}

// The entry of a row of kSelectJobMatches: the match from the first column that is not
// NULL among the subject, family, folder and text; the image number is not kept here.
MatchEntry ReadEntry(sql::Result& row, const CObjectID& image)
{
    MatchEntry entry = UnmatchedEntry(image);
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

} // namespace

struct CMatchSql::Cache {
    // The job the cache was filled for; another job's cache is never answered.
    int job = 0;
    bool loaded = false;

    // image -> its entry
    std::map<CObjectID, MatchEntry> entries;
    // subject, family, folder -> their images
    CIdLinkIndex bySubject;
    CIdLinkIndex byFamily;
    CIdLinkIndex byFolder;
    // The images of an object in match order, made on first use.
    std::map<MatchObjectRef, QList<CObjectID>> lists;

    CIdLinkIndex* IndexOf(MatchType type)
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
};

CMatchSql::CMatchSql(CSqlStoreContext& context) : m_context(context) {}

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
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), kSelectJobMatches, {job, job, job});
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

const QList<CObjectID>& CMatchSql::ObjectMatches(const MatchObjectRef& object)
{
    Cache& cache = Loaded();
    const auto found = cache.lists.find(object);
    if (found != cache.lists.end())
        return found->second;
    QList<CObjectID> images;
    if (const CIdLinkIndex* index = cache.IndexOf(object.type))
        for (const CObjectID& image : index->Get(object.objectId))
            images.append(image);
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

void CMatchSql::DropObjectMatches(MatchType type, const CObjectID& object)
{
    if (!m_cache || m_cache->job != m_context.GetJobId() || !m_cache->loaded)
        return;
    Cache& cache = *m_cache;
    CIdLinkIndex* index = cache.IndexOf(type);
    if (!index)
        return;
    for (const CObjectID& image : index->Get(object))
        cache.entries[image] = UnmatchedEntry(image);
    index->RemoveKey(object);
    cache.lists.erase(MatchObjectRef{type, object});
}

// Answers about an object's images

bool CMatchSql::IsPrimaryImageFirst()
{
    return m_context.Store().IsPrimaryImageFirst();
}
