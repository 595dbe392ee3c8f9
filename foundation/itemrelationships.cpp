#include "foundation/itemrelationships.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const WORD kRelationshipsSchema = 0x0100;

bool sameId(const CObjectID& a, const CObjectID& b)
{
    return !(a < b) && !(b < a);
}

} // namespace

void CItemRelationships::Set(const CObjectID& item, const CObjectID& folder,
                             const std::optional<CStringW>& text)
{
    ItemTexts& texts = m_byFolder[folder];
    const auto it = texts.find(item);
    if (it != texts.end()) {
        if (text)
            it->second = *text;
        return;
    }
    texts.emplace(item, text ? *text : CStringW());
    m_byItem.emplace(item, folder);
}

bool CItemRelationships::Has(const CObjectID& item, const CObjectID& folder) const
{
    const auto it = m_byFolder.find(folder);
    return it != m_byFolder.end() && it->second.count(item) != 0;
}

const CStringW& CItemRelationships::GetText(const CObjectID& item, const CObjectID& folder) const
{
    const auto it = m_byFolder.find(folder);
    if (it == m_byFolder.end())
        THROW_HR(E_INVALIDARG);
    const auto text = it->second.find(item);
    if (text == it->second.end())
        THROW_HR(E_INVALIDARG);
    return text->second;
}

QList<CObjectID> CItemRelationships::GetItems(const CObjectID& folder) const
{
    QList<CObjectID> items;
    const auto it = m_byFolder.find(folder);
    if (it != m_byFolder.end()) {
        for (const auto& entry : it->second)
            items.append(entry.first);
    }
    return items;
}

QList<CObjectID> CItemRelationships::GetFolders(const CObjectID& item) const
{
    QList<CObjectID> folders;
    const auto range = m_byItem.equal_range(item);
    for (auto it = range.first; it != range.second; ++it)
        folders.append(it->second);
    return folders;
}

QList<CObjectID> CItemRelationships::GetItemPerLink() const
{
    QList<CObjectID> items;
    for (const auto& node : m_byItem)
        items.append(node.first);
    return items;
}

// Both sides find the pair by identifier order, so two spellings of one number ("7", "07")
// never leave a node behind that the folder side no longer holds.
void CItemRelationships::Remove(const CObjectID& item, const CObjectID& folder)
{
    const auto it = m_byFolder.find(folder);
    if (it != m_byFolder.end())
        it->second.erase(item);

    const auto range = m_byItem.equal_range(item);
    for (auto node = range.first; node != range.second; ++node) {
        if (sameId(node->second, folder)) {
            m_byItem.erase(node);
            break;
        }
    }
}

void CItemRelationships::RemoveFolder(const CObjectID& folder)
{
    for (const CObjectID& item : GetItems(folder))
        Remove(item, folder);
}

void CItemRelationships::RemoveItem(const CObjectID& item)
{
    for (const CObjectID& folder : GetFolders(item))
        Remove(item, folder);
}

void CItemRelationships::Clear()
{
    m_byFolder.clear();
    m_byItem.clear();
}

// schema 0x0100 | u32 folders | per folder: id, u32 subjects, per subject: id, wide text
Archive& operator<<(Archive& ar, const CItemRelationships& relationships)
{
    ar.WriteSchema(kRelationshipsSchema);
    ar << DWORD(relationships.Folders().size());
    for (const auto& folder : relationships.Folders()) {
        ar << folder.first << DWORD(folder.second.size());
        for (const auto& item : folder.second)
            ar << item.first << item.second;
    }
    return ar;
}

Archive& operator>>(Archive& ar, CItemRelationships& relationships)
{
    if (ar.ReadSchema() >> 8 != kRelationshipsSchema >> 8)
        THROW_BAD_SCHEMA();
    relationships.Clear();
    LONG folders = 0;
    ar >> folders;
    for (LONG f = 0; f < folders; ++f) {
        CObjectID folder;
        LONG items = 0;
        ar >> folder >> items;
        // A folder written with no subjects keeps its empty entry.
        relationships.m_byFolder[folder];
        for (LONG i = 0; i < items; ++i) {
            CObjectID item;
            CStringW text;
            ar >> item >> text;
            relationships.Set(item, folder, text);
        }
    }
    return ar;
}
