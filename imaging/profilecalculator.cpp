#include "imaging/keying.h"
#include "imaging/ovuimage.h"

#include <new>

namespace ovuImage {

namespace {

class ProfileCalculator final : public IProfileCalculator {
public:
    HRESULT PutProfile(const QByteArray& profile) override
    {
        if (profile.trimmed().isEmpty()) {
            m_has = false;
            return S_OK;
        }
        KeyProfile parsed;
        if (!ParseKeyProfile(profile, &parsed))
            return E_INVALIDARG;
        m_profile = parsed;
        m_has = true;
        return S_OK;
    }

    HRESULT GetProfile(QByteArray* profile) override
    {
        if (!profile)
            return E_POINTER;
        *profile = m_has ? FormatKeyProfile(m_profile) : QByteArray();
        return S_OK;
    }

    HRESULT GetBackgroundColor(COLORREF* color) override
    {
        if (!color)
            return E_POINTER;
        if (!m_has)
            return E_FAIL;
        const QRgb bg = m_profile.background;
        *color = COLORREF(qRed(bg)) | COLORREF(qGreen(bg)) << 8 | COLORREF(qBlue(bg)) << 16;
        return S_OK;
    }

private:
    KeyProfile m_profile;
    bool m_has = false;
};

} // namespace

HRESULT CreateProfileCalculator(ProfileCalculatorPtr* calculator)
{
    if (!calculator)
        return E_POINTER;
    try {
        *calculator = std::make_shared<ProfileCalculator>();
        return S_OK;
    } catch (const std::bad_alloc&) {
        calculator->reset();
        return E_OUTOFMEMORY;
    }
}

} // namespace ovuImage
