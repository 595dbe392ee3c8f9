#include "document/resources/maskswkz.h"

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

CMasksWkz::CMasksWkz(CWkzStoreContext& context) : m_context(context) {}
CMasksWkz::~CMasksWkz() = default;

void CMasksWkz::Load() {}
void CMasksWkz::Save() {}
void CMasksWkz::Reset() {}
void CMasksWkz::ClearFullCache() {}

CObjectID CMasksWkz::AddMask(const ovuImage::ImagePtr& picture, const CStringW& code)
{
    Unused(picture, code);
    NotBuilt("AddMask");
}

ovuImage::ImagePtr CMasksWkz::GetMaskImage(const CObjectID& mask, int step, bool full)
{
    Unused(mask, step, full);
    NotBuilt("GetMaskImage");
}

void CMasksWkz::RemoveMask(const CObjectID& mask)
{
    Unused(mask);
    NotBuilt("RemoveMask");
}

CStringW CMasksWkz::GetMaskCode(const CObjectID& mask)
{
    Unused(mask);
    NotBuilt("GetMaskCode");
}

QList<CObjectID> CMasksWkz::GetMasks()
{
    NotBuilt("GetMasks");
}
