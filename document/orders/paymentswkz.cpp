#include "document/orders/paymentswkz.h"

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

CPaymentsWkz::CPaymentsWkz(CWkzStoreContext& context) : m_context(context) {}
CPaymentsWkz::~CPaymentsWkz() = default;

void CPaymentsWkz::Load() {}
void CPaymentsWkz::Save() {}
void CPaymentsWkz::Reset() {}

void CPaymentsWkz::SetPaymentAssumed(bool assumed)
{
    Unused(assumed);
    NotBuilt("SetPaymentAssumed");
}

bool CPaymentsWkz::IsPaymentAssumed()
{
    NotBuilt("IsPaymentAssumed");
}

void CPaymentsWkz::SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set)
{
    Unused(object, paid, set);
    NotBuilt("SetObjectHasPaid");
}

bool CPaymentsWkz::GetObjectHasPaid(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetObjectHasPaid");
}

void CPaymentsWkz::SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set)
{
    Unused(object, comment, set);
    NotBuilt("SetObjectPaymentComment");
}

CStringW CPaymentsWkz::GetObjectPaymentComment(const COrderObject& object, const CStringW& set)
{
    Unused(object, set);
    NotBuilt("GetObjectPaymentComment");
}
