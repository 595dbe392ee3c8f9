#include "document/orders/ordertextssql.h"

#include "document/orders/orderssql.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/myexception.h"

COrderTextsSql::COrderTextsSql(CSqlStoreContext& context, COrdersSql& orders) : m_context(context), m_orders(orders) {}

CStringW COrderTextsSql::GetObjectOrdersText(const COrderObject&, const CStringW&)
{
    throw CMyException(E_NOTIMPL, "GetObjectOrdersText");
}

CStringW COrderTextsSql::GetOrderText(const CStringW&)
{
    throw CMyException(E_NOTIMPL, "GetOrderText");
}
