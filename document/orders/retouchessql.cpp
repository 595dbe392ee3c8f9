#include "document/orders/retouchessql.h"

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

CRetouchesSql::CRetouchesSql(CSqlStoreContext& context) : m_context(context) {}
CRetouchesSql::~CRetouchesSql() = default;

void CRetouchesSql::Reset() {}

CRetouchList CRetouchesSql::GetRetouchList(int flags)
{
    Unused(flags);
    NotBuilt("GetRetouchList");
}

CStringW CRetouchesSql::LockRetouch(const CStringW& retouchId, const CStringW& user, bool force)
{
    Unused(retouchId, user, force);
    NotBuilt("LockRetouch");
}

bool CRetouchesSql::UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete)
{
    Unused(retouchId, lockCode, complete);
    NotBuilt("UnlockRetouch");
}

void CRetouchesSql::SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed)
{
    Unused(object, pending, completed);
    NotBuilt("SetObjectRetouchPending");
}

bool CRetouchesSql::IsObjectRetouchPending(const COrderObject& object)
{
    Unused(object);
    NotBuilt("IsObjectRetouchPending");
}
