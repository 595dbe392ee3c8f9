#include "document/match/matchwkz.h"

#include "document/match/matchbykind.h"
#include "document/details/detailswkz.h"
#include "document/store/documentimpl.h"
#include "document/store/matchevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "foundation/options.h"

namespace {

constexpr WORD kTableStreamSchema = 0x0100;
// The store interface's image type of the individual images.
constexpr int kIndividualImages = -2;

} // namespace

CMatchWkz::CMatchWkz(CWkzStoreContext& context) : m_context(context)
{
    m_context.imageMatch = this;
}

CMatchWkz::~CMatchWkz()
{
    if (m_context.imageMatch == this)
        m_context.imageMatch = nullptr;
}

// "@Table" of "@Match" in "@Details": u16 schema 0x0100 | the table record. A job file
// that has people but no table gets one entry for each of its individual images.
void CMatchWkz::Load()
{
    namespace N = DetailsStorageName;
    const StoragePtr& root = m_context.GetRootStorage();
    if (!StorageHasSubStorage(root.get(), N::Details()))
        return;
    const StoragePtr details = m_context.OpenStorage(root, N::Details(), false);
    if (StorageHasSubStorage(details.get(), N::Match())) {
        const StoragePtr match = m_context.OpenStorage(details, N::Match(), false);
        if (StorageHasStream(match.get(), N::Table())) {
            ArchiveStream ar(m_context.OpenStream(match, N::Table(), false));
            if ((ar.ReadSchema() >> 8) != 1)
                THROW_BAD_SCHEMA();
            ar >> m_table;
            return;
        }
    }
    RebuildMatchTable();
}

void CMatchWkz::Save()
{
    namespace N = DetailsStorageName;
    const StoragePtr details = m_context.OpenStorage(m_context.GetRootStorage(), N::Details(), true);
    const StoragePtr match = m_context.OpenStorage(details, N::Match(), true);
    ArchiveStream ar(m_context.OpenStream(match, N::Table(), true));
    ar.Seek(0, 0);
    ar.WriteSchema(kTableStreamSchema);
    ar << m_table;
    ar.Truncate();
}

// Entries and their events

MatchEntry CMatchWkz::NewEntry(LONG imageNumber, const Match& match)
{
    MatchEntry entry;
    entry.key = NewGuidId();
    entry.imageNumber = imageNumber;
    entry.SetMatch(match);
    return entry;
}

void CMatchWkz::AddEntryBefore(Position p, const MatchEntry& entry)
{
    if (p == m_table.End()) {
        m_table.Append(entry);
        MatchAdded(entry.key, CObjectID());
        return;
    }
    const CObjectID before = p->key;
    m_table.InsertBefore(p, entry);
    MatchAdded(entry.key, before);
}

void CMatchWkz::StoreEntry(Position p, const MatchEntry& entry)
{
    m_table.Assign(p, entry);
    MatchChanged(entry.key);
}

CMatchWkz::Match CMatchWkz::ReplaceMatch(Position p, const Match& match)
{
    MatchEntry entry = *p;
    const Match taken = entry.GetMatch();
    entry.SetMatch(match);
    StoreEntry(p, entry);
    return taken;
}

void CMatchWkz::MatchChanged(const CObjectID& entry)
{
    m_context.FireEvent(MatchChangedEvent(entry));
    m_context.SetDirty();
}

void CMatchWkz::MatchAdded(const CObjectID& entry, const CObjectID& before)
{
    m_context.FireEvent(MatchAddedEvent(entry, before));
    m_context.SetDirty();
}

void CMatchWkz::MatchRemoved(const CObjectID& entry)
{
    m_context.FireEvent(MatchRemovedEvent(entry));
    m_context.SetDirty();
}

// The table and its lock

bool CMatchWkz::IsMatchTableLocked()
{
    return m_table.IsLocked();
}

void CMatchWkz::SetMatchTableLocked(bool locked)
{
    if (m_table.IsLocked() == locked)
        return;
    m_table.SetLocked(locked);
    m_context.FireEvent(MatchTableLockEvent());
    m_context.SetDirty();
}

QList<CObjectID> CMatchWkz::GetMatchEntries()
{
    QList<CObjectID> keys;
    for (const MatchEntry& entry : m_table.GetEntries())
        keys.append(entry.key);
    return keys;
}

// Matching an image number. The operations by kind match through it and MatchWith.

MATCH_BY_KIND_OPERATIONS(CMatchWkz)

// An image without an entry takes the first of the blank entries just before the place
// where its number belongs, or gets a new entry there.
void CMatchWkz::MatchImageNumberTo(int imageNumber, const Match& match)
{
    Position p = m_table.LowerBoundByNumber(imageNumber);
    if (p != m_table.End() && p->imageNumber == imageNumber) {
        MatchEntry entry = *p;
        entry.SetMatch(match);
        entry.flags &= ~MatchFlag::Locked;
        StoreEntry(p, entry);
        return;
    }
    while (!IsFirst(p) && m_table.Prev(p)->IsBlank())
        p = m_table.Prev(p);
    MatchEntry entry = NewEntry(imageNumber, match);
    if (p != m_table.End() && p->IsBlank()) {
        entry.key = p->key;
        StoreEntry(p, entry);
    } else {
        AddEntryBefore(p, entry);
    }
    m_context.SetDirty();
}

// Reading an entry

bool CMatchWkz::HasMatchImage(const CObjectID& entry)
{
    return m_table.GetEntry(entry).HasImage();
}

bool CMatchWkz::IsMatched(const CObjectID& entry)
{
    return m_table.Contains(entry) && m_table.GetEntry(entry).IsMatched();
}

bool CMatchWkz::IsMatchLocked(const CObjectID& entry)
{
    return m_table.GetEntry(entry).IsLocked();
}

bool CMatchWkz::IsMatchPrimary(const CObjectID& entry)
{
    return m_table.GetEntry(entry).IsPrimary();
}

int CMatchWkz::GetMatchImageNumber(const CObjectID& entry)
{
    const MatchEntry& found = m_table.GetEntry(entry);
    return found.HasImage() ? int(found.imageNumber) : -1;
}

CObjectID CMatchWkz::GetMatchImage(const CObjectID& entry)
{
    const int number = GetMatchImageNumber(entry);
    return number < 0 ? CObjectID() : GetImageByNumber(number);
}

void CMatchWkz::SetMatchText(const CObjectID& entry, const CStringW& text)
{
    m_table.GetEntry(entry).text = text;
    MatchChanged(entry);
}

CStringW CMatchWkz::GetMatchText(const CObjectID& entry)
{
    return m_table.GetEntry(entry).text;
}

// Matching an entry

void CMatchWkz::MatchWith(const CObjectID& key, const Match& match)
{
    if (key.IsEmpty()) {
        const MatchEntry entry = NewEntry(0, match);
        AddEntryBefore(m_table.End(), entry);
        m_context.FireEvent(MatchedWithEvent(entry.key));
    } else if (m_table.GetEntry(key).IsMatched() && GetOptions().MatchTableSlide) {
        // Only the moves are told: the entry keeps its place and now shows the new match.
        ShiftMatchesAt(m_table.Find(key), true, match);
    } else {
        MatchEntry entry = m_table.GetEntry(key);
        entry.SetMatch(match);
        m_table.Assign(key, entry);
        MatchChanged(key);
        m_context.FireEvent(MatchedWithEvent(key));
    }
    m_context.SetDirty();
}

void CMatchWkz::RemoveMatchImage(const CObjectID& key)
{
    MatchEntry entry = m_table.GetEntry(key);
    entry.imageId.clear();
    entry.imageNumber = 0;
    entry.flags &= ~(MatchFlag::Locked | MatchFlag::Primary);
    entry.poses.clear();
    m_table.Assign(key, entry);
    MatchChanged(key);
}

void CMatchWkz::RemoveMatchObject(const CObjectID& key)
{
    MatchEntry entry = m_table.GetEntry(key);
    m_context.FireEvent(UnmatchingWithEvent(key));
    entry.SetMatch(Match());
    entry.flags &= ~(MatchFlag::Locked | MatchFlag::Primary);
    entry.poses.clear();
    m_table.Assign(key, entry);
    MatchChanged(key);
}

void CMatchWkz::RemoveAllMatchObjects()
{
    for (const CObjectID& key : GetMatchEntries())
        RemoveMatchObject(key);
}

void CMatchWkz::SetMatchFlag(const CObjectID& key, DWORD flag, bool on)
{
    if (m_table.GetEntry(key).SetFlag(flag, on))
        MatchChanged(key);
}

void CMatchWkz::SetMatchLocked(const CObjectID& key, bool locked)
{
    SetMatchFlag(key, MatchFlag::Locked, locked);
}

void CMatchWkz::SetMatchPrimary(const CObjectID& entry, bool primary)
{
    const MatchEntry& target = m_table.GetEntry(entry);
    if (primary && target.IsMatched() && !target.objectId.IsEmpty()) {
        for (const CObjectID& other : GetObjectMatches({target.type, target.objectId}))
            if (other != entry)
                SetMatchFlag(other, MatchFlag::Primary, false);
    }
    SetMatchFlag(entry, MatchFlag::Primary, primary);
}

void CMatchWkz::ClearPrimaryImage(const MatchObjectRef& object)
{
    for (const CObjectID& entry : GetObjectMatches(object))
        SetMatchPrimary(entry, false);
}

void CMatchWkz::RemoveBlankMatches()
{
    for (Position p = m_table.Begin(); p != m_table.End();) {
        const Position next = m_table.Next(p);
        if (p->IsBlank()) {
            const CObjectID key = p->key;
            m_table.Erase(p);
            MatchRemoved(key);
        }
        p = next;
    }
}

bool CMatchWkz::RemoveBlankMatch(const CObjectID& key)
{
    if (!m_table.GetEntry(key).IsBlank())
        return false;
    m_table.Erase(key);
    MatchRemoved(key);
    return true;
}

// Moves and slides. Only the match travels; images, flags and poses stay with their
// entries. A locked entry neither moves nor lets a move pass it.

// The entry one place towards the end or the start; End stands for "past the first entry"
// on a walk to the left.
CMatchWkz::Position CMatchWkz::Step(Position p, bool right)
{
    if (right)
        return m_table.Next(p);
    return IsFirst(p) ? m_table.End() : m_table.Prev(p);
}

// A shift to the right starts at the position itself, one to the left at the entry before
// it; the walk goes on while the entries are movable, and the carried match lands in the
// first unmatched entry met, else in a new entry put in at the end of the walk.
void CMatchWkz::ShiftMatchesAt(Position p, bool right, Match carry)
{
    m_context.FireEvent(MatchMovingEvent());
    Position q = right ? p : Step(p, false);
    for (; q != m_table.End() && q->IsMatched() && !q->IsLocked(); q = Step(q, right))
        carry = ReplaceMatch(q, carry);
    if (q != m_table.End() && !q->IsMatched())
        ReplaceMatch(q, carry);
    else if (right) // at the end, or in front of the locked entry
        AddEntryBefore(q, NewEntry(0, carry));
    else // in front of the first entry, or right after the locked one
        AddEntryBefore(q == m_table.End() ? m_table.Begin() : m_table.Next(q), NewEntry(0, carry));
    m_context.FireEvent(MatchMovedEvent());
    m_context.SetDirty();
}

bool CMatchWkz::CanShiftAt(Position p, bool right)
{
    const Position first = right ? p : Step(p, false);
    return first != m_table.End() && !first->IsLocked();
}

// A slide right starts at the first of the movable entries before the entry, a slide left
// after the last of those from the entry on.
CMatchWkz::Position CMatchWkz::ShiftStart(const CObjectID& entry, int shift)
{
    Position s = m_table.Find(entry);
    if (shift == MatchShift::SlideRight)
        while (!IsFirst(s) && m_table.Prev(s)->IsMatched() && !m_table.Prev(s)->IsLocked())
            s = m_table.Prev(s);
    else if (shift == MatchShift::SlideLeft)
        while (s != m_table.End() && s->IsMatched() && !s->IsLocked())
            s = m_table.Next(s);
    return s;
}

bool CMatchWkz::CanShiftMatches(const CObjectID& entry, int shift)
{
    return CanShiftAt(ShiftStart(entry, shift), MatchShift::IsRight(shift));
}

bool CMatchWkz::ShiftMatches(const CObjectID& entry, int shift)
{
    const Position p = ShiftStart(entry, shift);
    const bool right = MatchShift::IsRight(shift);
    if (!CanShiftAt(p, right))
        return false;
    ShiftMatchesAt(p, right, Match());
    return true;
}

// Entries by image and by object

bool CMatchWkz::HasImageMatchEntry(const CObjectID& image)
{
    return !GetImageMatchEntry(image).IsEmpty();
}

CObjectID CMatchWkz::GetImageMatchEntry(const CObjectID& image)
{
    CTheDocumentImpl& store = m_context.GetStore();
    if (image.IsEmpty() || store.GetImageType(image) != kIndividualImages)
        return CObjectID();
    const int number = store.GetImageNumber(image);
    const Position p = number > 0 ? m_table.FindByNumber(number) : m_table.End();
    return p == m_table.End() ? CObjectID() : p->key;
}

QList<CObjectID> CMatchWkz::GetObjectMatches(const MatchObjectRef& object) const
{
    return m_table.GetObjectKeys(object);
}

QList<CObjectID> CMatchWkz::GetItemMatches(const CObjectID& item)
{
    return GetObjectMatches({MatchType::Item, item});
}

QList<CObjectID> CMatchWkz::GetFamilyMatches(const CObjectID& family)
{
    return GetObjectMatches({MatchType::Family, family});
}

QList<CObjectID> CMatchWkz::GetFolderMatches(const CObjectID& folder)
{
    return GetObjectMatches({MatchType::Folder, folder});
}

// What the shared answers read

QList<CObjectID> CMatchWkz::GetObjectEntries(const MatchObjectRef& object)
{
    return GetObjectMatches(object);
}

MatchEntry CMatchWkz::GetEntry(const CObjectID& key)
{
    return m_table.GetEntry(key);
}

CObjectID CMatchWkz::GetImageByNumber(LONG number)
{
    return m_context.GetIndividualImageByNumber(int(number));
}

bool CMatchWkz::IsPrimaryImageFirst()
{
    return m_context.GetStore().IsPrimaryImageFirst();
}
