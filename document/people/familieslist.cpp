/*
 * Turns the families part of a job file into archive data and back, and keeps the family sets and
 * member attributes in memory. Writers put a schema word in front of their data, and readers check
 * it before they take any fields, so both sides must keep the same field order. Set and member
 * readers clear their table and then refill it through the same Insert and Set that other callers
 * use. The sets also have a lookup by key, built on demand and dropped whenever a set may have
 * changed.
 */
#include "document/people/familieslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const WORD kSetsSchema = 0x0100;
const WORD kSetSchema = 0x0100;
const WORD kMembersSchema = 0x0100;
const WORD kMemberSchema = 0x0100;

const WORD kRecordLabelled = 0x0300; // + label and flag
const WORD kRecordStamped = 0x0400; // + the creation stamp

// Compares the high bytes alone, so a later minor version still reads: 0x0105 and 0x0100 both give
// 1 and match, while 0x0200 gives 2 and is refused by the callers.
bool majorIs(WORD schema, WORD expected)
{
    return schema >> 8 == expected >> 8;
}

} // namespace

// schema | id | Name | values | fields and values | 0x200+: Key, Tags | 0x300+: Label,
// u8 flag | 0x400: stamp
Archive& operator<<(Archive& ar, const CFamilyRecord& record)
{
    // The flag counts as added data even without a label; otherwise an unstamped record with just
    // the flag would be written in a lower schema and lose it.
    WriteJobRecord(ar, record, kRecordLabelled, kRecordStamped, !record.Label.empty() || record.Flag,
                   [&] { ar << record.Label << BYTE(record.Flag ? 1 : 0); });
    return ar;
}

Archive& operator>>(Archive& ar, CFamilyRecord& record)
{
    ReadJobRecord(ar, record, kRecordStamped, [&](WORD schema) {
        // Older records carry neither field, so both are reset here rather than left at what the
        // passed record held.
        if (schema >= kRecordLabelled) {
            BYTE flag = 0;
            ar >> record.Label >> flag;
            record.Flag = flag != 0;
        } else {
            record.Label.clear();
            record.Flag = false;
        }
    });
    return ar;
}

// ---- the family list ---------------------------------------------------------------------

Archive& operator<<(Archive& ar, const CFamiliesList& list)
{
    return WriteOrderedList(ar, list);
}

Archive& operator>>(Archive& ar, CFamiliesList& list)
{
    return ReadOrderedList<LONG>(ar, list);
}

// ---- family sets -------------------------------------------------------------------------

void CFamilySetsTable::Clear()
{
    m_sets.clear();
    m_keyCache.clear();
}

void CFamilySetsTable::Insert(const CFamilySetRecord& record)
{
    m_sets[record.Id] = record;
    // An overwritten set may have had another key, which the cache would go on finding.
    m_keyCache.clear();
}

void CFamilySetsTable::Remove(const CObjectID& id)
{
    m_sets.erase(id);
    m_keyCache.clear();
}

CFamilySetRecord CFamilySetsTable::Find(const CObjectID& id) const
{
    const auto it = m_sets.find(id);
    return it != m_sets.end() ? it->second : CFamilySetRecord();
}

CFamilySetRecord* CFamilySetsTable::FindForUpdate(const CObjectID& id)
{
    const auto it = m_sets.find(id);
    if (it == m_sets.end())
        return nullptr;
    // Emptied before the pointer goes out, so the caller must finish changing the key before the
    // next FindByKey: that call rebuilds the cache and would not notice a later change.
    m_keyCache.clear();
    return &it->second;
}

CObjectID CFamilySetsTable::FindByKey(const CStringW& key) const
{
    // An empty cache means not built yet. As emplace keeps the first entry for a key, two sets
    // with the same key resolve to the one whose id sorts first.
    if (m_keyCache.empty()) {
        for (const auto& set : m_sets)
            m_keyCache.emplace(set.second.Key, set.first);
    }
    const auto it = m_keyCache.find(key);
    return it != m_keyCache.end() ? it->second : CObjectID();
}

QList<CObjectID> CFamilySetsTable::GetIds() const
{
    QList<CObjectID> ids;
    for (const auto& set : m_sets)
        ids.append(set.first);
    return ids;
}

// schema 0x100 | u32 count | per set: schema 0x100, id, Name, Key, Text, u32 Number
Archive& operator<<(Archive& ar, const CFamilySetsTable& table)
{
    ar.WriteSchema(kSetsSchema);
    ar << DWORD(table.GetSets().size());
    for (const auto& set : table.GetSets()) {
        const CFamilySetRecord& record = set.second;
        ar.WriteSchema(kSetSchema);
        ar << record.Id << record.Name << record.Key << record.Text << record.Number;
    }
    return ar;
}

Archive& operator>>(Archive& ar, CFamilySetsTable& table)
{
    if (!majorIs(ar.ReadSchema(), kSetsSchema))
        THROW_BAD_SCHEMA();
    // Cleared after the schema check, so a table of another major leaves the old sets in place; a
    // bad set further on leaves those read up to then.
    table.Clear();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        if (!majorIs(ar.ReadSchema(), kSetSchema))
            THROW_BAD_SCHEMA();
        CFamilySetRecord record;
        ar >> record.Id >> record.Name >> record.Key >> record.Text >> record.Number;
        table.Insert(record);
    }
    return ar;
}

// ---- member attributes -------------------------------------------------------------------

CFamilyMemberInfo CFamilyMemberInfoMap::Get(const CObjectID& family, const CObjectID& item)
{
    // Both subscripts create what is missing, so merely asking adds the member to what operator<<
    // counts and writes.
    return m_families[family][item];
}

void CFamilyMemberInfoMap::Set(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info)
{
    m_families[family][item] = info;
}

void CFamilyMemberInfoMap::RemoveFamily(const CObjectID& family)
{
    m_families.erase(family);
}

void CFamilyMemberInfoMap::RemoveSubject(const CObjectID& item)
{
    // The family keeps its entry even when its last member goes; it is then written with a member
    // count of 0.
    for (auto& family : m_families)
        family.second.erase(item);
}

void CFamilyMemberInfoMap::Clear()
{
    m_families.clear();
}

// schema 0x100 | u32 families | per family: id, u32 members, per member: id, schema 0x100,
// SortOrder, u16 Responsible
Archive& operator<<(Archive& ar, const CFamilyMemberInfoMap& map)
{
    ar.WriteSchema(kMembersSchema);
    ar << DWORD(map.GetFamilies().size());
    for (const auto& family : map.GetFamilies()) {
        ar << family.first << DWORD(family.second.size());
        for (const auto& member : family.second) {
            ar << member.first;
            ar.WriteSchema(kMemberSchema);
            ar << member.second.SortOrder << WORD(member.second.Responsible ? 1 : 0);
        }
    }
    return ar;
}

Archive& operator>>(Archive& ar, CFamilyMemberInfoMap& map)
{
    if (!majorIs(ar.ReadSchema(), kMembersSchema))
        THROW_BAD_SCHEMA();
    map.Clear();
    LONG families = 0;
    ar >> families;
    for (LONG f = 0; f < families; ++f) {
        CObjectID family;
        LONG members = 0;
        ar >> family >> members;
        for (LONG m = 0; m < members; ++m) {
            CObjectID item;
            ar >> item;
            if (!majorIs(ar.ReadSchema(), kMemberSchema))
                THROW_BAD_SCHEMA();
            CFamilyMemberInfo info;
            WORD responsible = 0;
            ar >> info.SortOrder >> responsible;
            info.Responsible = responsible != 0;
            // Families enter the map through Set alone, which is why one with a member count of 0
            // leaves no entry after reading.
            map.Set(family, item, info);
        }
    }
    return ar;
}
