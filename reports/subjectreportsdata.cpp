/*
 * Gathers the rows of the three subject reports from the document and puts them in printing order.
 * Each public function first picks or counts by identifier, then turns the identifiers into texts
 * and sorts these with CollatesBefore. The sorts are stable, so entries with equal texts keep the
 * order they had before. The group counts have two sources: the orders of an SQL job, or the
 * pre-orders of a job file's subjects. Both fill the same maps of counters, from which RowsOf
 * makes the rows.
 */
#include "reports/subjectreportsdata.h"

#include "document/core/document.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "foundation/collation.h"
#include "platform/widetext.h"
#include "reports/tablereports.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

namespace reports {

namespace {

// The two values of a product's Type that GatherSqlGroupCounts counts. Components of another type
// are passed over.
constexpr LONG kCompositeGroupProduct = 2;
constexpr LONG kTraditionalGroupProduct = 3;

// Subjects by sort name without regard to case; stable, so equal names keep the job's order.
QList<CObjectID> SortedBySortName(CTheDocument& document, const QList<CObjectID>& subjects)
{
    // The sort names are fetched once per subject before sorting, so the comparison works on
    // strings and does not ask the document again and again.
    std::vector<std::pair<QString, CObjectID>> named;
    for (const CObjectID& subject : subjects)
        named.emplace_back(AsQString(document.GetItemSortName(subject)), subject);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
    QList<CObjectID> sorted;
    for (const auto& entry : named)
        sorted.append(entry.second);
    return sorted;
}

struct Counter {
    int ordered = 0;
    int paid = 0;
};
using CountsByFolder = std::map<CObjectID, Counter>;

// The first use of a folder creates a counter of zeros. With 3 paid and 2 unpaid copies the folder
// ends at 5 ordered and 3 paid. A call with 0 copies still creates the entry, and with it a
// printed row.
void Count(CountsByFolder& counts, const CObjectID& folder, int copies, bool paid)
{
    Counter& counter = counts[folder];
    counter.ordered += copies;
    if (paid)
        counter.paid += copies;
}

// The options are nested in two levels. The outer key is a product, and the number of copies is
// the second value of each inner entry.
int SumCopies(const COrderedProductOptions& options)
{
    int sum = 0;
    for (const auto& product : options)
        for (const auto& option : product.second)
            sum += option.second;
    return sum;
}

// The map hands out its entries by folder identifier, and the stable sort keeps that order for
// equal texts. The empty identifier gets an empty text without a call to folderText.
QList<GroupCountRow> RowsOf(const CountsByFolder& counts, const FolderTextOf& folderText)
{
    QList<GroupCountRow> rows;
    for (const auto& entry : counts)
        rows.append({entry.first.IsEmpty() ? QString() : folderText(entry.first), entry.second.ordered,
                     entry.second.paid});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const GroupCountRow& a, const GroupCountRow& b) { return CollatesBefore(a.folder, b.folder); });
    return rows;
}

void GatherSqlGroupCounts(CTheDocument& document, CountsByFolder& composite, CountsByFolder& traditional)
{
    // Remembers the type of each product key, so the document is asked for a product once however
    // many components name it.
    std::map<CStringW, LONG> productTypes;
    const auto typeOf = [&](const CStringW& key) {
        const auto known = productTypes.find(key);
        if (known != productTypes.end())
            return known->second;
        return productTypes[key] = document.GetProduct(key).Type;
    };
    for (const CStringW& key : document.GetOrders()) {
        const COrder order = document.GetOrder(key);
        // An order with a source group other than 0, or one whose object is not a subject, counts
        // as paid. Only the remaining orders are looked up by their object.
        bool paid = order.GetSourceGroup() != 0 || order.Object.kind != COrderObject::Subject;
        if (!paid)
            paid = document.GetObjectHasPaid(order.Object, CStringW());
        for (const COrderItem& item : order.Items) {
            // The folder is that of the subject the item is for, not of the object that placed the
            // order. Items with another kind of target are counted together under the empty
            // identifier.
            const CObjectID folder = item.TargetKind == COrderItem::TargetSubject
                                         ? document.GetItemFolder(document.FindItemByKey(item.TargetKey))
                                         : CObjectID();
            for (const COrderComponent& component : item.Components) {
                const LONG type = typeOf(component.ProductKey);
                if (type == kCompositeGroupProduct)
                    Count(composite, folder, component.Copies, paid);
                else if (type == kTraditionalGroupProduct)
                    Count(traditional, folder, component.Copies, paid);
            }
        }
    }
}

// Works from the totals per subject, so all copies of a subject count as paid or none do. A total
// of 0 is not passed to Count, which would otherwise create an empty row and make the group
// appear.
void GatherJobFileGroupCounts(CTheDocument& document, CountsByFolder& composite, CountsByFolder& traditional)
{
    for (const CObjectID& subject : document.GetItems()) {
        const COrderObject object(COrderObject::Subject, subject);
        // The totals cover all of the subject's pre-orders, so they count once per subject.
        if (document.GetPreOrders(object).isEmpty())
            continue;
        const CObjectID folder = document.GetItemFolder(subject);
        const bool paid = document.GetObjectHasPaid(object, CStringW());
        const int compositeCopies = SumCopies(document.GetObjectOrderedCompositeOptions(object));
        const int traditionalCopies = SumCopies(document.GetObjectOrderedGroupOptions(object));
        if (compositeCopies != 0)
            Count(composite, folder, compositeCopies, paid);
        if (traditionalCopies != 0)
            Count(traditional, folder, traditionalCopies, paid);
    }
}

} // namespace

// Works in two passes: the first selects the subjects, the second sorts them and fetches the texts
// and the price, which are then needed for the listed subjects only.
QList<CommentsRow> GatherCommentsUnpaid(CTheDocument& document, const FolderTextOf& folderText)
{
    const CStringW defaultSet;
    QList<CObjectID> listed;
    for (const CObjectID& subject : document.GetItems()) {
        const COrderObject object(COrderObject::Subject, subject);
        if (!document.GetObjectPaymentComment(object, defaultSet).empty()
            || (document.HasPreOrder(object, defaultSet) && !document.GetObjectHasPaid(object, defaultSet)))
            listed.append(subject);
    }
    QList<CommentsRow> rows;
    for (const CObjectID& subject : SortedBySortName(document, listed)) {
        const COrderObject object(COrderObject::Subject, subject);
        const CObjectID folder = document.GetItemFolder(subject);
        CommentsRow row;
        row.name = ReportSubjectName(document, subject);
        row.id = AsQString(document.GetItemUniqueId(subject));
        row.folder = folder.IsEmpty() ? QString() : folderText(folder);
        row.ordered = AsQString(document.GetOrdersDescription(object, defaultSet));
        row.value = document.GetPreOrderPrice(object, defaultSet);
        row.paid = document.GetObjectHasPaid(object, defaultSet);
        row.comment = AsQString(document.GetObjectPaymentComment(object, defaultSet));
        rows.append(row);
    }
    return rows;
}

GroupCounts GatherGroupCounts(CTheDocument& document, const FolderTextOf& folderText)
{
    CountsByFolder composite;
    CountsByFolder traditional;
    if (document.GetStoreType() == CTheDocument::StoreSql)
        GatherSqlGroupCounts(document, composite, traditional);
    else
        GatherJobFileGroupCounts(document, composite, traditional);
    GroupCounts counts;
    // Taken from the maps and not from the sums, so a group counts as present as soon as one
    // folder has an entry.
    counts.hasComposite = !composite.empty();
    counts.hasTraditional = !traditional.empty();
    counts.composite = RowsOf(composite, folderText);
    counts.traditional = RowsOf(traditional, folderText);
    return counts;
}

// Collects the subjects by folder, orders the folders, then builds the printed names. Folders
// whose subjects all have an image get no entry in the map and therefore no group.
QList<UnphotographedGroup> GatherUnphotographed(CTheDocument& document, const FolderTextOf& folderText)
{
    std::map<CObjectID, QList<CObjectID>> byFolder;
    for (const CObjectID& subject : document.GetItems())
        if (!document.IsItemPhotographed(subject))
            byFolder[document.GetItemFolder(subject)].append(subject);

    struct Group {
        QString text;
        CObjectID folder;
    };
    std::vector<Group> groups;
    for (const CObjectID& folder : document.GetFolders())
        if (byFolder.count(folder) != 0)
            groups.push_back({folderText(folder), folder});
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return CollatesBefore(a.text, b.text); });
    // Added after the sort, so the subjects without folder come first whatever the texts of the
    // other folders are.
    if (byFolder.count(CObjectID()) != 0)
        groups.insert(groups.begin(), Group{QString(), CObjectID()});

    QList<UnphotographedGroup> printed;
    for (const Group& group : groups) {
        UnphotographedGroup entry;
        // The heading is the folder's name even when the groups were sorted by a folder field. The
        // group without folder keeps an empty heading.
        if (!group.folder.IsEmpty())
            entry.heading = AsQString(document.GetFolderName(group.folder));
        for (const CObjectID& subject : SortedBySortName(document, byFolder[group.folder]))
            entry.names << ReportSubjectName(document, subject);
        printed.append(entry);
    }
    return printed;
}

} // namespace reports
