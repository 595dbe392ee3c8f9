#include "document/resources/graphicssql.h"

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

CGraphicsSql::CGraphicsSql(CSqlStoreContext& context) : m_context(context) {}
CGraphicsSql::~CGraphicsSql() = default;

void CGraphicsSql::Reset() {}
void CGraphicsSql::ClearFullCache() {}

CObjectID CGraphicsSql::AddGraphic(const CGraphicValue& value, const CStringW& source)
{
    Unused(value, source);
    NotBuilt("AddGraphic");
}

CGraphicNamedValue CGraphicsSql::GetGraphic(const CStringW& name, bool full)
{
    Unused(name, full);
    NotBuilt("GetGraphic");
}

void CGraphicsSql::RemoveGraphic(const CObjectID& graphic)
{
    Unused(graphic);
    NotBuilt("RemoveGraphic");
}

CStringW CGraphicsSql::GetGraphicName(const CObjectID& graphic)
{
    Unused(graphic);
    NotBuilt("GetGraphicName");
}

CStringW CGraphicsSql::GetGraphicPath(const CObjectID& graphic)
{
    Unused(graphic);
    NotBuilt("GetGraphicPath");
}

QList<CObjectID> CGraphicsSql::GetGraphics()
{
    NotBuilt("GetGraphics");
}

CStringW CGraphicsSql::ResolveGraphicPath(const CStringW& name)
{
    Unused(name);
    NotBuilt("ResolveGraphicPath");
}
