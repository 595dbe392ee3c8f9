#include "document/people/itemslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const WORD kListSchema = 0x0100;

const BYTE kRecordMajorPlain = 1;   // id, label, values, fields and values
const BYTE kRecordMajorKeyed = 2;   // + key and flags
const BYTE kRecordMajorSpare = 3;   // + a text nobody reads; read, never written
const BYTE kRecordMajorStamped = 4; // + the creation stamp
const WORD kRetouchBit = 0x0001;

} // namespace

const CStringA& GetObjectGid(CSubjectRecord& record)
{
    record.Gid = DeriveObjectGid(record.Gid, record.Id);
    return record.Gid;
}

// schema (major << 8 | retouch) | id | label | values | fields and values
// | 2+: key, u32 flags | 3+: text (ignored) | 4: stamp
Archive& operator<<(Archive& ar, const CSubjectRecord& record)
{
    BYTE major = kRecordMajorPlain;
    if (!record.Created.Unstamped)
        major = kRecordMajorStamped;
    else if (!record.Key.empty() || record.Flags)
        major = kRecordMajorKeyed;

    ar.WriteSchema(WORD(major << 8) | (record.RetouchPending ? kRetouchBit : 0));
    ar << record.Id << record.Label << record.Values << record.FieldsValues;
    if (major >= kRecordMajorKeyed)
        ar << record.Key << DWORD(record.Flags ? 1 : 0);
    if (major >= kRecordMajorSpare)
        ar << CStringW();
    if (major >= kRecordMajorStamped)
        WriteCreatedStamp(ar, record.Created);
    return ar;
}

Archive& operator>>(Archive& ar, CSubjectRecord& record)
{
    const WORD schema = ar.ReadSchema();
    const BYTE major = BYTE(schema >> 8);
    if (major < kRecordMajorPlain || major > kRecordMajorStamped)
        THROW_BAD_SCHEMA();
    record.RetouchPending = (schema & kRetouchBit) != 0;
    ar >> record.Id >> record.Label >> record.Values >> record.FieldsValues;
    if (major >= kRecordMajorKeyed) {
        DWORD flags = 0;
        ar >> record.Key >> flags;
        record.Flags = (flags & 1) != 0;
    } else {
        record.Key.clear();
        record.Flags = false;
    }
    if (major >= kRecordMajorSpare) {
        CStringW ignored;
        ar >> ignored;
    }
    if (major >= kRecordMajorStamped)
        ReadCreatedStamp(ar, record.Created);
    SettleReadStamp(record.Created);
    return ar;
}

CItemsList::CItemsList() = default;
CItemsList::~CItemsList() = default;

CItemsList::NodeRef CItemsList::Find(const CObjectID& id) const
{
    const auto it = m_byId.find(id);
    if (it == m_byId.end())
        THROW_HR(E_INVALIDARG);
    return it->second;
}

void CItemsList::AddItem(const CSubjectRecord& record)
{
    AddItem(CSubjectRecord(record));
}

void CItemsList::AddItem(CSubjectRecord&& record)
{
    // The id's place is taken first: one search both refuses a held id and enters it.
    const auto [idPlace, entered] = m_byId.try_emplace(record.Id, m_nodes.end());
    if (!entered)
        THROW_HR(E_INVALIDARG);

    try {
        m_nodes.push_back(Node{std::move(record), idPlace, {}, {}, {}, {}});
    } catch (...) {
        m_byId.erase(idPlace);
        throw;
    }
    const NodeRef node = std::prev(m_nodes.end());
    idPlace->second = node;
    CSubjectRecord& added = node->record;
    GetObjectGid(added);

    if (!added.Gid.empty())
        node->gidEntry = EnterUnique(m_byGid, added.Gid, node);
    if (!added.Key.empty())
        node->keyEntry = EnterUnique(m_byKey, added.Key, node);
    if (!added.Label.empty())
        node->labelEntry = EnterMulti(m_byLabel, added.Label, node);
    if (added.RetouchPending)
        node->retouchEntry = m_retouch.insert(added.Id).first;
    m_changed = true;
}

CSubjectRecord& CItemsList::GetItem(const CObjectID& id)
{
    return Find(id)->record;
}

const CSubjectRecord& CItemsList::GetItem(const CObjectID& id) const
{
    return Find(id)->record;
}

bool CItemsList::ItemExists(const CObjectID& id) const
{
    return m_byId.count(id) != 0;
}

void CItemsList::RemoveItem(const CObjectID& id)
{
    const NodeRef node = Find(id);
    LeaveIndex(m_byId, node->idEntry);
    LeaveIndex(m_byGid, node->gidEntry);
    LeaveIndex(m_byKey, node->keyEntry);
    LeaveIndex(m_byLabel, node->labelEntry);
    LeaveIndex(m_retouch, node->retouchEntry);
    m_nodes.erase(node);
    m_changed = true;
}

void CItemsList::SetKey(const CObjectID& id, const CStringW& key)
{
    const NodeRef node = Find(id);
    LeaveIndex(m_byKey, node->keyEntry);
    node->record.Key = key;
    if (!key.empty())
        node->keyEntry = EnterUnique(m_byKey, key, node);
    m_changed = true;
}

void CItemsList::SetLabel(const CObjectID& id, const CStringW& label)
{
    const NodeRef node = Find(id);
    LeaveIndex(m_byLabel, node->labelEntry);
    node->record.Label = label;
    if (!label.empty())
        node->labelEntry = EnterMulti(m_byLabel, label, node);
    m_changed = true;
}

CSubjectRecord& CItemsList::SetFlags(const CObjectID& id, bool flags)
{
    const NodeRef node = Find(id);
    node->record.Flags = flags;
    m_changed = true;
    return node->record;
}

void CItemsList::SetRetouchPending(const CObjectID& id, bool pending)
{
    const NodeRef node = Find(id);
    LeaveIndex(m_retouch, node->retouchEntry);
    node->record.RetouchPending = pending;
    if (pending)
        node->retouchEntry = m_retouch.insert(node->record.Id).first;
    m_changed = true;
}

void CItemsList::SetDetailValue(const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    CSubjectRecord& record = Find(id)->record;
    // SetValue would keep an explicit empty entry for a field without value.
    if (value.vt == VT_EMPTY)
        record.Values.RemoveValue(field);
    else
        record.Values.SetValue(field, value);
    m_changed = true;
}

void CItemsList::SetDetailValues(const CObjectID& id, const CDetailsValues& values)
{
    Find(id)->record.Values = values;
    m_changed = true;
}

QList<CObjectID> CItemsList::FindByLabel(const CStringW& label) const
{
    QList<CObjectID> ids;
    const auto range = m_byLabel.equal_range(label);
    for (auto it = range.first; it != range.second; ++it)
        ids.append(it->second->record.Id);
    return ids;
}

CObjectID CItemsList::FindByGid(const CStringA& gid) const
{
    const auto it = m_byGid.find(gid);
    return it != m_byGid.end() ? it->second->record.Id : CObjectID();
}

CObjectID CItemsList::FindByKey(const CStringW& key) const
{
    const auto it = m_byKey.find(key);
    return it != m_byKey.end() ? it->second->record.Id : CObjectID();
}

QList<CObjectID> CItemsList::GetRetouchPending() const
{
    QList<CObjectID> ids;
    for (const CObjectID& id : m_retouch)
        ids.append(id);
    return ids;
}

void CItemsList::Clear()
{
    m_byId.clear();
    m_byGid.clear();
    m_byKey.clear();
    m_byLabel.clear();
    m_retouch.clear();
    m_nodes.clear();
    m_changed = true;
}

CItemsList::Cursor CItemsList::Begin(int kind) const
{
    Cursor cursor;
    cursor.Kind = kind;
    switch (kind) {
    case WalkListOrder:
        cursor.ListNode = m_nodes.begin();
        cursor.Valid = cursor.ListNode != m_nodes.end();
        break;
    case WalkLabelOrder:
        cursor.LabelNode = m_byLabel.begin();
        cursor.Valid = cursor.LabelNode != m_byLabel.end();
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
    return cursor;
}

void CItemsList::Next(Cursor& cursor) const
{
    switch (cursor.Kind) {
    case WalkListOrder:
        if (cursor.Valid)
            cursor.Valid = ++cursor.ListNode != m_nodes.end();
        break;
    case WalkLabelOrder:
        if (cursor.Valid)
            cursor.Valid = ++cursor.LabelNode != m_byLabel.end();
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
}

const CSubjectRecord& CItemsList::GetAt(const Cursor& cursor) const
{
    if (!cursor.Valid)
        THROW_HR(E_HANDLE);
    switch (cursor.Kind) {
    case WalkListOrder:
        return cursor.ListNode->record;
    case WalkLabelOrder:
        return cursor.LabelNode->second->record;
    default:
        THROW_HR(E_UNEXPECTED);
    }
}

const CObjectID& CItemsList::GetId(const Cursor& cursor) const
{
    return GetAt(cursor).Id;
}

// schema 0x0100 | u32 count | count subject records in list order
Archive& operator<<(Archive& ar, const CItemsList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.GetCount());
    for (auto cursor = list.Begin(CItemsList::WalkListOrder); cursor.IsValid(); list.Next(cursor))
        ar << list.GetAt(cursor);
    return ar;
}

Archive& operator>>(Archive& ar, CItemsList& list)
{
    if (ar.ReadSchema() >> 8 != kListSchema >> 8)
        THROW_BAD_SCHEMA();
    list.Clear();
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CSubjectRecord record;
        ar >> record;
        // Two subjects under one id would leave one unreachable; keep both.
        if (list.ItemExists(record.Id))
            record.Id = NewGuidId();
        list.AddItem(std::move(record));
    }
    return ar;
}
