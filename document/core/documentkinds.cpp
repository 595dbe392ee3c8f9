// The document's operations on subjects, families and folders by kind: each is the kind's
// own member of the document, chosen by OfKind. What the store answers by kind is forwarded
// from its table (document/store/ops/people.def) and is not here.

#include "document/core/document.h"

#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"

namespace {

using Document = CTheDocument;

// The ids in a kind's list order, or by the sort keys where given.
template <class Sort, QList<CObjectID> (Document::*sortIds)(const CObjectIDSet&, const Sort&, CObjectsComparer*)>
QList<CObjectID> SortedBy(Document& document, const QList<CObjectID>& ids, const CObjectsSort* keys)
{
    // With null keys this default-built sort is what orders the list.
    Sort sort;
    // Only the CObjectsSort part is overwritten, so whatever Sort adds to it keeps its default.
    if (keys)
        static_cast<CObjectsSort&>(sort) = *keys;
    // Going through a set drops duplicates and the incoming order, so the result can be shorter
    // than ids.
    return (document.*sortIds)(CObjectIDSet(ids), sort, nullptr);
}

// Folders have no sort keys. The unnamed parameter only gives this the same signature as SortedBy,
// so that SortIds can choose between them; keys passed for folders are ignored.
QList<CObjectID> FoldersInOrder(Document& document, const QList<CObjectID>& ids, const CObjectsSort*)
{
    return document.SortFolders(CObjectIDSet(ids));
}

template <class Record, Record (Document::*record)(const CObjectID&)>
CreatedStamp CreatedOf(Document& document, const CObjectID& id)
{
    // Fetches the whole record to read one field. The template hides the three record types behind
    // one function signature, which OfKind needs in GetCreated.
    return (document.*record)(id).Created;
}

} // namespace

CDetailsFields CTheDocument::GetDetailFields(PeopleObjectKind kind)
{
    // The order of arguments is subject, family, folder throughout. The outer parentheses are
    // required, as a call binds tighter than ->*.
    return (this->*OfKind(kind, &Document::GetItemDetailFields, &Document::GetFamilyDetailFields,
                          &Document::GetFolderDetailFields))();
}

CreatedStamp CTheDocument::GetCreated(PeopleObjectKind kind, const CObjectID& id)
{
    // These are free functions, not members, so the document is passed as the first argument
    // instead of being bound with ->*.
    return OfKind(kind, &CreatedOf<CSubjectRecord, &Document::GetItemRecord>,
                  &CreatedOf<CFamilyRecord, &Document::GetFamilyRecord>,
                  &CreatedOf<CFolderRecord, &Document::GetFolderRecord>)(*this, id);
}

CStringW CTheDocument::GetDisplayName(PeopleObjectKind kind, const CObjectID& id)
{
    return (this->*OfKind(kind, &Document::GetItemDisplayName, &Document::GetFamilyDisplayName,
                          &Document::GetFolderDisplayName))(id);
}

void CTheDocument::SetValueFromText(PeopleObjectKind kind, const CObjectID& id, const CStringW& text)
{
    (this->*OfKind(kind, &Document::SetItemValueFromText, &Document::SetFamilyValueFromText,
                   &Document::SetFolderValueFromText))(id, text);
}

QList<CObjectID> CTheDocument::SortIds(PeopleObjectKind kind, const QList<CObjectID>& ids, const CObjectsSort* keys)
{
    // SortedBy is instantiated per kind with its own sort type, yet both instances and
    // FoldersInOrder share one pointer type.
    return OfKind(kind, &SortedBy<CItemsSort, &Document::SortItems>,
                  &SortedBy<CFamiliesSort, &Document::SortFamilies>, &FoldersInOrder)(*this, ids, keys);
}

void CTheDocument::PopulateFields(PeopleObjectKind kind, const QList<CObjectID>& ids)
{
    (this->*OfKind(kind, &Document::PopulateItemFields, &Document::PopulateFamilyFields,
                   &Document::PopulateFolderFields))(ids);
}

void CTheDocument::ChangeFieldCase(PeopleObjectKind kind, const QList<CObjectID>& ids)
{
    (this->*OfKind(kind, &Document::ChangeItemFieldCase, &Document::ChangeFamilyFieldCase,
                   &Document::ChangeFolderFieldCase))(ids);
}

bool CTheDocument::ExportDetails(PeopleObjectKind kind, const QString& path, const QList<CObjectID>& ids,
                                 DetailsExportOutcome* outcome)
{
    // The chosen export's result is returned unchanged, and outcome is handed on without being
    // looked at here.
    return (this->*OfKind(kind, &Document::ExportItems, &Document::ExportFamilies, &Document::ExportFolders))(
        path, ids, outcome);
}
