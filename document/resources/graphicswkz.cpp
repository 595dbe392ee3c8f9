#include "document/resources/graphicswkz.h"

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

CGraphicsWkz::CGraphicsWkz(CWkzStoreContext& context) : m_context(context) {}
CGraphicsWkz::~CGraphicsWkz() = default;

void CGraphicsWkz::Load() {}
void CGraphicsWkz::Save() {}
void CGraphicsWkz::Reset() {}
void CGraphicsWkz::ClearFullCache() {}
void CGraphicsWkz::UpdateReferencedGraphics() {}
void CGraphicsWkz::RemoveUnreferencedGraphics() {}
void CGraphicsWkz::StripGraphicPaths() {}

CObjectID CGraphicsWkz::AddGraphic(const CGraphicValue& value, const CStringW& source)
{
    Unused(value, source);
    NotBuilt("AddGraphic");
}

CGraphicNamedValue CGraphicsWkz::GetGraphic(const CStringW& name, bool full)
{
    Unused(name, full);
    NotBuilt("GetGraphic");
}

void CGraphicsWkz::RemoveGraphic(const CObjectID& graphic)
{
    Unused(graphic);
    NotBuilt("RemoveGraphic");
}

CStringW CGraphicsWkz::GetGraphicName(const CObjectID& graphic)
{
    Unused(graphic);
    NotBuilt("GetGraphicName");
}

CStringW CGraphicsWkz::GetGraphicPath(const CObjectID& graphic)
{
    Unused(graphic);
    NotBuilt("GetGraphicPath");
}

QList<CObjectID> CGraphicsWkz::GetGraphics()
{
    NotBuilt("GetGraphics");
}

CStringW CGraphicsWkz::ResolveGraphicPath(const CStringW& name)
{
    Unused(name);
    NotBuilt("ResolveGraphicPath");
}
