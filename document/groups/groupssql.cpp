// The group pages of an SQL job in GroupPages and its five tables (sql/schema/0021).

#include "document/groups/groupssql.h"

#include "document/groups/groupevents.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <algorithm>
#include <cstdint>

namespace {
// Gives the entries of the included list their form and is undefined right after it.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/groups/groupssql.statements.def"
#undef STATEMENT

// Rows and positions beyond these numbers are not read: no editor makes them.
constexpr int kMaxRowNumber = 99;
// Both limits fit the 16-bit numbers that Small writes.
constexpr int kMaxRowPosition = 9999;

// Narrows to 16 bits, so callers pass numbers from -32768 to 32767.
sql::Value Small(long value) { return sql::Value(std::int16_t(value)); }
sql::Value Flag(bool flag) { return Small(flag ? 1 : 0); }
sql::Value TextOrNull(const CStringW& text) { return sql::Value::TextOrNull(text); }

// A NULL column reads as 0.0.
double ReadDouble(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? value.ToDouble() : 0.0;
}

bool IsNull(sql::Result& row, unsigned column) { return !row.GetColumn(column, nullptr); }

// A base version with nothing set and no further versions is stored as no rows at all.
bool StoresNoVersions(const CGroupVersions& versions)
{
    // One field is enough to need a row: a base version with only ExcludeOnline set is stored. The
    // reader gives a page without version rows a default set of versions.
    const CGroupVersion& base = versions.BaseVersion;
    return versions.Order.isEmpty() && base.Code.empty() && base.Description.empty() && base.PageLayout.IsEmpty() &&
           base.NameFormat.empty() && !base.ExcludeOnline;
}

// The version at a sequence number: 0 the base version, s the one whose key stands at
// place s - 1 of the order.
CGroupVersion VersionAt(const CGroupVersions& versions, int sequence)
{
    // With the order {4, 2}, sequence 1 gives the version under key 4 and sequence 2 the one under
    // key 2. The sequence must not exceed the length of the order; a key without a version gives a
    // blank one.
    if (sequence == 0)
        return versions.BaseVersion;
    const auto found = versions.Versions.find(versions.Order.at(sequence - 1));
    return found != versions.Versions.end() ? found->second : CGroupVersion();
}

// A further version's code and description are texts even when empty; the base version's
// are NULL, which is how the reader tells it.
void AddVersionTexts(sql::Params& values, int sequence, const CGroupVersion& version)
{
    values.push_back(sequence == 0 ? sql::Value() : sql::Value(version.Code));
    values.push_back(sequence == 0 ? sql::Value() : sql::Value(version.Description));
    // Written for every version, never as NULL: ReadGroupRecord tells a version row from a page
    // without versions by this column.
    values.push_back(Flag(version.ExcludeOnline));
    values.push_back(sql::IdValue(version.PageLayout));
}

// Only a face with an id is stored; of the face record only what its columns hold counts.
bool HasFace(const CGroupNamePosition& position) { return !position.face.FaceId.isEmpty(); }

// Landmarks, angles and other working values are left out. The coordinates compare with plain ==,
// so a NaN always counts as a difference and the names are written again.
bool SameFace(const CGroupNameFace& a, const CGroupNameFace& b)
{
    return a.FaceId == b.FaceId && a.SubjectId == b.SubjectId && a.Face.CaptureX == b.Face.CaptureX &&
           a.Face.CaptureY == b.Face.CaptureY && a.Face.CaptureCX == b.Face.CaptureCX &&
           a.Face.CaptureCY == b.Face.CaptureCY && a.Face.TemplateType == b.Face.TemplateType &&
           a.Face.TemplateValue == b.Face.TemplateValue;
}

bool SamePosition(const CGroupNamePosition& a, const CGroupNamePosition& b)
{
    if (a.type != b.type || a.prefix != b.prefix || a.suffix != b.suffix || HasFace(a) != HasFace(b))
        return false;
    // Only the field that belongs to the type counts. A text left in a subject position is no
    // difference, because SetGroupNames writes NULL for it.
    if (a.type == CGroupNamePosition::Text && a.text != b.text)
        return false;
    if (a.type == CGroupNamePosition::Subject && a.subjectId != b.subjectId)
        return false;
    return !HasFace(a) || SameFace(a.face, b.face);
}

bool SamePositions(const CGroupNameRow& a, const CGroupNameRow& b)
{
    if (a.names.size() != b.names.size())
        return false;
    for (int i = 0; i < a.names.size(); ++i)
        if (!SamePosition(a.names.at(i), b.names.at(i)))
            return false;
    return true;
}

// Equal as the tables store them: the page-level list has no title or type.
bool SameNames(const CGroupNames& a, const CGroupNames& b)
{
    // Data gives a null handle empty data, so it equals names without rows or places.
    const CGroupNames::DATA& x = a.Data();
    const CGroupNames::DATA& y = b.Data();
    if (!SamePositions(x.pageNames, y.pageNames) || x.rows.size() != y.rows.size())
        return false;
    for (int r = 0; r < x.rows.size(); ++r) {
        const CGroupNameRow& p = x.rows.at(r);
        const CGroupNameRow& q = y.rows.at(r);
        if (p.description != q.description || p.type != q.type || !SamePositions(p, q))
            return false;
    }
    return true;
}

// A name position of the names query, from its third column on.
CGroupNamePosition ReadPosition(sql::Result& row)
{
    // A type other than text or subject gives a blank position, and its prefix and suffix columns
    // are not read.
    CGroupNamePosition position;
    switch (sql::ReadInt(row, 2)) {
    case CGroupNamePosition::Text:
        position.type = CGroupNamePosition::Text;
        position.text = sql::ReadText(row, 3);
        break;
    case CGroupNamePosition::Subject:
        position.type = CGroupNamePosition::Subject;
        position.subjectId = sql::ReadId(row, 4);
        break;
    default:
        return position;
    }
    position.prefix = sql::ReadText(row, 5);
    position.suffix = sql::ReadText(row, 6);
    return position;
}

void ReadFace(sql::Result& row, CGroupNameFace& face)
{
    face.FaceId = sql::ReadQString(row, 7);
    face.Face.CaptureX = ReadDouble(row, 8);
    face.Face.CaptureY = ReadDouble(row, 9);
    face.Face.CaptureCX = ReadDouble(row, 10);
    face.Face.CaptureCY = ReadDouble(row, 11);
    face.Face.TemplateType = LONG(sql::ReadInt(row, 12));
    sql::Value bytes;
    // A NULL template leaves the bytes of the new face empty.
    if (row.GetColumn(13, bytes))
        face.Face.TemplateValue = bytes.BlobMember();
    face.SubjectId = sql::ReadId(row, 14);
}

} // namespace

// The store part

CGroupsSql::~CGroupsSql() = default;

// Adds the page only to images whose pages were already loaded. A link for another image would
// make it look loaded, and GetImageGroups would return this page alone without asking the
// database.
void CGroupsSql::LinkKnownImages(const CObjectID& page, const QList<CGroupImage>& images)
{
    for (const CGroupImage& entry : images)
        if (m_imageLinks.Has(entry.ImageId))
            m_imageLinks.AddLink(entry.ImageId, page);
}

// Drops all that was read from the database; the next call for a page, folder or image queries
// again.
void CGroupsSql::Reset()
{
    m_ids.clear();
    m_idsStale = true;
    m_idsSorted = false;
    m_records.clear();
    m_pageFolder.Clear();
    m_folderPage.Clear();
    m_imageLinks.Clear();
}

// Both directions are forgotten, the folder's page and the folder of each page in it, so that
// neither lookup answers with the removed folder.
void CGroupsSql::FolderRemoved(const CObjectID& folder)
{
    m_folderPage.Remove(folder);
    m_pageFolder.RemoveIdsOf(folder);
}

// Reading

CGroupsSql::PageRecord& CGroupsSql::GetGroupRecord(const CObjectID& group)
{
    // Returns the cached record itself, and the setters below assign into it after they have
    // written the tables.
    const auto cached = m_records.find(group);
    if (cached != m_records.end())
        return cached->second;
    // Read whole before it is cached: a page that fails to read is read again next time.
    PageRecord record = ReadGroupRecord(group);
    return m_records.emplace(group, std::move(record)).first->second;
}

// Builds a record from four queries: the page with its versions, the images, the rows, and the
// names with their faces. The rows come before the names, because a name can be placed only in a
// row that exists. A group the first query does not find gives a record with default values.
CGroupsSql::PageRecord CGroupsSql::ReadGroupRecord(const CObjectID& group)
{
    sql::StatementCache& statements = m_context.Statements();
    const sql::Params page{sql::IdValue(group)};
    PageRecord record;

    std::unique_ptr<sql::Result> rows = sql::Run(statements, kSelectPage, page);
    bool first = true;
    while (rows && rows->Next()) {
        // The page's own columns repeat on each version row, so they are taken from the first.
        if (first) {
            record.key = sql::ReadText(*rows, 0);
            record.description.Description = sql::ReadText(*rows, 1);
            record.description.SubType = sql::ReadText(*rows, 2);
            const int from = sql::ReadInt(*rows, 3);
            // A value from -1 to 3 is kept; 7, for example, becomes 0.
            record.copies.CopiesFrom = from >= -1 && from <= 3 ? from : 0;
            record.copies.ExplicitCopies = SHORT(sql::ReadInt(*rows, 4));
            record.copies.ExtraCopies = SHORT(sql::ReadInt(*rows, 5));
            first = false;
        }
        // A page without versions gives one row with NULL in every version column, where a
        // version row never has ExcludeOnline NULL.
        if (IsNull(*rows, 8))
            continue;
        CGroupVersion version;
        version.Code = sql::ReadText(*rows, 6);
        version.Description = sql::ReadText(*rows, 7);
        version.ExcludeOnline = sql::ReadInt(*rows, 8) != 0;
        version.PageLayout = sql::ReadId(*rows, 9);
        version.NameFormat = sql::ReadText(*rows, 10);
        // Only a NULL code marks the base version; an empty code belongs to a further version.
        if (IsNull(*rows, 6)) {
            record.versions.BaseVersion = version;
        } else {
            // Version keys are not stored but handed out in the order the rows arrive. A key held
            // from before a reload may therefore name another version, or none.
            const LONG key = ++record.versions.NextKey;
            record.versions.Versions[key] = version;
            record.versions.Order.append(key);
        }
    }

    rows = sql::Run(statements, kSelectImages, page);
    while (rows && rows->Next())
        record.images.append(CGroupImage{sql::ReadId(*rows, 1), sql::ReadText(*rows, 2), CObjectID()});

    CGroupNames& names = record.names;
    rows = sql::Run(statements, kSelectRows, page);
    while (rows && rows->Next()) {
        const int number = sql::ReadInt(*rows, 0);
        if (number < 1 || number > kMaxRowNumber)
            continue;
        // Numbers start at 1 and indexes at 0. If number 3 comes first, index 2 needs two blank
        // rows before it; a number whose row already exists overwrites that row.
        const int index = number - 1;
        const int type = sql::ReadInt(*rows, 1);
        const CStringW title = sql::ReadText(*rows, 2);
        while (names.GetRowCount() < index)
            names.AppendRow(CStringW(), 0);
        if (names.GetRowCount() == index)
            names.AppendRow(title, type == 1 ? 1 : 0);
        else
            names.SetRow(index, title, type == 1 ? 1 : 0);
    }

    // Row number 0 is the page-level list, read whole: a save writes its names with or
    // without a face.
    rows = sql::Run(statements, kSelectNames, page);
    while (rows && rows->Next()) {
        const int number = sql::ReadInt(*rows, 0);
        const int place = sql::ReadInt(*rows, 1);
        // Number 0 passes on purpose and becomes row -1 below. A place below 1 also passes and is
        // refused by SetName, which ends the whole read, so nothing is cached.
        if (number < 0 || number > kMaxRowNumber || place > kMaxRowPosition)
            continue;
        const int row = number - 1;
        // Place 3 in a row with no names yet has index 2: two blank places are filled in before
        // it, so gaps in the stored places keep the later names where they were.
        const int index = place - 1;
        CGroupNamePosition position = ReadPosition(*rows);
        // A NULL face id means that no face is stored for the position.
        if (!IsNull(*rows, 7))
            ReadFace(*rows, position.face);
        // The names data refuses a row without a row record and a place below 1.
        while (names.GetNameCount(row) < index)
            names.AppendName(row, CGroupNamePosition());
        if (names.GetNameCount(row) == index)
            names.AppendName(row, position);
        else
            names.SetName(row, index, position);
    }
    return record;
}

// The ids stand in the order of the query until GetGroups sorts the same vector. The reference
// shows later additions and removals, so callers must not hold it across a change of the pages.
const std::vector<CObjectID>& CGroupsSql::GetGroupIdList()
{
    if (m_idsStale) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectJobPages, {sql::JobValue(m_context.GetJobId())});
        const QList<CObjectID> ids = sql::ReadIdColumn(rows.get());
        m_ids.assign(ids.begin(), ids.end());
        m_idsSorted = false;
        // Cleared only after the ids are in place; if the query throws, the next call asks again.
        m_idsStale = false;
    }
    return m_ids;
}

QList<CObjectID> CGroupsSql::GetGroups()
{
    GetGroupIdList();
    if (!m_idsSorted) {
        // std::unique drops only neighbouring repeats, so the sort has to come first. The flag
        // spares both steps until a page is added or the list is read again.
        std::sort(m_ids.begin(), m_ids.end());
        m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
        m_idsSorted = true;
    }
    return QList<CObjectID>(m_ids.begin(), m_ids.end());
}

bool CGroupsSql::FolderHasGroup(const CObjectID& folder) { return !GetFolderGroup(folder).IsEmpty(); }

// Only the page's own entry is recorded: the folder's entry names the folder's oldest
// page, which this page need not be.
CObjectID CGroupsSql::GetGroupFolder(const CObjectID& group)
{
    if (!m_pageFolder.Has(group)) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectPageFolder, {sql::IdValue(group)});
        m_pageFolder.Set(group, sql::ReadSingleId(rows.get()));
    }
    return m_pageFolder.Get(group);
}

CObjectID CGroupsSql::GetFolderGroup(const CObjectID& folder)
{
    if (!m_folderPage.Has(folder)) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectFolderPage, {sql::IdValue(folder)});
        const CObjectID page = sql::ReadSingleId(rows.get());
        m_folderPage.Set(folder, page);
        // A page that was found also answers GetGroupFolder. Without this check the empty id would
        // be given a folder.
        if (!page.IsEmpty())
            m_pageFolder.Set(page, folder);
    }
    return m_folderPage.Get(folder);
}

// Every row is given a key when it is inserted.
CStringW CGroupsSql::GetOrCreateGroupKey(const CObjectID& group) { return GetGroupKey(group); }

CStringW CGroupsSql::GetGroupKey(const CObjectID& group) { return GetGroupRecord(group).key; }

// Asks the database each time with the job's id and does not look at cached records.
CObjectID CGroupsSql::FindGroupByKey(const CStringW& key)
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectPageByKey, {sql::JobValue(m_context.GetJobId()), sql::Value(key)});
    return sql::ReadSingleId(rows.get());
}

CGroupDescription CGroupsSql::GetGroupDescription(const CObjectID& group)
{
    return GetGroupRecord(group).description;
}

QList<CGroupImage> CGroupsSql::GetGroupImages(const CObjectID& group) { return GetGroupRecord(group).images; }

CGroupNames CGroupsSql::GetGroupNames(const CObjectID& group)
{
    PageRecord& record = GetGroupRecord(group);
    // A page without names hands out a handle on the cached data all the same.
    record.names.Data();
    return record.names;
}

CGroupCopies CGroupsSql::GetGroupCopies(const CObjectID& group) { return GetGroupRecord(group).copies; }

CGroupVersions CGroupsSql::GetGroupVersions(const CObjectID& group) { return GetGroupRecord(group).versions; }

// The first call for an image loads its pages; after that AddGroup, SetGroupImages and RemoveGroup
// keep the links current. The set gives each page once, in id order.
QList<CObjectID> CGroupsSql::GetImageGroups(const CObjectID& image)
{
    if (!m_imageLinks.Has(image)) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectImagePages, {sql::IdValue(image)});
        for (const CObjectID& page : sql::ReadIdColumn(rows.get()))
            m_imageLinks.AddLink(image, page);
    }
    const std::set<CObjectID> pages = m_imageLinks.Get(image);
    return QList<CObjectID>(pages.begin(), pages.end());
}

// Keeps the order of the page and repeats an image that is listed twice.
QList<CObjectID> CGroupsSql::GetGroupImageIDs(const CObjectID& group)
{
    QList<CObjectID> ids;
    for (const CGroupImage& entry : GetGroupRecord(group).images)
        ids.append(entry.ImageId);
    return ids;
}

// The page's own description wins; without one the folder's name is used, and a page with neither
// has an empty name.
CStringW CGroupsSql::GetGroupName(const CObjectID& group)
{
    const CStringW description = GetGroupRecord(group).description.Description;
    if (!description.empty())
        return description;
    const CObjectID folder = GetGroupFolder(group);
    return folder.IsEmpty() ? CStringW() : m_context.Store().GetFolderName(folder);
}

CStringW CGroupsSql::GetGroupFolderPath(const CObjectID& group)
{
    CTheDocumentImpl& store = m_context.Store();
    CStringW path;
    std::set<CObjectID> seen;
    // Each step puts the parent's name in front, so the top folder ends up first.
    for (CObjectID folder = GetGroupFolder(group); !folder.IsEmpty() && seen.insert(folder).second;
         folder = store.GetParentFolder(folder))
        path = path.empty() ? store.GetFolderName(folder) : store.GetFolderName(folder) + u", " + path;
    return path;
}

QList<CObjectID> CGroupsSql::GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType)
{
    return QueryItemGroups(item, &subType);
}

QList<CObjectID> CGroupsSql::GetItemGroups(const CObjectID& item) { return QueryItemGroups(item, nullptr); }

// A null subType means no filter and is passed as NULL. An empty text is still a filter, so the
// two public calls differ even for an empty subtype.
QList<CObjectID> CGroupsSql::QueryItemGroups(const CObjectID& item, const CStringW* subType)
{
    if (item.IsEmpty())
        return {};
    CTheDocumentImpl& store = m_context.Store();
    // The subject's folder and its ancestors, nearest first; a loop in the tree ends the walk.
    CStringW chain;
    int depth = 0;
    std::set<CObjectID> seen;
    for (CObjectID folder = store.GetItemFolder(item); !folder.IsEmpty() && seen.insert(folder).second;
         folder = store.GetParentFolder(folder)) {
        // For a folder f3 in f2 in f1 the chain is "f3,f2,f1" and depth ends at 3, so 4 is passed
        // below.
        chain += (chain.empty() ? CStringW() : CStringW(u",")) + folder.text();
        ++depth;
    }
    const sql::Value filter = subType ? sql::Value(*subType) : sql::Value();
    const sql::Value subject = sql::IdValue(item);
    // The eleven values follow the order of the statement's parameters, so a value used in several
    // places is passed again for each of them.
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectItemPages,
                 {subject, filter, filter, sql::Value(chain), sql::Value(chain), filter, filter,
                  sql::Value(std::int32_t(depth + 1)), subject, filter, filter});
    return sql::ReadIdColumn(rows.get());
}

// Writing

CObjectID CGroupsSql::AddGroup(const CObjectID& folder, const CGroupDescription& description,
                               const CGroupVersions& versions, const CGroupCopies& copies,
                               const QList<CGroupImage>& images)
{
    sql::StatementCache& statements = m_context.Statements();
    const CStringW defaultFormat = sql::RunForValue(statements, kSelectDefaultNameFormat).ToCString();
    // Each version keeps its own name format; the job database's default stands in for a
    // version without one.
    CGroupVersions stored = versions;
    // Decided on the versions as given. Once the default name format is filled in, an unset base
    // version would no longer count as empty.
    const bool writeVersions = !StoresNoVersions(versions);
    if (writeVersions) {
        if (stored.BaseVersion.NameFormat.empty())
            stored.BaseVersion.NameFormat = defaultFormat;
        for (auto& entry : stored.Versions)
            if (entry.second.NameFormat.empty())
                entry.second.NameFormat = defaultFormat;
    }

    // Page, versions and images are stored together or not at all. The page goes in first: the
    // version and image statements are given no page id.
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kInsertPage,
                 {sql::JobValue(m_context.GetJobId()), sql::IdValue(folder), TextOrNull(description.Description),
                  Small(copies.CopiesFrom), Small(copies.ExplicitCopies), Small(copies.ExtraCopies),
                  TextOrNull(description.SubType)});
        if (writeVersions) {
            // Runs to the size of the order inclusive, because sequence 0 is the base version: two
            // further versions make three rows, 0 to 2.
            for (int sequence = 0; sequence <= stored.Order.size(); ++sequence) {
                const CGroupVersion version = VersionAt(stored, sequence);
                sql::Params values{Small(sequence)};
                AddVersionTexts(values, sequence, version);
                values.push_back(TextOrNull(version.NameFormat));
                sql::Run(statements, kInsertNewPageVersion, values);
            }
        }
        for (int i = 0; i < images.size(); ++i)
            sql::Run(statements, kInsertNewPageImage,
                     {Small(i + 1), sql::IdValue(images.at(i).ImageId), TextOrNull(images.at(i).Description)});
    });

    const CObjectID group(sql::RunForValue(statements, kSelectLastInsertId).ToCString());
    PageRecord record;
    // The database made the key during the insert, so it is read back for the cache.
    record.key = sql::RunForValue(statements, kSelectPageKey, {sql::IdValue(group)}).ToCString();
    record.description = description;
    // The copy with the default name formats filled in, so that the cache matches the rows
    // written.
    record.versions = stored;
    record.images = images;
    record.copies = copies;
    m_records[group] = std::move(record);
    // A stale list is left alone, since the next query replaces it as a whole.
    if (!m_idsStale) {
        m_ids.push_back(group);
        m_idsSorted = false;
    }
    m_pageFolder.Set(group, folder);
    if (!folder.IsEmpty())
        m_folderPage.Set(folder, group);
    LinkKnownImages(group, images);

    // Fired last, so a handler that asks the store about the new page finds the caches already
    // filled.
    m_context.FireEvent(AddGroupEvent(group, folder));
    return group;
}

// After the delete the page leaves every cache: the id list, the records, both folder maps and the
// image links. Leaving one out would let a later lookup return a page that is gone.
void CGroupsSql::RemoveGroup(const CObjectID& group)
{
    sql::Run(m_context.Statements(), kDeletePage, {sql::IdValue(group)});
    if (!m_idsStale)
        m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), group), m_ids.end());
    m_records.erase(group);
    m_pageFolder.Remove(group);
    m_folderPage.RemoveIdsOf(group);
    m_imageLinks.RemoveValue(group);
    m_context.FireEvent(RemoveGroupEvent(group));
}

// The key is not announced: it is no part of what a page shows.
CStringW CGroupsSql::RenewGroupKey(const CObjectID& group)
{
    const CStringW key = MakeRandomKey();
    sql::Run(m_context.Statements(), kUpdatePageKey, {sql::Value(key), sql::IdValue(group)});
    // Only a record already cached is corrected; for another page the new key comes with its first
    // read.
    const auto cached = m_records.find(group);
    if (cached != m_records.end())
        cached->second.key = key;
    return key;
}

// The table is written first, so a statement that throws leaves the cache as it was. If the page
// was not cached, GetGroupRecord reads it with the new values already in it.
void CGroupsSql::SetGroupDescription(const CObjectID& group, const CGroupDescription& description)
{
    sql::Run(m_context.Statements(), kUpdateDescription,
             {TextOrNull(description.Description), TextOrNull(description.SubType), sql::IdValue(group)});
    GetGroupRecord(group).description = description;
    m_context.FireEvent(GroupChangedEvent(group));
    // GetGroupName prefers the description, so a new description may also change the page's name.
    m_context.FireEvent(GroupNameChangedEvent(group));
}

void CGroupsSql::SetGroupCopies(const CObjectID& group, const CGroupCopies& copies)
{
    sql::Run(m_context.Statements(), kUpdateCopies,
             {Small(copies.CopiesFrom), Small(copies.ExplicitCopies), Small(copies.ExtraCopies), sql::IdValue(group)});
    // The reserved value has no column: it lives in the cache only.
    GetGroupRecord(group).copies = copies;
    m_context.FireEvent(GroupChangedEvent(group));
}

// Overwrites the places from 1 up and then deletes the rest. Going from five images to three
// writes places 1 to 3 and deletes from 4; an empty list deletes from 1. The transaction keeps a
// half-written list from being stored.
void CGroupsSql::SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images)
{
    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        for (int i = 0; i < images.size(); ++i)
            sql::Run(statements, kUpsertImage,
                     {sql::IdValue(group), Small(i + 1), sql::IdValue(images.at(i).ImageId),
                      TextOrNull(images.at(i).Description)});
        sql::Run(statements, kDeleteImagesFrom, {sql::IdValue(group), Small(images.size() + 1)});
    });
    GetGroupRecord(group).images = images;
    // All links of the page go before the new ones are added; the other way round the new links
    // would be removed as well.
    m_imageLinks.RemoveValue(group);
    LinkKnownImages(group, images);
    m_context.FireEvent(GroupChangedEvent(group));
    m_context.FireEvent(GroupImagesChangedEvent(group, images));
}

void CGroupsSql::SetGroupVersions(const CObjectID& group, const CGroupVersions& versions)
{
    sql::StatementCache& statements = m_context.Statements();
    // Two further versions give a count of 3: sequences 0 to 2 are written and the delete starts
    // at 3. Without versions the count is 0 and the delete starts at the base version.
    const int count = StoresNoVersions(versions) ? 0 : int(versions.Order.size()) + 1;
    sql::InTransaction(m_context.Connection(), [&] {
        for (int sequence = 0; sequence < count; ++sequence) {
            const CGroupVersion version = VersionAt(versions, sequence);
            sql::Params values{sql::IdValue(group), Small(sequence)};
            AddVersionTexts(values, sequence, version);
            // Written as given; unlike AddGroup, no default name format is filled in.
            values.push_back(sql::Value(version.NameFormat));
            sql::Run(statements, kUpsertVersion, values);
        }
        sql::Run(statements, kDeleteVersionsFrom, {sql::IdValue(group), Small(count)});
    });
    // The cache keeps the caller's version keys until the record is read again and new keys are
    // handed out.
    GetGroupRecord(group).versions = versions;
    m_context.FireEvent(GroupChangedEvent(group));
    m_context.FireEvent(GroupVersionsChangedEvent(group, versions));
}

void CGroupsSql::SetGroupNames(const CObjectID& group, const CGroupNames& names)
{
    // Equal names write nothing and fire no event, so saving an unchanged page costs only the
    // comparison.
    if (SameNames(GetGroupRecord(group).names, names))
        return;
    const CGroupNames::DATA& data = names.Data();
    // Page-level names add a round with r = -1, stored as number 0. With two rows the numbers are
    // then 0, 1 and 2; without page-level names the loop starts at number 1.
    const int first = data.pageNames.names.isEmpty() ? 0 : -1;
    const int firstNumber = first + 1;
    const sql::Value page = sql::IdValue(group);
    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        for (int r = first; r < data.rows.size(); ++r) {
            const CGroupNameRow& row = r < 0 ? data.pageNames : data.rows.at(r);
            const int number = r + 1;
            // The page-level list has no title or type of its own.
            sql::Run(statements, kUpsertRow,
                     {page, Small(number), Small(r < 0 ? 0 : row.type), r < 0 ? sql::Value() : TextOrNull(row.description)});
            for (int p = 0; p < row.names.size(); ++p) {
                const CGroupNamePosition& position = row.names.at(p);
                // Only the column of the position's type gets a value and the other is NULL, so
                // changing a text into a subject clears the old text.
                const bool text = position.type == CGroupNamePosition::Text;
                const bool subject = position.type == CGroupNamePosition::Subject;
                sql::Run(statements, kUpsertName,
                         {page, Small(number), Small(p + 1), Small(position.type),
                          text ? TextOrNull(position.text) : sql::Value(),
                          subject ? sql::IdValue(position.subjectId) : sql::Value(), TextOrNull(position.prefix),
                          TextOrNull(position.suffix)});
                // The face statements are given neither page, row nor place, so they have to
                // follow the name statement of their position directly.
                if (HasFace(position)) {
                    const CImageFace& face = position.face.Face;
                    // Template type and bytes are stored as a pair: if either is missing, both
                    // columns become NULL.
                    const bool withTemplate = face.TemplateType != 0 && !face.TemplateValue.isEmpty();
                    sql::Run(statements, kUpsertFace,
                             {sql::Value(position.face.FaceId), sql::Value(face.CaptureX), sql::Value(face.CaptureY),
                              sql::Value(face.CaptureCX), sql::Value(face.CaptureCY),
                              withTemplate ? sql::Value(std::uint32_t(face.TemplateType)) : sql::Value(),
                              withTemplate ? sql::Value::FromBlob(face.TemplateValue) : sql::Value(),
                              sql::IdValue(position.face.SubjectId)});
                } else {
                    sql::Run(statements, kDeleteFace);
                }
            }
        }
        // For two rows without page-level names the bounds passed are 1 and 3, and with page-level
        // names 0 and 3.
        sql::Run(statements, kDeleteRowsOutside, {page, Small(firstNumber), Small(data.rows.size() + 1)});
        // A second pass over the same rows, for places beyond the new end: a row with four names
        // passes 5, an empty row 1.
        for (int r = first; r < data.rows.size(); ++r) {
            const CGroupNameRow& row = r < 0 ? data.pageNames : data.rows.at(r);
            sql::Run(statements, kDeleteNamesPast,
                     {page, Small(firstNumber), Small(r + 1), Small(row.names.size() + 1)});
        }
    });
    // The cache shares the data with the caller's handle. A later edit through either handle
    // detaches first, so the cached names do not change along with the caller's.
    GetGroupRecord(group).names = names;
    m_context.FireEvent(GroupNamesChangedEvent(group));
    m_context.FireEvent(GroupChangedEvent(group));
}

// The loop runs over its own list of pages, which matters because SetGroupImages changes the image
// links on each round.
void CGroupsSql::RemoveImageFromGroups(const CObjectID& image)
{
    for (const CObjectID& group : GetImageGroups(image)) {
        QList<CGroupImage> list = GetGroupImages(group);
        // Takes out every entry of the image, and the remaining ones move up to close the gaps.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const CGroupImage& entry) { return entry.ImageId.text() == image.text(); }),
                   list.end());
        // Each page is saved in its own transaction with its own events; if one fails, the pages
        // before it stay changed.
        SetGroupImages(group, list);
    }
}
