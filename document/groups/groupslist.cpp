/*
 * Keeps the group pages of a job in a list, with indexes by id and by key and the links from pages
 * to images. The id index holds list iterators, which stay valid while other pages come and go.
 * Set, SetKey, Remove and Clear change the records and indexes together, while Get hands out the
 * record itself. The archive operators write the pages in id order and read them back through Set,
 * which rebuilds the indexes.
 */
#include "document/groups/groupslist.h"

#include "foundation/archive.h"
#include "foundation/archivecounted.h"
#include "foundation/myexception.h"

#include <algorithm>

namespace {

// Failures name this list's own source and lines, which peers of the job file report.
constexpr const char* kSource = "groupslist";
// Reported with the error and independent of where the code stands now.
constexpr int kLineNoPage = 193;
constexpr int kLineRemoveNoPage = 202;
constexpr int kLineListSchema = 363;

constexpr WORD kListSchema = 0x0100;

// #code puts the name of the code, such as "E_INVALIDARG", into the exception beside its value.
#define GROUPS_FAIL(code, line) throw CMyException((code), #code, kSource, (line))

QList<CObjectID> Sorted(QList<CObjectID> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

CGroupsList::CGroupsList() = default;
CGroupsList::~CGroupsList() = default;

void CGroupsList::Set(const CObjectID& page, const CGroupPage& record)
{
    const auto found = m_byId.find(page);
    if (found == m_byId.end()) {
        m_pages.emplace_back(page, record);
        m_byId.emplace(page, std::prev(m_pages.end()));
        EnterKey(page, record.Key);
    } else {
        CGroupPage& stored = found->second->second;
        // The old key leaves the index while the stored record still holds it; after the
        // assignment below it would be lost.
        if (stored.Key != record.Key) {
            DropKey(page, stored.Key);
            EnterKey(page, record.Key);
        }
        // A caller may hand back the very record it was given by Get.
        if (&stored != &record)
            stored = record;
    }
    // found still equals end() after a page was added, since inserting into a map does not change
    // end(). The links are renewed even when the record is the stored one.
    LinkImages(page, found == m_byId.end() ? record : found->second->second);
}

CGroupPage& CGroupsList::Get(const CObjectID& page)
{
    const auto found = m_byId.find(page);
    if (found == m_byId.end())
        GROUPS_FAIL(E_INVALIDARG, kLineNoPage);
    return found->second->second;
}

const CGroupPage& CGroupsList::Get(const CObjectID& page) const
{
    return const_cast<CGroupsList*>(this)->Get(page);
}

void CGroupsList::SetKey(const CObjectID& page, const CStringW& key)
{
    CGroupPage& stored = Get(page);
    DropKey(page, stored.Key);
    stored.Key = key;
    EnterKey(page, key);
}

void CGroupsList::Remove(const CObjectID& page)
{
    const auto found = m_byId.find(page);
    if (found == m_byId.end())
        GROUPS_FAIL(E_INVALIDARG, kLineRemoveNoPage);
    // The key is read from the record, so this comes before the erase; the id entry goes last
    // because it holds the list iterator.
    DropKey(page, found->second->second.Key);
    m_pageImages.RemoveLeft(page);
    m_pages.erase(found->second);
    m_byId.erase(found);
}

void CGroupsList::Clear()
{
    m_pages.clear();
    m_byId.clear();
    m_byKey.clear();
    m_pageImages.Clear();
}

QList<CObjectID> CGroupsList::GetIds() const
{
    QList<CObjectID> ids;
    ids.reserve(int(m_byId.size()));
    for (const auto& entry : m_byId)
        ids.append(entry.first);
    return ids;
}

CObjectID CGroupsList::FindByKey(const CStringW& key) const
{
    // EnterKey never indexes an empty key, so pages without one cannot be found this way.
    if (key.empty())
        return CObjectID();
    const auto found = m_byKey.find(key);
    return found == m_byKey.end() ? CObjectID() : found->second;
}

QList<CObjectID> CGroupsList::GetPageImages(const CObjectID& page) const
{
    return Sorted(m_pageImages.GetLefts(page));
}

QList<CObjectID> CGroupsList::GetImagePages(const CObjectID& image) const
{
    return Sorted(m_pageImages.GetRights(image));
}

void CGroupsList::EnterKey(const CObjectID& page, const CStringW& key)
{
    if (!key.empty())
        m_byKey[key] = page;
}

// Two pages read with one key: the index entry belongs to the one entered last, and only
// that page takes it out.
void CGroupsList::DropKey(const CObjectID& page, const CStringW& key)
{
    const auto found = m_byKey.find(key);
    if (found != m_byKey.end() && found->second == page)
        m_byKey.erase(found);
}

void CGroupsList::LinkImages(const CObjectID& page, const CGroupPage& record)
{
    // Old links go first, or an image taken off the page would stay linked.
    m_pageImages.RemoveLeft(page);
    for (const CGroupImage& image : record.Images)
        m_pageImages.Add(page, image.ImageId);
}

Archive& operator<<(Archive& ar, const CGroupsList& list)
{
    ar.WriteSchema(kListSchema);
    const QList<CObjectID> ids = list.GetIds();
    ar << DWORD(ids.size());
    for (const CObjectID& id : ids)
        ar << id << list.Get(id);
    return ar;
}

Archive& operator>>(Archive& ar, CGroupsList& list)
{
    // Emptied before the schema check, so a wrong schema also leaves an empty list.
    list.Clear();
    if ((ar.ReadSchema() >> 8) != (kListSchema >> 8))
        throw Archive::BadSchema(kSource, kLineListSchema);
    ReadCountedPairs<DWORD, CObjectID, CGroupPage>(
        ar, [&list](const CObjectID& id, const CGroupPage& page) { list.Set(id, page); });
    return ar;
}
