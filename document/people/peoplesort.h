#pragma once

// The order of subjects, families and folders in lists, and the initials codes of subjects.

#include "document/people/objectssort.h"
#include "document/people/peoplehost.h"

#include <QList>

#include <memory>

class CObjectIDSet;

namespace people {

// Subjects (CPeopleHost::KindSubject, sorted by a CItemsSort) and families
// (CPeopleHost::KindFamily, a CFamiliesSort). Negative, 0 or positive; the keys are those
// PrepareSortKeys makes of the sort with the kind's own and the folder fields. Ties go by
// the sort texts and sort names unless noTieBreak.
int ComparePeople(int kind, CPeopleHost& host, const CObjectID& a, const CObjectID& b, const CObjectsSort& sort,
                  CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys);
QList<CObjectID> SortPeople(int kind, CPeopleHost& host, const CObjectIDSet& ids, const CObjectsSort& sort,
                            CObjectsComparer* comparer);
QList<CObjectID> SortFolders(CPeopleHost& host, const CObjectIDSet& folders);

// Codes of the first letters of first and last name; a code that several subjects share
// gets a running number. Subjects with neither name get none.
std::shared_ptr<const CPeopleHost::ItemInitialsCodes> GetItemInitialsCodes(CTheDocumentImpl& store,
                                                                           const CObjectIDSet& items);

} // namespace people
