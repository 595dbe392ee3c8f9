/*
 * Holds one keying profile and answers questions about it or changes it on request. A profile
 * comes in as text, is computed from a picture, or is begun by a background colour sample; until
 * then the setters answer S_FALSE and the getters of single values E_FAIL. Changes that can be
 * refused are made on a copy or after the arguments are checked, so a refused call leaves the held
 * profile as it was. Colours cross the interface as COLORREF and are kept as QRgb.
 */
#include "imaging/keyer.h"
#include "imaging/answer.h"
#include "imaging/keying.h"
#include "imaging/ovuimage.h"
#include "imaging/picture.h"

#include <cmath>
#include <new>

namespace ovuImage {

namespace {

// COLORREF has red in its lowest byte, QRgb has blue there: 0xFFFF8000 (red 255, green 128, blue
// 0) becomes 0x000080FF. Alpha is dropped.
COLORREF ToColorref(QRgb c)
{
    return COLORREF(qRed(c)) | COLORREF(qGreen(c)) << 8 | COLORREF(qBlue(c)) << 16;
}

// The top byte is ignored, and qRgb sets alpha to 255.
QRgb FromColorref(COLORREF c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

class ProfileCalculator final : public IProfileCalculator, public IProfileOperations {
public:
    HRESULT PutProfile(const QByteArray& profile) override
    {
        // Blank text clears the profile and counts as success; only the flag changes, as m_profile
        // is not read while it is false.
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
        // Having no profile is no error here: the answer is an empty array, which PutProfile takes
        // back as "none".
        return Answer(profile, m_has ? FormatKeyProfile(m_profile) : QByteArray());
    }

    HRESULT GetBackgroundColor(COLORREF* color) override
    {
        return FromProfile(color, [](const KeyProfile& profile) { return ToColorref(profile.background); });
    }

    // IProfileOperations

    HRESULT ComputeProfile(IImage* picture, float backgroundFactor, float foregroundFactor) override
    {
        if (!picture)
            return E_POINTER;
        if (!std::isfinite(backgroundFactor) || !std::isfinite(foregroundFactor))
            return E_INVALIDARG;
        // The pixels can be reached only through the library's own Picture, so another
        // implementation of IImage is refused.
        auto* own = dynamic_cast<Picture*>(picture);
        if (!own)
            return E_INVALIDARG;
        const QImage pixels = own->Pixels();
        if (pixels.isNull())
            return E_FAIL;
        m_profile = ComputeKeyProfile(pixels, backgroundFactor, foregroundFactor);
        m_has = true;
        return S_OK;
    }

    HRESULT ApplySample(LONG operation, const VARIANT& sample) override
    {
        const std::vector<QRgb> colours = SampleColours(sample);
        if (colours.empty())
            return E_INVALIDARG;
        // Only selecting the background can begin a profile; other operations need one to change.
        if (!m_has && operation != SampleSelectBackground)
            return S_FALSE;
        KeyProfile changed = m_has ? m_profile : KeyProfile();
        if (!ApplyKeySample(changed, int(operation), colours))
            return E_INVALIDARG;
        m_profile = changed;
        m_has = true;
        return S_OK;
    }

    HRESULT SetAlgorithm(LONG algorithm) override
    {
        if (algorithm < KeyChroma || algorithm > KeyChromaticity)
            return E_INVALIDARG;
        if (!m_has)
            return S_FALSE;
        m_profile.algorithm = int(algorithm);
        return S_OK;
    }

    HRESULT SetSpillSolid(COLORREF color) override
    {
        if (!m_has)
            return S_FALSE;
        m_profile.spillMode = SpillSolid;
        // NO_COLOR switches the mode but keeps the spill colour already held. It is compared
        // before the mask, which would alter a value with bits above the low 24.
        if (color != NO_COLOR)
            m_profile.spillColour = FromColorref(color & 0xFFFFFFu);
        return S_OK;
    }

    HRESULT SetSpillComplement() override { return SetSpillMode(SpillComplement); }
    HRESULT SetSpillDefocus() override { return SetSpillMode(SpillDefocus); }

    HRESULT GetSpillMode(LONG* mode) override
    {
        return FromProfile(mode, [](const KeyProfile& profile) { return LONG(profile.spillMode); });
    }

    HRESULT Tune(COLORREF color, float spill, float matte, float detail, COLORREF* swatch, float* alpha) override
    {
        if (!swatch || !alpha)
            return E_POINTER;
        if (!m_has)
            return E_FAIL;
        // NaN passes both range comparisons, so isfinite has to catch it.
        for (float v : {spill, matte, detail})
            if (!std::isfinite(v) || v < -1 || v > 1)
                return E_INVALIDARG;
        const QRgb colour = FromColorref(color & 0xFFFFFFu);
        // With all three at 0 the call only reads how the colour is keyed now.
        if (spill != 0 || matte != 0 || detail != 0)
            AddKeyTune(m_profile, colour, spill, matte, detail);
        const KeyedColour keyed = KeyColour(m_profile, colour);
        *swatch = ToColorref(keyed.colour);
        *alpha = float(keyed.alpha);
        return S_OK;
    }

private:
    // A value read from the profile through the caller's pointer; E_FAIL while there is none.
    template <class T, class Read>
    HRESULT FromProfile(T* out, Read read) const
    {
        if (!out)
            return E_POINTER;
        if (!m_has)
            return E_FAIL;
        *out = read(m_profile);
        return S_OK;
    }

    HRESULT SetSpillMode(int mode)
    {
        if (!m_has)
            return S_FALSE;
        m_profile.spillMode = mode;
        return S_OK;
    }

    KeyProfile m_profile;
    bool m_has = false;
};

} // namespace

HRESULT CreateProfileCalculator(ProfileCalculatorPtr* calculator)
{
    return AnswerNew<ProfileCalculator>(calculator);
}

} // namespace ovuImage
