/*
 * Turns a store's match entries into answers about one object, and a selection of folders and
 * items into the items without a photograph. For the status and the primary image, the entries are
 * copied in source order and reduced to two flags each, which the shared match rules then judge.
 * Images are resolved to ids only after that choice. The unphotographed search works on the
 * document store instead of the entry source.
 */
#include "document/match/matchanswers.h"

#include "document/store/documentimpl.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"

#include <map>
#include <set>
#include <vector>

namespace {

// The object's entries in the source's order.
std::vector<MatchEntry> EntriesOf(CMatchAnswerSource& source, const MatchObjectRef& object)
{
    const QList<CObjectID> keys = source.GetObjectEntries(object);
    std::vector<MatchEntry> entries;
    entries.reserve(std::size_t(keys.size()));
    for (const CObjectID& key : keys)
        entries.push_back(source.GetEntry(key));
    return entries;
}

std::vector<MatchEntryState> StatesOf(const std::vector<MatchEntry>& entries)
{
    std::vector<MatchEntryState> states;
    states.reserve(entries.size());
    for (const MatchEntry& entry : entries)
        states.push_back({entry.HasImage(), entry.IsPrimary()});
    return states;
}

// A job file's entry names its image by number, an SQL job's by id.
CObjectID ImageOf(CMatchAnswerSource& source, const MatchEntry& entry)
{
    // Zero means the entry has no number; any other number wins over imageId, and the result is
    // empty when no image bears it.
    if (entry.imageNumber != 0)
        return source.GetImageByNumber(entry.imageNumber);
    return CObjectID(entry.imageId);
}

} // namespace

namespace MatchAnswers {

bool IsPhotographed(CMatchAnswerSource& source, const MatchObjectRef& object)
{
    // Stops at the first entry with an image, so the remaining entries need not be fetched.
    for (const CObjectID& key : source.GetObjectEntries(object))
        if (source.GetEntry(key).HasImage())
            return true;
    return false;
}

MatchStatus GetMatchStatus(CMatchAnswerSource& source, const MatchObjectRef& object)
{
    return WalkMatchStatus(StatesOf(EntriesOf(source, object)));
}

CObjectID GetPrimaryImage(CMatchAnswerSource& source, const MatchObjectRef& object)
{
    const std::vector<MatchEntry> entries = EntriesOf(source, object);
    const int index = PrimaryEntryIndex(StatesOf(entries), source.IsPrimaryImageFirst());
    // The states stand in the same order as the entries, one for each, so an index chosen among
    // the states also fits the entries. A negative index means that no entry was chosen.
    return index < 0 ? CObjectID() : ImageOf(source, entries.at(std::size_t(index)));
}

QList<CObjectID> GetMatchedImages(CMatchAnswerSource& source, const MatchObjectRef& object)
{
    const std::vector<MatchEntry> entries = EntriesOf(source, object);
    // The map sorts by number, and emplace keeps the first entry of a repeated one: 7, 3, 7 leaves
    // 3, then 7. The pointers refer into entries, which must not change while they are in use.
    std::map<LONG, const MatchEntry*> byNumber;
    std::vector<const MatchEntry*> byId;
    for (const MatchEntry& entry : entries) {
        if (entry.imageNumber != 0)
            byNumber.emplace(entry.imageNumber, &entry);
        else if (entry.HasImage())
            byId.push_back(&entry);
    }
    std::vector<const MatchEntry*> ordered;
    for (const auto& numbered : byNumber)
        ordered.push_back(numbered.second);
    ordered.insert(ordered.end(), byId.begin(), byId.end());

    QList<CObjectID> images;
    std::set<CObjectID> seen;
    for (const MatchEntry* entry : ordered) {
        const CObjectID image = ImageOf(source, *entry);
        // Two entries can still lead to the same image, one by number and one by id; the insert
        // succeeds only for the first, which fixes its place in the list.
        if (!image.IsEmpty() && seen.insert(image).second)
            images.append(image);
    }
    return images;
}

UnphotographedItems FindUnphotographedItems(CTheDocumentImpl& store, const QList<CObjectID>& includeFolders,
                                            const QList<CObjectID>& excludeFolders,
                                            const QList<CObjectID>& includeItems,
                                            const QList<CObjectID>& excludeItems)
{
    UnphotographedItems result;
    // A reference into the result, so the steps below edit result.Items itself; being a set, it
    // holds an item reached through several folders once.
    std::set<CObjectID>& selected = result.Items;
    for (const CObjectID& folder : includeFolders) {
        if (folder.IsEmpty()) {
            for (const CObjectID& item : store.GetItems())
                selected.insert(item);
        } else if (store.FolderExists(folder)) {
            for (const CObjectID& item : store.GetFolderItems(folder))
                selected.insert(item);
        }
    }
    for (const CObjectID& item : includeItems)
        if (store.ItemExists(item))
            selected.insert(item);
    // Exclusion has to follow all inclusion to win over it. If the inclusions gave items 1, 2 and
    // 3, an excluded folder holding 2 and an excluded item 3 leave only 1.
    for (const CObjectID& folder : excludeFolders)
        for (const CObjectID& item : store.GetFolderItems(folder))
            selected.erase(item);
    for (const CObjectID& item : excludeItems)
        selected.erase(item);
    for (const CObjectID& item : selected)
        if (!store.IsItemPhotographed(item))
            result.Unphotographed.insert(item);
    return result;
}

} // namespace MatchAnswers

UnphotographedItems CMatchKindAnswers::GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                              const QList<CObjectID>& excludeFolders,
                                                              const QList<CObjectID>& includeItems,
                                                              const QList<CObjectID>& excludeItems)
{
    return MatchAnswers::FindUnphotographedItems(m_store, includeFolders, excludeFolders, includeItems, excludeItems);
}
