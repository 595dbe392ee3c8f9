/*
 * Reads and writes subject records in a versioned layout and keeps the subject list in step with
 * its retouch set and change flag. The list's changing methods pass through the ordered base list,
 * then update the set where the mark is involved and raise the flag. Loading uses the same Clear
 * and AddItem, so the set is rebuilt from the marks in the records.
 */
#include "document/people/itemslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const BYTE kRecordMajorPlain = 1;   // id, label, values, fields and values
const BYTE kRecordMajorKeyed = 2;   // + key and flags
const BYTE kRecordMajorSpare = 3;   // + a text nobody reads; read, never written
const BYTE kRecordMajorStamped = 4; // + the creation stamp
const WORD kRetouchBit = 0x0001;

} // namespace

// schema (major << 8 | retouch) | id | label | values | fields and values
// | 2+: key, u32 flags | 3+: text (ignored) | 4: stamp
Archive& operator<<(Archive& ar, const CSubjectRecord& record)
{
    // The stamp is tested first because major 4 contains all lower fields. An unstamped record
    // with a key gets 2; a stamped one without a key gets 4 and stores an empty key.
    BYTE major = kRecordMajorPlain;
    if (!record.Created.Unstamped)
        major = kRecordMajorStamped;
    else if (!record.Key.empty() || record.Flags)
        major = kRecordMajorKeyed;

    // A stamped record waiting for retouching gets 0x0401: major 4 in the high byte, the mark in
    // bit 0.
    ar.WriteSchema(WORD(major << 8) | (record.RetouchPending ? kRetouchBit : 0));
    ar << record.Id << record.Label << record.Values << record.FieldsValues;
    if (major >= kRecordMajorKeyed)
        ar << record.Key << DWORD(record.Flags ? 1 : 0);
    // Only major 4 gets here, as 3 is never chosen. Its layout keeps the spare text, and without
    // it the reader would take the stamp's bytes for that text.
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
    // Checked before any field is read, so an unknown major leaves the record untouched.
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
        // Must be read although unused, to bring the archive to the stamp.
        CStringW ignored;
        ar >> ignored;
    }
    if (major >= kRecordMajorStamped)
        ReadCreatedStamp(ar, record.Created);
    // Runs for every major, so a record from an old layout also comes out stamped and is written
    // as major 4 next time.
    SettleReadStamp(record.Created);
    return ar;
}

CItemsList::CItemsList() = default;
CItemsList::~CItemsList() = default;

void CItemsList::AddItem(const CSubjectRecord& record)
{
    AddItem(CSubjectRecord(record));
}

void CItemsList::AddItem(CSubjectRecord&& record)
{
    // Id and mark are copied first because the record is moved from below. A duplicate id raises
    // in Add, before the retouch set or the change flag is touched.
    const CObjectID id = record.Id;
    const bool pending = record.RetouchPending;
    Add(std::move(record));
    if (pending)
        m_retouch.insert(id);
    m_changed = true;
}

void CItemsList::RemoveItem(const CObjectID& id)
{
    Remove(id);
    // Without this GetRetouchPending would still name the removed subject.
    m_retouch.erase(id);
    m_changed = true;
}

void CItemsList::SetKey(const CObjectID& id, const CStringW& key)
{
    Records::SetKey(id, key);
    m_changed = true;
}

void CItemsList::SetLabel(const CObjectID& id, const CStringW& label)
{
    Records::SetLabel(id, label);
    m_changed = true;
}

CSubjectRecord& CItemsList::SetFlags(const CObjectID& id, bool flags)
{
    CSubjectRecord& record = GetRecord(id);
    record.Flags = flags;
    m_changed = true;
    return record;
}

void CItemsList::SetRetouchPending(const CObjectID& id, bool pending)
{
    // The mark lives twice: in the record, which is what gets stored, and in the set, which
    // answers GetRetouchPending without a walk. Both must change together.
    GetRecord(id).RetouchPending = pending;
    if (pending)
        m_retouch.insert(id);
    else
        m_retouch.erase(id);
    m_changed = true;
}

void CItemsList::SetDetailValue(const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    CSubjectRecord& record = GetRecord(id);
    // SetValue would keep an explicit empty entry for a field without value.
    if (value.vt == VT_EMPTY)
        record.Values.RemoveValue(field);
    else
        record.Values.SetValue(field, value);
    m_changed = true;
}

void CItemsList::SetDetailValues(const CObjectID& id, const CDetailsValues& values)
{
    GetRecord(id).Values = values;
    m_changed = true;
}

QList<CObjectID> CItemsList::GetRetouchPending() const
{
    QList<CObjectID> ids;
    // The ids come in the set's id order, not in list order.
    for (const CObjectID& id : m_retouch)
        ids.append(id);
    return ids;
}

void CItemsList::Clear()
{
    Records::Clear();
    m_retouch.clear();
    m_changed = true;
}

Archive& operator<<(Archive& ar, const CItemsList& list)
{
    // The cast selects the routine for the base list; the base is private, so this operator has to
    // be a friend.
    return WriteOrderedList(ar, static_cast<const CItemsList::Records&>(list));
}

Archive& operator>>(Archive& ar, CItemsList& list)
{
    // Clear and AddItem both raise the change flag, so a list just read reports IsChanged until
    // the caller resets it with SetChanged(false).
    return ReadOrderedRecords<DWORD, CSubjectRecord>(
        ar, [&] { list.Clear(); }, [&](const CObjectID& id) { return list.ItemExists(id); },
        [&](CSubjectRecord&& record) { list.AddItem(std::move(record)); });
}
