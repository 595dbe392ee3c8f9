#pragma once

// What both people parts answer alike, written once so that the job file and the database
// cannot drift apart on these rules. The templates work over the operations each part gives
// under the store interface's names (GetParentFolder, FindItemsByLabel, InsertItem, ...) and
// are made for CPeopleWkz and CPeopleSql.

#include "document/details/details.h"
#include "foundation/objectid.h"
#include "platform/variant.h"

#include <QList>

namespace PeopleAnswers {

// Whether the folder may move under the parent (the empty id: the top level): not under
// itself nor anywhere below itself, and not where it already is.
template <class People>
bool CanMoveFolder(People& people, const CObjectID& folder, const CObjectID& parent);

// The families with the label whose own folder is the folder; every family with the label
// when none of them is there.
template <class People>
QList<CObjectID> FindFamiliesByLabelInFolder(People& people, const CObjectID& folder, const CStringW& label);

// The subjects an order item names in the folder by the text: those related to the folder
// under that relationship text, compared without case; else those of that label at home in
// the folder; else every subject of that label.
template <class People>
QList<CObjectID> FindItemsInFolderByText(People& people, const CObjectID& folder, const CStringW& text);

// A new subject in the folder with its label and detail values, under a new key; the part's
// insert gives it its id.
template <class People>
CObjectID AddItemWithValues(People& people, const CObjectID& folder, const CStringW& label,
                            const CDetailsValues& values);
// As AddItemWithValues with the id value in the id field of the subject fields; nothing
// (the empty id) when they have no id field.
template <class People>
CObjectID AddItemWithId(People& people, const CDetailsFields& itemFields, const CObjectID& folder,
                        const VARIANT& idValue, const CStringW& label);

// A subject's sort name: its last, first and middle names joined by tabs, without spaces,
// dots and dashes.
CStringW ItemSortName(const CStringW& last, const CStringW& first, const CStringW& middle);

} // namespace PeopleAnswers
