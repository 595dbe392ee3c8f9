#include "document/resources/colorprofileswkz.h"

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

CColorProfilesWkz::CColorProfilesWkz(CWkzStoreContext& context) : m_context(context) {}
CColorProfilesWkz::~CColorProfilesWkz() = default;

void CColorProfilesWkz::Save() {}
void CColorProfilesWkz::Reset() {}
void CColorProfilesWkz::ApplyDefaultColorProfile(bool, int) {}

int CColorProfilesWkz::GetColorProfileType(int imageType)
{
    Unused(imageType);
    NotBuilt("GetColorProfileType");
}

bool CColorProfilesWkz::SetColorProfileID(int profileId, int imageType)
{
    Unused(profileId, imageType);
    NotBuilt("SetColorProfileID");
}

bool CColorProfilesWkz::ReadColorProfile(ColorProfileStreamOut& sink, int imageType)
{
    Unused(sink, imageType);
    NotBuilt("ReadColorProfile");
}

bool CColorProfilesWkz::SetColorProfile(const CStringW& path, int imageType)
{
    Unused(path, imageType);
    NotBuilt("SetColorProfile");
}

bool CColorProfilesWkz::SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType)
{
    Unused(source, imageType);
    NotBuilt("SetColorProfileFromStream");
}
