#include "document/orders/orderswkz.h"

#include "document/store/wkzstorecontext.h"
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

COrdersWkz::COrdersWkz(CWkzStoreContext& context) : m_context(context) {}
COrdersWkz::~COrdersWkz() = default;

void COrdersWkz::Load() {}
void COrdersWkz::Save() {}
void COrdersWkz::Reset() {}
CJobOrders& COrdersWkz::Orders() { NotBuilt("Orders"); }
void COrdersWkz::InvalidateItemIndex() {}

QList<CStringW> COrdersWkz::GetOrders()
{
    NotBuilt("GetOrders");
}

QList<CStringW> COrdersWkz::GetFilteredOrders()
{
    NotBuilt("GetFilteredOrders");
}

COrder COrdersWkz::GetOrder(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("GetOrder");
}

COrderItem COrdersWkz::GetOrderItem(const CStringW& itemKey)
{
    Unused(itemKey);
    NotBuilt("GetOrderItem");
}

void COrdersWkz::AddOrder(const COrder& order)
{
    Unused(order);
    NotBuilt("AddOrder");
}

void COrdersWkz::RemoveOrder(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("RemoveOrder");
}

CStringW COrdersWkz::GetOrderKeyByID(const CStringW& orderId)
{
    Unused(orderId);
    NotBuilt("GetOrderKeyByID");
}

CStringW COrdersWkz::GetOrderItemKeyByID(const CStringW& itemId)
{
    Unused(itemId);
    NotBuilt("GetOrderItemKeyByID");
}

CStringW COrdersWkz::GetOrderIDByKey(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("GetOrderIDByKey");
}

CStringW COrdersWkz::GetOrderItemIDByKey(const CStringW& itemKey)
{
    Unused(itemKey);
    NotBuilt("GetOrderItemIDByKey");
}

void COrdersWkz::SetOrderItemText(const CStringW& itemKey, const CStringW& name, const CStringW& value)
{
    Unused(itemKey, name, value);
    NotBuilt("SetOrderItemText");
}

void COrdersWkz::AddIdentifiedLookup(const CStringW& signature, const COrderObject& object)
{
    Unused(signature, object);
    NotBuilt("AddIdentifiedLookup");
}

CIdentifiedLookups COrdersWkz::GetIdentifiedLookups()
{
    NotBuilt("GetIdentifiedLookups");
}

std::unique_ptr<COrderItemIdentifyIterator> COrdersWkz::CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject& identification)
{
    Unused(identification);
    NotBuilt("CreateOrderItemIdentifyIterator");
}

void COrdersWkz::SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object)
{
    Unused(itemKey, status, object);
    NotBuilt("SetOrderItemIdentified");
}

QList<COrderItemWithKey> COrdersWkz::GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants)
{
    Unused(object, sourceGroups, sourceVariants);
    NotBuilt("GetObjectOrderItems");
}

CStringW COrdersWkz::GetObjectOrdersText(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetObjectOrdersText");
}

CStringW COrdersWkz::GetOrderText(const CStringW& orderKey)
{
    Unused(orderKey);
    NotBuilt("GetOrderText");
}

CRetouchList COrdersWkz::GetRetouchList(int flags)
{
    Unused(flags);
    NotBuilt("GetRetouchList");
}

CStringW COrdersWkz::LockRetouch(const CStringW& retouchId, const CStringW& user, bool force)
{
    Unused(retouchId, user, force);
    NotBuilt("LockRetouch");
}

bool COrdersWkz::UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete)
{
    Unused(retouchId, lockCode, complete);
    NotBuilt("UnlockRetouch");
}

void COrdersWkz::SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed)
{
    Unused(object, pending, completed);
    NotBuilt("SetObjectRetouchPending");
}

bool COrdersWkz::IsObjectRetouchPending(const COrderObject& object)
{
    Unused(object);
    NotBuilt("IsObjectRetouchPending");
}
