// Matches of an SQL job's images, as the people answers read them: the rows of
// `ImageMatches` (one per matched image) in a cache loaded whole on first use, with the
// images of each subject, family and folder. A match belongs to the job through its
// subject, family or folder.

#include "document/core/documentsql.h"

#include "document/store/matchtypes.h"
#include "document/people/sqlpeopleindex.h"
#include "sql/sql.h"
#include "sql/value.h"

#include <map>
#include <set>

namespace {

// The job's matched images, each once: a row counts as its subject's, else its family's,
// else its folder's match, the same order in which an entry's type is read. Joined per kind
// so that each part runs on that kind's index.
constexpr const char* kSelectJobMatches =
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
    sql::Value value;
    if (row.GetColumn(1, value) && value.ToInt() != 0)
        entry.flags |= MatchFlag::Locked;
    if (row.GetColumn(2, value) && value.ToInt() != 0)
        entry.flags |= MatchFlag::Primary;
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

struct CTheDocumentSQL::MatchCache {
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

    // The cache, read from the database first when it is not loaded.
    static MatchCache& Loaded(CTheDocumentSQL& store)
    {
        MatchCache& cache = store.Matches();
        if (cache.loaded)
            return cache;
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobMatches, 3);
        for (unsigned i = 0; i < 3; ++i)
            statement->Bind(i, sql::Value(std::int32_t(store.GetJobId())));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        std::map<CObjectID, MatchEntry> entries;
        sql::Value value;
        while (rows && rows->Next())
            if (rows->GetColumn(0, value)) {
                const CObjectID image(value.ToCString());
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

    // The images matched to the object, ordered by image id; none for other kinds.
    static const QList<CObjectID>& ObjectMatches(CTheDocumentSQL& store, MatchType type, const CObjectID& object)
    {
        MatchCache& cache = Loaded(store);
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
};

CTheDocumentSQL::MatchCache& CTheDocumentSQL::Matches()
{
    if (!m_matchCache || m_matchCache->job != GetJobId()) {
        m_matchCache = std::make_shared<MatchCache>();
        m_matchCache->job = GetJobId();
    }
    return *m_matchCache;
}

MatchEntry CTheDocumentSQL::GetMatchEntry(const CObjectID& image)
{
    MatchCache& cache = MatchCache::Loaded(*this);
    return cache.entries.emplace(image, MatchEntry()).first->second;
}

QList<CObjectID> CTheDocumentSQL::GetItemMatches(const CObjectID& item)
{
    return MatchCache::ObjectMatches(*this, MatchType::Item, item);
}

QList<CObjectID> CTheDocumentSQL::GetFamilyMatches(const CObjectID& family)
{
    return MatchCache::ObjectMatches(*this, MatchType::Family, family);
}

QList<CObjectID> CTheDocumentSQL::GetFolderMatches(const CObjectID& folder)
{
    return MatchCache::ObjectMatches(*this, MatchType::Folder, folder);
}

bool CTheDocumentSQL::ItemHasMatches(const CObjectID& item)
{
    return !MatchCache::ObjectMatches(*this, MatchType::Item, item).isEmpty();
}

bool CTheDocumentSQL::FamilyHasMatches(const CObjectID& family)
{
    return !MatchCache::ObjectMatches(*this, MatchType::Family, family).isEmpty();
}

bool CTheDocumentSQL::FolderHasMatches(const CObjectID& folder)
{
    return !MatchCache::ObjectMatches(*this, MatchType::Folder, folder).isEmpty();
}

// The database drops the match rows of a removed subject, family or folder with it; its
// images stay, unmatched, and keep no flag.
void CTheDocumentSQL::DropObjectMatches(MatchType type, const CObjectID& object)
{
    if (!m_matchCache || m_matchCache->job != GetJobId() || !m_matchCache->loaded)
        return;
    MatchCache& cache = *m_matchCache;
    CIdLinkIndex* index = cache.IndexOf(type);
    if (!index)
        return;
    for (const CObjectID& image : index->Get(object))
        cache.entries[image] = UnmatchedEntry(image);
    index->RemoveKey(object);
    cache.lists.erase(MatchObjectRef{type, object});
}

namespace {

std::vector<MatchEntryState> MatchStatesOf(CTheDocumentSQL& store, const QList<CObjectID>& images)
{
    std::vector<MatchEntryState> states;
    states.reserve(std::size_t(images.size()));
    for (const CObjectID& image : images) {
        const MatchEntry entry = store.GetMatchEntry(image);
        states.push_back({entry.HasImage(), entry.IsPrimary()});
    }
    return states;
}

} // namespace

bool CTheDocumentSQL::AnyMatchHasImage(const QList<CObjectID>& images)
{
    for (const CObjectID& image : images)
        if (GetMatchEntry(image).HasImage())
            return true;
    return false;
}

MatchStatus CTheDocumentSQL::GetMatchStatusOf(const QList<CObjectID>& images)
{
    return WalkMatchStatus(MatchStatesOf(*this, images));
}

CObjectID CTheDocumentSQL::GetPrimaryImageOf(const QList<CObjectID>& images)
{
    const int index = PrimaryEntryIndex(MatchStatesOf(*this, images), IsPrimaryImageFirst());
    return index < 0 ? CObjectID() : images.at(index);
}
