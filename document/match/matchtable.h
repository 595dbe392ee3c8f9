#pragma once

// The match table: the ordered places that tie a job's individual images to the subject,
// family, folder or free text they show. Every entry may hold an image, a match, both or
// neither; the table order is the order in which matches are shown and moved. The job-file
// store keeps one table in memory and stores it in its job file; the SQL store keeps the
// same entry records in a cache of its own.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <cstddef>
#include <list>
#include <map>
#include <memory_resource>
#include <unordered_map>
#include <vector>

class Archive;
struct MatchStatus;

// What an entry is matched to; the object kinds share the codes of object references.
enum class MatchType : LONG {
    None = 0,
    Folder = 1,
    Item = 2,
    Miscellaneous = 3,
    Family = 4,
};

// The entry flags; the stores set no other bits.
namespace MatchFlag {
constexpr DWORD Locked = 0x0001;  // takes no part in moves and slides, and stops them
constexpr DWORD Primary = 0x8000; // its image is the primary image of the matched object
} // namespace MatchFlag

// The shifts of the store's CanShiftMatches and ShiftMatches, one place to the left or the
// right: a move carries the matches from the entry on, a slide those of the run of matched,
// unlocked entries the entry stands in. The store interface takes a shift as its int.
namespace MatchShift {
constexpr int MoveLeft = 0;
constexpr int MoveRight = 1;
constexpr int SlideLeft = 2;
constexpr int SlideRight = 3;
constexpr bool IsRight(int shift) { return (shift & MoveRight) != 0; }
} // namespace MatchShift

// What an entry is matched to: the part of an entry that moves and slides carry along.
struct MatchValue {
    MatchType type = MatchType::None;
    CObjectID objectId; // the matched subject, family or folder
    CStringW text;      // the miscellaneous text
};

struct MatchEntry {
    CObjectID key;
    CStringW imageId;     // empty in the job file, which refers to images by number
    LONG imageNumber = 0; // 1-based among the individual images, 0 for none
    MatchType type = MatchType::None;
    CObjectID objectId;   // the matched subject, family or folder
    CStringW text;        // the miscellaneous text
    DWORD flags = 0;
    CStringW poses;       // pose names, each followed by a tab

    bool HasImage() const { return !imageId.empty() || imageNumber != 0; }
    bool IsMatched() const { return type != MatchType::None; }
    bool IsBlank() const { return !HasImage() && !IsMatched(); }
    bool IsLocked() const { return (flags & MatchFlag::Locked) != 0; }
    bool IsPrimary() const { return (flags & MatchFlag::Primary) != 0; }

    MatchValue GetMatch() const { return MatchValue{type, objectId, text}; }
    void SetMatch(const MatchValue& match);
    // The subject, family or folder of a match of that kind; E_FAIL for another kind.
    CObjectID GetObjectOf(MatchType kind) const;
    // Sets or clears the flag bits; whether that changed them.
    bool SetFlag(DWORD flag, bool on);

    bool operator==(const MatchEntry& other) const;
    bool operator!=(const MatchEntry& other) const { return !(*this == other); }
};

// The object of a match: its type and id.
struct MatchObjectRef {
    MatchType type = MatchType::None;
    CObjectID objectId;

    bool operator<(const MatchObjectRef& other) const
    {
        return type != other.type ? type < other.type : objectId < other.objectId;
    }
};

class CMatchTable {
public:
    using Entries = std::pmr::list<MatchEntry>;
    // Positions stay valid while other entries are inserted or erased.
    using Position = Entries::iterator;

    CMatchTable() = default;
    // The indexes hold positions into the own sequence.
    CMatchTable(const CMatchTable&) = delete;
    CMatchTable& operator=(const CMatchTable&) = delete;

    Position Begin() { return m_entries.begin(); }
    Position End() { return m_entries.end(); }
    // The next and previous positions; past either end gives End.
    Position Next(Position p);
    Position Prev(Position p);
    int GetCount() const { return int(m_entries.size()); }
    const Entries& GetEntries() const { return m_entries; }

    bool Contains(const CObjectID& key) const { return m_keys.count(KeyRef{&key}) != 0; }
    // Raises E_INVALIDARG for a key that is not in the table. Only the text, flags and poses
    // may be changed through it: the indexed fields go through Assign.
    MatchEntry& GetEntry(const CObjectID& key);
    const MatchEntry& GetEntry(const CObjectID& key) const;
    Position Find(const CObjectID& key);
    Position FindByNumber(LONG number);
    // The position of the smallest indexed number not below the given one.
    Position LowerBoundByNumber(LONG number);
    bool HasObject(const MatchObjectRef& object) const;
    // The keys of the object's entries in the order they were indexed.
    QList<CObjectID> GetObjectKeys(const MatchObjectRef& object) const;

    Position Append(const MatchEntry& entry);
    Position Append(MatchEntry&& entry);
    // Room for this many more keys, so that reading a table of known length rehashes none.
    void Reserve(int count);
    // Raises E_INVALIDARG for End or a position of no entry of this table.
    Position InsertBefore(Position p, const MatchEntry& entry);
    void Assign(const CObjectID& key, const MatchEntry& entry);
    void Assign(Position p, const MatchEntry& entry);
    void Erase(const CObjectID& key);
    void Erase(Position p);
    // Empties the table and unlocks it.
    void Clear();
    // For whoever wrote image numbers into the entries directly.
    void RebuildNumberIndex();

    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

private:
    bool IsPositionOf(Position p) const;
    void IndexEntry(Position p);
    void UnindexKey(Position p);
    void UnindexObject(Position p);
    void UnindexNumber(Position p);

    // Keys are only looked up, never walked in order: hashed, by a reference to the key of the
    // entry they index (which changes only through Assign, after it is unindexed), so that a
    // large table costs neither a tree level per lookup nor a copy of each key.
    struct KeyRef {
        const CObjectID* key;
    };
    struct KeyHash {
        std::size_t operator()(KeyRef ref) const;
    };
    struct KeyEquivalent {
        bool operator()(KeyRef a, KeyRef b) const;
    };

    // The entries and their key and number indexes lie in blocks of one pool, in the order
    // read: walking or emptying a large table goes through memory in order, not a heap block
    // per entry. First, so it goes last.
    std::pmr::unsynchronized_pool_resource m_pool;
    Entries m_entries{&m_pool};
    std::pmr::unordered_map<KeyRef, Position, KeyHash, KeyEquivalent> m_keys{&m_pool};
    std::multimap<MatchObjectRef, Position> m_objects;
    std::pmr::map<LONG, Position> m_numbers{&m_pool};
    bool m_locked = false;
};

// The table record: u16 schema 0x0100 | u8 locked | i32 count | count entry records, each
// u16 schema 0x0100 | key (id) | i32 image number | u16 schema 0x0100 | i32 type |
// object id (types 1, 2 and 4 only) | text | u32 flags | poses.
// Reading replaces the table; the entries read before a failure stay in it.
Archive& operator<<(Archive& ar, const CMatchTable& table);
Archive& operator>>(Archive& ar, CMatchTable& table);

// What the answers about an object's matches need of each of its entries, in table order.
struct MatchEntryState {
    bool hasImage = false;
    bool primary = false;
};

// Walks the entries from the last to the first: an entry with an image counts, and when it
// is primary ends the walk; an entry without an image marks a blank.
MatchStatus WalkMatchStatus(const std::vector<MatchEntryState>& entries);
// The index of the entry whose image is the object's primary image, -1 for none: the first
// (or, unless the primary image is first, the last) primary entry; without one, the first
// (last) entry when it holds an image.
int PrimaryEntryIndex(const std::vector<MatchEntryState>& entries, bool primaryIsFirst);
