#include "document/orders/preorderssql.h"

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

CPreOrdersSql::CPreOrdersSql(CSqlStoreContext& context, COrdersSql& orders, COrderedProductsSql& orderedProducts)
    : m_context(context), m_orders(orders), m_orderedProducts(orderedProducts)
{
}
CPreOrdersSql::~CPreOrdersSql() = default;

void CPreOrdersSql::Reset() {}
void CPreOrdersSql::PreOrdersChanged() {}

QList<CObjectID> CPreOrdersSql::GetOrderSets()
{
    NotBuilt("GetOrderSets");
}

CObjectID CPreOrdersSql::AddOrderSet(const CStringW& name)
{
    Unused(name);
    NotBuilt("AddOrderSet");
}

void CPreOrdersSql::MoveOrderSet(const CObjectID& target, const CObjectID& set)
{
    Unused(target, set);
    NotBuilt("MoveOrderSet");
}

void CPreOrdersSql::RemoveOrderSet(const CObjectID& set)
{
    Unused(set);
    NotBuilt("RemoveOrderSet");
}

void CPreOrdersSql::RenameOrderSet(const CObjectID& set, const CStringW& name)
{
    Unused(set, name);
    NotBuilt("RenameOrderSet");
}

CStringW CPreOrdersSql::GetOrderSetName(const CObjectID& set)
{
    Unused(set);
    NotBuilt("GetOrderSetName");
}

bool CPreOrdersSql::CheckPackageCodes(const COrderCode& code)
{
    Unused(code);
    NotBuilt("CheckPackageCodes");
}

CObjectID CPreOrdersSql::SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set)
{
    Unused(object, code, customerKey, set);
    NotBuilt("SetPreOrder");
}

CObjectID CPreOrdersSql::AddPreOrderItem(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set)
{
    Unused(object, code, customerKey, set);
    NotBuilt("AddPreOrderItem");
}

CPreOrders CPreOrdersSql::GetPreOrders(const COrderObject& object)
{
    Unused(object);
    NotBuilt("GetPreOrders");
}

CPreOrder CPreOrdersSql::GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set)
{
    Unused(object, customerKey, set);
    NotBuilt("GetPreOrder");
}

QList<COrderObject> CPreOrdersSql::GetPreOrderObjects(const CObjectID& set)
{
    Unused(set);
    NotBuilt("GetPreOrderObjects");
}

void CPreOrdersSql::RemovePreOrders(const COrderObject& object, const CObjectID& set)
{
    Unused(object, set);
    NotBuilt("RemovePreOrders");
}

bool CPreOrdersSql::HasPreOrder(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("HasPreOrder");
}

void CPreOrdersSql::SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code)
{
    Unused(itemKey, code);
    NotBuilt("SetPreOrderItem");
}

void CPreOrdersSql::CreateOrderRetouches()
{
    NotBuilt("CreateOrderRetouches");
}

bool CPreOrdersSql::HasUnprocessedPreOrders(const CStringW& set)
{
    Unused(set);
    NotBuilt("HasUnprocessedPreOrders");
}

void CPreOrdersSql::ProcessPreOrders(const CStringW& set)
{
    Unused(set);
    NotBuilt("ProcessPreOrders");
}

void CPreOrdersSql::UnprocessPreOrders(const CStringW& set)
{
    Unused(set);
    NotBuilt("UnprocessPreOrders");
}

COleCurrency CPreOrdersSql::GetPreOrderPrice(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetPreOrderPrice");
}
