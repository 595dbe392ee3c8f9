#include "document/resources/aspectratiossql.h"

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

CAspectRatiosSql::CAspectRatiosSql(CSqlStoreContext& context) : m_context(context) {}
CAspectRatiosSql::~CAspectRatiosSql() = default;

void CAspectRatiosSql::Reset() {}

CAspectRatioList& CAspectRatiosSql::GetAspectRatios(int imageType)
{
    Unused(imageType);
    NotBuilt("GetAspectRatios");
}

void CAspectRatiosSql::SetAspectRatios(int imageType, const CAspectRatioList& list)
{
    Unused(imageType, list);
    NotBuilt("SetAspectRatios");
}
