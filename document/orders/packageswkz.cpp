#include "document/orders/packageswkz.h"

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

CPackagesWkz::CPackagesWkz(CWkzStoreContext& context) : m_context(context) {}
CPackagesWkz::~CPackagesWkz() = default;

void CPackagesWkz::Load() {}
void CPackagesWkz::Save() {}
void CPackagesWkz::Reset() {}
void CPackagesWkz::SetUpNewJob() {}

CPackages& CPackagesWkz::GetPackages()
{
    NotBuilt("GetPackages");
}

void CPackagesWkz::SetPackages(const CPackages& packages)
{
    Unused(packages);
    NotBuilt("SetPackages");
}

bool CPackagesWkz::EditPackages(QWidget* parent)
{
    Unused(parent);
    NotBuilt("EditPackages");
}
