// The order of subjects, families and folders in lists, and the initials codes of subjects.

#include "document/core/document.h"

#include "document/details/details.h"
#include "platform/variant.h"

#include <QString>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Compares instead of subtracting, so that a small difference is not lost when a result becomes an
// int: 1.2 against 1.5 gives -1, not 0.
int Sign(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// What the sorts of subjects and of families differ in. The height and sort keys order
// subjects only; families skip them.
struct PeopleSortKind {
    bool subjects;
    // Asked only after the sort keys have left a tie, to settle ids that the job does not hold.
    bool (CTheDocument::*exists)(const CObjectID&);
    // The name that a key without field compares: the subject's sort name, the family's name.
    CStringW (CTheDocument::*name)(const CObjectID&);
    CStringW (CTheDocument::*label)(const CObjectID&);
    VARIANT (CTheDocument::*value)(const CObjectID&, const CObjectID&);
    CObjectID (CTheDocument::*primaryImage)(const CObjectID&);
    CObjectID (CTheDocument::*folder)(const CObjectID&);
    // The text a folder key without field compares.
    CStringW (CTheDocument::*folderText)(const CObjectID&);
    // The sort text of the tie-break: without (false) or with (true) display name and key.
    CStringW (*sortText)(CTheDocument&, const CObjectID&, bool full);
};

// The entries are matched to the members by position. Several members share one signature, so a
// swapped pair would still compile and would sort by the wrong text.
const PeopleSortKind kSubjects = {
        true,
        &CTheDocument::ItemExists,
        &CTheDocument::GetItemSortName,
        &CTheDocument::GetItemLabel,
        &CTheDocument::GetItemDetailValue,
        &CTheDocument::GetItemPrimaryImage,
        &CTheDocument::GetItemFolder,
        &CTheDocument::GetFolderDisplayName,
        [](CTheDocument& document, const CObjectID& item, bool full) {
            return document.GetItemSortText(item, full ? CTheDocument::SortTextFull : CTheDocument::SortTextValue);
        },
};

// Families compare their folders by the plain folder name, where subjects use the folder's display
// name, and their sort text takes the full flag as it is instead of a mode.
const PeopleSortKind kFamilies = {
        false,
        &CTheDocument::FamilyExists,
        &CTheDocument::GetFamilyName,
        &CTheDocument::GetFamilyLabel,
        &CTheDocument::GetFamilyDetailValue,
        &CTheDocument::GetFamilyPrimaryImage,
        &CTheDocument::GetFamilyFolder,
        &CTheDocument::GetFolderName,
        [](CTheDocument& document, const CObjectID& family, bool full) {
            return document.GetFamilySortText(family, full);
        },
};

// Compares two objects of one kind by a list of sort keys and then by a fixed tie-break. It holds
// references only, so it must not outlive the document or the kind; its callers build one for each
// comparison.
class PeopleComparison {
public:
    PeopleComparison(CTheDocument& document, const PeopleSortKind& kind) : m_document(document), m_kind(kind) {}

    // Walks the keys in order and lets the first one that tells the objects apart decide. The
    // prepared keys must belong to the same sort, since both lists are read at the same index.
    // With noTieBreak a tie on the keys is returned as 0.
    int Compare(const CObjectID& a, const CObjectID& b, const CObjectsSort& sort, CObjectsComparer* comparer,
                bool noTieBreak, const CPreparedSortKeys& keys)
    {
        bool namesCompared = false;
        for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
            const CObjectsSort::Key& key = sort.Keys[i];
            const CPreparedSortKey& prepared = keys[std::size_t(i)];
            int order = 0;
            // A kind of 0 or less is an unused slot. It is skipped and does not end the loop, so
            // the keys behind it still count.
            if (key.Kind <= 0) {
                // A pseudo key has to be tested before the empty field, or it would be taken for a
                // comparison by name whenever its field is empty too.
                continue;
            } else if (key.Kind == 1 && !prepared.Pseudo.empty()) {
                order = ComparePseudo(a, b, prepared.Pseudo);
            } else if (key.Kind == 1 && prepared.Field.IsEmpty()) {
                order = CollateNoCase(Call(m_kind.name, a), Call(m_kind.name, b));
                // Tells the tie-break that the names have already come out equal, so that it need
                // not fetch and compare them a second time.
                namesCompared = true;
            } else if (key.Kind == 1) {
                order = CompareDetailValues((m_document.*m_kind.value)(a, prepared.Field),
                                            (m_document.*m_kind.value)(b, prepared.Field), prepared.Type);
            } else if (key.Kind == 2) {
                order = CompareFolders(a, b, prepared);
            } else if (key.Kind >= 256 && comparer) {
                // Kinds from 256 on belong to the caller's comparer, which gets them counted from
                // 0: kind 258 arrives as 2. Without a comparer such a key leaves the order at 0
                // and the next key decides.
                order = comparer->Compare(a, b, key.Kind - 256, key.Name);
            }
            // A descending key negates the whole result. Objects without an image or folder, which
            // come last in ascending order, therefore come first in descending order.
            if (order != 0)
                return key.Ascending ? order : -order;
        }

        // The same id must be answered here, because the branch for two missing objects below
        // would return 1 for it and so contradict itself when the arguments are swapped.
        if (a == b || noTieBreak)
            return 0;
        const bool aExists = (m_document.*m_kind.exists)(a);
        const bool bExists = (m_document.*m_kind.exists)(b);
        // Two missing objects have no texts to compare, so their ids give the order. A single
        // missing one sorts before the one that exists.
        if (!aExists && !bExists)
            return a < b ? -1 : 1;
        if (!aExists)
            return -1;
        if (!bExists)
            return 1;
        // From here on the order is ascending, whatever direction the keys asked for. The short
        // sort text is tried first, and the full one with display name and key comes last, to
        // separate objects that are still equal.
        int order = CollateNoCase(m_kind.sortText(m_document, a, false), m_kind.sortText(m_document, b, false));
        if (order != 0)
            return order;
        if (!namesCompared) {
            order = CollateNoCase(Call(m_kind.name, a), Call(m_kind.name, b));
            if (order != 0)
                return order;
        }
        return CollateNoCase(m_kind.sortText(m_document, a, true), m_kind.sortText(m_document, b, true));
    }

private:
    // Serves the document methods that take just an id. The value getter also takes a field and is
    // therefore called through its pointer directly in Compare.
    template <class Result>
    Result Call(Result (CTheDocument::*operation)(const CObjectID&), const CObjectID& id)
    {
        return (m_document.*operation)(id);
    }

    // Returns 0 for a pseudo key that the kind does not know, so the next key decides: families
    // sorted by height fall through to their following key. The test for families must stay behind
    // the label and image keys, which serve both kinds.
    int ComparePseudo(const CObjectID& a, const CObjectID& b, const CStringW& pseudo)
    {
        if (pseudo == PseudoField::Label)
            return CollateNoCase(Call(m_kind.label, a), Call(m_kind.label, b));
        if (pseudo == PseudoField::ImageTag || pseudo == PseudoField::ImageNumber
            || (m_kind.subjects && pseudo == PseudoField::RelativeHeight))
            return CompareImages(a, b, pseudo);
        if (!m_kind.subjects)
            return 0;
        if (pseudo == PseudoField::Sort)
            return CollateNoCase(m_document.GetItemSortText(a, CTheDocument::SortTextValueOrName),
                                 m_document.GetItemSortText(b, CTheDocument::SortTextValueOrName));
        // Heights are kept as text and are turned into numbers first; compared as text, "100"
        // would come before "90".
        if (pseudo == PseudoField::Height)
            return Sign(m_document.GetHeightFromText(m_document.GetItemHeight(a)),
                        m_document.GetHeightFromText(m_document.GetItemHeight(b)));
        return 0;
    }

    // An object without a primary image the job holds sorts after one with one.
    int CompareImages(const CObjectID& a, const CObjectID& b, const CStringW& pseudo)
    {
        const CObjectID imageA = PrimaryImage(a);
        const CObjectID imageB = PrimaryImage(b);
        if (imageA.IsEmpty() || imageB.IsEmpty())
            return imageA.IsEmpty() == imageB.IsEmpty() ? 0 : (imageA.IsEmpty() ? 1 : -1);
        if (pseudo == PseudoField::ImageTag)
            return CollateNoCase(m_document.GetImageFileName(imageA, false), m_document.GetImageFileName(imageB, false));
        if (pseudo == PseudoField::ImageNumber)
            return Sign(m_document.GetImageNumber(imageA), m_document.GetImageNumber(imageB));
        // What remains is the relative height, since ComparePseudo lets only three pseudo keys
        // through to here, and this one for subjects only.
        return Sign(m_document.GetImageMarks(imageA).Head.Value, m_document.GetImageMarks(imageB).Head.Value);
    }

    // Folds a primary image that the job does not hold into an empty id, so that CompareImages has
    // a single case for "no image".
    CObjectID PrimaryImage(const CObjectID& id)
    {
        const CObjectID image = Call(m_kind.primaryImage, id);
        return m_document.ImageExists(image) ? image : CObjectID();
    }

    // An object without an own folder the job holds sorts after one with one.
    int CompareFolders(const CObjectID& a, const CObjectID& b, const CPreparedSortKey& prepared)
    {
        const CObjectID folderA = OwnFolder(a);
        const CObjectID folderB = OwnFolder(b);
        if (folderA.IsEmpty() || folderB.IsEmpty())
            return folderA.IsEmpty() == folderB.IsEmpty() ? 0 : (folderA.IsEmpty() ? 1 : -1);
        if (prepared.Field.IsEmpty())
            return CollateNoCase(Call(m_kind.folderText, folderA), Call(m_kind.folderText, folderB));
        return CompareDetailValues(m_document.GetFolderDetailValue(folderA, prepared.Field),
                                   m_document.GetFolderDetailValue(folderB, prepared.Field), prepared.Type);
    }

    // Does for folders what PrimaryImage does for images, so a link to an unknown folder sorts
    // like no folder at all.
    CObjectID OwnFolder(const CObjectID& id)
    {
        const CObjectID folder = Call(m_kind.folder, id);
        return !folder.IsEmpty() && m_document.FolderExists(folder) ? folder : CObjectID();
    }

    CTheDocument& m_document;
    const PeopleSortKind& m_kind;
};

} // namespace

// The caller prepares the keys, because preparing them for every pair would repeat the same work
// throughout a sort. They must come from the same sort that is passed here.
int CTheDocument::CompareItems(const CObjectID& a, const CObjectID& b, const CItemsSort& sort,
                               CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys)
{
    return PeopleComparison(*this, kSubjects).Compare(a, b, sort, comparer, noTieBreak, keys);
}

// The item fields and the folder fields are both needed for the keys, as a key may name a field of
// the item or one of its folder.
QList<CObjectID> CTheDocument::SortItems(const CObjectIDSet& items, const CItemsSort& sort,
                                         CObjectsComparer* comparer)
{
    const CPreparedSortKeys keys = PrepareSortKeys(sort, GetItemDetailFields(), GetFolderDetailFields());
    QList<CObjectID> sorted = items.ToList();
    // The tie-break is left on, because a shell sort does not keep equal elements in their order;
    // two items with equal keys would otherwise land in an arbitrary sequence.
    ShellSort(sorted, [&](const CObjectID& a, const CObjectID& b) {
        return CompareItems(a, b, sort, comparer, false, keys);
    });
    return sorted;
}

int CTheDocument::CompareFamilies(const CObjectID& a, const CObjectID& b, const CFamiliesSort& sort,
                                  CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys)
{
    return PeopleComparison(*this, kFamilies).Compare(a, b, sort, comparer, noTieBreak, keys);
}

// Works as SortItems does, with the family's own detail fields; the folder fields are the same for
// both kinds.
QList<CObjectID> CTheDocument::SortFamilies(const CObjectIDSet& families, const CFamiliesSort& sort,
                                            CObjectsComparer* comparer)
{
    const CPreparedSortKeys keys = PrepareSortKeys(sort, GetFamilyDetailFields(), GetFolderDetailFields());
    QList<CObjectID> sorted = families.ToList();
    ShellSort(sorted, [&](const CObjectID& a, const CObjectID& b) {
        return CompareFamilies(a, b, sort, comparer, false, keys);
    });
    return sorted;
}

// Folders know no chosen sort keys and no comparer: three texts decide in turn, the short sort
// text, the name and the sort text with the key.
QList<CObjectID> CTheDocument::SortFolders(const CObjectIDSet& folders)
{
    QList<CObjectID> sorted = folders.ToList();
    ShellSort(sorted, [this](const CObjectID& a, const CObjectID& b) {
        int order = CollateNoCase(GetFolderSortText(a, false), GetFolderSortText(b, false));
        if (order != 0)
            return order;
        // Names compare without case but not by collation.
        order = QString::compare(QString::fromStdU16String(GetFolderName(a)),
                                 QString::fromStdU16String(GetFolderName(b)), Qt::CaseInsensitive);
        if (order != 0)
            return order;
        // Comes last because the key matters only between folders whose sort text and name are
        // both equal.
        return CollateNoCase(GetFolderSortText(a, true), GetFolderSortText(b, true));
    });
    return sorted;
}

// Gives items a code of first and last initial, with a number where several share it: two items
// with A and L get "AL1" and "AL2", a single one with B and F gets plain "BF". Items with neither
// name are missing from the result, so a caller must expect an id without an entry.
std::shared_ptr<const CTheDocument::ItemInitialsCodes> CTheDocument::GetItemInitialsCodes(const CObjectIDSet& items)
{
    struct Entry {
        QString order;
        QString code;
        CObjectID item;
    };
    const CDetailsFields fields = GetItemDetailFields();
    std::vector<Entry> entries;
    std::map<QString, int> counts;
    for (const CObjectID& item : items) {
        const CDetailsValues values = GetItemDetailValues(item);
        const QString last = GetDetailsLastName(fields, values);
        const QString first = GetDetailsFirstName(fields, values);
        if (last.isEmpty() && first.isEmpty())
            continue;
        // A missing name is shown as a dash, so an item with only a last name in L gets "-L".
        const QString code = (first.isEmpty() ? QStringLiteral("-") : first.left(1).toUpper())
                             + (last.isEmpty() ? QStringLiteral("-") : last.left(1).toUpper());
        // The code leads the order text, so that items sharing a code lie together and are
        // numbered by last name, then first name. The id at the end keeps the numbers of namesakes
        // the same from call to call.
        entries.push_back({code + QLatin1Char('\t') + (last + first).toUpper() + item.toQString(), code, item});
        ++counts[code];
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });

    auto codes = std::make_shared<ItemInitialsCodes>();
    std::map<QString, int> numbers;
    for (const Entry& entry : entries) {
        // The counts have to be complete before this loop, since the first item of a shared code
        // already needs its 1. A new entry in numbers starts at 0 and is raised before use.
        const QString text = counts[entry.code] < 2 ? entry.code
                                                    : entry.code + QString::number(++numbers[entry.code]);
        (*codes)[entry.item] = text.toStdU16String();
    }
    return codes;
}
