#include "foundation/masklist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/profile.h"

namespace {

const WORD kListSchema = 0x0100;
const WORD kMaskSchema = 0x0100;

const char kMaskSection[] = "Masks";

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
    MaskSettings& settings = GetMaskSettings();
    const MaskSettings defaults;
    settings.Path = GetProfileString(kMaskSection, QStringLiteral("Path"), defaults.Path);
    settings.Reference = GetProfileInt(kMaskSection, QStringLiteral("Reference"), defaults.Reference) != 0;
    settings.KeepPath = GetProfileInt(kMaskSection, QStringLiteral("KeepPath"), defaults.KeepPath) != 0;
    settings.FromField = GetProfileString(kMaskSection, QStringLiteral("FromField"), defaults.FromField);
}

void SaveMaskSettings()
{
    const MaskSettings& settings = GetMaskSettings();
    WriteProfileString(kMaskSection, QStringLiteral("Path"), settings.Path);
    WriteProfileInt(kMaskSection, QStringLiteral("Reference"), settings.Reference ? 1 : 0);
    WriteProfileInt(kMaskSection, QStringLiteral("KeepPath"), settings.KeepPath ? 1 : 0);
    WriteProfileString(kMaskSection, QStringLiteral("FromField"), settings.FromField);
}
