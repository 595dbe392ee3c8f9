#pragma once

// The texts by which subjects, families and folders are shown and sorted, the "name%value"
// texts that set one of their values, and the family made from a choice of subjects. They
// are worked out from the store operations alone, so they are the same over both stores;
// the texts are empty for an id that is not in the job. The texts that expand a template
// do so through the object's info source, hence the host.

#include "document/people/peoplehost.h"

#include <QList>

class CDetailsValues;

namespace people {

using FieldValueText = CPeopleHost::FieldValueText;

// Subjects. The sort text's mode is a CPeopleHost::ItemSortTextMode.
CStringW GetItemSortText(CPeopleHost& host, const CObjectID& item, int mode);
CStringW GetItemUniqueId(CTheDocumentImpl& store, const CObjectID& item);
bool HasItemIdField(CTheDocumentImpl& store);

// Families. A new family from subjects is named after their last names and has them as
// members.
CObjectID AddFamilyFromItems(CTheDocumentImpl& store, const CObjectID& set, const CObjectID& folder,
                             const QList<CObjectID>& items, const CDetailsValues& values);

// Folders
CStringW GetFolderDisplayName(CTheDocumentImpl& store, const CObjectID& folder);

// The texts of a subject, family or folder: the kind is a CPeopleHost::ObjectKind. The list
// text expands the kind's list template through the object's source with the image (the
// image a subject's text is shown beside); the sort text of a family or folder has the
// display name and key only with withKey.
CStringW GetDisplayName(int kind, CPeopleHost& host, const CObjectID& object);
CStringW GetListText(int kind, CPeopleHost& host, const CObjectID& object, const CObjectID& image);
CStringW GetSortText(int kind, CPeopleHost& host, const CObjectID& object, bool withKey);
// "name%value": the field of that name or 1-based position; for a subject "height" names
// the height.
FieldValueText ParseValueText(int kind, CTheDocumentImpl& store, const CStringW& text);
void SetValueFromText(int kind, CTheDocumentImpl& store, const CObjectID& object, const CStringW& text);

} // namespace people
