#include "document/orders/paymentssql.h"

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

CPaymentsSql::CPaymentsSql(CSqlStoreContext& context) : m_context(context) {}
CPaymentsSql::~CPaymentsSql() = default;

void CPaymentsSql::Reset() {}
void CPaymentsSql::SetJobPrePaid(bool) {}

void CPaymentsSql::SetPaymentAssumed(bool assumed)
{
    Unused(assumed);
    NotBuilt("SetPaymentAssumed");
}

bool CPaymentsSql::IsPaymentAssumed()
{
    NotBuilt("IsPaymentAssumed");
}

void CPaymentsSql::SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set)
{
    Unused(object, paid, set);
    NotBuilt("SetObjectHasPaid");
}

bool CPaymentsSql::GetObjectHasPaid(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetObjectHasPaid");
}

void CPaymentsSql::SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set)
{
    Unused(object, comment, set);
    NotBuilt("SetObjectPaymentComment");
}

CStringW CPaymentsSql::GetObjectPaymentComment(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetObjectPaymentComment");
}
