#include "document/match/matchsql.h"

#include "document/people/sqlpeopleindex.h"
#include "document/store/documentimpl.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <map>

namespace {

// The job's matched images, each once: a row counts as its subject's, else its family's,
// else its folder's match, the same order in which an entry's type is read. Joined per kind
// so that each part runs on that kind's index.
constexpr sql::Statement kSelectJobMatches =
    "SELECT m.ImageID,m.IsLocked,m.IsPrimary,m.SubjectID,m.FamilyID,m.FolderID,m.Miscellaneous "
    "FROM ImageMatches AS m JOIN Subjects AS s ON s.SubjectID=m.SubjectID WHERE s.JobID=? "
    "UNION ALL "
    "SELECT m.ImageID,m.IsLocked,m.IsPrimary,m.SubjectID,m.FamilyID,m.FolderID,m.Miscellaneous "
    "FROM ImageMatches AS m JOIN Families AS f ON f.FamilyID=m.FamilyID WHERE f.JobID=? AND m.SubjectID IS NULL "
    "UNION ALL "
    "SELECT m.ImageID,m.IsLocked,m.IsPrimary,m.SubjectID,m.FamilyID,m.FolderID,m.Miscellaneous "
    "FROM ImageMatches AS m JOIN Folders AS d ON d.FolderID=m.FolderID WHERE d.JobID=? AND m.SubjectID IS NULL "
    "AND m.FamilyID IS NULL";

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

const QList<CObjectID>& CMatchSql::ObjectMatches(MatchType type, const CObjectID& object)
{
    Cache& cache = Loaded();
    const MatchObjectRef ref{type, object};
    const auto found = cache.lists.find(ref);
    if (found != cache.lists.end())
        return found->second;
    QList<CObjectID> images;
    if (const CIdLinkIndex* index = cache.IndexOf(type))
        for (const CObjectID& image : index->Get(object))
            images.append(image);
    return cache.lists.emplace(ref, images).first->second;
}

MatchEntry CMatchSql::GetMatchEntry(const CObjectID& image)
{
    return Loaded().entries.emplace(image, MatchEntry()).first->second;
}

QList<CObjectID> CMatchSql::GetObjectMatches(MatchType type, const CObjectID& object)
{
    return ObjectMatches(type, object);
}

bool CMatchSql::ObjectHasMatches(MatchType type, const CObjectID& object)
{
    return !ObjectMatches(type, object).isEmpty();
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

std::vector<MatchEntryState> CMatchSql::MatchStatesOf(const QList<CObjectID>& images)
{
    std::vector<MatchEntryState> states;
    states.reserve(std::size_t(images.size()));
    for (const CObjectID& image : images) {
        const MatchEntry entry = GetMatchEntry(image);
        states.push_back({entry.HasImage(), entry.IsPrimary()});
    }
    return states;
}

bool CMatchSql::IsObjectPhotographed(MatchType type, const CObjectID& object)
{
    for (const CObjectID& image : GetObjectMatches(type, object))
        if (GetMatchEntry(image).HasImage())
            return true;
    return false;
}

MatchStatus CMatchSql::GetObjectMatchStatus(MatchType type, const CObjectID& object)
{
    return WalkMatchStatus(MatchStatesOf(GetObjectMatches(type, object)));
}

CObjectID CMatchSql::GetObjectPrimaryImage(MatchType type, const CObjectID& object)
{
    const QList<CObjectID> images = GetObjectMatches(type, object);
    const int index = PrimaryEntryIndex(MatchStatesOf(images), m_context.Store().IsPrimaryImageFirst());
    return index < 0 ? CObjectID() : images.at(index);
}

QList<CObjectID> CMatchSql::GetObjectMatchedImages(MatchType type, const CObjectID& object)
{
    return GetObjectMatches(type, object);
}

CPoseSet CMatchSql::GetObjectImagePoses(MatchType type, const CObjectID& object)
{
    return m_context.Store().GetPosesOfImages(GetObjectMatchedImages(type, object));
}

CObjectID CMatchSql::GetObjectImageWithPose(MatchType type, const CObjectID& object, const CStringW& pose)
{
    return m_context.Store().GetImageWithPose(GetObjectMatchedImages(type, object), pose);
}

UnphotographedItems CMatchSql::GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                      const QList<CObjectID>& excludeFolders,
                                                      const QList<CObjectID>& includeItems,
                                                      const QList<CObjectID>& excludeItems)
{
    CTheDocumentImpl& store = m_context.Store();
    UnphotographedItems result;
    std::set<CObjectID>& selected = result.Items;
    for (const CObjectID& folder : includeFolders) {
        if (folder.IsEmpty()) {
            for (const CObjectID& item : store.GetItems())
                selected.insert(item);
        } else if (store.FolderExists(folder)) {
            for (const CObjectID& item : store.GetFolderItems(folder))
                selected.insert(item);
        }
    }
    for (const CObjectID& item : includeItems)
        if (store.ItemExists(item))
            selected.insert(item);
    for (const CObjectID& folder : excludeFolders)
        for (const CObjectID& item : store.GetFolderItems(folder))
            selected.erase(item);
    for (const CObjectID& item : excludeItems)
        selected.erase(item);
    for (const CObjectID& item : selected)
        if (!IsObjectPhotographed(MatchType::Item, item))
            result.Unphotographed.insert(item);
    return result;
}
