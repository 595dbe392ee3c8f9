#pragma once

// Subjects (items): the whole subject as both stores hand it out and take it in, and the
// job file's subject list with its indexes by id, GID, key, label and retouch mark.

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/people/createdstamp.h"
#include "document/people/orderedlist.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <set>

class Archive;

class CSubjectRecord {
public:
    CObjectID Id;
    CreatedStamp Created;
    // A cache, never stored in the job file (DeriveObjectGid).
    CStringA Gid;
    bool Flags = false;
    CStringW Key;
    CStringW Label;
    CDetailsValues Values;
    // Fields and values of this one subject, carried and stored as a whole.
    CDetailsFieldsValues FieldsValues;
    bool RetouchPending = false;
};

// A subject to add among many at once: its home folder (none when empty), label and values.
struct NewItem {
    CObjectID Folder;
    CStringW Label;
    CDetailsValues Values;
};

// Schema word: major 1 to 4, bit 0 of the low byte RetouchPending | Id | Label | Values |
// FieldsValues | major 2+: Key, u32 Flags (bit 0) | major 3+: a text, ignored |
// major 4: the stamp (WriteCreatedStamp). Writes the lowest major that holds the record
// (4 when stamped, else 2 with a key or the flag, else 1; never 3).
Archive& operator<<(Archive& ar, const CSubjectRecord& record);
// Fields the stored major lacks keep the record's values, except that major 1 clears Key
// and Flags; the record comes out stamped.
Archive& operator>>(Archive& ar, CSubjectRecord& record);

// The subject list keeps, beside its indexes, the set of subjects marked for retouching and
// whether anything changed.
class CItemsList : private COrderedList<CSubjectRecord, ListWalk::Insertion, ListWalk::Label> {
    using Records = COrderedList<CSubjectRecord, ListWalk::Insertion, ListWalk::Label>;

public:
    enum WalkKind : int { WalkListOrder = 0, WalkLabelOrder = 1 };

    // A place in a walk; valid while it is not at the end. Removing the record it stands
    // on ends its use.
    using Cursor = Records::Position;

    CItemsList();
    ~CItemsList();

    // Appends a copy (its GID derived now when it has none) and indexes it. An id the list
    // already holds raises CMyException E_INVALIDARG: every record stays reachable by id.
    void AddItem(const CSubjectRecord& record);
    // The same, taking the record over.
    void AddItem(CSubjectRecord&& record);
    // The record for reading and writing in place; change its key, label and retouch mark
    // only through the list. An id not in the list raises E_INVALIDARG (so do the setters).
    CSubjectRecord& GetItem(const CObjectID& id) { return GetRecord(id); }
    const CSubjectRecord& GetItem(const CObjectID& id) const { return GetRecord(id); }
    bool ItemExists(const CObjectID& id) const { return Contains(id); }
    // The same under the names the family and folder lists answer them by.
    using Records::Contains;
    using Records::GetRecord;
    using Records::FindByGID;
    // Answers ItemExists for many ids at the cost of a walk when they come in identifier
    // order; valid while the list is not changed.
    using Records::ProbeIds;
    void RemoveItem(const CObjectID& id);
    // A key another subject holds (without regard to case) is kept but not indexed.
    void SetKey(const CObjectID& id, const CStringW& key);
    void SetLabel(const CObjectID& id, const CStringW& label);
    CSubjectRecord& SetFlags(const CObjectID& id, bool flags);
    void SetRetouchPending(const CObjectID& id, bool pending);
    // VT_EMPTY removes the field's value; any other value, VT_NULL too, is stored.
    void SetDetailValue(const CObjectID& id, const CObjectID& field, const VARIANT& value);
    void SetDetailValues(const CObjectID& id, const CDetailsValues& values);

    // Every record whose label equals the text without regard to case, in label order.
    using Records::FindByLabel;
    // Exact comparison; the empty id when none.
    CObjectID FindByGid(const CStringA& gid) const { return FindByGID(gid); }
    // Without regard to case; the empty id when none.
    using Records::FindByKey;
    QList<CObjectID> GetRetouchPending() const;

    void Clear();
    using Records::GetCount;

    // Kind 0 walks the list order, kind 1 the labelled records in label order; another
    // kind raises E_INVALIDARG.
    using Records::Begin;
    void Next(Cursor& cursor) const { cursor = Records::Next(cursor); }
    // An invalid cursor raises E_HANDLE, one of an unknown kind E_UNEXPECTED.
    const CObjectID& GetId(const Cursor& cursor) const { return Get(cursor).Id; }
    const CSubjectRecord& GetAt(const Cursor& cursor) const { return Get(cursor); }

    // Set by every change made through the list.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    friend Archive& operator<<(Archive& ar, const CItemsList& list);

    // Ids are unique in the list, so a subject's entry here is its id.
    std::set<CObjectID> m_retouch;
    bool m_changed = false;
};

// Schema 0x0100, u32 count, then every record in list order.
Archive& operator<<(Archive& ar, const CItemsList& list);
// Replaces the list; a major version other than 1 raises Archive::BadSchema. A record
// whose id an earlier record of the stream holds is kept under a new id.
Archive& operator>>(Archive& ar, CItemsList& list);
