#include "document/orders/ordertextssql.h"

#include "document/orders/orderssql.h"
#include "document/store/documentimpl.h"
#include "document/store/sharedids.h"
#include "document/store/sqlstorecontext.h"

#include <QString>

#include <map>
#include <utility>

COrderTextsSql::COrderTextsSql(CSqlStoreContext& context, COrdersSql& orders) : m_context(context), m_orders(orders) {}

CStringW COrderTextsSql::GetObjectOrdersText(const COrderObject& object, const CStringW& set)
{
    QList<COrderItemWithKey> items = m_orders.GetObjectOrderItems(object, {0, 1}, {});
    if (set != kAllPreOrderSets) {
        for (int i = 0; i < items.size();) {
            if (m_orders.GetOrder(items.at(i).orderKey).PreOrderSetID.text() == set)
                ++i;
            else
                items.removeAt(i);
        }
    }
    return FormatOrderItemsText(items);
}

CStringW COrderTextsSql::GetOrderText(const CStringW& orderKey)
{
    const COrder& order = m_orders.GetCachedOrder(orderKey);
    QList<COrderItemWithKey> items;
    for (const COrderItem& item : order.Items)
        items.append({item, orderKey});
    return FormatOrderItemsText(items);
}

CStringW COrderTextsSql::FormatOrderItemsText(const QList<COrderItemWithKey>& items)
{
    CTheDocumentImpl& store = m_context.Store();
    // Ordinal order of the code, then of the summary.
    std::map<std::pair<CStringW, CStringW>, int> counts;
    for (const COrderItemWithKey& entry : items)
        counts[{store.GetPackageCode(entry.item.PackageKey), GetOptionsSummary(entry.item.PackageOptions)}] +=
            entry.item.Copies;
    CStringW text;
    for (const auto& [pair, count] : counts) {
        if (!text.empty())
            text += u" / ";
        text += u"[" + pair.first + u"]";
        if (!pair.second.empty())
            text += u" (" + pair.second + u")";
        if (count != 1)
            text += QStringLiteral(" x %1").arg(count).toStdU16String();
    }
    return text;
}

CStringW GetOptionsSummary(const CStringW& options)
{
    static const CStringW kComma = u"&comma;";
    CStringW summary;
    for (std::size_t open = options.find(u'<'); open != CStringW::npos;) {
        const std::size_t close = options.find(u'>', open + 1);
        if (close == CStringW::npos)
            break;
        const CStringW tag = options.substr(open + 1, close - open - 1);
        if (tag.empty())
            break;
        const CStringW closingTag = u"</" + tag + u">";
        const std::size_t end = options.find(closingTag, close + 1);
        if (end == CStringW::npos)
            break;
        CStringW content = options.substr(close + 1, end - close - 1);
        for (std::size_t at = content.find(kComma); at != CStringW::npos; at = content.find(kComma, at + 1))
            content.replace(at, kComma.size(), u",");
        if (!summary.empty())
            summary += u"; ";
        summary += content;
        open = options.find(u'<', end + closingTag.size());
    }
    return summary;
}
