#include "document/orders/customerssql.h"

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

CCustomersSql::CCustomersSql(CSqlStoreContext& context) : m_context(context) {}
CCustomersSql::~CCustomersSql() = default;

void CCustomersSql::Reset() {}

bool CCustomersSql::CustomerKeyExists(const CStringW& key)
{
    Unused(key);
    NotBuilt("CustomerKeyExists");
}

CObjectID CCustomersSql::FindCustomerByKey(const CStringW& key)
{
    Unused(key);
    NotBuilt("FindCustomerByKey");
}

QList<CObjectID> CCustomersSql::FindCustomersByUsername(const CStringW& username)
{
    Unused(username);
    NotBuilt("FindCustomersByUsername");
}

QList<CObjectID> CCustomersSql::SearchCustomers(const CStringW& text)
{
    Unused(text);
    NotBuilt("SearchCustomers");
}

CObjectID CCustomersSql::AddCustomer(const CCustomerRecord& customer, bool link)
{
    Unused(customer, link);
    NotBuilt("AddCustomer");
}

CCustomerRecord CCustomersSql::GetCustomer(const CObjectID& customer)
{
    Unused(customer);
    NotBuilt("GetCustomer");
}

void CCustomersSql::SetCustomer(const CObjectID& customer, const CCustomerRecord& record)
{
    Unused(customer, record);
    NotBuilt("SetCustomer");
}

void CCustomersSql::RemoveCustomer(const CObjectID& customer)
{
    Unused(customer);
    NotBuilt("RemoveCustomer");
}

QList<CObjectID> CCustomersSql::GetCustomers()
{
    NotBuilt("GetCustomers");
}
