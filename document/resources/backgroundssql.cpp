#include "document/resources/backgroundssql.h"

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

CBackgroundsSql::CBackgroundsSql(CSqlStoreContext& context) : m_context(context) {}
CBackgroundsSql::~CBackgroundsSql() = default;

void CBackgroundsSql::Reset() {}

CObjectID CBackgroundsSql::AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source, const QByteArray& bytes)
{
    Unused(key, code, source, bytes);
    NotBuilt("AddBackgroundImage");
}

CObjectID CBackgroundsSql::AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key)
{
    Unused(picture, code, key);
    NotBuilt("AddBackground");
}

ovuImage::ImagePtr CBackgroundsSql::GetBackgroundBitmap(const CObjectID& background, int kind)
{
    Unused(background, kind);
    NotBuilt("GetBackgroundBitmap");
}

ovuImage::ImagePtr CBackgroundsSql::GetCachedBackgroundBitmap(const CObjectID& background)
{
    Unused(background);
    NotBuilt("GetCachedBackgroundBitmap");
}

void CBackgroundsSql::RemoveBackground(const CObjectID& background)
{
    Unused(background);
    NotBuilt("RemoveBackground");
}

CStringW CBackgroundsSql::GetBackgroundCode(const CObjectID& background)
{
    Unused(background);
    NotBuilt("GetBackgroundCode");
}

CStringW CBackgroundsSql::GetBackgroundKey(const CObjectID& background)
{
    Unused(background);
    NotBuilt("GetBackgroundKey");
}

QList<CObjectID> CBackgroundsSql::GetBackgrounds()
{
    NotBuilt("GetBackgrounds");
}

CObjectID CBackgroundsSql::FindBackgroundByCode(const CStringW& code)
{
    Unused(code);
    NotBuilt("FindBackgroundByCode");
}

CObjectID CBackgroundsSql::FindBackgroundByKey(const CStringW& key)
{
    Unused(key);
    NotBuilt("FindBackgroundByKey");
}

CObjectIDsByText CBackgroundsSql::GetBackgroundKeys()
{
    NotBuilt("GetBackgroundKeys");
}
