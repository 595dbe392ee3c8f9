#include "document/people/peoplewkz.h"

#include "document/people/detailsstoragewkz.h"
#include "document/store/wkzstorecontext.h"

// Identifying-text index

void CIdentifyingTextIndex::Enter(const CStringW& text, const CObjectID& id)
{
    m_entries.emplace(text, id);
}

void CIdentifyingTextIndex::Remove(const CObjectID& id)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second == id ? m_entries.erase(it) : std::next(it);
}

QList<CObjectID> CIdentifyingTextIndex::Find(const CStringW& text) const
{
    QList<CObjectID> found;
    const auto range = m_entries.equal_range(text);
    for (auto it = range.first; it != range.second; ++it)
        found.append(it->second);
    return found;
}

// The people

CPeopleWkz::CPeopleWkz(CWkzStoreContext& context, CDetailsWkz& details)
    : m_context(context), m_details(details)
{
    // The sort names and the ID-text indexes are built over the fields.
    m_context.hooks.subjectFieldsChanged = [this] { DropItemTextCaches(); };
    m_context.hooks.familyFieldsChanged = [this] { m_familyIdIndex.Invalidate(); };
}

CPeopleWkz::~CPeopleWkz()
{
    m_context.hooks.subjectFieldsChanged = nullptr;
    m_context.hooks.familyFieldsChanged = nullptr;
}

void CPeopleWkz::Reset()
{
    folders.Clear();
    folderParents.Clear();
    imageFolders.Clear();
    folderImages.Clear();
    itemFolders.Clear();
    itemHome.Clear();
    relationships.Clear();
    familyFolders.Clear();
    familyHome.Clear();
    groupFolders.Clear();
    compositeFolders.Clear();
    items.Clear();
    familySets.Clear();
    families.Clear();
    familySet.Clear();
    familyMembers.Clear();
    memberInfo.Clear();
    DropItemTextCaches();
    m_familyIdIndex.Invalidate();
    m_onlineFlagsToldOf = false;
    m_heightSettings = HeightSettings();
}

void CPeopleWkz::Load()
{
    CDetailsStorageWKZ(m_context.GetRootStorage(), m_context.IsReadOnly()).Load(*this);
}

void CPeopleWkz::Save()
{
    CDetailsStorageWKZ(m_context.GetRootStorage(), m_context.IsReadOnly()).Save(*this);
}

bool CPeopleWkz::ImageExists(const CObjectID& image) const
{
    return m_context.ImageExists(image);
}

void CPeopleWkz::DropItemTextCaches()
{
    m_sortNames.clear();
    m_itemIdIndex.Invalidate();
}

void CPeopleWkz::DropItemText(const CObjectID& item)
{
    m_sortNames.erase(item);
    m_itemIdIndex.Invalidate();
}

void CPeopleWkz::Changed()
{
    m_context.SetDirty();
}

void CPeopleWkz::FireEvent(Event& event)
{
    m_context.FireEvent(event);
}

bool CPeopleWkz::RepairFolderTree()
{
    // A folder whose walk up meets itself closes a cycle: cutting its link to the top
    // level breaks it, and the folders below it keep their places.
    bool repaired = false;
    for (const CObjectID& folder : folderParents.GetAllChildren()) {
        std::set<CObjectID> seen{folder};
        CObjectID p = folderParents.GetParent(folder);
        while (!p.IsEmpty()) {
            if (p == folder) {
                folderParents.SetParent(folder, CObjectID());
                repaired = true;
                break;
            }
            if (!seen.insert(p).second)
                break; // a cycle above this folder: its own members are cut in turn
            p = folderParents.GetParent(p);
        }
    }
    return repaired;
}
