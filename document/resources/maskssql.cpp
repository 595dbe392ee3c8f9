#include "document/resources/maskssql.h"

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

CMasksSql::CMasksSql(CSqlStoreContext& context) : m_context(context) {}
CMasksSql::~CMasksSql() = default;

void CMasksSql::Reset() {}
void CMasksSql::ClearFullCache() {}

CObjectID CMasksSql::AddMask(const ovuImage::ImagePtr& picture, const CStringW& code)
{
    Unused(picture, code);
    NotBuilt("AddMask");
}

ovuImage::ImagePtr CMasksSql::GetMaskImage(const CObjectID& mask, int step, bool full)
{
    Unused(mask, step, full);
    NotBuilt("GetMaskImage");
}

void CMasksSql::RemoveMask(const CObjectID& mask)
{
    Unused(mask);
    NotBuilt("RemoveMask");
}

CStringW CMasksSql::GetMaskCode(const CObjectID& mask)
{
    Unused(mask);
    NotBuilt("GetMaskCode");
}

QList<CObjectID> CMasksSql::GetMasks()
{
    NotBuilt("GetMasks");
}
