#include "document/resources/backgroundswkz.h"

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

CBackgroundsWkz::CBackgroundsWkz(CWkzStoreContext& context) : m_context(context) {}
CBackgroundsWkz::~CBackgroundsWkz() = default;

void CBackgroundsWkz::Load() {}
void CBackgroundsWkz::Save() {}
void CBackgroundsWkz::Reset() {}

CObjectID CBackgroundsWkz::AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source, const QByteArray& bytes)
{
    Unused(key, code, source, bytes);
    NotBuilt("AddBackgroundImage");
}

CObjectID CBackgroundsWkz::AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key)
{
    Unused(picture, code, key);
    NotBuilt("AddBackground");
}

ovuImage::ImagePtr CBackgroundsWkz::GetBackgroundBitmap(const CObjectID& background, int kind)
{
    Unused(background, kind);
    NotBuilt("GetBackgroundBitmap");
}

ovuImage::ImagePtr CBackgroundsWkz::GetCachedBackgroundBitmap(const CObjectID& background)
{
    Unused(background);
    NotBuilt("GetCachedBackgroundBitmap");
}

void CBackgroundsWkz::RemoveBackground(const CObjectID& background)
{
    Unused(background);
    NotBuilt("RemoveBackground");
}

CStringW CBackgroundsWkz::GetBackgroundCode(const CObjectID& background)
{
    Unused(background);
    NotBuilt("GetBackgroundCode");
}

CStringW CBackgroundsWkz::GetBackgroundKey(const CObjectID& background)
{
    Unused(background);
    NotBuilt("GetBackgroundKey");
}

QList<CObjectID> CBackgroundsWkz::GetBackgrounds()
{
    NotBuilt("GetBackgrounds");
}

CObjectID CBackgroundsWkz::FindBackgroundByCode(const CStringW& code)
{
    Unused(code);
    NotBuilt("FindBackgroundByCode");
}

CObjectID CBackgroundsWkz::FindBackgroundByKey(const CStringW& key)
{
    Unused(key);
    NotBuilt("FindBackgroundByKey");
}

CObjectIDsByText CBackgroundsWkz::GetBackgroundKeys()
{
    NotBuilt("GetBackgroundKeys");
}
