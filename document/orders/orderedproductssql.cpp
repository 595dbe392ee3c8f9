#include "document/orders/orderedproductssql.h"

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

COrderedProductsSql::COrderedProductsSql(CSqlStoreContext& context) : m_context(context) {}
COrderedProductsSql::~COrderedProductsSql() = default;

void COrderedProductsSql::Reset() {}

COrderedTemplates COrderedProductsSql::GetObjectOrderedTemplates(const COrderObject& object, int productType)
{
    Unused(object, productType);
    NotBuilt("GetObjectOrderedTemplates");
}

COrderedProductOptions COrderedProductsSql::GetObjectOrderedProductOptions(const COrderObject& object, int productType)
{
    Unused(object, productType);
    NotBuilt("GetObjectOrderedProductOptions");
}
