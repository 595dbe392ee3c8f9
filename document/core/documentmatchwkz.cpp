// The match table of a job file: its "@Match" storage inside "@Details", the entries of
// subjects, families and folders with their primary marks, and the answers about an
// object's images drawn from them. In a job file an entry names its image by number among
// the individual images.

#include "document/core/documentwkz.h"
#include "document/store/matchevents.h"
#include "document/store/matchtypes.h"
#include "document/details/details.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <set>

namespace {

// The high byte is the major version, the only part LoadMatchTable checks: 0x0100 >> 8 is 1. A
// value such as 0x0101 would still load, while 0x0200 would be refused.
constexpr WORD kTableStreamSchema = 0x0100;

// These pair an id with its type, so that the shared GetObject... methods below serve all three
// kinds through one reference.
MatchObjectRef Folder(const CObjectID& id) { return {MatchType::Folder, id}; }
MatchObjectRef Item(const CObjectID& id) { return {MatchType::Item, id}; }
MatchObjectRef Family(const CObjectID& id) { return {MatchType::Family, id}; }

} // namespace

// "@Table" of "@Match" in "@Details": u16 schema 0x0100 | the table record. A job file
// that has people but no table gets one entry for each of its individual images.
void CTheDocumentWKZ::LoadMatchTable()
{
    namespace N = DetailsStorageName;
    // Without "@Details" the table is left as it is, and no default entries are made.
    if (!StorageHasSubStorage(m_root.get(), N::Details()))
        return;
    const StoragePtr details = OpenStorage(m_root, N::Details(), false);
    if (StorageHasSubStorage(details.get(), N::Match())) {
        const StoragePtr match = OpenStorage(details, N::Match(), false);
        if (StorageHasStream(match.get(), N::Table())) {
            ArchiveStream ar(OpenStream(match, N::Table(), false));
            // Must accept what SaveMatchTable writes, so a new major version has to be changed in
            // both places.
            if ((ar.ReadSchema() >> 8) != 1)
                THROW_BAD_SCHEMA();
            ar >> m_matchTable;
            return;
        }
    }
    // Reached when "@Details" exists but "@Match" or its "@Table" does not.
    BuildDefaultMatchTable();
}

void CTheDocumentWKZ::SaveMatchTable()
{
    namespace N = DetailsStorageName;
    const StoragePtr details = OpenStorage(m_root, N::Details(), true);
    const StoragePtr match = OpenStorage(details, N::Match(), true);
    ArchiveStream ar(OpenStream(match, N::Table(), true));
    // The stream may already hold an earlier table, so writing starts over from its beginning.
    ar.Seek(0, 0);
    ar.WriteSchema(kTableStreamSchema);
    ar << m_matchTable;
    // Cuts off what is left of a longer earlier table: after writing 300 bytes over 500, the last
    // 200 would otherwise stay behind the new record.
    ar.Truncate();
}

void CTheDocumentWKZ::BuildDefaultMatchTable()
{
    m_matchTable.Clear();
    const int count = GetIndividualImageCount();
    // Image numbers start at 1, so three images give entries 1, 2 and 3. Zero is kept free to mean
    // that an entry has no number.
    for (int number = 1; number <= count; ++number) {
        MatchEntry entry;
        // Only the key and the number are set; the entry starts out with no object assigned here.
        entry.key = NewGuidId();
        entry.imageNumber = number;
        m_matchTable.Append(entry);
    }
    // The keys are newly generated on each build. Unless the table is saved, the next load would
    // build it again with different keys.
    SetDirty();
}

QList<CObjectID> CTheDocumentWKZ::GetObjectMatches(const MatchObjectRef& object)
{
    return m_matchTable.GetObjectKeys(object);
}

QList<CObjectID> CTheDocumentWKZ::GetItemMatches(const CObjectID& item)
{
    return GetObjectMatches(Item(item));
}

QList<CObjectID> CTheDocumentWKZ::GetFamilyMatches(const CObjectID& family)
{
    return GetObjectMatches(Family(family));
}

QList<CObjectID> CTheDocumentWKZ::GetFolderMatches(const CObjectID& folder)
{
    return GetObjectMatches(Folder(folder));
}

void CTheDocumentWKZ::MatchChanged(const CObjectID& entry)
{
    // Callers alter the entry before calling this, so a listener that reads the table finds the
    // new state.
    FireEvent(MatchChangedEvent(entry));
    SetDirty();
}

// Of the entries of one object at most one is primary: marking one clears the others.
void CTheDocumentWKZ::SetMatchPrimary(const CObjectID& entry, bool primary)
{
    const MatchEntry& target = m_matchTable.GetEntry(entry);
    // An entry that is unmatched, or matched without an object id as a miscellaneous one is, has
    // no siblings to clear.
    if (primary && target.IsMatched() && !target.objectId.IsEmpty()) {
        // The keys come as a list of their own, so the loop does not walk the table while entries
        // change and events fire.
        for (const CObjectID& other : GetObjectMatches({target.type, target.objectId})) {
            if (other == entry)
                continue;
            MatchEntry& sibling = m_matchTable.GetEntry(other);
            // Siblings that were not primary are passed over, so no event is fired for an entry
            // that stays the same.
            if (!sibling.IsPrimary())
                continue;
            // Siblings are cleared before the new entry is marked, so no event is fired while both
            // carry the mark. Moving it from A to B reports A first, at which point neither is
            // primary, and then B.
            sibling.flags &= ~MatchFlag::Primary;
            MatchChanged(other);
        }
    }
    MatchEntry& changed = m_matchTable.GetEntry(entry);
    // Setting the state an entry already has fires no event and does not dirty the document. The
    // siblings have been cleared by then all the same.
    if (changed.IsPrimary() == primary)
        return;
    if (primary)
        changed.flags |= MatchFlag::Primary;
    else
        changed.flags &= ~MatchFlag::Primary;
    MatchChanged(entry);
}

// Answers about an object's images

std::vector<MatchEntryState> CTheDocumentWKZ::GetObjectMatchStates(const QList<CObjectID>& entries)
{
    // One state per entry in the same order, which lets GetObjectPrimaryImage use an index into
    // the states as an index into the entries.
    std::vector<MatchEntryState> states;
    states.reserve(size_t(entries.size()));
    for (const CObjectID& key : entries) {
        const MatchEntry& entry = m_matchTable.GetEntry(key);
        states.push_back({entry.HasImage(), entry.IsPrimary()});
    }
    return states;
}

bool CTheDocumentWKZ::IsObjectPhotographed(const MatchObjectRef& object)
{
    // Any entry with an image is enough; whether it is primary plays no part.
    for (const MatchEntryState& state : GetObjectMatchStates(GetObjectMatches(object)))
        if (state.hasImage)
            return true;
    return false;
}

MatchStatus CTheDocumentWKZ::GetObjectMatchStatus(const MatchObjectRef& object)
{
    // Entries still waiting for an image are passed on as well, so the walk sees the object's
    // whole list and not just its images.
    return WalkMatchStatus(GetObjectMatchStates(GetObjectMatches(object)));
}

CObjectID CTheDocumentWKZ::GetObjectPrimaryImage(const MatchObjectRef& object)
{
    const QList<CObjectID> entries = GetObjectMatches(object);
    // The choice depends on the marks, on which entries have images and on the document's
    // IsPrimaryImageFirst setting. A negative index means that no entry qualifies.
    const int index = PrimaryEntryIndex(GetObjectMatchStates(entries), IsPrimaryImageFirst());
    if (index < 0)
        return CObjectID();
    const MatchEntry& entry = m_matchTable.GetEntry(entries.at(index));
    // Number 0 is never looked up; the answer is then an empty id, the same as for no entry.
    return entry.imageNumber != 0 ? GetIndividualImageByNumber(entry.imageNumber) : CObjectID();
}

// Each image once, by ascending number. A number no image has any more names no image: it
// is left out rather than answered as an empty id.
QList<CObjectID> CTheDocumentWKZ::GetObjectMatchedImages(const MatchObjectRef& object)
{
    // The set both removes duplicates and sorts: entries with numbers 7, 3 and 7 give images 3 and
    // 7.
    std::set<LONG> numbers;
    for (const CObjectID& key : GetObjectMatches(object)) {
        const MatchEntry& entry = m_matchTable.GetEntry(key);
        if (entry.HasImage() && entry.imageNumber != 0)
            numbers.insert(entry.imageNumber);
    }
    QList<CObjectID> images;
    for (LONG number : numbers) {
        const CObjectID image = GetIndividualImageByNumber(number);
        if (!image.IsEmpty())
            images.append(image);
    }
    return images;
}

void CTheDocumentWKZ::ClearObjectPrimaryImage(const MatchObjectRef& object)
{
    // Clearing a mark touches no siblings, and SetMatchPrimary returns early for unmarked entries,
    // so only those that were primary fire an event.
    for (const CObjectID& entry : GetObjectMatches(object))
        SetMatchPrimary(entry, false);
}

// Subjects

bool CTheDocumentWKZ::IsItemPhotographed(const CObjectID& item) { return IsObjectPhotographed(Item(item)); }
// The status comes from entries matched to the subject itself, not from those of its family or
// folder.
MatchStatus CTheDocumentWKZ::GetItemMatchStatus(const CObjectID& item) { return GetObjectMatchStatus(Item(item)); }
CObjectID CTheDocumentWKZ::GetItemPrimaryImage(const CObjectID& item) { return GetObjectPrimaryImage(Item(item)); }
QList<CObjectID> CTheDocumentWKZ::GetItemMatchedImages(const CObjectID& item) { return GetObjectMatchedImages(Item(item)); }
void CTheDocumentWKZ::ClearItemPrimaryImage(const CObjectID& item) { ClearObjectPrimaryImage(Item(item)); }

// Excluded folders and subjects win over included ones; the empty folder id includes
// every subject.
UnphotographedItems CTheDocumentWKZ::GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                            const QList<CObjectID>& excludeFolders,
                                                            const QList<CObjectID>& includeItems,
                                                            const QList<CObjectID>& excludeItems)
{
    UnphotographedItems result;
    // An alias: the insertions and erasures below work directly on the Items of the result.
    std::set<CObjectID>& selected = result.Items;
    for (const CObjectID& folder : includeFolders) {
        if (folder.IsEmpty()) {
            for (const CObjectID& item : GetItems())
                selected.insert(item);
        } else if (FolderExists(folder)) {
            // Unknown folders and, further down, unknown subjects are skipped without an error, so
            // outdated ids in the include lists do no harm.
            for (const CObjectID& item : GetFolderItems(folder))
                selected.insert(item);
        }
    }
    for (const CObjectID& item : includeItems)
        if (ItemExists(item))
            selected.insert(item);
    // Must come after both include steps, or a subject named in includeItems would return despite
    // its excluded folder. The empty folder id gets its special meaning only among the included
    // folders.
    for (const CObjectID& folder : excludeFolders)
        for (const CObjectID& item : GetFolderItems(folder))
            selected.erase(item);
    // Erasing an id that was never selected has no effect, so no check is needed.
    for (const CObjectID& item : excludeItems)
        selected.erase(item);
    // Runs last, so Unphotographed is always a subset of Items. With A, B and C included, C
    // excluded and only A photographed, Items is A and B, and Unphotographed is B.
    for (const CObjectID& item : selected)
        if (!IsItemPhotographed(item))
            result.Unphotographed.insert(item);
    return result;
}

// Families

bool CTheDocumentWKZ::IsFamilyPhotographed(const CObjectID& family) { return IsObjectPhotographed(Family(family)); }
// Asked with the family type, so it reflects pictures matched to the family as a whole; a member's
// own match does not count.
MatchStatus CTheDocumentWKZ::GetFamilyMatchStatus(const CObjectID& family) { return GetObjectMatchStatus(Family(family)); }
CObjectID CTheDocumentWKZ::GetFamilyPrimaryImage(const CObjectID& family) { return GetObjectPrimaryImage(Family(family)); }
QList<CObjectID> CTheDocumentWKZ::GetFamilyMatchedImages(const CObjectID& family) { return GetObjectMatchedImages(Family(family)); }
void CTheDocumentWKZ::ClearFamilyPrimaryImage(const CObjectID& family) { ClearObjectPrimaryImage(Family(family)); }

// Folders

bool CTheDocumentWKZ::IsFolderPhotographed(const CObjectID& folder) { return IsObjectPhotographed(Folder(folder)); }
// Likewise for a folder: matches of the subjects in it are not considered.
MatchStatus CTheDocumentWKZ::GetFolderMatchStatus(const CObjectID& folder) { return GetObjectMatchStatus(Folder(folder)); }
CObjectID CTheDocumentWKZ::GetFolderPrimaryImage(const CObjectID& folder) { return GetObjectPrimaryImage(Folder(folder)); }
QList<CObjectID> CTheDocumentWKZ::GetFolderMatchedImages(const CObjectID& folder) { return GetObjectMatchedImages(Folder(folder)); }
// Removes the marks only; the images stay matched to the folder.
void CTheDocumentWKZ::ClearFolderPrimaryImage(const CObjectID& folder) { ClearObjectPrimaryImage(Folder(folder)); }
