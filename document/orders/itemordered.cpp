/*
 * Decides whether a subject counts as having ordered, from its order items and its pre-orders. One
 * question follows the program's options, the other ignores them and accepts anything found. Both
 * turn to the pre-orders only when the order items have not settled the answer, and return at the
 * first hit.
 */
#include "document/orders/itemordered.h"

#include "document/orders/order.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/options.h"

#include <QString>
#include <QStringList>

#include <set>

namespace {

// The ";"-separated pack codes that do not count, case-folded; parsed again only when the
// option text changes.
const std::set<QString>& IgnoredPacks(const QString& text)
{
    static QString parsedText;
    static std::set<QString> parsed;
    static bool hasParsed = false;
    if (!hasParsed || text != parsedText) {
        parsed.clear();
        // Blank parts are dropped, so " A1;;b2 " gives the set a1, b2.
        for (const QString& part : text.split(QLatin1Char(';'))) {
            const QString code = part.trimmed();
            if (!code.isEmpty())
                parsed.insert(code.toCaseFolded());
        }
        parsedText = text;
        hasParsed = true;
    }
    return parsed;
}

bool HasItemOfKind(const COrderCode& code, int kind)
{
    for (const COrderCodeLine& line : code.lines) {
        for (const COrderCodeItem& item : line.items) {
            if (item.kind == kind)
                return true;
        }
    }
    return false;
}

bool HasCountedPortraitPack(const COrderCode& code, const std::set<QString>& ignored)
{
    for (const COrderCodeLine& line : code.lines) {
        for (const COrderCodeItem& item : line.items) {
            // One portrait item outside the set is enough: with a1 ignored, a code holding A1 and
            // B2 still counts.
            if (item.kind == OrderItemPortrait && !ignored.count(QString::fromStdU16String(item.code).toCaseFolded()))
                return true;
        }
    }
    return false;
}

} // namespace

namespace orders {

bool HasItemOrdered(CTheDocumentImpl& store, const CObjectID& item)
{
    const COrderObject subject(COrderObject::Subject, item);
    const bool sqlJob = store.IsSqlJob();
    // Order items of an SQL job settle the answer before the options are read, so switching
    // HasOrderedOrder off affects only the pre-orders below.
    if (sqlJob && !store.GetObjectOrderItems(subject, {0, 1}, {}).isEmpty())
        return true;

    const COptions& options = GetOptions();
    if (!options.HasOrderedOrder)
        return false;
    const std::set<QString>& ignored = IgnoredPacks(options.HasOrderedOrderPackIgnore);
    const CPreOrders preOrders = store.GetPreOrders(subject);
    for (const CPreOrder& customerOrders : preOrders) {
        for (const COrderCode& code : customerOrders) {
            // In an SQL job a package code on any line counts, whatever the pack option and the
            // ignored codes say.
            if (sqlJob) {
                for (const COrderCodeLine& line : code.lines) {
                    if (!line.packageCode.empty())
                        return true;
                }
            }
            if (options.HasOrderedOrderPack && HasCountedPortraitPack(code, ignored))
                return true;
            if ((options.HasOrderedOrderComposite && HasItemOfKind(code, OrderItemComposite))
                || (options.HasOrderedOrderGroup && HasItemOfKind(code, OrderItemGroup)))
                return true;
        }
    }
    return false;
}

bool ItemHasOrders(CTheDocumentImpl& store, const CObjectID& item)
{
    const COrderObject subject(COrderObject::Subject, item);
    if (!store.GetObjectOrderItems(subject, {}, {}).isEmpty())
        return true;
    const CPreOrders preOrders = store.GetPreOrders(subject);
    for (const CPreOrder& customerOrders : preOrders) {
        // An empty set does not count, so a non-empty outer list alone is no proof of a pre-order.
        if (!customerOrders.isEmpty())
            return true;
    }
    return false;
}

} // namespace orders
