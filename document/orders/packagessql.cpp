#include "document/orders/packagessql.h"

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

CPackagesSql::CPackagesSql(CSqlStoreContext& context) : m_context(context) {}
CPackagesSql::~CPackagesSql() = default;

void CPackagesSql::Reset() {}

CPackages& CPackagesSql::GetPackages()
{
    NotBuilt("GetPackages");
}

void CPackagesSql::SetPackages(const CPackages& packages)
{
    Unused(packages);
    NotBuilt("SetPackages");
}

bool CPackagesSql::EditPackages(QWidget* parent)
{
    Unused(parent);
    NotBuilt("EditPackages");
}
