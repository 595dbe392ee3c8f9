/*
 * Turns order-code text into stored pre-orders and stored pre-orders back into text. On the way
 * in, lists are composed into codes, each code is parsed in the form the job asks for, and only a
 * parsed code reaches the store and raises the caller's preOrdersPending flag.
 * ProcessPendingPreOrders later has the store turn the pre-orders into orders and lowers that
 * flag. On the way out, the summary, description and code texts share one sorted selection of an
 * object's pre-orders and come back empty on failure, while the order-items text is read from the
 * orders and lets failures through.
 */
#include "document/orders/preordercodes.h"

#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "document/store/busyindicator.h"
#include "document/store/documentimpl.h"
#include "document/store/documentguards.h"
#include "document/store/ordercode.h"
#include "document/store/sharedids.h"
#include "foundation/options.h"
#include "foundation/texthelpers.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

const CStringW kBullet = u"\u2022";
// Must end in its only "#": OrderNumberOf matches the whole prefix but cuts the name after the
// first "#".
const CStringW kOrderNumberPrefix = u"Order#";
const CStringW kPackage = u"Package";                      // 1666
const CStringW kPortraitPack = u"Portrait Pack";           // 1667
const CStringW kCompositeGroup = u"Composite Group";       // 1664
const CStringW kTraditionalGroup = u"Traditional Group";   // 1665
constexpr char kProcessingOrders[] = "Processing orders ... please wait."; // 909
// Upper limit for the copies composed from lists, both for a single entry and for the default.
constexpr int kMaxCopies = 9999;
// Product types of the ordered-product totals.
constexpr int kProductComposite = 2;
constexpr int kProductGroup = 3;

// Plain digits without grouping, so 1500 copies read ".1500" in a code.
CStringW Number(int value)
{
    return QString::number(value).toStdU16String();
}

// Shows the percent signs that separate the parts of a key as bullets: "12%3" becomes "12•3". The
// search resumes behind the inserted bullet.
void ReplacePercents(CStringW& text)
{
    for (std::size_t at = text.find(u'%'); at != CStringW::npos; at = text.find(u'%', at + kBullet.size()))
        text.replace(at, 1, kBullet);
}

// The text up to the next space; the entry and that space leave the list.
CStringW TakeEntry(CStringW& list)
{
    // "A B" gives "A" and leaves "B"; the next call finds no space, gives "B" and empties the
    // list. An empty list gives an empty entry, which callers read as missing.
    const std::size_t space = list.find(u' ');
    CStringW entry = list.substr(0, space);
    list.erase(0, space == CStringW::npos ? CStringW::npos : space + 1);
    return entry;
}

// The order number of a customer named "Order#<number>".
CStringW OrderNumberOf(const CCustomerRecord& customer)
{
    // "Order#17" gives "17". A name that is only the prefix gives the empty text, the same answer
    // as for an ordinary customer, so no number is shown for either.
    if (customer.Username.compare(0, kOrderNumberPrefix.size(), kOrderNumberPrefix) != 0)
        return CStringW();
    return customer.Username.substr(customer.Username.find(u'#') + 1);
}

// One pre-order with the customer it belongs to; the summary needs the key to look up an order
// number, the other texts use the items alone.
struct SelectedPreOrder {
    CStringW customerKey;
    CPreOrder items;
};

} // namespace

namespace orders {

// Entry and checking both ask here, so a text is checked in the same form in which it would be
// stored. The option is read on each call, so a change of it takes effect at once.
bool UsesStrictOrderCodes(CTheDocumentImpl& store)
{
    return store.IsSqlJob() || GetOptions().JobSentToSQL;
}

CObjectID AddPreOrderFromCode(CTheDocumentImpl& store, bool& preOrdersPending, const COrderObject& object,
                              const CStringW& text, const CStringW& customerKey, const CObjectID& set)
{
    const bool strict = UsesStrictOrderCodes(store);
    if (COrderCode::IsAmendmentText(text)) {
        // An amendment needs something to amend: without an existing pre-order nothing is stored
        // and the pending flag stays as it was.
        const CPreOrder preOrder = store.GetPreOrder(object, customerKey, set);
        if (preOrder.isEmpty())
            return CObjectID();
        // The text is parsed onto a copy of the stored item, so a failed parse leaves the store
        // untouched.
        COrderCode code = preOrder.first();
        if (!code.Parse(text, strict))
            return CObjectID();
        // Raised before the store is called, so it stays set even if the write throws.
        preOrdersPending = true;
        store.SetPreOrderItem(preOrder.firstKey(), code);
        return preOrder.firstKey();
    }
    COrderCode code;
    if (!code.Parse(text, strict))
        return CObjectID();
    preOrdersPending = true;
    return store.AddPreOrderItem(object, code, customerKey, set);
}

CObjectID SetPreOrderFromCode(CTheDocumentImpl& store, bool& preOrdersPending, const COrderObject& object,
                              const CStringW& text, const CStringW& customerKey, const CObjectID& set)
{
    // There is no amendment branch here: the text is parsed into a new code, never onto the
    // existing item.
    COrderCode code;
    if (!code.Parse(text, UsesStrictOrderCodes(store)))
        return CObjectID();
    preOrdersPending = true;
    return store.SetPreOrder(object, code, customerKey, set);
}

void AddPreOrdersFromLists(CTheDocumentImpl& store, bool& preOrdersPending, const COrderObject& object,
                           const CStringW& packageCodes, const CStringW& poses, const CStringW& views,
                           const CStringW& copies, const CObjectID& set)
{
    // The package codes drive the loop; without them the other lists store nothing.
    if (packageCodes.empty())
        return;
    const bool strict = UsesStrictOrderCodes(store);
    // Serves codes whose own copies entry is missing or not positive. Copies "0 5" give a default
    // of 1, and a text starting with 20000 gives 9999.
    const int defaultCopies = std::clamp(ReadLeadingInteger(copies), 1, kMaxCopies);
    CStringW codesLeft = packageCodes;
    CStringW posesLeft = poses;
    CStringW viewsLeft = views;
    CStringW copiesLeft = copies;
    // The four lists advance together, one entry each per package code. With codes "A B C", poses
    // "12 15" and copies "2", A gets pose 12, B gets 15, C gets the whole text "12 15", and all
    // three get 2 copies.
    while (!codesLeft.empty()) {
        const CStringW package = TakeEntry(codesLeft);
        CStringW pose = TakeEntry(posesLeft);
        CStringW view = TakeEntry(viewsLeft);
        int count = ReadLeadingInteger(TakeEntry(copiesLeft));
        // A list shorter than the codes gives its whole text to the codes past its end.
        if (pose.empty())
            pose = poses;
        if (view.empty())
            view = views;
        if (count <= 0)
            count = defaultCopies;
        // The default is already within the limit; this caps a number taken from the entry itself.
        count = std::min(count, kMaxCopies);

        // A single copy is left unwritten, as in the texts built further down.
        const CStringW copiesPart = count != 1 ? u"." + Number(count) : CStringW();
        CStringW code;
        // The attribute form puts the copies right behind the package and the pose and view in a
        // portrait attribute: package A, 2 copies, pose 12, view 3 give "A.2/P%12%3".
        if (strict) {
            code = package + copiesPart;
            if (!pose.empty() || !view.empty())
                code += u"/P%" + pose;
            // A view without a pose still follows an empty pose part, as in "A/P%%3", so that it
            // keeps its place as the second part.
            if (!view.empty())
                code += u"%" + view;
        } else {
            // The item form makes the package part of the portrait key and puts the copies last:
            // the same entry gives "/PA%12%3.2".
            code = u"/P" + package;
            if (!pose.empty() || !view.empty()) {
                code += u"%" + pose;
                if (!view.empty())
                    code += u"%" + view;
            }
            code += copiesPart;
        }
        // The returned key is dropped, so a code that does not parse is passed over and the
        // remaining ones are still stored. The empty customer key means these items name no
        // customer.
        AddPreOrderFromCode(store, preOrdersPending, object, code, CStringW(), set);
    }
}

bool IsValidOrderCode(CTheDocumentImpl& store, const CStringW& text)
{
    // These two kinds of text are accepted before any parsing, so neither their syntax nor their
    // packages are checked here.
    if (COrderCode::IsAmendmentText(text) || COrderCode::IsDefinitionText(text))
        return true;
    COrderCode code;
    if (!code.Parse(text, UsesStrictOrderCodes(store)))
        return false;
    // Reached only with a parsed code; the store then checks its packages.
    return store.CheckPackageCodes(code);
}

QList<COrderCodeLine> GetPreOrderLines(CTheDocumentImpl& store, const COrderObject& object, const CStringW& customerKey,
                                       const CObjectID& set)
{
    QList<COrderCodeLine> lines;
    const CPreOrder preOrder = store.GetPreOrder(object, customerKey, set);
    for (const COrderCode& code : preOrder)
        lines += code.lines;
    return lines;
}

QList<CObjectID> GetPreOrderObjectsOfKind(CTheDocumentImpl& store, int kind, const CObjectID& set)
{
    QList<CObjectID> keys;
    // The keys come back without their kind, and kinds are numbered separately, so the caller has
    // to remember which kind it asked for.
    for (const COrderObject& object : store.GetPreOrderObjects(set)) {
        if (object.kind == kind)
            keys.append(object.key);
    }
    return keys;
}

COrderedProductOptions GetObjectOrderedCompositeOptions(CTheDocumentImpl& store, const COrderObject& object)
{
    return store.GetObjectOrderedProductOptions(object, kProductComposite);
}

COrderedProductOptions GetObjectOrderedGroupOptions(CTheDocumentImpl& store, const COrderObject& object)
{
    return store.GetObjectOrderedProductOptions(object, kProductGroup);
}

void ProcessPendingPreOrders(CTheDocumentImpl& store, bool& preOrdersPending, bool force)
{
    // Force overrides only the pending flag; the tests for an SQL job and a present offer below
    // still apply.
    if (!preOrdersPending && !force)
        return;
    // A job file never processes pre-orders: its flag stays as it is.
    if (!store.IsSqlJob())
        return;
    // The flag is left set here, so the pre-orders are still pending once an offer is present.
    if (!store.GetOffer().Present)
        return;
    // Cursor and progress are held by local objects and end with the function, also when
    // processing throws.
    WaitCursor wait;
    const std::unique_ptr<CProgress> busy = BeginBusy(QString::fromLatin1(kProcessingOrders));
    store.ProcessPreOrders(kAllPreOrderSets);
    // Lowered only after the store has returned: if processing throws, the pre-orders stay pending
    // for the next call.
    preOrdersPending = false;
}

} // namespace orders

// Order texts

namespace {

// The pre-orders of the filter, by set id and then customer key, both compared as texts.
QList<SelectedPreOrder> SelectPreOrders(CTheDocumentImpl& store, const COrderObject& object, const CStringW& filter)
{
    const CPreOrders all = store.GetPreOrders(object);
    QList<QPair<CObjectID, CStringW>> keys = all.keys();
    // Text order puts set "10" before set "9". The fixed order keeps the texts from depending on
    // how the store happens to list the keys.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.first.text() != b.first.text() ? a.first.text() < b.first.text() : a.second < b.second;
    });
    QList<SelectedPreOrder> selected;
    for (const auto& key : keys) {
        // An empty filter matches only the default set, whose id text is empty; it does not mean
        // every set.
        if (filter != kAllPreOrderSets && key.first.text() != filter)
            continue;
        // Only the keys of the first read are used; the items of each selected pre-order are
        // fetched here, after the filter.
        selected.append({key.second, store.GetPreOrder(object, key.second, key.first)});
    }
    return selected;
}

// The lines of every pre-order item the filter selects, in order, joined by the separator:
// each line's text is appended by the visitor.
template <class Visit>
CStringW JoinPreOrderLines(CTheDocumentImpl& store, const COrderObject& object, const CStringW& filter,
                           const char16_t* separator, Visit visit)
{
    CStringW text;
    int lineCount = 0;
    for (const SelectedPreOrder& preOrder : SelectPreOrders(store, object, filter))
        for (const COrderCode& code : preOrder.items)
            for (const COrderCodeLine& line : code.lines) {
                // Counts lines instead of testing the text for emptiness, so a line for which the
                // visitor writes nothing still keeps its place between separators.
                if (lineCount++ > 0)
                    text += separator;
                visit(text, line);
            }
    return text;
}

// Items are parted by " | " and the lines of one item by " / ". In an SQL job, a line of package A
// with 2 copies and portrait key "12%3", for the customer "Order#17", reads "#17 [A].2 pp(12•3)".
CStringW SummaryOfSet(CTheDocumentImpl& store, const COrderObject& object, const CStringW& filter)
{
    const bool sqlJob = store.IsSqlJob();
    CStringW text;
    for (const SelectedPreOrder& preOrder : SelectPreOrders(store, object, filter)) {
        // A pre-order without a customer gets a blank record, which has no order number, and the
        // store is not asked.
        const CCustomerRecord customer =
            preOrder.customerKey.empty() ? CCustomerRecord() : store.GetCustomer(CObjectID(preOrder.customerKey));
        const CStringW orderNumber = OrderNumberOf(customer);
        for (const COrderCode& code : preOrder.items) {
            // An item without lines adds no separator, so none is left dangling.
            if (!text.empty() && code.GetCount() > 0)
                text += u" | ";
            for (int i = 0; i < code.GetCount(); ++i) {
                const COrderCodeLine& line = code.GetAt(i);
                if (i > 0)
                    text += u" / ";
                // Repeated on each line, not just once per pre-order.
                if (!orderNumber.empty())
                    text += u"#" + orderNumber + u" ";
                if (!line.packageCode.empty()) {
                    text += u"[" + line.packageCode + u"]";
                    if (line.copies != 1)
                        text += u"." + Number(line.copies);
                    if (!line.GetAttributesText().empty()) {
                        // Indexed by kind - 1, so the table must follow the order of the item
                        // kinds, which have to run from 1 without gaps. The same holds for the
                        // prefix table in GetOrderCode.
                        static const char16_t* const kOpen[] = {u" pp(", u" cmp(", u" grp("};
                        CStringW attributes;
                        for (int kind = OrderItemPortrait; kind <= OrderItemGroup; ++kind) {
                            const CStringW key = line.GetKeyText(kind);
                            if (!key.empty())
                                attributes += kOpen[kind - 1] + key + u")";
                        }
                        ReplacePercents(attributes);
                        text += attributes;
                    }
                    // In a job file the space sets the package apart from items that follow on the
                    // same line.
                    if (!sqlJob)
                        text += u" ";
                }
                for (int j = 0; j < line.items.size(); ++j) {
                    const COrderCodeItem& item = line.items.at(j);
                    if (j > 0)
                        text += u" ";
                    switch (item.kind) {
                    case OrderItemPortrait:
                        text += u"pp(" + item.GetCodePart(-1) + u")";
                        break;
                    case OrderItemComposite:
                    case OrderItemGroup:
                        text += item.kind == OrderItemComposite ? u"cmp" : u"grp";
                        if (!item.GetCodePart(-1).empty())
                            text += u"(" + item.GetCodePart(-1) + u")";
                        break;
                    default:
                        break;
                    }
                    // Over the whole text: a percent typed earlier turns into a bullet too.
                    ReplacePercents(text);
                    // These are the item's own copies, apart from the package copies written
                    // above.
                    if (item.copies != 1)
                        text += u"." + Number(item.copies);
                }
            }
        }
    }
    return text;
}

} // namespace

namespace orders {

// A text of the pre-orders is a convenience for grids and templates: it never fails them.
CStringW GetOrdersSummary(CTheDocumentImpl& store, const COrderObject& object, const CStringW& set)
{
    try {
        if (set != kAllPreOrderSets)
            return SummaryOfSet(store, object, set);
        // The default set comes first and without a name; each named set follows with its name. In
        // an SQL job, "[A]" in the default set and "[B]" in a set named Spring give "[A] Spring:
        // [B]".
        CStringW summary = SummaryOfSet(store, object, CStringW());
        for (const CObjectID& orderSet : store.GetOrderSets()) {
            const CStringW text = SummaryOfSet(store, object, orderSet.text());
            // Sets in which the object has no pre-order are left out, name included.
            if (text.empty())
                continue;
            if (!summary.empty())
                summary += u" ";
            summary += store.GetOrderSetName(orderSet) + u": " + text;
        }
        return summary;
    } catch (...) {
        // Any failure reads as "no pre-order" in the places these texts are shown.
        return CStringW();
    }
}

CStringW GetOrdersDescription(CTheDocumentImpl& store, const COrderObject& object, const CStringW& set)
{
    try {
        return JoinPreOrderLines(store, object, set, u" / ", [&store](CStringW& text, const COrderCodeLine& line) {
            if (!line.packageCode.empty()) {
                const CPackages& packages = store.GetPackages();
                // A package the job does not know, for example one no longer in its list, is shown
                // by its code: "Package A".
                text += packages.HasPackage(line.packageCode) ? packages.GetPackageDescription(line.packageCode)
                                                              : kPackage + u" " + line.packageCode;
                // A line with a package is described by the package alone; its items and copies
                // are not written.
                return;
            }
            for (int j = 0; j < line.items.size(); ++j) {
                const COrderCodeItem& item = line.items.at(j);
                if (j > 0)
                    text += u" / ";
                if (item.kind == OrderItemPortrait) {
                    text += kPortraitPack + u" " + item.GetCodePart(-1);
                    ReplacePercents(text);
                } else if (item.kind == OrderItemComposite) {
                    text += kCompositeGroup;
                } else if (item.kind == OrderItemGroup) {
                    text += kTraditionalGroup;
                }
                if (item.copies != 1)
                    text += u" x " + Number(item.copies);
            }
        });
    } catch (...) {
        // As the summary: the description is shown, never relied on.
        return CStringW();
    }
}

CStringW GetOrderCode(CTheDocumentImpl& store, const COrderObject& object, const CStringW& set)
{
    try {
        // Lines are joined by "//". Package A with 2 copies and portrait key 12 gives "A.2/P12"; a
        // line of portrait 12 three times and one composite gives "/P12.3/C".
        return JoinPreOrderLines(store, object, set, u"//", [](CStringW& text, const COrderCodeLine& line) {
            if (!line.packageCode.empty()) {
                text += line.packageCode;
                if (line.copies != 1)
                    text += u"." + Number(line.copies);
                if (!line.GetAttributesText().empty()) {
                    static const char16_t* const kPrefix[] = {u"/P", u"/C", u"/G"};
                    for (int kind = OrderItemPortrait; kind <= OrderItemGroup; ++kind) {
                        const CStringW key = line.GetKeyText(kind);
                        if (!key.empty())
                            text += kPrefix[kind - 1] + key;
                    }
                }
            }
            // Composite and group codes are not written: entry gives them anew.
            for (const COrderCodeItem& item : line.items) {
                if (item.kind == OrderItemPortrait)
                    text += u"/P" + item.GetCodePart(-1);
                else if (item.kind == OrderItemComposite)
                    text += u"/C";
                else if (item.kind == OrderItemGroup)
                    text += u"/G";
                if (item.copies != 1)
                    text += u"." + Number(item.copies);
            }
        });
    } catch (...) {
        // As the summary: the code text is shown, never relied on.
        return CStringW();
    }
}

CStringW GetOrderItemsSummary(CTheDocumentImpl& store, const COrderObject& object, const QList<int>& sourceGroups,
                              const QList<int>& sourceVariants)
{
    // Reads order items, not pre-orders, limited by the caller's source groups and variants.
    const QList<COrderItemWithKey> items = store.GetObjectOrderItems(object, sourceGroups, sourceVariants);
    if (items.isEmpty())
        return CStringW();
    const bool offerPresent = store.GetOffer().Present;
    CStringW text;
    CStringW previousOrder;
    for (const COrderItemWithKey& entry : items) {
        // A heading is written whenever the order changes from the item before, so items of one
        // order must arrive next to each other to share it. Order 7 with A twice and B once, then
        // order 9 with C, gives "#7 [A] x 2 [B] / #9 [C]".
        if (entry.orderKey != previousOrder) {
            if (!text.empty())
                text += u" / ";
            text += u"#" + entry.orderKey;
            previousOrder = entry.orderKey;
        }
        // With an offer the code is looked up by the package key; without one the code kept in the
        // item itself is shown.
        const CStringW package = offerPresent ? store.GetPackageCode(entry.item.PackageKey) : entry.item.PackageCode;
        text += u" [" + package + u"]";
        if (entry.item.Copies != 1)
            text += u" x " + Number(entry.item.Copies);
    }
    return text;
}

} // namespace orders
