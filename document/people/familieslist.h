#pragma once

// Families in the job file: the family records with their indexes, the family sets, and the
// attributes of each family's members (sort text, responsible member).

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/people/createdstamp.h"
#include "document/people/orderedlist.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>

class Archive;

// The orders in which the family and folder lists are walked.
enum ListOrder : int {
    ListOrderInsertion = 0,
    ListOrderName = 1,
    ListOrderLabel = 2, // families only
};

class CFamilyRecord {
public:
    CObjectID Id;
    CreatedStamp Created;
    // A cache, never stored in the job file (DeriveObjectGid).
    CStringA Gid;
    CStringW Key;
    CStringW Label;
    CStringW Name;
    // Tag codes joined by tab characters.
    CStringW Tags;
    CDetailsValues Values;
    // Fields and values of this one family, carried and stored as a whole.
    CDetailsFieldsValues FieldsValues;
    bool Flag = false;
};

// The record that families and folders share in a job file: schema | the head
// (WriteNamedRecordHead, with Key and Tags from 0x200 on) | from the schema `added` on, what
// the kind adds | from the schema `stamped` on, the creation stamp. It is written in the
// lowest schema that holds it: `stamped` when stamped, else `added` when the kind's own
// fields are set (hasAdded), else 0x200 with a key or tags, else 0x100; a kind that adds
// nothing gives `stamped` for both.
constexpr WORD kJobRecordPlain = 0x0100;
constexpr WORD kJobRecordKeyed = 0x0200;

template <class Record, class WriteAdded>
void WriteJobRecord(Archive& ar, const Record& record, WORD added, WORD stamped, bool hasAdded,
                    WriteAdded writeAdded)
{
    WORD schema = kJobRecordPlain;
    if (!record.Created.Unstamped)
        schema = stamped;
    else if (hasAdded)
        schema = added;
    else if (!record.Key.empty() || !record.Tags.empty())
        schema = kJobRecordKeyed;
    ar.WriteSchema(schema);
    WriteNamedRecordHead(ar, record, schema >= kJobRecordKeyed);
    if (schema >= added)
        writeAdded();
    if (schema >= stamped)
        WriteCreatedStamp(ar, record.Created);
}

// Reads any schema up to the major of `stamped`, comparing the whole word so that a minor
// version reads like its major; a later major raises Archive::BadSchema. readAdded(schema)
// reads the kind's own fields or clears them. The record comes out stamped.
template <class Record, class ReadAdded>
void ReadJobRecord(Archive& ar, Record& record, WORD stamped, ReadAdded readAdded)
{
    const WORD schema = ar.ReadSchema();
    if (schema < kJobRecordPlain || schema >> 8 > stamped >> 8)
        THROW_BAD_SCHEMA();
    ReadNamedRecordHead(ar, record, schema >= kJobRecordKeyed);
    readAdded(schema);
    if (schema >= stamped)
        ReadCreatedStamp(ar, record.Created);
    SettleReadStamp(record.Created);
}

// schema 0x100..0x400 | id | Name | values | fields and values | 0x200+: Key, Tags |
// 0x300+: Label, u8 flag | 0x400: the stamp. Writes 0x400 when stamped, else 0x300 with a
// label or the flag, else 0x200 with a key or tags, else 0x100.
Archive& operator<<(Archive& ar, const CFamilyRecord& record);
// Reads into the record as given (callers pass a new one); the record comes out stamped.
Archive& operator>>(Archive& ar, CFamilyRecord& record);

// Walks in insertion order (ListOrderInsertion), by name (ListOrderName, with case) and by
// label (ListOrderLabel, labelled families only).
class CFamiliesList : public COrderedList<CFamilyRecord, ListWalk::Insertion, ListWalk::Name, ListWalk::Label> {
public:
    CFamilyRecord& GetFamily(const CObjectID& id) { return GetRecord(id); }
    const CFamilyRecord& GetFamily(const CObjectID& id) const { return GetRecord(id); }
};

// Schema 0x100, u32 count, then every record in insertion order.
Archive& operator<<(Archive& ar, const CFamiliesList& list);
// Replaces the list; a major other than 1 raises Archive::BadSchema. A record whose id an
// earlier record of the stream holds is kept under a new id.
Archive& operator>>(Archive& ar, CFamiliesList& list);

class CFamilySetRecord {
public:
    CObjectID Id;
    CStringW Key;
    CStringW Name;
    CStringW Text;   // carried unchanged; empty on a new set
    DWORD Number = 0; // carried unchanged; 0 on a new set
};

class CFamilySetsTable {
public:
    using Sets = std::map<CObjectID, CFamilySetRecord>;

    void Clear();
    // Adds the set or overwrites the one with its id.
    void Insert(const CFamilySetRecord& record);
    // Nothing when the id is absent.
    void Remove(const CObjectID& id);
    // An empty record for an id that is not in the table.
    CFamilySetRecord Find(const CObjectID& id) const;
    // The record to change in place; null for an id that is not in the table.
    CFamilySetRecord* FindForUpdate(const CObjectID& id);
    // Exact comparison; the first set in id order wins; the empty id when none.
    CObjectID FindByKey(const CStringW& key) const;
    QList<CObjectID> GetIds() const;

    const Sets& GetSets() const { return m_sets; }

private:
    Sets m_sets;
    // Built on first use, emptied by every change (and by FindForUpdate, whose caller may
    // change a key).
    mutable std::map<CStringW, CObjectID> m_keyCache;
};

// Schema 0x100, u32 count, then per set in id order: schema 0x100, id, Name, Key, Text,
// u32 Number.
Archive& operator<<(Archive& ar, const CFamilySetsTable& table);
// Replaces the table; a repeated id overwrites; a major other than 1 (table or record)
// raises Archive::BadSchema.
Archive& operator>>(Archive& ar, CFamilySetsTable& table);

struct CFamilyMemberInfo {
    CStringW SortOrder;
    bool Responsible = false;
};

class CFamilyMemberInfoMap {
public:
    using Members = std::map<CObjectID, CFamilyMemberInfo>;
    using Families = std::map<CObjectID, Members>;

    // Enters an empty info when the member has none.
    CFamilyMemberInfo Get(const CObjectID& family, const CObjectID& item);
    void Set(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info);
    void RemoveFamily(const CObjectID& family);
    void RemoveSubject(const CObjectID& item);
    void Clear();

    const Families& GetFamilies() const { return m_families; }

private:
    Families m_families;
};

// Schema 0x100, u32 family count, then per family in id order: id, u32 member count, and
// per member in id order: id, schema 0x100, SortOrder, u16 Responsible (1 or 0).
Archive& operator<<(Archive& ar, const CFamilyMemberInfoMap& map);
// Replaces the map; a family without members gets no entry.
Archive& operator>>(Archive& ar, CFamilyMemberInfoMap& map);
