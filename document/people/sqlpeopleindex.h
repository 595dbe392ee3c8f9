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

// Object id -> one value (an empty value: known to have none), with the ids of each value:
// `CIdTextIndex` keeps a text, `CIdEntryIndex` another object's id, `CTagsIndex` a whole
// set of tags (exact text order).
template <class Value>
class CValueIndex {
public:
    bool Has(const CObjectID& id) const { return m_values.count(id) != 0; }
    // The id's value; empty when the id has no entry.
    Value Get(const CObjectID& id) const
    {
        const auto found = m_values.find(id);
        return found == m_values.end() ? Value() : found->second;
    }
    void Set(const CObjectID& id, const Value& value)
    {
        Remove(id);
        m_values[id] = value;
        m_ids[value].insert(id);
    }
    void Remove(const CObjectID& id)
    {
        const auto found = m_values.find(id);
        if (found == m_values.end())
            return;
        EraseUnderDroppingEmpty(m_ids, found->second, id);
        m_values.erase(found);
    }
    // Drops every id entered with the value.
    void RemoveIdsOf(const Value& value)
    {
        const auto found = m_ids.find(value);
        if (found == m_ids.end())
            return;
        for (const CObjectID& id : found->second)
            m_values.erase(id);
        m_ids.erase(found);
    }
    // The ids entered with the value.
    std::set<CObjectID> IdsOf(const Value& value) const
    {
        const auto found = m_ids.find(value);
        return found == m_ids.end() ? std::set<CObjectID>() : found->second;
    }
    void Clear()
    {
        m_values.clear();
        m_ids.clear();
    }

private:
    std::map<CObjectID, Value> m_values;
    std::map<Value, std::set<CObjectID>> m_ids;
};

using CIdTextIndex = CValueIndex<CStringW>;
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

// Key -> set of ids, with id -> set of keys. The key order decides what counts as one key:
// `CIdLinkIndex` keys are object ids, `CLabelIndex` keys labels compared without case.
template <class Key, class KeyLess = std::less<Key>>
class CLinkIndex {
public:
    using Ids = std::set<CObjectID>;

    bool Has(const Key& key) const { return m_links.count(key) != 0; }
    // The key's ids; empty when the key has no entry.
    Ids Get(const Key& key) const
    {
        const auto found = m_links.find(key);
        return found == m_links.end() ? Ids() : found->second;
    }
    // The keys linked with the id.
    std::set<Key, KeyLess> KeysOf(const CObjectID& id) const
    {
        const auto found = m_keys.find(id);
        return found == m_keys.end() ? std::set<Key, KeyLess>() : found->second;
    }
    void MarkLoaded(const Key& key) { m_links[key]; }
    void AddLink(const Key& key, const CObjectID& id)
    {
        m_links[key].insert(id);
        m_keys[id].insert(key);
    }
    void RemoveLink(const Key& key, const CObjectID& id)
    {
        EraseUnder(m_links, key, id);
        EraseUnderDroppingEmpty(m_keys, id, key);
    }
    void RemoveKey(const Key& key)
    {
        const auto forward = m_links.find(key);
        if (forward == m_links.end())
            return;
        for (const CObjectID& id : forward->second)
            EraseUnderDroppingEmpty(m_keys, id, key);
        m_links.erase(forward);
    }
    void RemoveValue(const CObjectID& id)
    {
        const auto reverse = m_keys.find(id);
        if (reverse == m_keys.end())
            return;
        for (const Key& key : reverse->second)
            EraseUnder(m_links, key, id);
        m_keys.erase(reverse);
    }
    void Clear()
    {
        m_links.clear();
        m_keys.clear();
    }

private:
    std::map<Key, Ids, KeyLess> m_links;
    std::map<CObjectID, std::set<Key, KeyLess>> m_keys;
};

using CIdLinkIndex = CLinkIndex<CObjectID>;
using CLabelIndex = CLinkIndex<CStringW, NoCaseTextLess>;

// Relationships seen from one side: key id -> (other id -> relationship text), with
// other id -> key ids. An empty text is a relationship without text.
class CRelationIndex {
public:
    bool Has(const CObjectID& key) const { return m_relations.count(key) != 0; }
    // Whether the key has a relation with the other, and its text.
    bool Find(const CObjectID& key, const CObjectID& other, CStringW* text = nullptr) const
    {
        const auto found = m_relations.find(key);
        if (found == m_relations.end())
            return false;
        const auto relation = found->second.find(other);
        if (relation == found->second.end())
            return false;
        if (text)
            *text = relation->second;
        return true;
    }
    void Set(const CObjectID& key, const CObjectID& other, const CStringW& text)
    {
        m_relations[key][other] = text;
        m_keys[other].insert(key);
    }
    void Remove(const CObjectID& key, const CObjectID& other)
    {
        EraseUnder(m_relations, key, other);
        EraseUnderDroppingEmpty(m_keys, other, key);
    }
    void RemoveKey(const CObjectID& key)
    {
        const auto found = m_relations.find(key);
        if (found == m_relations.end())
            return;
        for (const auto& relation : found->second)
            EraseUnderDroppingEmpty(m_keys, relation.first, key);
        m_relations.erase(found);
    }
    void RemoveOther(const CObjectID& other)
    {
        const auto reverse = m_keys.find(other);
        if (reverse == m_keys.end())
            return;
        for (const CObjectID& key : reverse->second)
            EraseUnder(m_relations, key, other);
        m_keys.erase(reverse);
    }
    void MarkLoaded(const CObjectID& key) { m_relations[key]; }
    // The other ids of the key's relations, in id order.
    std::set<CObjectID> GetOthers(const CObjectID& key) const
    {
        std::set<CObjectID> others;
        const auto found = m_relations.find(key);
        if (found != m_relations.end())
            for (const auto& relation : found->second)
                others.insert(relation.first);
        return others;
    }
    void Clear()
    {
        m_relations.clear();
        m_keys.clear();
    }

private:
    std::map<CObjectID, std::map<CObjectID, CStringW>> m_relations;
    std::map<CObjectID, std::set<CObjectID>> m_keys;
};
