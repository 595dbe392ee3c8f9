#include "document/resources/colorprofilessql.h"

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

CColorProfilesSql::CColorProfilesSql(CSqlStoreContext& context) : m_context(context) {}
CColorProfilesSql::~CColorProfilesSql() = default;

void CColorProfilesSql::Reset() {}
void CColorProfilesSql::ApplyDefaultColorProfile(int) {}

int CColorProfilesSql::GetColorProfileType(int imageType)
{
    Unused(imageType);
    NotBuilt("GetColorProfileType");
}

bool CColorProfilesSql::SetColorProfileID(int profileId, int imageType)
{
    Unused(profileId, imageType);
    NotBuilt("SetColorProfileID");
}

bool CColorProfilesSql::ReadColorProfile(ColorProfileStreamOut& sink, int imageType)
{
    Unused(sink, imageType);
    NotBuilt("ReadColorProfile");
}

bool CColorProfilesSql::SetColorProfile(const CStringW& path, int imageType)
{
    Unused(path, imageType);
    NotBuilt("SetColorProfile");
}

bool CColorProfilesSql::SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType)
{
    Unused(source, imageType);
    NotBuilt("SetColorProfileFromStream");
}
