#include "document/orders/customerswkz.h"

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

CCustomersWkz::CCustomersWkz(CWkzStoreContext& context) : m_context(context) {}
CCustomersWkz::~CCustomersWkz() = default;

void CCustomersWkz::Load() {}
void CCustomersWkz::Save() {}
void CCustomersWkz::Reset() {}

bool CCustomersWkz::CustomerKeyExists(const CStringW& key)
{
    Unused(key);
    NotBuilt("CustomerKeyExists");
}

CObjectID CCustomersWkz::FindCustomerByKey(const CStringW& key)
{
    Unused(key);
    NotBuilt("FindCustomerByKey");
}

QList<CObjectID> CCustomersWkz::FindCustomersByUsername(const CStringW& username)
{
    Unused(username);
    NotBuilt("FindCustomersByUsername");
}

QList<CObjectID> CCustomersWkz::SearchCustomers(const CStringW& text)
{
    Unused(text);
    NotBuilt("SearchCustomers");
}

CObjectID CCustomersWkz::AddCustomer(const CCustomerRecord& customer, bool link)
{
    Unused(customer, link);
    NotBuilt("AddCustomer");
}

CCustomerRecord CCustomersWkz::GetCustomer(const CObjectID& customer)
{
    Unused(customer);
    NotBuilt("GetCustomer");
}

void CCustomersWkz::SetCustomer(const CObjectID& customer, const CCustomerRecord& record)
{
    Unused(customer, record);
    NotBuilt("SetCustomer");
}

void CCustomersWkz::RemoveCustomer(const CObjectID& customer)
{
    Unused(customer);
    NotBuilt("RemoveCustomer");
}

QList<CObjectID> CCustomersWkz::GetCustomers()
{
    NotBuilt("GetCustomers");
}
