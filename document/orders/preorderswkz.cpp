#include "document/orders/preorderswkz.h"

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

CPreOrdersWkz::CPreOrdersWkz(CWkzStoreContext& context, COrdersWkz& orders) : m_context(context), m_orders(orders) {}
CPreOrdersWkz::~CPreOrdersWkz() = default;

void CPreOrdersWkz::Load() {}
void CPreOrdersWkz::Save() {}
void CPreOrdersWkz::Reset() {}

QList<CObjectID> CPreOrdersWkz::GetOrderSets()
{
    NotBuilt("GetOrderSets");
}

CObjectID CPreOrdersWkz::AddOrderSet(const CStringW& name)
{
    Unused(name);
    NotBuilt("AddOrderSet");
}

void CPreOrdersWkz::MoveOrderSet(const CObjectID& target, const CObjectID& set)
{
    Unused(target, set);
    NotBuilt("MoveOrderSet");
}

void CPreOrdersWkz::RemoveOrderSet(const CObjectID& set)
{
    Unused(set);
    NotBuilt("RemoveOrderSet");
}

void CPreOrdersWkz::RenameOrderSet(const CObjectID& set, const CStringW& name)
{
    Unused(set, name);
    NotBuilt("RenameOrderSet");
}

CStringW CPreOrdersWkz::GetOrderSetName(const CObjectID& set)
{
    Unused(set);
    NotBuilt("GetOrderSetName");
}

CObjectID CPreOrdersWkz::SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set)
{
    Unused(object, code, customerKey, set);
    NotBuilt("SetPreOrder");
}

CObjectID CPreOrdersWkz::AddPreOrderItem(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set)
{
    Unused(object, code, customerKey, set);
    NotBuilt("AddPreOrderItem");
}

CPreOrders CPreOrdersWkz::GetPreOrders(const COrderObject& object)
{
    Unused(object);
    NotBuilt("GetPreOrders");
}

CPreOrder CPreOrdersWkz::GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set)
{
    Unused(object, customerKey, set);
    NotBuilt("GetPreOrder");
}

QList<COrderObject> CPreOrdersWkz::GetPreOrderObjects(const CObjectID& set)
{
    Unused(set);
    NotBuilt("GetPreOrderObjects");
}

void CPreOrdersWkz::RemovePreOrders(const COrderObject& object, const CObjectID& set)
{
    Unused(object, set);
    NotBuilt("RemovePreOrders");
}

bool CPreOrdersWkz::HasPreOrder(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("HasPreOrder");
}

void CPreOrdersWkz::SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code)
{
    Unused(itemKey, code);
    NotBuilt("SetPreOrderItem");
}

COrderedTemplates CPreOrdersWkz::GetObjectOrderedTemplates(const COrderObject& object, int productType)
{
    Unused(object, productType);
    NotBuilt("GetObjectOrderedTemplates");
}

COrderedProductOptions CPreOrdersWkz::GetObjectOrderedProductOptions(const COrderObject& object, int productType)
{
    Unused(object, productType);
    NotBuilt("GetObjectOrderedProductOptions");
}

COleCurrency CPreOrdersWkz::GetPreOrderPrice(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetPreOrderPrice");
}
