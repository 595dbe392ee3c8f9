#include "document/orders/orderssql.h"

#include "document/orders/ordercachesql.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/myexception.h"

namespace {

template <class... T>
void Unused(const T&...)
{
}

[[noreturn]] void NotBuilt(const char* name)
{
    throw CMyException(E_NOTIMPL, name);
}

} // namespace

COrdersSql::COrdersSql(CSqlStoreContext& context) : m_context(context), m_cache(std::make_unique<COrderCache>()) {}
COrdersSql::~COrdersSql() = default;

void COrdersSql::Reset() {}
void COrdersSql::MarkStale() {}
const COrder& COrdersSql::GetCachedOrder(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("GetCachedOrder");
}
COrderCache& COrdersSql::Cache() { return *m_cache; }
void COrdersSql::SetPreOrdersChanged(std::function<void()> changed) { m_preOrdersChanged = std::move(changed); }

QList<CStringW> COrdersSql::GetOrders()
{
    NotBuilt("GetOrders");
}

QList<CStringW> COrdersSql::GetFilteredOrders()
{
    NotBuilt("GetFilteredOrders");
}

COrder COrdersSql::GetOrder(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("GetOrder");
}

COrderItem COrdersSql::GetOrderItem(const CStringW& itemKey)
{
    Unused(itemKey);
    NotBuilt("GetOrderItem");
}

void COrdersSql::AddOrder(const COrder& order)
{
    Unused(order);
    NotBuilt("AddOrder");
}

void COrdersSql::RemoveOrder(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("RemoveOrder");
}

CStringW COrdersSql::GetOrderKeyByID(const CStringW& orderId)
{
    Unused(orderId);
    NotBuilt("GetOrderKeyByID");
}

CStringW COrdersSql::GetOrderItemKeyByID(const CStringW& itemId)
{
    Unused(itemId);
    NotBuilt("GetOrderItemKeyByID");
}

CStringW COrdersSql::GetOrderIDByKey(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("GetOrderIDByKey");
}

CStringW COrdersSql::GetOrderItemIDByKey(const CStringW& itemKey)
{
    Unused(itemKey);
    NotBuilt("GetOrderItemIDByKey");
}

void COrdersSql::SetOrderItemText(const CStringW& itemKey, const CStringW& name, const CStringW& value)
{
    Unused(itemKey, name, value);
    NotBuilt("SetOrderItemText");
}

QList<COrderItemWithKey> COrdersSql::GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants)
{
    Unused(object, sourceGroups, sourceVariants);
    NotBuilt("GetObjectOrderItems");
}

