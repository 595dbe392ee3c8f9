#pragma once

// The read-through indexes of the SQL store's subject, family, folder and match caches. An
// entry of a key means "loaded": an index answers only for keys it has, and the caller
// reads the database for the others. Each index keeps its reverse side in step, so
// dropping an object leaves no link to it behind.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

// Texts compared without case, as labels and identifying texts are.
struct NoCaseTextLess {
    bool operator()(const CStringW& a, const CStringW& b) const
    {
        return QString::compare(QString::fromStdU16String(a), QString::fromStdU16String(b), Qt::CaseInsensitive) <
               0;
    }
};

// Takes the element out of the collection the map keeps under the key; the key stays, as
// an entry of the loaded side means "loaded".
template <class Map, class Key, class Element>
void EraseUnder(Map& map, const Key& key, const Element& element)
{
    const auto found = map.find(key);
    if (found != map.end())
        found->second.erase(element);
}

// The same on a reverse side, whose key goes when its collection is left empty.
template <class Map, class Key, class Element>
void EraseUnderDroppingEmpty(Map& map, const Key& key, const Element& element)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    found->second.erase(element);
    if (found->second.empty())
        map.erase(found);
}

// Takes the key's entry out of the map; first the other side forgets what the entry held
// (forget is given the entry's collection or value).
template <class Map, class Key, class Forget>
void EraseEntry(Map& map, const Key& key, Forget forget)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    forget(found->second);
    map.erase(found);
}

// The key's entry in the map; an empty one when the key has none.
template <class Map, class Key>
typename Map::mapped_type EntryOf(const Map& map, const Key& key)
{
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type() : found->second;
}

// Object id -> one value (an empty value: known to have none), with the ids of each value:
// `CIdEntryIndex` keeps another object's id, `CTagsIndex` a whole set of tags (exact text
// order).
template <class Value>
class CValueIndex {
public:
    bool Has(const CObjectID& id) const { return m_values.count(id) != 0; }
    // The id's value; empty when the id has no entry.
    Value Get(const CObjectID& id) const { return EntryOf(m_values, id); }
    void Set(const CObjectID& id, const Value& value)
    {
        Remove(id);
        m_values[id] = value;
        m_ids[value].insert(id);
    }
    void Remove(const CObjectID& id)
    {
        EraseEntry(m_values, id, [&](const Value& value) { EraseUnderDroppingEmpty(m_ids, value, id); });
    }
    // Drops every id entered with the value.
    void RemoveIdsOf(const Value& value)
    {
        EraseEntry(m_ids, value, [&](const std::set<CObjectID>& ids) {
            for (const CObjectID& id : ids)
                m_values.erase(id);
        });
    }
    // The ids entered with the value.
    std::set<CObjectID> IdsOf(const Value& value) const { return EntryOf(m_ids, value); }
    void Clear()
    {
        m_values.clear();
        m_ids.clear();
    }

private:
    std::map<CObjectID, Value> m_values;
    std::map<Value, std::set<CObjectID>> m_ids;
};

using CIdEntryIndex = CValueIndex<CObjectID>;
using CTagsIndex = CValueIndex<std::set<CStringW>>;

// The ids of one kind of the job, read whole on first use and handed out sorted; the
// store's own adds and removes keep a loaded list in step.
class CIdList {
public:
    bool IsLoaded() const { return m_loaded; }
    void Load(const QList<CObjectID>& ids)
    {
        m_ids.assign(ids.begin(), ids.end());
        m_loaded = true;
        m_sorted = false;
    }
    // The ids in order, each once.
    const std::vector<CObjectID>& Sorted()
    {
        if (!m_sorted) {
            std::sort(m_ids.begin(), m_ids.end());
            m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
            m_sorted = true;
        }
        return m_ids;
    }
    bool Contains(const CObjectID& id) { return std::binary_search(Sorted().begin(), Sorted().end(), id); }
    void Add(const CObjectID& id)
    {
        if (!m_loaded)
            return;
        m_ids.push_back(id);
        m_sorted = false;
    }
    void Remove(const CObjectID& id) { m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), id), m_ids.end()); }

private:
    std::vector<CObjectID> m_ids;
    bool m_loaded = false;
    bool m_sorted = false;
};

// The id a key is linked with: the element of a set of ids, or the key of a map entry
// that carries something with the id.
inline const CObjectID& LinkedId(const CObjectID& id)
{
    return id;
}
template <class Value>
const CObjectID& LinkedId(const std::pair<const CObjectID, Value>& link)
{
    return link.first;
}

// Key -> the ids linked with it (Links: a set of ids, or a map from id to what the link
// carries), with id -> set of keys. The key order decides what counts as one key.
template <class Key, class Links, class KeyLess = std::less<Key>>
class CTwoSidedIndex {
public:
    bool Has(const Key& key) const { return m_links.count(key) != 0; }
    // The keys linked with the id.
    std::set<Key, KeyLess> KeysOf(const CObjectID& id) const { return EntryOf(m_keys, id); }
    void MarkLoaded(const Key& key) { m_links[key]; }
    void RemoveLink(const Key& key, const CObjectID& id)
    {
        EraseUnder(m_links, key, id);
        EraseUnderDroppingEmpty(m_keys, id, key);
    }
    void RemoveKey(const Key& key)
    {
        EraseEntry(m_links, key, [&](const Links& links) {
            for (const auto& link : links)
                EraseUnderDroppingEmpty(m_keys, LinkedId(link), key);
        });
    }
    void RemoveValue(const CObjectID& id)
    {
        EraseEntry(m_keys, id, [&](const std::set<Key, KeyLess>& keys) {
            for (const Key& key : keys)
                EraseUnder(m_links, key, id);
        });
    }
    void Clear()
    {
        m_links.clear();
        m_keys.clear();
    }

protected:
    // The key's links, made loaded; the caller enters the id in them.
    Links& LinksOf(const Key& key, const CObjectID& id)
    {
        m_keys[id].insert(key);
        return m_links[key];
    }
    const Links* FindLinks(const Key& key) const
    {
        const auto found = m_links.find(key);
        return found == m_links.end() ? nullptr : &found->second;
    }

private:
    std::map<Key, Links, KeyLess> m_links;
    std::map<CObjectID, std::set<Key, KeyLess>> m_keys;
};

// Key -> set of ids, with id -> set of keys: `CIdLinkIndex` keys are object ids,
// `CLabelIndex` keys labels compared without case.
template <class Key, class KeyLess = std::less<Key>>
class CLinkIndex : public CTwoSidedIndex<Key, std::set<CObjectID>, KeyLess> {
public:
    using Ids = std::set<CObjectID>;

    // The key's ids; empty when the key has no entry.
    Ids Get(const Key& key) const
    {
        const Ids* ids = this->FindLinks(key);
        return ids ? *ids : Ids();
    }
    void AddLink(const Key& key, const CObjectID& id) { this->LinksOf(key, id).insert(id); }
    // The key's whole list as read.
    template <class Ids>
    void Load(const Key& key, const Ids& ids)
    {
        this->MarkLoaded(key);
        for (const CObjectID& id : ids)
            AddLink(key, id);
    }
};

using CIdLinkIndex = CLinkIndex<CObjectID>;
using CLabelIndex = CLinkIndex<CStringW, NoCaseTextLess>;

// Each id's one entry, another object's id (the empty id: none), with the ids under each
// entry whose list is loaded (a loaded list is complete): a family's set or home folder, a
// subject's home folder. jobLoaded: the whole job's entries were read once.
class CEntryLists {
public:
    CIdEntryIndex entries;
    CIdLinkIndex lists;
    bool jobLoaded = false;

    // The id is under the key now: it leaves the list it was in and joins the key's list
    // when that is loaded.
    void Move(const CObjectID& id, const CObjectID& key)
    {
        lists.RemoveValue(id);
        entries.Set(id, key);
        if (lists.Has(key))
            lists.AddLink(key, id);
    }
    void Remove(const CObjectID& id)
    {
        entries.Remove(id);
        lists.RemoveValue(id);
    }
    // The entry read for an id that had none; a loaded list of it takes the id.
    void FileEntry(const CObjectID& id, const CObjectID& key)
    {
        entries.Set(id, key);
        if (lists.Has(key))
            lists.AddLink(key, id);
    }
    // The key's whole list as read: each of its ids moves under the key.
    void FileList(const CObjectID& key, const QList<CObjectID>& ids)
    {
        lists.MarkLoaded(key);
        for (const CObjectID& id : ids)
            Move(id, key);
    }
    // The (id, entry) rows of a whole-job read: ids without an entry take the row's (an entry
    // held is kept in step by the store already), and every entry of the rows, and the empty
    // one, not loaded yet is loaded with all the ids under it.
    void FileJob(const std::vector<std::pair<CObjectID, CObjectID>>& rows)
    {
        std::set<CObjectID> keys{CObjectID()};
        for (const auto& row : rows)
            keys.insert(row.second);
        std::set<CObjectID> loaded;
        for (const CObjectID& key : keys)
            if (lists.Has(key))
                loaded.insert(key);
        for (const auto& row : rows) {
            if (entries.Has(row.first))
                continue;
            entries.Set(row.first, row.second);
            if (loaded.count(row.second))
                lists.AddLink(row.second, row.first);
        }
        for (const CObjectID& key : keys) {
            if (loaded.count(key))
                continue;
            lists.MarkLoaded(key);
            for (const CObjectID& id : entries.IdsOf(key))
                lists.AddLink(key, id);
        }
        jobLoaded = true;
    }
    // The key is gone: the ids under it, its list and the list of ids without an entry are
    // read again.
    void ForgetKey(const CObjectID& key)
    {
        entries.RemoveIdsOf(key);
        lists.RemoveKey(key);
        lists.RemoveKey(CObjectID());
    }
};

// Relationships seen from one side: key id -> (other id -> relationship text), with
// other id -> key ids. An empty text is a relationship without text.
class CRelationIndex : public CTwoSidedIndex<CObjectID, std::map<CObjectID, CStringW>> {
public:
    // Whether the key has a relation with the other, and its text.
    bool Find(const CObjectID& key, const CObjectID& other, CStringW* text = nullptr) const
    {
        const auto* relations = FindLinks(key);
        if (!relations)
            return false;
        const auto relation = relations->find(other);
        if (relation == relations->end())
            return false;
        if (text)
            *text = relation->second;
        return true;
    }
    void AddLink(const CObjectID& key, const CObjectID& other, const CStringW& text)
    {
        LinksOf(key, other)[other] = text;
    }
    // The other ids of the key's relations, in id order.
    std::set<CObjectID> GetOthers(const CObjectID& key) const
    {
        std::set<CObjectID> others;
        if (const auto* relations = FindLinks(key))
            for (const auto& relation : *relations)
                others.insert(relation.first);
        return others;
    }
};

// Links between owners and others (a family and its members, a subject and its folders or
// relationships) kept from both sides, each side loaded key by key: ofOwner lists an owner's
// others, ofOther an other's owners.
template <class Index>
struct CBothSides {
    Index ofOwner;
    Index ofOther;

    // A new link (and what it carries) joins the lists of either side that are loaded.
    template <class... Carried>
    void Link(const CObjectID& owner, const CObjectID& other, const Carried&... carried)
    {
        if (ofOwner.Has(owner))
            ofOwner.AddLink(owner, other, carried...);
        if (ofOther.Has(other))
            ofOther.AddLink(other, owner, carried...);
    }
    void Unlink(const CObjectID& owner, const CObjectID& other)
    {
        ofOwner.RemoveLink(owner, other);
        ofOther.RemoveLink(other, owner);
    }
    // An owner or other is gone: its own list and its links in the other side's lists.
    void ForgetOwner(const CObjectID& owner)
    {
        ofOwner.RemoveKey(owner);
        ofOther.RemoveValue(owner);
    }
    void ForgetOther(const CObjectID& other)
    {
        ofOther.RemoveKey(other);
        ofOwner.RemoveValue(other);
    }
};
