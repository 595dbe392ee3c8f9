#pragma once

// Families in the job file: the family records with their indexes, the family sets, and the
// attributes of each family's members (sort text, responsible member).

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/people/createdstamp.h"
#include "document/people/recordindex.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <list>
#include <map>
#include <optional>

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

const CStringA& GetObjectGid(CFamilyRecord& record);

// schema 0x100..0x400 | id | Name | values | fields and values | 0x200+: Key, Tags |
// 0x300+: Label, u8 flag | 0x400: the stamp. Writes 0x400 when stamped, else 0x300 with a
// label or the flag, else 0x200 with a key or tags, else 0x100.
Archive& operator<<(Archive& ar, const CFamilyRecord& record);
// Reads into the record as given (callers pass a new one); the record comes out stamped.
Archive& operator>>(Archive& ar, CFamilyRecord& record);

class CFamiliesList {
    struct Node;
    using Nodes = std::list<Node>;
    using NodeRef = Nodes::iterator;
    using Indexes = RecordIndexes<NodeRef>;
    using NameIndex = Indexes::NameIndex;
    using LabelIndex = std::multimap<CStringW, NodeRef, NoCaseLess>;

public:
    // A place in a walk; valid while it stands on a record. Removing the record it stands
    // on ends its use.
    struct Position {
        bool Valid = false;
        int Order = ListOrderInsertion;
        Nodes::const_iterator ListNode{};
        NameIndex::const_iterator NameNode{};
        LabelIndex::const_iterator LabelNode{};
        bool IsValid() const { return Valid; }
    };

    CFamiliesList();
    ~CFamiliesList();
    CFamiliesList(const CFamiliesList&) = delete;
    CFamiliesList& operator=(const CFamiliesList&) = delete;

    void Clear();
    // Appends a copy (its GID derived now) and indexes it; a GID or key another family
    // holds is kept but not indexed. An id the list already holds raises CMyException
    // E_INVALIDARG: every family stays reachable by id.
    void Add(const CFamilyRecord& record);
    // The same, taking the record over.
    void Add(CFamilyRecord&& record);
    bool Contains(const CObjectID& id) const;
    // Answers Contains for many ids at the cost of a walk when they come in identifier
    // order; valid while the list is not changed.
    OrderedIdProbe<Indexes::IdIndex> ProbeIds() const { return OrderedIdProbe<Indexes::IdIndex>(m_index.byId); }
    int GetCount() const { return int(m_nodes.size()); }
    // The record for reading and writing; change key and label only through the list.
    // An id not in the list raises E_INVALIDARG (so do Remove and the setters).
    CFamilyRecord& GetFamily(const CObjectID& id);
    const CFamilyRecord& GetFamily(const CObjectID& id) const;
    void Remove(const CObjectID& id);
    void SetKey(const CObjectID& id, const CStringW& key);
    // Renames the record; the name index follows.
    void SetName(const CObjectID& id, const CStringW& name);
    void SetLabel(const CObjectID& id, const CStringW& label);

    // Exact comparison; the empty id when none.
    CObjectID FindByGID(const CStringA& gid) const;
    // Without regard to case; the empty id when none.
    CObjectID FindByKey(const CStringW& key) const;
    // Every family whose label equals the text without regard to case, in label order.
    QList<CObjectID> FindByLabel(const CStringW& label) const;

    // An order other than 0, 1 or 2 raises E_INVALIDARG (Begin, Next); Get raises E_HANDLE
    // for an invalid position and E_UNEXPECTED for an unknown order.
    Position Begin(int order) const;
    const CFamilyRecord& Get(const Position& position) const;
    Position Next(const Position& position) const;

private:
    struct Node {
        CFamilyRecord record;
        Indexes::Entries entries;
        IndexEntry<LabelIndex> labelEntry;
    };

    NodeRef Find(const CObjectID& id) const;

    Nodes m_nodes;
    Indexes m_index;
    LabelIndex m_byLabel;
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
