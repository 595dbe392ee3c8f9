// The document's texts, sorts and value texts of subjects, families and folders: the
// people room's, for the current store. Here are only the answers they need from the
// topics above the people: an object's order fields and an image's head mark.

#include "document/core/document.h"

#include "document/images/imagetypes.h"
#include "document/store/orderobject.h"
#include "document/people/objectinfosource.h"
#include "document/people/peoplesort.h"
#include "document/people/peopletexts.h"
#include "document/store/sharedids.h"
#include "foundation/localehelpers.h"
#include "platform/olecurrency.h"

namespace {

// The set filter of the order fields for the set without a name.
const CStringW kUnnamedSet;

} // namespace

// Subjects

CStringW CTheDocument::GetItemDisplayName(const CObjectID& item)
{
    // The kind selects the subject's side of a function shared with families, which call it below
    // with a kind of their own.
    return people::GetDisplayName(KindSubject, *this, item);
}

// The context arrives as text and is turned into an id here, while the family and folder versions
// take an image id directly.
CStringW CTheDocument::GetItemListText(const CObjectID& item, const CStringW& context)
{
    return people::GetListText(KindSubject, *this, item, CObjectID(context));
}

// The mode is one of the document's SortText values. Families and folders have just a flag that
// says whether the key is included.
CStringW CTheDocument::GetItemSortText(const CObjectID& item, int mode)
{
    return people::GetItemSortText(*this, item, mode);
}

CStringW CTheDocument::GetItemUniqueId(const CObjectID& item)
{
    return people::GetItemUniqueId(Impl(), item);
}

bool CTheDocument::HasItemIdField()
{
    return people::HasItemIdField(Impl());
}

// The result is shared and read-only: a caller may keep it beyond the call but must not change it.
std::shared_ptr<const CTheDocument::ItemInitialsCodes> CTheDocument::GetItemInitialsCodes(const CObjectIDSet& items)
{
    return people::GetItemInitialsCodes(Impl(), items);
}

// Expects keys that are already prepared for this very sort. SortItems takes none, as it starts
// from the sort itself.
int CTheDocument::CompareItems(const CObjectID& a, const CObjectID& b, const CItemsSort& sort,
                               CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys)
{
    return people::ComparePeople(KindSubject, *this, a, b, sort, comparer, noTieBreak, keys);
}

QList<CObjectID> CTheDocument::SortItems(const CObjectIDSet& items, const CItemsSort& sort,
                                         CObjectsComparer* comparer)
{
    return people::SortPeople(KindSubject, *this, items, sort, comparer);
}

CTheDocument::FieldValueText CTheDocument::ParseItemValueText(const CStringW& text)
{
    return people::ParseValueText(KindSubject, Impl(), text);
}

// Takes the text as it was entered, so a caller need not run ParseItemValueText first.
void CTheDocument::SetItemValueFromText(const CObjectID& item, const CStringW& text)
{
    people::SetValueFromText(KindSubject, Impl(), item, text);
}

// Families

CObjectID CTheDocument::AddFamilyFromItems(const CObjectID& set, const CObjectID& folder,
                                           const QList<CObjectID>& items, const CDetailsValues& values)
{
    return people::AddFamilyFromItems(Impl(), set, folder, items, values);
}

CStringW CTheDocument::GetFamilyDisplayName(const CObjectID& family)
{
    return people::GetDisplayName(KindFamily, *this, family);
}

// The image takes the place in the shared function where the subject version puts its context id.
CStringW CTheDocument::GetFamilyListText(const CObjectID& family, const CObjectID& image)
{
    return people::GetListText(KindFamily, *this, family, image);
}

CStringW CTheDocument::GetFamilySortText(const CObjectID& family, bool withKey)
{
    return people::GetSortText(KindFamily, *this, family, withKey);
}

CTheDocument::FieldValueText CTheDocument::ParseFamilyValueText(const CStringW& text)
{
    return people::ParseValueText(KindFamily, Impl(), text);
}

void CTheDocument::SetFamilyValueFromText(const CObjectID& family, const CStringW& text)
{
    people::SetValueFromText(KindFamily, Impl(), family, text);
}

int CTheDocument::CompareFamilies(const CObjectID& a, const CObjectID& b, const CFamiliesSort& sort,
                                  CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys)
{
    return people::ComparePeople(KindFamily, *this, a, b, sort, comparer, noTieBreak, keys);
}

QList<CObjectID> CTheDocument::SortFamilies(const CObjectIDSet& families, const CFamiliesSort& sort,
                                            CObjectsComparer* comparer)
{
    return people::SortPeople(KindFamily, *this, families, sort, comparer);
}

// Folders

CStringW CTheDocument::GetFolderDisplayName(const CObjectID& folder)
{
    // Folders have a function of their own for this, where subjects and families share one.
    return people::GetFolderDisplayName(Impl(), folder);
}

CStringW CTheDocument::GetFolderListText(const CObjectID& folder, const CObjectID& image)
{
    return people::GetListText(KindFolder, *this, folder, image);
}

CStringW CTheDocument::GetFolderSortText(const CObjectID& folder, bool withKey)
{
    return people::GetSortText(KindFolder, *this, folder, withKey);
}

QList<CObjectID> CTheDocument::SortFolders(const CObjectIDSet& folders)
{
    // No sort or comparer is passed, because a list of folders has no chosen keys.
    return people::SortFolders(*this, folders);
}

CTheDocument::FieldValueText CTheDocument::ParseFolderValueText(const CStringW& text)
{
    return people::ParseValueText(KindFolder, Impl(), text);
}

void CTheDocument::SetFolderValueFromText(const CObjectID& folder, const CStringW& text)
{
    people::SetValueFromText(KindFolder, Impl(), folder, text);
}

// Images

CStringW CTheDocument::GetImageFileName(const CObjectID& image, bool withExtension)
{
    // The lookup answers with a pair, of which only the first part is wanted here.
    return GetImageFileNames(image, withExtension).first;
}

// What the people texts ask of the document

CStringW CTheDocument::GetOrderFieldText(int kind, const CObjectID& object, const CStringW& field)
{
    // Field names select the answer and the order set. Apart from "order", a name beginning with
    // "orders", and "packages", asks about all sets, while the singular names ask about the set
    // without a name: "ordercode" reads the unnamed set, "orderscode" all of them.
    const COrderObject owner(kind, object);
    // The singular name is an exception here: "order" covers all sets. SQL jobs and job files each
    // have their own method for the text.
    if (SameFieldName(field, u"order"))
        return IsSqlJob() ? GetObjectOrdersText(owner, kAllPreOrderSets) : GetOrdersSummary(owner, kAllPreOrderSets);
    // The answer is the text "1" or "0" and never empty, unlike that of "orderpaid" below.
    if (SameFieldName(field, u"retouch"))
        return IsObjectRetouchPending(owner) ? u"1" : u"0";
    if (SameFieldName(field, u"ordercode"))
        return GetOrderCode(owner, kUnnamedSet);
    if (SameFieldName(field, u"orderscode"))
        return GetOrderCode(owner, kAllPreOrderSets);
    // Three names lead to one answer, so a change here reaches all of them; the same holds for the
    // three plural names below.
    if (SameFieldName(field, u"orderdecoded") || SameFieldName(field, u"orderdescription") ||
        SameFieldName(field, u"package"))
        return GetOrdersDescription(owner, kUnnamedSet);
    if (SameFieldName(field, u"ordersdecoded") || SameFieldName(field, u"ordersdescription") ||
        SameFieldName(field, u"packages"))
        return GetOrdersDescription(owner, kAllPreOrderSets);
    if (SameFieldName(field, u"ordercost") || SameFieldName(field, u"orderscost")) {
        // The outer test lets in two names only, so whatever is not "ordercost" must be
        // "orderscost".
        const CStringW& set = SameFieldName(field, u"ordercost") ? kUnnamedSet : kAllPreOrderSets;
        // An object without an order gets an empty text and not a formatted zero, which keeps it
        // apart from one whose order costs nothing.
        if (!HasPreOrder(owner, set))
            return CStringW();
        return FormatCurrency(GetPreOrderPrice(owner, set)).toStdU16String();
    }
    if (SameFieldName(field, u"orderpaid")) {
        // This gives three answers: empty for no order, "0" for an unpaid one and "1" for a paid
        // one.
        if (!HasPreOrder(owner, kUnnamedSet))
            return CStringW();
        return GetObjectHasPaid(owner, kUnnamedSet) ? u"1" : u"0";
    }
    if (SameFieldName(field, u"ordercomment"))
        return GetObjectPaymentComment(owner, kUnnamedSet);
    // An unknown field is no error. The caller gets the same empty text as for a known field that
    // has nothing to show.
    return CStringW();
}

// Hands the people texts the one number they need of an image's marks. It is the same value that a
// sort by relative height compares.
double CTheDocument::GetImageHeadHeight(const CObjectID& image)
{
    return GetImageMarks(image).Head.Value;
}
