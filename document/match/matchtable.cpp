/*
 * Keeps an ordered list of match entries together with three indexes into it, by key, by matched
 * object and by image number, and reads and writes the whole as an archive record. The list owns
 * the entries; the indexes hold list positions, and the key index also points at the key inside
 * the entry. So an entry is put in the list before it is indexed, and unindexed before it is
 * changed or erased. Loading goes through the same append path as editing. Two free functions at
 * the end answer questions about an object's images from a plain list of entry states.
 */
#include "document/match/matchtable.h"

#include "document/store/matchtypes.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr WORD kSchema = 0x0100;
// Caps the reservation at 262144 keys; a longer table still loads, its key index growing as
// entries are appended.
constexpr LONG kMostReserved = 1 << 18;

void ReadSchemaMajor1(Archive& ar)
{
    // The high byte is the major version: 0x0100 and 0x01FF pass, 0x0200 raises.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
}

// Only these types carry an object id in the stored entry.
bool StoresObjectId(MatchType type)
{
    return type == MatchType::Folder || type == MatchType::Item || type == MatchType::Family;
}

} // namespace

// Image, flags and poses stay as they are. No table index is updated here, so for an entry in a
// table, change a copy and hand that to Assign.
void MatchEntry::SetMatch(const MatchValue& match)
{
    type = match.type;
    objectId = match.objectId;
    text = match.text;
}

CObjectID MatchEntry::GetObjectOf(MatchType kind) const
{
    if (type != kind)
        THROW_HR(E_FAIL);
    return objectId;
}

bool MatchEntry::SetFlag(DWORD flag, bool on)
{
    if (((flags & flag) != 0) == on)
        return false;
    if (on)
        flags |= flag;
    else
        flags &= ~flag;
    return true;
}

// Keys are equivalent as the id order makes them: numeric ids by value ("7" and "07" are one
// key), all others by text.
std::size_t CMatchTable::KeyHash::operator()(KeyRef ref) const
{
    const CObjectID& key = *ref.key;
    // Equivalent keys must hash alike or a lookup searches the wrong bucket, hence the number and
    // not its spelling is hashed.
    return key.IsNumeric() ? std::hash<DWORD>()(key.NumericValue()) : std::hash<CObjectID>()(key);
}

bool CMatchTable::KeyEquivalent::operator()(KeyRef a, KeyRef b) const
{
    return !(*a.key < *b.key) && !(*b.key < *a.key);
}

// Compares every field of the entry; a field added to MatchEntry has to be added here too.
bool MatchEntry::operator==(const MatchEntry& other) const
{
    return key == other.key && imageId == other.imageId && imageNumber == other.imageNumber
        && type == other.type && objectId == other.objectId && text == other.text
        && flags == other.flags && poses == other.poses;
}

CMatchTable::Position CMatchTable::Next(Position p)
{
    return p == m_entries.end() ? p : std::next(p);
}

CMatchTable::Position CMatchTable::Prev(Position p)
{
    // From End this gives the last entry; in an empty table begin equals end, so the result is
    // End.
    return p == m_entries.begin() ? m_entries.end() : std::prev(p);
}

MatchEntry& CMatchTable::GetEntry(const CObjectID& key)
{
    const auto it = m_keys.find(KeyRef{&key});
    if (it == m_keys.end())
        THROW_HR(E_INVALIDARG);
    return *it->second;
}

const MatchEntry& CMatchTable::GetEntry(const CObjectID& key) const
{
    const auto it = m_keys.find(KeyRef{&key});
    if (it == m_keys.end())
        THROW_HR(E_INVALIDARG);
    return *it->second;
}

CMatchTable::Position CMatchTable::Find(const CObjectID& key)
{
    const auto it = m_keys.find(KeyRef{&key});
    return it == m_keys.end() ? m_entries.end() : it->second;
}

CMatchTable::Position CMatchTable::FindByNumber(LONG number)
{
    const auto it = m_numbers.find(number);
    return it == m_numbers.end() ? m_entries.end() : it->second;
}

CMatchTable::Position CMatchTable::LowerBoundByNumber(LONG number)
{
    // With numbers 3 and 8 indexed, 4 gives the entry of 8 and 9 gives End. Neighbours here are
    // neighbours by number, not by table order.
    const auto it = m_numbers.lower_bound(number);
    return it == m_numbers.end() ? m_entries.end() : it->second;
}

bool CMatchTable::HasObject(const MatchObjectRef& object) const
{
    return m_objects.count(object) != 0;
}

QList<CObjectID> CMatchTable::GetObjectKeys(const MatchObjectRef& object) const
{
    QList<CObjectID> keys;
    const auto range = m_objects.equal_range(object);
    for (auto it = range.first; it != range.second; ++it)
        keys.append(it->second->key);
    return keys;
}

CMatchTable::Position CMatchTable::Append(const MatchEntry& entry)
{
    const Position p = m_entries.insert(m_entries.end(), entry);
    // Indexed only now because the key index keeps the address of the key in the list node, not of
    // the argument.
    IndexEntry(p);
    return p;
}

CMatchTable::Position CMatchTable::Append(MatchEntry&& entry)
{
    const Position p = m_entries.insert(m_entries.end(), std::move(entry));
    IndexEntry(p);
    return p;
}

void CMatchTable::Reserve(int count)
{
    // A negative count cast to size_t would ask for an enormous reservation.
    if (count > 0)
        m_keys.reserve(m_keys.size() + std::size_t(count));
}

CMatchTable::Position CMatchTable::InsertBefore(Position p, const MatchEntry& entry)
{
    // End is refused as well, so the first entry of an empty table has to come through Append.
    if (!IsPositionOf(p))
        THROW_HR(E_INVALIDARG);
    const Position added = m_entries.insert(p, entry);
    IndexEntry(added);
    return added;
}

void CMatchTable::Assign(const CObjectID& key, const MatchEntry& entry)
{
    const auto it = m_keys.find(KeyRef{&key});
    if (it == m_keys.end())
        THROW_HR(E_INVALIDARG);
    Assign(it->second, entry);
}

void CMatchTable::Assign(Position p, const MatchEntry& entry)
{
    if (!IsPositionOf(p))
        THROW_HR(E_INVALIDARG);
    const MatchEntry& old = *p;
    // The object index follows the object id only: a change of type alone keeps the
    // position where it was indexed.
    const bool objectChanged = old.objectId != entry.objectId;
    // Both comparisons are made before the entry is overwritten, since old refers to the entry
    // itself.
    const bool numberChanged = old.imageNumber != entry.imageNumber;
    // The unindex steps find their index records through the entry's present values, so they must
    // run before the assignment.
    UnindexKey(p);
    if (objectChanged)
        UnindexObject(p);
    if (numberChanged)
        UnindexNumber(p);
    *p = entry;
    // If another entry holds the new key, this does nothing and the entry stays in the list
    // without a key record.
    m_keys.emplace(KeyRef{&p->key}, p);
    // A newly indexed entry goes behind those the object already has, so its key comes last in
    // GetObjectKeys.
    if (objectChanged && !p->objectId.IsEmpty())
        m_objects.emplace(MatchObjectRef{p->type, p->objectId}, p);
    if (numberChanged && p->imageNumber != 0)
        m_numbers.emplace(p->imageNumber, p);
}

void CMatchTable::Erase(const CObjectID& key)
{
    const auto it = m_keys.find(KeyRef{&key});
    if (it == m_keys.end())
        THROW_HR(E_INVALIDARG);
    // The position is passed by value and key is not read again, so key may refer to the key of
    // the entry being erased.
    Erase(it->second);
}

void CMatchTable::Erase(Position p)
{
    if (!IsPositionOf(p))
        THROW_HR(E_INVALIDARG);
    UnindexKey(p);
    UnindexObject(p);
    UnindexNumber(p);
    m_entries.erase(p);
}

void CMatchTable::Clear()
{
    m_keys.clear();
    m_objects.clear();
    m_numbers.clear();
    m_entries.clear();
    m_locked = false;
}

void CMatchTable::RebuildNumberIndex()
{
    // When several entries share a number, the earliest in table order gets it.
    m_numbers.clear();
    for (Position p = m_entries.begin(); p != m_entries.end(); ++p)
        if (p->imageNumber != 0)
            m_numbers.emplace(p->imageNumber, p);
}

bool CMatchTable::IsPositionOf(Position p) const
{
    // End has no entry to read a key from, so it is ruled out first.
    if (p == m_entries.end())
        return false;
    const auto it = m_keys.find(KeyRef{&p->key});
    if (it != m_keys.end() && it->second == p)
        return true;
    // An entry whose key another entry holds first is not in the key index.
    for (auto q = m_entries.begin(); q != m_entries.end(); ++q)
        if (q == Entries::const_iterator(p))
            return true;
    return false;
}

// A key or number that another entry holds already stays with that entry.
void CMatchTable::IndexEntry(Position p)
{
    m_keys.emplace(KeyRef{&p->key}, p);
    // Unlike keys and numbers, one object may have many entries, and each gets its own record.
    if (!p->objectId.IsEmpty())
        m_objects.emplace(MatchObjectRef{p->type, p->objectId}, p);
    // A table read in number order adds each number after the last: no search down the tree.
    if (p->imageNumber != 0)
        m_numbers.emplace_hint(m_numbers.end(), p->imageNumber, p);
}

void CMatchTable::UnindexKey(Position p)
{
    const auto it = m_keys.find(KeyRef{&p->key});
    // The key may belong to another entry: if A and B share key 7 and A was indexed first, erasing
    // B must leave the record of A.
    if (it != m_keys.end() && it->second == p)
        m_keys.erase(it);
}

void CMatchTable::UnindexObject(Position p)
{
    if (p->objectId.IsEmpty())
        return;
    const auto range = m_objects.equal_range(MatchObjectRef{p->type, p->objectId});
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == p) {
            m_objects.erase(it);
            // The erase made the iterator invalid, and an entry has at most one object record.
            return;
        }
    }
    // Indexed under an earlier type of the entry: the position must not outlive it.
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        // An entry indexed as Folder and since turned into Item is missed by the lookup above, so
        // it is sought by position.
        if (it->second == p) {
            m_objects.erase(it);
            return;
        }
    }
}

void CMatchTable::UnindexNumber(Position p)
{
    if (p->imageNumber == 0)
        return;
    const auto it = m_numbers.find(p->imageNumber);
    if (it != m_numbers.end() && it->second == p)
        m_numbers.erase(it);
}

Archive& operator<<(Archive& ar, const CMatchTable& table)
{
    ar.WriteSchema(kSchema);
    ar << BYTE(table.IsLocked() ? 1 : 0);
    ar << DWORD(table.GetCount());
    for (const MatchEntry& entry : table.GetEntries()) {
        ar.WriteSchema(kSchema);
        ar << entry.key;
        ar << entry.imageNumber;
        ar.WriteSchema(kSchema);
        ar << LONG(entry.type);
        // The type goes first because the reader needs it to know whether an id follows. For other
        // types an id held in memory is not written.
        if (StoresObjectId(entry.type))
            ar << entry.objectId;
        ar << entry.text;
        ar << entry.flags;
        ar << entry.poses;
    }
    return ar;
}

Archive& operator>>(Archive& ar, CMatchTable& table)
{
    ReadSchemaMajor1(ar);
    // Cleared only after the schema check, so an unsupported table version leaves the old contents
    // in place.
    table.Clear();
    BYTE locked = 0;
    LONG count = 0;
    ar >> locked >> count;
    table.SetLocked(locked != 0);
    // A damaged count must not claim memory the data cannot fill.
    table.Reserve(int(std::min<LONG>(count, kMostReserved)));
    // A zero or negative count reads no entries and leaves the table empty.
    for (LONG i = 0; i < count; ++i) {
        // A fresh entry each time, so that an id the record does not carry stays empty.
        MatchEntry entry;
        ReadSchemaMajor1(ar);
        ar >> entry.key;
        ar >> entry.imageNumber;
        ReadSchemaMajor1(ar);
        LONG type = 0;
        ar >> type;
        entry.type = MatchType(type);
        if (StoresObjectId(entry.type))
            ar >> entry.objectId;
        ar >> entry.text;
        ar >> entry.flags;
        ar >> entry.poses;
        table.Append(std::move(entry));
    }
    return ar;
}

// For image with primary, blank, image, the walk counts the last, marks the blank, counts the
// first and stops. Whatever stands before that primary entry is not looked at, so a blank there
// goes unreported.
MatchStatus WalkMatchStatus(const std::vector<MatchEntryState>& entries)
{
    MatchStatus status;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->hasImage) {
            status.HasBlank = true;
            continue;
        }
        ++status.Count;
        if (it->primary) {
            status.HasPrimary = true;
            break;
        }
    }
    return status;
}

int PrimaryEntryIndex(const std::vector<MatchEntryState>& entries, bool primaryIsFirst)
{
    const int count = int(entries.size());
    // front and back below need at least one entry.
    if (count == 0)
        return -1;
    if (primaryIsFirst) {
        for (int i = 0; i < count; ++i)
            if (entries[i].primary)
                return i;
        return entries.front().hasImage ? 0 : -1;
    }
    // With entries 1 and 2 of four primary, this gives 2 and the forward search 1. With no primary
    // and an image only in a middle entry, both give -1. The index is signed so that the loop can
    // end below 0.
    for (int i = count - 1; i >= 0; --i)
        if (entries[i].primary)
            return i;
    return entries.back().hasImage ? count - 1 : -1;
}
