#include "document/orders/orderidentifysql.h"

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

COrderIdentifySql::COrderIdentifySql(CSqlStoreContext& context, COrdersSql& orders)
    : m_context(context), m_orders(orders)
{
}
COrderIdentifySql::~COrderIdentifySql() = default;

void COrderIdentifySql::Reset() {}

void COrderIdentifySql::AddIdentifiedLookup(const CStringW& signature, const COrderObject& object)
{
    Unused(signature, object);
    NotBuilt("AddIdentifiedLookup");
}

CIdentifiedLookups COrderIdentifySql::GetIdentifiedLookups()
{
    NotBuilt("GetIdentifiedLookups");
}

std::unique_ptr<COrderItemIdentifyIterator> COrderIdentifySql::CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject& identification)
{
    Unused(identification);
    NotBuilt("CreateOrderItemIdentifyIterator");
}

void COrderIdentifySql::SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object)
{
    Unused(itemKey, status, object);
    NotBuilt("SetOrderItemIdentified");
}
