#pragma once

// The job file's index of its backgrounds: per background identifier the code users and
// other jobs know it by, and two fields kept as a job file brings them. The pictures lie
// in streams of their own beside the list.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <map>

class Archive;

class CBackgroundList {
public:
    struct Entry {
        CStringW Code; // the picked file's name, or the code a downloaded background came with
        CStringW Text; // written empty by the program
        LONG Value = 0; // written 0 by the program
    };
    using Map = std::map<CObjectID, Entry>;

    // A place in a walk in identifier order; invalid past the last entry. Changing other
    // entries leaves it standing; removing its own entry ends its use.
    class CListPos {
    public:
        bool IsValid() const { return m_valid; }

    private:
        friend class CBackgroundList;
        bool m_valid = false;
        Map::const_iterator m_node{};
    };

    bool Contains(const CObjectID& id) const { return m_entries.count(id) != 0; }
    // A missing identifier raises CMyException E_INVALIDARG.
    Entry& Get(const CObjectID& id);
    const Entry& Get(const CObjectID& id) const;
    // Adds the entry or overwrites all of the one there.
    void Set(const CObjectID& id, const Entry& entry);
    // A missing identifier raises CMyException E_INVALIDARG and changes nothing.
    void Remove(const CObjectID& id);
    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

    CListPos GetFirst() const;
    CListPos GetNext(const CListPos& position) const;
    // An invalid position raises CMyException E_HANDLE.
    void GetAt(const CListPos& position, CObjectID& id, Entry& entry) const;

    const Map& Entries() const { return m_entries; }

private:
    friend Archive& operator>>(Archive& ar, CBackgroundList& list);

    Map m_entries;
};

bool operator==(const CBackgroundList::Entry& a, const CBackgroundList::Entry& b);
inline bool operator!=(const CBackgroundList::Entry& a, const CBackgroundList::Entry& b) { return !(a == b); }

// Schema 0x0100, u32 count, then per entry in identifier order: the identifier, schema
// 0x0100, code, text, i32 value, u32 reserved (0).
Archive& operator<<(Archive& ar, const CBackgroundList& list);
// Empties the list first, so a failed read leaves the entries read before it; a major
// version other than 1 (list or entry) raises Archive::BadSchema naming "backgrounds".
// A count of 0 or below is an empty list; an identifier that comes twice keeps the later
// entry.
Archive& operator>>(Archive& ar, CBackgroundList& list);
