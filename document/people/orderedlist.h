#pragma once

// The job file's ordered record lists of subjects, families and folders: records kept in the
// order they were added, indexed by id, GID and key, and, as far as the list is walked that
// way, by name and by label. A list names its walks once (COrderedList<Record, walks...>);
// an order number given to Begin is the place of a walk in that list.
//
// A record needs Id, Gid and Key, a Name when the list walks by name and a Label when it
// walks by label, and GetObjectGid(Record&).

#include "document/details/details.h"
#include "document/people/recordindex.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <iterator>
#include <list>
#include <map>
#include <utility>

enum class ListWalk { Insertion, Name, Label };

template <class Record, ListWalk... Walks>
class COrderedList {
    struct Node;
    using Nodes = std::list<Node>;
    using NodeRef = typename Nodes::iterator;

public:
    using RecordType = Record;
    using IdIndex = std::map<CObjectID, NodeRef>;
    using NameIndex = std::multimap<CStringW, NodeRef>;
    using GidIndex = std::map<CStringA, NodeRef>;
    using KeyIndex = std::map<CStringW, NodeRef, NoCaseLess>;
    using LabelIndex = std::multimap<CStringW, NodeRef, NoCaseLess>;

    static constexpr bool kByName = ((Walks == ListWalk::Name) || ...);
    static constexpr bool kByLabel = ((Walks == ListWalk::Label) || ...);

    // A place in a walk; valid while it stands on a record. Removing the record it stands
    // on ends its use.
    struct Position {
        bool Valid = false;
        int Order = 0;
        typename Nodes::const_iterator ListNode{};
        typename NameIndex::const_iterator NameNode{};
        typename LabelIndex::const_iterator LabelNode{};
        bool IsValid() const { return Valid; }
    };

    COrderedList() = default;
    COrderedList(const COrderedList&) = delete;
    COrderedList& operator=(const COrderedList&) = delete;

    void Clear()
    {
        m_byId.clear();
        m_byName.clear();
        m_byGid.clear();
        m_byKey.clear();
        m_byLabel.clear();
        m_nodes.clear();
    }

    // Appends the record (its GID derived now when it has none) and indexes it; a GID or
    // key another record holds is kept but not indexed. An id the list already holds raises
    // CMyException E_INVALIDARG: every record stays reachable by id.
    void Add(const Record& record) { Add(Record(record)); }
    void Add(Record&& record)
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
        Record& added = node->record;
        GetObjectGid(added);
        Enter<IndexRule::Unique>(m_byGid, node->gid, added.Gid, node);
        Enter<IndexRule::Unique>(m_byKey, node->key, added.Key, node);
        if constexpr (kByName)
            Enter<IndexRule::EveryText>(m_byName, node->name, added.Name, node);
        if constexpr (kByLabel)
            Enter<IndexRule::Shared>(m_byLabel, node->label, added.Label, node);
    }

    bool Contains(const CObjectID& id) const { return m_byId.count(id) != 0; }
    // Answers Contains for many ids at the cost of a walk when they come in identifier
    // order; valid while the list is not changed.
    OrderedIdProbe<IdIndex> ProbeIds() const { return OrderedIdProbe<IdIndex>(m_byId); }
    int GetCount() const { return int(m_nodes.size()); }

    // The record for reading and writing in place; change what the list indexes only
    // through the list. An id not in the list raises E_INVALIDARG (so do Remove and the
    // setters).
    Record& GetRecord(const CObjectID& id) { return Find(id)->record; }
    const Record& GetRecord(const CObjectID& id) const { return Find(id)->record; }

    void Remove(const CObjectID& id)
    {
        const NodeRef node = Find(id);
        LeaveIndex(m_byId, node->id);
        LeaveIndex(m_byName, node->name);
        LeaveIndex(m_byGid, node->gid);
        LeaveIndex(m_byKey, node->key);
        LeaveIndex(m_byLabel, node->label);
        m_nodes.erase(node);
    }

    void SetKey(const CObjectID& id, const CStringW& key)
    {
        SetIndexed<IndexRule::Unique>(id, &Record::Key, key, m_byKey, &Node::key);
    }

    // Renames the record; the name index follows.
    template <bool named = kByName, std::enable_if_t<named, int> = 0>
    void SetName(const CObjectID& id, const CStringW& name)
    {
        SetIndexed<IndexRule::EveryText>(id, &Record::Name, name, m_byName, &Node::name);
    }

    template <bool labelled = kByLabel, std::enable_if_t<labelled, int> = 0>
    void SetLabel(const CObjectID& id, const CStringW& label)
    {
        SetIndexed<IndexRule::Shared>(id, &Record::Label, label, m_byLabel, &Node::label);
    }

    // Exact comparison; the empty id when none.
    CObjectID FindByGID(const CStringA& gid) const { return IdOf(m_byGid, gid); }
    // Without regard to case; the empty id when none.
    CObjectID FindByKey(const CStringW& key) const { return IdOf(m_byKey, key); }
    // Every record whose label equals the text without regard to case, in label order.
    QList<CObjectID> FindByLabel(const CStringW& label) const
    {
        QList<CObjectID> ids;
        const auto range = m_byLabel.equal_range(label);
        for (auto it = range.first; it != range.second; ++it)
            ids.append(it->second->record.Id);
        return ids;
    }

    // An order number outside the list's walks raises E_INVALIDARG (Begin, Next); Get
    // raises E_HANDLE for an invalid position and E_UNEXPECTED for an unknown order.
    Position Begin(int order) const
    {
        Position position;
        position.Order = order;
        switch (WalkOf(order, E_INVALIDARG)) {
        case ListWalk::Insertion:
            position.ListNode = m_nodes.begin();
            position.Valid = position.ListNode != m_nodes.end();
            break;
        case ListWalk::Name:
            position.NameNode = m_byName.begin();
            position.Valid = position.NameNode != m_byName.end();
            break;
        case ListWalk::Label:
            position.LabelNode = m_byLabel.begin();
            position.Valid = position.LabelNode != m_byLabel.end();
            break;
        }
        return position;
    }

    const Record& Get(const Position& position) const
    {
        if (!position.Valid)
            THROW_HR(E_HANDLE);
        switch (WalkOf(position.Order, E_UNEXPECTED)) {
        case ListWalk::Insertion: return position.ListNode->record;
        case ListWalk::Name: return position.NameNode->second->record;
        case ListWalk::Label: break;
        }
        return position.LabelNode->second->record;
    }

    Position Next(const Position& position) const
    {
        Position next = position;
        const ListWalk walk = WalkOf(position.Order, E_INVALIDARG);
        if (!next.Valid)
            return next;
        switch (walk) {
        case ListWalk::Insertion: next.Valid = ++next.ListNode != m_nodes.end(); break;
        case ListWalk::Name: next.Valid = ++next.NameNode != m_byName.end(); break;
        case ListWalk::Label: next.Valid = ++next.LabelNode != m_byLabel.end(); break;
        }
        return next;
    }

private:
    struct Node {
        Record record;
        IndexEntry<IdIndex> id;
        IndexEntry<NameIndex> name;
        IndexEntry<GidIndex> gid;
        IndexEntry<KeyIndex> key;
        IndexEntry<LabelIndex> label;
    };

    // How a text of the record is indexed: keys and GIDs are unique and an empty one stays
    // out; labels may be shared and an empty one stays out; names may be shared and every
    // name, the empty one too, is entered.
    enum class IndexRule { Unique, Shared, EveryText };

    template <IndexRule Rule, class Index, class Text>
    static void Enter(Index& index, IndexEntry<Index>& entry, const Text& text, const NodeRef& node)
    {
        if constexpr (Rule == IndexRule::Unique) {
            if (!text.empty())
                entry = EnterUnique(index, text, node);
        } else if (Rule == IndexRule::EveryText || !text.empty()) {
            entry = EnterMulti(index, text, node);
        }
    }

    // Gives the record a new text in an indexed field; its entry moves with it.
    template <IndexRule Rule, class Index>
    void SetIndexed(const CObjectID& id, CStringW Record::*field, const CStringW& text, Index& index,
                    IndexEntry<Index> Node::*entry)
    {
        const NodeRef node = Find(id);
        LeaveIndex(index, (*node).*entry);
        node->record.*field = text;
        Enter<Rule>(index, (*node).*entry, text, node);
    }

    static ListWalk WalkOf(int order, HRESULT unknown)
    {
        static constexpr ListWalk kWalks[] = {Walks...};
        if (order < 0 || order >= int(std::size(kWalks)))
            THROW_HR(unknown);
        return kWalks[order];
    }

    NodeRef Find(const CObjectID& id) const
    {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            THROW_HR(E_INVALIDARG);
        return it->second;
    }

    template <class Index, class Key>
    static CObjectID IdOf(const Index& index, const Key& key)
    {
        const auto it = index.find(key);
        return it != index.end() ? it->second->record.Id : CObjectID();
    }

    Nodes m_nodes;
    IdIndex m_byId;
    NameIndex m_byName;
    GidIndex m_byGid;
    KeyIndex m_byKey;
    LabelIndex m_byLabel;
};

inline constexpr WORD kOrderedListSchema = 0x0100;

// Schema 0x100 | u32 count | every record in insertion order.
template <class Record, ListWalk... Walks>
Archive& WriteOrderedList(Archive& ar, const COrderedList<Record, Walks...>& list)
{
    ar.WriteSchema(kOrderedListSchema);
    ar << DWORD(list.GetCount());
    for (auto position = list.Begin(0); position.IsValid(); position = list.Next(position))
        ar << list.Get(position);
    return ar;
}

// Reads what WriteOrderedList wrote: a major other than 1 raises Archive::BadSchema and
// leaves the list as it was; otherwise `clear` empties it and each record read goes to
// `add`, a record whose id an earlier record of the stream holds under a new id. The count
// is read as Count: a signed count below 0 reads no record.
template <class Count, class Record, class Clear, class Holds, class Add>
Archive& ReadOrderedRecords(Archive& ar, Clear clear, Holds holds, Add add)
{
    if (ar.ReadSchema() >> 8 != kOrderedListSchema >> 8)
        THROW_BAD_SCHEMA();
    clear();
    Count count = 0;
    ar >> count;
    for (Count i = 0; i < count; ++i) {
        Record record;
        ar >> record;
        // Two records under one id would leave one unreachable; keep both.
        if (holds(record.Id))
            record.Id = NewGuidId();
        add(std::move(record));
    }
    return ar;
}

template <class Count, class Record, ListWalk... Walks>
Archive& ReadOrderedList(Archive& ar, COrderedList<Record, Walks...>& list)
{
    return ReadOrderedRecords<Count, Record>(
        ar, [&] { list.Clear(); }, [&](const CObjectID& id) { return list.Contains(id); },
        [&](Record&& record) { list.Add(std::move(record)); });
}
