/*
 * Keeps background entries keyed by identifier and moves them to and from an archive. Lookups and
 * removals raise E_INVALIDARG for an unknown id, while Set adds or replaces. A walk starts at
 * GetFirst, reads with GetAt and steps with GetNext until the position is no longer valid. Writing
 * and reading must keep the same field order.
 */
#include "document/resources/backgroundlist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

constexpr WORD kListSchema = 0x0100;
constexpr WORD kEntrySchema = 0x0100;

// The source the archive failures of this record name.
constexpr const char kSource[] = "backgrounds";

void CheckMajor(WORD schema, WORD expected, int line)
{
    // The high byte is the major version: 0x0105 passes against 0x0100, while 0x0200 gives 2
    // against 1 and raises.
    if (schema >> 8 != expected >> 8)
        throw Archive::BadSchema(kSource, line);
}

} // namespace

bool operator==(const CBackgroundList::Entry& a, const CBackgroundList::Entry& b)
{
    return a.Code == b.Code && a.Text == b.Text && a.Value == b.Value;
}

CBackgroundList::Entry& CBackgroundList::Get(const CObjectID& id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        THROW_HR(E_INVALIDARG);
    return it->second;
}

const CBackgroundList::Entry& CBackgroundList::Get(const CObjectID& id) const
{
    // The mutable overload only searches, so dropping const here changes nothing in the list.
    return const_cast<CBackgroundList*>(this)->Get(id);
}

void CBackgroundList::Set(const CObjectID& id, const Entry& entry)
{
    m_entries.insert_or_assign(id, entry);
}

void CBackgroundList::Remove(const CObjectID& id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        THROW_HR(E_INVALIDARG);
    m_entries.erase(it);
}

CBackgroundList::CListPos CBackgroundList::GetFirst() const
{
    CListPos position;
    position.m_node = m_entries.begin();
    position.m_valid = position.m_node != m_entries.end();
    return position;
}

CBackgroundList::CListPos CBackgroundList::GetNext(const CListPos& position) const
{
    CListPos next;
    // Advancing past the end is undefined, so a spent position yields a default one instead.
    if (!position.m_valid)
        return next;
    next.m_node = std::next(position.m_node);
    next.m_valid = next.m_node != m_entries.end();
    return next;
}

void CBackgroundList::GetAt(const CListPos& position, CObjectID& id, Entry& entry) const
{
    if (!position.m_valid)
        THROW_HR(E_HANDLE);
    id = position.m_node->first;
    entry = position.m_node->second;
}

// schema 0x0100 | u32 count | per entry: id, schema 0x0100, code, text, i32 value, u32 0
Archive& operator<<(Archive& ar, const CBackgroundList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.Entries().size());
    for (const auto& [id, entry] : list.Entries()) {
        ar << id;
        ar.WriteSchema(kEntrySchema);
        ar << entry.Code << entry.Text << entry.Value << DWORD(0);
    }
    return ar;
}

Archive& operator>>(Archive& ar, CBackgroundList& list)
{
    CheckMajor(ar.ReadSchema(), kListSchema, __LINE__);
    // Cleared only after the list schema is accepted, so a wrong major version leaves the old
    // entries; a failure further on leaves those read so far.
    list.m_entries.clear();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CObjectID id;
        ar >> id;
        CheckMajor(ar.ReadSchema(), kEntrySchema, __LINE__);
        CBackgroundList::Entry entry;
        DWORD reserved = 0;
        ar >> entry.Code >> entry.Text >> entry.Value >> reserved;
        // A repeated id keeps the entry read last.
        list.m_entries.insert_or_assign(id, entry);
    }
    return ar;
}
