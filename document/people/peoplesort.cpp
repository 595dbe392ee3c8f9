// The order of subjects, families and folders in lists, and the initials codes of subjects.

#include "document/people/peoplesort.h"

#include "document/details/details.h"
#include "document/details/detailsnames.h"
#include "document/people/peopletexts.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/peopletypes.h"
#include "foundation/collation.h"
#include "foundation/objectidset.h"
#include "platform/variant.h"

#include <QString>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// Compares instead of subtracting, because a difference such as 0.4 would become 0 as an int.
int Sign(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// What the sorts of subjects and of families differ in. The height and sort keys order
// subjects only; families skip them.
struct PeopleSortKind {
    // The kind, by which the store answers the objects' existence, values, primary images
    // and own folders.
    PeopleObjectKind kind;
    // The name that a key without field compares: the subject's sort name, the family's name.
    CStringW (CTheDocumentImpl::*name)(const CObjectID&);
    // Read only for the reserved name ReservedName::Label.
    CStringW (CTheDocumentImpl::*label)(const CObjectID&);
    // The text a folder key without field compares.
    CStringW (*folderText)(CTheDocumentImpl&, const CObjectID&);
    // The sort text of the tie-break: without (false) or with (true) display name and key.
    CStringW (*sortText)(CPeopleHost&, const CObjectID&, bool full);
    // The kind's own fields, which the sort's keys are resolved against.
    CDetailsFields CDetailsSetup::*fields;
};

const PeopleSortKind kSubjects = {
        PeopleObjectKind::Subject,
        &CTheDocumentImpl::GetItemSortName,
        &CTheDocumentImpl::GetItemLabel,
        &people::GetFolderDisplayName,
        [](CPeopleHost& host, const CObjectID& item, bool full) {
            return people::GetItemSortText(host, item, full ? CPeopleHost::SortTextFull : CPeopleHost::SortTextValue);
        },
        &CDetailsSetup::ItemFields,
};

// Families compare a folder key by GetFolderName, where subjects use the folder's display name.
const PeopleSortKind kFamilies = {
        PeopleObjectKind::Family,
        &CTheDocumentImpl::GetFamilyName,
        &CTheDocumentImpl::GetFamilyLabel,
        [](CTheDocumentImpl& store, const CObjectID& folder) { return store.GetFolderName(folder); },
        [](CPeopleHost& host, const CObjectID& family, bool withKey) {
            return people::GetSortText(CPeopleHost::KindFamily, host, family, withKey);
        },
        &CDetailsSetup::FamilyFields,
};

// Takes the numbers of CPeopleHost::ObjectKind. Folders end in the throw too; SortFolders orders
// them without keys.
const PeopleSortKind& SortKindOf(int kind)
{
    switch (kind) {
    case CPeopleHost::KindSubject: return kSubjects;
    case CPeopleHost::KindFamily: return kFamilies;
    default: throw std::invalid_argument("only subjects and families sort by keys");
    }
}

// Compares two objects of one kind, first by the sort's keys and then by a fixed tie-break. It
// keeps references only, so the host, the store and the kind must outlive it. The store is fetched
// once, on construction, and host.Impl() raises there when no store is present.
class PeopleComparison {
public:
    PeopleComparison(CPeopleHost& host, const PeopleSortKind& kind)
        : m_host(host), m_store(host.Impl()), m_kind(kind)
    {
    }

    // The first key that tells a and b apart decides, and later keys are not evaluated. The
    // prepared keys must come from this same sort, because slot i of one is paired with slot i of
    // the other.
    int Compare(const CObjectID& a, const CObjectID& b, const CObjectsSort& sort, CObjectsComparer* comparer,
                bool noTieBreak, const CPreparedSortKeys& keys)
    {
        // Remembers that a key already compared the names. If the tie-break is reached after that,
        // they were equal and need no second collation.
        bool namesCompared = false;
        for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
            const CObjectsSort::Key& key = sort.Keys[i];
            const CPreparedSortKey& prepared = keys[std::size_t(i)];
            int order = 0;
            if (key.Kind <= 0) {
                continue;
            } else if (key.Kind == 1 && !prepared.Pseudo.empty()) {
                order = ComparePseudo(a, b, prepared.Pseudo);
            } else if (key.Kind == 1 && prepared.Field.IsEmpty()) {
                // The key's name is neither an own field nor a reserved name, so the objects'
                // names are compared instead; an unknown field name thus still gives an order.
                order = CollateNoCase(Call(m_kind.name, a), Call(m_kind.name, b));
                namesCompared = true;
            } else if (key.Kind == 1) {
                order = CompareDetailValues(m_store.GetDetailValue(m_kind.kind, a, prepared.Field),
                                            m_store.GetDetailValue(m_kind.kind, b, prepared.Field), prepared.Type);
            } else if (key.Kind == 2) {
                order = CompareFolders(a, b, prepared);
            } else if (key.Kind >= 256 && comparer) {
                // Kind 258 reaches the comparer as number 2. Kinds 3 to 255, and 256 upwards
                // without a comparer, leave order at 0, so such a key has no effect.
                order = comparer->Compare(a, b, key.Kind - 256, key.Name);
            }
            // A descending key turns the whole answer round, including the placing of objects
            // without an image or folder: last when ascending, they come first when descending.
            if (order != 0)
                return key.Ascending ? order : -order;
        }

        // With noTieBreak, 0 means only that the keys see no difference. The tie-break below
        // ignores the direction of the keys.
        if (a == b || noTieBreak)
            return 0;
        const bool aExists = m_store.ObjectExists(m_kind.kind, a);
        const bool bExists = m_store.ObjectExists(m_kind.kind, b);
        // Objects the store does not hold go before those it holds and are ordered by id among
        // themselves. Both cases return here, so the sort texts below are read only for objects
        // that exist.
        if (!aExists && !bExists)
            return a < b ? -1 : 1;
        if (!aExists)
            return -1;
        if (!bExists)
            return 1;
        int order = CollateNoCase(m_kind.sortText(m_host, a, false), m_kind.sortText(m_host, b, false));
        if (order != 0)
            return order;
        if (!namesCompared) {
            order = CollateNoCase(Call(m_kind.name, a), Call(m_kind.name, b));
            if (order != 0)
                return order;
        }
        // Last round, with display name and key in the text. Two different objects can still
        // answer 0 if even these texts collate as equal.
        return CollateNoCase(m_kind.sortText(m_host, a, true), m_kind.sortText(m_host, b, true));
    }

private:
    template <class Result>
    Result Call(Result (CTheDocumentImpl::*operation)(const CObjectID&), const CObjectID& id)
    {
        return (m_store.*operation)(id);
    }

    int ComparePseudo(const CObjectID& a, const CObjectID& b, const CStringW& pseudo)
    {
        if (pseudo == ReservedName::Label)
            return CollateNoCase(Call(m_kind.label, a), Call(m_kind.label, b));
        if (pseudo == ReservedName::ImageTag || pseudo == ReservedName::ImageNo
            || (m_kind.kind == PeopleObjectKind::Subject && pseudo == ReservedName::RelativeHeight))
            return CompareImages(a, b, pseudo);
        // For families the remaining reserved names compare as equal, which leaves the decision to
        // the next key.
        if (m_kind.kind != PeopleObjectKind::Subject)
            return 0;
        if (pseudo == ReservedName::Sort)
            return CollateNoCase(people::GetItemSortText(m_host, a, CPeopleHost::SortTextValueOrName),
                                 people::GetItemSortText(m_host, b, CPeopleHost::SortTextValueOrName));
        // The heights come as text and are turned into numbers under the store's height settings,
        // since plain text order would put 10 before 9.
        if (pseudo == ReservedName::Height)
            return Sign(HeightFromText(m_store.GetItemHeight(a), m_store.GetHeightSettings()),
                        HeightFromText(m_store.GetItemHeight(b), m_store.GetHeightSettings()));
        // For subjects each reserved name that PrepareSortKeys can set is handled above. One added
        // to its list but not here would compare as equal.
        return 0;
    }

    // An object without a primary image the job holds sorts after one with one.
    int CompareImages(const CObjectID& a, const CObjectID& b, const CStringW& pseudo)
    {
        const CObjectID imageA = PrimaryImage(a);
        const CObjectID imageB = PrimaryImage(b);
        if (imageA.IsEmpty() || imageB.IsEmpty())
            return imageA.IsEmpty() == imageB.IsEmpty() ? 0 : (imageA.IsEmpty() ? 1 : -1);
        if (pseudo == ReservedName::ImageTag)
            return CollateNoCase(m_store.GetImageFileNames(imageA, false).first,
                                 m_store.GetImageFileNames(imageB, false).first);
        if (pseudo == ReservedName::ImageNo)
            return Sign(m_store.GetImageNumber(imageA), m_store.GetImageNumber(imageB));
        // Relative height is the only name left, as ComparePseudo sends just three names here.
        return Sign(m_host.GetImageHeadHeight(imageA), m_host.GetImageHeadHeight(imageB));
    }

    // An image id the store does not hold counts as no image, so CompareImages needs a single test
    // for both cases. OwnFolder does the same for folders.
    CObjectID PrimaryImage(const CObjectID& id)
    {
        const CObjectID image = m_store.GetPrimaryImage(m_kind.kind, id);
        return !image.IsEmpty() && m_store.ImageExists(image) ? image : CObjectID();
    }

    // An object without an own folder the job holds sorts after one with one.
    int CompareFolders(const CObjectID& a, const CObjectID& b, const CPreparedSortKey& prepared)
    {
        const CObjectID folderA = OwnFolder(a);
        const CObjectID folderB = OwnFolder(b);
        if (folderA.IsEmpty() || folderB.IsEmpty())
            return folderA.IsEmpty() == folderB.IsEmpty() ? 0 : (folderA.IsEmpty() ? 1 : -1);
        // The key's name is not a folder field, so the folders are compared by their text instead.
        if (prepared.Field.IsEmpty())
            return CollateNoCase(m_kind.folderText(m_store, folderA), m_kind.folderText(m_store, folderB));
        return CompareDetailValues(m_store.GetFolderDetailValue(folderA, prepared.Field),
                                   m_store.GetFolderDetailValue(folderB, prepared.Field), prepared.Type);
    }

    CObjectID OwnFolder(const CObjectID& id)
    {
        const CObjectID folder = m_store.GetHomeFolder(m_kind.kind, id);
        return !folder.IsEmpty() && m_store.FolderExists(folder) ? folder : CObjectID();
    }

    CPeopleHost& m_host;
    CTheDocumentImpl& m_store;
    const PeopleSortKind& m_kind;
};

} // namespace

namespace people {

// Builds a comparison for a single pair, with keys the caller has prepared. To order a whole set
// use SortPeople, which prepares the keys and builds the comparison once.
int ComparePeople(int kind, CPeopleHost& host, const CObjectID& a, const CObjectID& b, const CObjectsSort& sort,
                  CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys)
{
    return PeopleComparison(host, SortKindOf(kind)).Compare(a, b, sort, comparer, noTieBreak, keys);
}

QList<CObjectID> SortPeople(int kind, CPeopleHost& host, const CObjectIDSet& ids, const CObjectsSort& sort,
                            CObjectsComparer* comparer)
{
    const PeopleSortKind& sortKind = SortKindOf(kind);
    const CDetailsSetup& setup = host.Impl().GetDetailFieldSets();
    // The member access binds first: sortKind.fields is read, then applied to setup, which picks
    // ItemFields for subjects and FamilyFields for families.
    const CPreparedSortKeys keys = PrepareSortKeys(sort, setup.*sortKind.fields, setup.FolderFields);
    PeopleComparison comparison(host, sortKind);
    QList<CObjectID> sorted = ids.ToList();
    // The tie-break stays on because ShellSort does not keep the order of ids that compare as
    // equal.
    ShellSort(sorted, [&](const CObjectID& a, const CObjectID& b) {
        return comparison.Compare(a, b, sort, comparer, false, keys);
    });
    return sorted;
}

QList<CObjectID> SortFolders(CPeopleHost& host, const CObjectIDSet& folders)
{
    CTheDocumentImpl& store = host.Impl();
    QList<CObjectID> sorted = folders.ToList();
    ShellSort(sorted, [&](const CObjectID& a, const CObjectID& b) {
        // The same three rounds as the tie-break for subjects and families: short sort text, name,
        // then the sort text with key. Existence is not checked here.
        int order = CollateNoCase(GetSortText(CPeopleHost::KindFolder, host, a, false),
                                  GetSortText(CPeopleHost::KindFolder, host, b, false));
        if (order != 0)
            return order;
        order = CollateNoCase(store.GetFolderName(a), store.GetFolderName(b));
        if (order != 0)
            return order;
        return CollateNoCase(GetSortText(CPeopleHost::KindFolder, host, a, true),
                             GetSortText(CPeopleHost::KindFolder, host, b, true));
    });
    return sorted;
}

// A code is the first letter of the first name and of the last name, numbered when several of the
// given subjects share it. It therefore depends on the set passed in: a subject that is JS on its
// own can be JS2 in a larger set.
std::shared_ptr<const CPeopleHost::ItemInitialsCodes> GetItemInitialsCodes(CTheDocumentImpl& store,
                                                                           const CObjectIDSet& items)
{
    struct Entry {
        QString order;
        QString code;
        CObjectID item;
    };
    const CDetailsFields& fields = store.GetDetailFieldSets().ItemFields;
    std::vector<Entry> entries;
    std::map<QString, int> counts;
    for (const CObjectID& item : items) {
        const CDetailsValues values = store.GetItemDetailValues(item);
        const QString last = GetDetailsLastName(fields, values);
        const QString first = GetDetailsFirstName(fields, values);
        // A subject with neither name gets no entry in the result, so a lookup must allow for a
        // missing id.
        if (last.isEmpty() && first.isEmpty())
            continue;
        // A dash holds the place of a missing name: a first name in A without a last name gives
        // "A-".
        const QString code = (first.isEmpty() ? QStringLiteral("-") : first.left(1).toUpper())
                             + (last.isEmpty() ? QStringLiteral("-") : last.left(1).toUpper());
        // The id at the end separates subjects of the same name. Without it their entries would be
        // equal and std::sort could number them either way.
        entries.push_back({code + QLatin1Char('\t') + (last + first).toUpper() + item.toQString(), code, item});
        ++counts[code];
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });

    auto codes = std::make_shared<CPeopleHost::ItemInitialsCodes>();
    // Numbers are given in a second pass, because whether a code is shared is known only when all
    // subjects are counted.
    std::map<QString, int> numbers;
    for (const Entry& entry : entries) {
        // Two subjects with code JS become JS1 and JS2 in sorted order, a single one stays JS. The
        // map starts a new code at 0, so the first number is 1.
        const QString text = counts[entry.code] < 2 ? entry.code
                                                    : entry.code + QString::number(++numbers[entry.code]);
        (*codes)[entry.item] = text.toStdU16String();
    }
    return codes;
}

} // namespace people
