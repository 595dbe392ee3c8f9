#include "document/people/familieslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const WORD kListSchema = 0x0100;
const WORD kSetsSchema = 0x0100;
const WORD kSetSchema = 0x0100;
const WORD kMembersSchema = 0x0100;
const WORD kMemberSchema = 0x0100;

const WORD kRecordPlain = 0x0100;   // id, name, values, fields and values
const WORD kRecordKeyed = 0x0200;   // + key and tags
const WORD kRecordLabelled = 0x0300; // + label and flag
const WORD kRecordStamped = 0x0400; // + the creation stamp

bool majorIs(WORD schema, WORD expected)
{
    return schema >> 8 == expected >> 8;
}

} // namespace

const CStringA& GetObjectGid(CFamilyRecord& record)
{
    record.Gid = DeriveObjectGid(record.Gid, record.Id);
    return record.Gid;
}

// schema | id | Name | values | fields and values | 0x200+: Key, Tags | 0x300+: Label,
// u8 flag | 0x400: stamp
Archive& operator<<(Archive& ar, const CFamilyRecord& record)
{
    WORD schema = kRecordPlain;
    if (!record.Created.Unstamped)
        schema = kRecordStamped;
    else if (!record.Label.empty() || record.Flag)
        schema = kRecordLabelled;
    else if (!record.Key.empty() || !record.Tags.empty())
        schema = kRecordKeyed;

    ar.WriteSchema(schema);
    ar << record.Id << record.Name << record.Values << record.FieldsValues;
    if (schema >= kRecordKeyed)
        ar << record.Key << record.Tags;
    if (schema >= kRecordLabelled)
        ar << record.Label << BYTE(record.Flag ? 1 : 0);
    if (schema >= kRecordStamped)
        WriteCreatedStamp(ar, record.Created);
    return ar;
}

// The whole word is compared, so a minor version reads like its major.
Archive& operator>>(Archive& ar, CFamilyRecord& record)
{
    const WORD schema = ar.ReadSchema();
    if (schema < kRecordPlain || schema >> 8 > kRecordStamped >> 8)
        THROW_BAD_SCHEMA();
    ar >> record.Id >> record.Name >> record.Values >> record.FieldsValues;
    if (schema >= kRecordKeyed) {
        ar >> record.Key >> record.Tags;
    } else {
        record.Key.clear();
        record.Tags.clear();
    }
    if (schema >= kRecordLabelled) {
        BYTE flag = 0;
        ar >> record.Label >> flag;
        record.Flag = flag != 0;
    } else {
        record.Label.clear();
        record.Flag = false;
    }
    if (schema >= kRecordStamped)
        ReadCreatedStamp(ar, record.Created);
    SettleReadStamp(record.Created);
    return ar;
}

// ---- the family list ---------------------------------------------------------------------

CFamiliesList::CFamiliesList() = default;
CFamiliesList::~CFamiliesList() = default;

// An id not in the list raises CMyException E_INVALIDARG, naming this file.
CFamiliesList::NodeRef CFamiliesList::Find(const CObjectID& id) const
{
    const auto node = m_index.Lookup(id);
    if (!node)
        THROW_HR(E_INVALIDARG);
    return *node;
}

void CFamiliesList::Clear()
{
    m_index.Clear();
    m_byLabel.clear();
    m_nodes.clear();
}

void CFamiliesList::Add(const CFamilyRecord& record)
{
    Add(CFamilyRecord(record));
}

void CFamiliesList::Add(CFamilyRecord&& record)
{
    if (Contains(record.Id))
        THROW_HR(E_INVALIDARG);
    m_nodes.push_back(Node{std::move(record), {}, {}});
    const NodeRef node = std::prev(m_nodes.end());
    GetObjectGid(node->record);
    m_index.Enter(node);
    if (!node->record.Label.empty())
        node->labelEntry = EnterMulti(m_byLabel, node->record.Label, node);
}

bool CFamiliesList::Contains(const CObjectID& id) const
{
    return m_index.byId.count(id) != 0;
}

CFamilyRecord& CFamiliesList::GetFamily(const CObjectID& id)
{
    return Find(id)->record;
}

const CFamilyRecord& CFamiliesList::GetFamily(const CObjectID& id) const
{
    return Find(id)->record;
}

void CFamiliesList::Remove(const CObjectID& id)
{
    const NodeRef node = Find(id);
    m_index.Leave(node);
    LeaveIndex(m_byLabel, node->labelEntry);
    m_nodes.erase(node);
}

void CFamiliesList::SetName(const CObjectID& id, const CStringW& name)
{
    m_index.SetName(Find(id), name);
}

void CFamiliesList::SetKey(const CObjectID& id, const CStringW& key)
{
    m_index.SetKey(Find(id), key);
}

void CFamiliesList::SetLabel(const CObjectID& id, const CStringW& label)
{
    const NodeRef node = Find(id);
    LeaveIndex(m_byLabel, node->labelEntry);
    node->record.Label = label;
    if (!label.empty())
        node->labelEntry = EnterMulti(m_byLabel, label, node);
}

CObjectID CFamiliesList::FindByGID(const CStringA& gid) const
{
    return m_index.FindByGid(gid);
}

CObjectID CFamiliesList::FindByKey(const CStringW& key) const
{
    return m_index.FindByKey(key);
}

QList<CObjectID> CFamiliesList::FindByLabel(const CStringW& label) const
{
    QList<CObjectID> ids;
    const auto range = m_byLabel.equal_range(label);
    for (auto it = range.first; it != range.second; ++it)
        ids.append(it->second->record.Id);
    return ids;
}

CFamiliesList::Position CFamiliesList::Begin(int order) const
{
    Position position;
    position.Order = order;
    switch (order) {
    case ListOrderInsertion:
        position.ListNode = m_nodes.begin();
        position.Valid = position.ListNode != m_nodes.end();
        break;
    case ListOrderName:
        position.NameNode = m_index.byName.begin();
        position.Valid = position.NameNode != m_index.byName.end();
        break;
    case ListOrderLabel:
        position.LabelNode = m_byLabel.begin();
        position.Valid = position.LabelNode != m_byLabel.end();
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
    return position;
}

const CFamilyRecord& CFamiliesList::Get(const Position& position) const
{
    if (!position.Valid)
        THROW_HR(E_HANDLE);
    switch (position.Order) {
    case ListOrderInsertion:
        return position.ListNode->record;
    case ListOrderName:
        return position.NameNode->second->record;
    case ListOrderLabel:
        return position.LabelNode->second->record;
    default:
        THROW_HR(E_UNEXPECTED);
    }
}

CFamiliesList::Position CFamiliesList::Next(const Position& position) const
{
    Position next = position;
    switch (position.Order) {
    case ListOrderInsertion:
        if (next.Valid)
            next.Valid = ++next.ListNode != m_nodes.end();
        break;
    case ListOrderName:
        if (next.Valid)
            next.Valid = ++next.NameNode != m_index.byName.end();
        break;
    case ListOrderLabel:
        if (next.Valid)
            next.Valid = ++next.LabelNode != m_byLabel.end();
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
    return next;
}

// schema 0x100 | u32 count | count family records in insertion order
Archive& operator<<(Archive& ar, const CFamiliesList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.GetCount());
    for (auto position = list.Begin(ListOrderInsertion); position.IsValid(); position = list.Next(position))
        ar << list.Get(position);
    return ar;
}

Archive& operator>>(Archive& ar, CFamiliesList& list)
{
    if (!majorIs(ar.ReadSchema(), kListSchema))
        THROW_BAD_SCHEMA();
    list.Clear();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CFamilyRecord record;
        ar >> record;
        // Two families under one id would leave one unreachable; keep both.
        if (list.Contains(record.Id))
            record.Id = NewGuidId();
        list.Add(std::move(record));
    }
    return ar;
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
    m_keyCache.clear();
    return &it->second;
}

CObjectID CFamilySetsTable::FindByKey(const CStringW& key) const
{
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
            map.Set(family, item, info);
        }
    }
    return ar;
}
