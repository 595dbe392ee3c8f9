#include "foundation/masklist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "foundation/profilefields.h"
#include "platform/profile.h"

namespace {

const WORD kListSchema = 0x0100;
const WORD kMaskSchema = 0x0100;

const char kMaskSection[] = "Masks";

// The values Load reads and Save writes, each with its default as the fallback.
template <class Settings, class Visit>
void ForEachMaskValue(Settings& settings, const Visit& visit)
{
    const MaskSettings defaults;
    visit("Path", settings.Path, defaults.Path);
    visit("Reference", settings.Reference, defaults.Reference);
    visit("KeepPath", settings.KeepPath, defaults.KeepPath);
    visit("FromField", settings.FromField, defaults.FromField);
}

} // namespace

void CMaskList::Set(const CObjectID& id, const CMaskEntry& entry)
{
    m_masks.insert_or_assign(id, entry);
    m_changed = true;
}

const CMaskEntry& CMaskList::Get(const CObjectID& id) const
{
    const auto it = m_masks.find(id);
    if (it == m_masks.end())
        THROW_HR(E_INVALIDARG);
    return it->second;
}

void CMaskList::Remove(const CObjectID& id)
{
    const auto it = m_masks.find(id);
    if (it == m_masks.end())
        THROW_HR(E_INVALIDARG);
    m_masks.erase(it);
    m_changed = true;
}

void CMaskList::Clear()
{
    m_masks.clear();
}

CMaskList::Position CMaskList::GetFirst() const
{
    Position position;
    position.m_node = m_masks.begin();
    position.m_valid = position.m_node != m_masks.end();
    return position;
}

CMaskList::Position CMaskList::GetNext(const Position& position) const
{
    Position next;
    if (!position.m_valid)
        return next;
    next.m_node = std::next(position.m_node);
    next.m_valid = next.m_node != m_masks.end();
    return next;
}

void CMaskList::GetAt(const Position& position, CObjectID& id, CMaskEntry& entry) const
{
    if (!position.m_valid)
        THROW_HR(E_HANDLE);
    id = position.m_node->first;
    entry = position.m_node->second;
}

// schema 0x0100 | u32 count | per mask: id, schema 0x0100, code, text, i32 number, u32 0
Archive& operator<<(Archive& ar, const CMaskList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.Masks().size());
    for (const auto& mask : list.Masks()) {
        ar << mask.first;
        ar.WriteSchema(kMaskSchema);
        ar << mask.second.Code << mask.second.Text << mask.second.Number << DWORD(0);
    }
    return ar;
}

Archive& operator>>(Archive& ar, CMaskList& list)
{
    if (ar.ReadSchema() >> 8 != kListSchema >> 8)
        THROW_BAD_SCHEMA();
    list.m_masks.clear();
    list.m_changed = true;
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CObjectID id;
        ar >> id;
        if (ar.ReadSchema() >> 8 != kMaskSchema >> 8)
            THROW_BAD_SCHEMA();
        CMaskEntry entry;
        DWORD reserved = 0;
        ar >> entry.Code >> entry.Text >> entry.Number >> reserved;
        list.m_masks.insert_or_assign(id, entry);
    }
    return ar;
}

MaskSettings& GetMaskSettings()
{
    static MaskSettings settings;
    return settings;
}

void LoadMaskSettings()
{
    ForEachMaskValue(GetMaskSettings(), ProfileReader{kMaskSection});
}

void SaveMaskSettings()
{
    ForEachMaskValue(GetMaskSettings(), ProfileWriter{kMaskSection});
}
