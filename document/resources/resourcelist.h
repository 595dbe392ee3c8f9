#pragma once

// The job file's index of one kind of picture resource (backgrounds, masks, graphics): per
// identifier a name text, a second text and a number kept as a job file brings them. The
// pictures lie in streams of their own beside the list.

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>

// Traits: `Entry` (a struct of two texts and a LONG Value), `Name(entry)` (its first text)
// and `kSource` (the name archive failures carry).
template <class Traits>
class CResourceList {
public:
    using Entry = typename Traits::Entry;
    using Map = std::map<CObjectID, Entry>;

    // A place in a walk in identifier order; invalid past the last entry. Changing other
    // entries leaves it standing; removing its own entry ends its use.
    class CListPos {
    public:
        bool IsValid() const { return m_valid; }

    private:
        friend class CResourceList;
        bool m_valid = false;
        typename Map::const_iterator m_node{};
    };

    bool Contains(const CObjectID& id) const { return m_entries.count(id) != 0; }
    // A missing identifier raises CMyException E_INVALIDARG.
    Entry& Get(const CObjectID& id)
    {
        const auto it = m_entries.find(id);
        if (it == m_entries.end())
            THROW_HR(E_INVALIDARG);
        return it->second;
    }
    const Entry& Get(const CObjectID& id) const { return const_cast<CResourceList*>(this)->Get(id); }
    // Adds the entry or overwrites all of the one there.
    void Set(const CObjectID& id, const Entry& entry) { m_entries.insert_or_assign(id, entry); }
    // A missing identifier raises CMyException E_INVALIDARG and changes nothing.
    void Remove(const CObjectID& id)
    {
        const auto it = m_entries.find(id);
        if (it == m_entries.end())
            THROW_HR(E_INVALIDARG);
        m_entries.erase(it);
    }
    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

    CListPos GetFirst() const
    {
        CListPos position;
        position.m_node = m_entries.begin();
        position.m_valid = position.m_node != m_entries.end();
        return position;
    }
    CListPos GetNext(const CListPos& position) const
    {
        CListPos next;
        if (!position.m_valid)
            return next;
        next.m_node = std::next(position.m_node);
        next.m_valid = next.m_node != m_entries.end();
        return next;
    }
    // An invalid position raises CMyException E_HANDLE.
    void GetAt(const CListPos& position, CObjectID& id, Entry& entry) const
    {
        if (!position.m_valid)
            THROW_HR(E_HANDLE);
        id = position.m_node->first;
        entry = position.m_node->second;
    }

    const Map& Entries() const { return m_entries; }
    // Every identifier, in identifier order.
    QList<CObjectID> Ids() const
    {
        QList<CObjectID> ids;
        ids.reserve(int(m_entries.size()));
        for (const auto& entry : m_entries)
            ids.append(entry.first);
        return ids;
    }
    // The entry's name; empty for an identifier the list does not hold.
    CStringW NameOf(const CObjectID& id) const { return Contains(id) ? Traits::Name(Get(id)) : CStringW(); }

    // Schema 0x0100, u32 count, then per entry in identifier order: the identifier, schema
    // 0x0100, name, text, i32 value, u32 reserved (0).
    friend Archive& operator<<(Archive& ar, const CResourceList& list)
    {
        ar.WriteSchema(kSchema);
        ar << DWORD(list.m_entries.size());
        for (const auto& [id, entry] : list.m_entries) {
            ar << id;
            ar.WriteSchema(kSchema);
            ar << Traits::Name(entry) << entry.Text << entry.Value << DWORD(0);
        }
        return ar;
    }

    // Empties the list first, so a failed read leaves the entries read before it; a major
    // version other than 1 (list or entry) raises Archive::BadSchema naming the traits'
    // source. A count of 0 or below is an empty list; an identifier that comes twice keeps
    // the later entry.
    friend Archive& operator>>(Archive& ar, CResourceList& list)
    {
        CheckMajor(ar.ReadSchema(), __LINE__);
        list.m_entries.clear();
        LONG count = 0;
        ar >> count;
        for (LONG i = 0; i < count; ++i) {
            CObjectID id;
            ar >> id;
            CheckMajor(ar.ReadSchema(), __LINE__);
            Entry entry;
            DWORD reserved = 0;
            ar >> Traits::Name(entry) >> entry.Text >> entry.Value >> reserved;
            list.m_entries.insert_or_assign(id, entry);
        }
        return ar;
    }

private:
    static constexpr WORD kSchema = 0x0100;

    static void CheckMajor(WORD schema, int line)
    {
        if (schema >> 8 != kSchema >> 8)
            throw Archive::BadSchema(Traits::kSource, line);
    }

    Map m_entries;
};

// The entry of the backgrounds and masks lists.
struct CCodedResourceEntry {
    CStringW Code;  // the picked file's name, or the code a downloaded resource came with
    CStringW Text;  // written empty by the program
    LONG Value = 0; // written 0 by the program
};

bool operator==(const CCodedResourceEntry& a, const CCodedResourceEntry& b);
inline bool operator!=(const CCodedResourceEntry& a, const CCodedResourceEntry& b) { return !(a == b); }

// The traits of a list of coded entries, named by their codes; a list adds its kSource.
struct CodedListTraits {
    using Entry = CCodedResourceEntry;
    static CStringW& Name(Entry& entry) { return entry.Code; }
    static const CStringW& Name(const Entry& entry) { return entry.Code; }
};
