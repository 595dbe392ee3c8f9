/*
 * Answers questions about folders, families and subjects through the operations of whichever
 * people part is passed in. The lookups by label share one fallback: the matches at home in the
 * folder if there are any, otherwise all matches. New subjects go through AddItemWithValues, which
 * AddItemWithId calls once it has found the id field. The template bodies stand in this source
 * file, so the explicit instantiations at its end are what other sources link against.
 */
#include "document/people/peopleanswers.h"

#include "document/people/peoplesql.h"
#include "document/people/peoplewkz.h"
#include "document/people/recordindex.h"
#include "document/store/documentruntime.h"

#include <set>

namespace {

// Those of the objects whose folder is the folder; all of them when none is.
template <class FolderOf>
QList<CObjectID> InFolderElseAll(const QList<CObjectID>& objects, const CObjectID& folder, FolderOf folderOf)
{
    // Keeps the order of the input. An empty result here therefore means either no objects at all
    // or none in this folder, and both return the input.
    QList<CObjectID> inFolder;
    for (const CObjectID& object : objects)
        if (folderOf(object) == folder)
            inFolder.append(object);
    return inFolder.isEmpty() ? objects : inFolder;
}

} // namespace

namespace PeopleAnswers {

template <class People>
bool CanMoveFolder(People& people, const CObjectID& folder, const CObjectID& parent)
{
    if (folder == parent)
        return false;
    // Bounded by the folders seen, so a damaged tree cannot hold the walk.
    std::set<CObjectID> seen;
    // Starts at the parent's own parent, as the parent itself was ruled out above. With A holding
    // B and B holding C, moving A under C visits B, then A, and is refused.
    for (CObjectID p = people.GetParentFolder(parent); !p.IsEmpty(); p = people.GetParentFolder(p)) {
        if (p == folder)
            return false;
        // A folder met twice closes a loop in which the moved folder did not turn up, so the walk
        // ends without refusing the move.
        if (!seen.insert(p).second)
            break;
    }
    return people.GetParentFolder(folder) != parent;
}

template <class People>
QList<CObjectID> FindFamiliesByLabelInFolder(People& people, const CObjectID& folder, const CStringW& label)
{
    return InFolderElseAll(people.FindFamiliesByLabel(label), folder,
                           [&](const CObjectID& family) { return people.GetFamilyFolder(family); });
}

template <class People>
QList<CObjectID> FindItemsInFolderByText(People& people, const CObjectID& folder, const CStringW& text)
{
    QList<CObjectID> related;
    const NoCaseLess less;
    for (const CObjectID& item : people.GetFolderRelatedItems(folder)) {
        const CStringW relation = people.GetItemRelationship(item, folder);
        // Neither text ordering before the other means they are equal without regard to case. An
        // empty text matches subjects whose relationship text is empty.
        if (!less(relation, text) && !less(text, relation))
            related.append(item);
    }
    if (!related.isEmpty())
        return related;
    return InFolderElseAll(people.FindItemsByLabel(text), folder,
                           [&](const CObjectID& item) { return people.GetItemFolder(item); });
}

template <class People>
CObjectID AddItemWithValues(People& people, const CObjectID& folder, const CStringW& label,
                            const CDetailsValues& values)
{
    CSubjectRecord record;
    record.Key = MakeRandomKey();
    record.Label = label;
    record.Values = values;
    return people.InsertItem(record, folder);
}

template <class People>
CObjectID AddItemWithId(People& people, const CDetailsFields& itemFields, const CObjectID& folder,
                        const VARIANT& idValue, const CStringW& label)
{
    const CObjectID field = GetIdFieldId(itemFields);
    // Leaves before anything is inserted, so no subject without its id value is created.
    if (field.IsEmpty())
        return CObjectID();
    CDetailsValues values;
    values.SetValue(field, idValue);
    return AddItemWithValues(people, folder, label, values);
}

CStringW ItemSortName(const CStringW& last, const CStringW& first, const CStringW& middle)
{
    // The tabs stay even when a name is empty, so a first name cannot slide into the last name's
    // place: "A-b", "C. d" and "" give "Ab", tab, "Cd", tab.
    CStringW sortName;
    for (char16_t c : last + u'\t' + first + u'\t' + middle)
        if (c != u' ' && c != u'.' && c != u'-')
            sortName += c;
    return sortName;
}

// Another People type needs its own line here for each template used with it.
template bool CanMoveFolder(CPeopleWkz&, const CObjectID&, const CObjectID&);
template bool CanMoveFolder(CPeopleSql&, const CObjectID&, const CObjectID&);
template QList<CObjectID> FindFamiliesByLabelInFolder(CPeopleWkz&, const CObjectID&, const CStringW&);
template QList<CObjectID> FindFamiliesByLabelInFolder(CPeopleSql&, const CObjectID&, const CStringW&);
template QList<CObjectID> FindItemsInFolderByText(CPeopleWkz&, const CObjectID&, const CStringW&);
template QList<CObjectID> FindItemsInFolderByText(CPeopleSql&, const CObjectID&, const CStringW&);
template CObjectID AddItemWithValues(CPeopleWkz&, const CObjectID&, const CStringW&, const CDetailsValues&);
template CObjectID AddItemWithValues(CPeopleSql&, const CObjectID&, const CStringW&, const CDetailsValues&);
template CObjectID AddItemWithId(CPeopleWkz&, const CDetailsFields&, const CObjectID&, const VARIANT&,
                                 const CStringW&);
template CObjectID AddItemWithId(CPeopleSql&, const CDetailsFields&, const CObjectID&, const VARIANT&,
                                 const CStringW&);

} // namespace PeopleAnswers
