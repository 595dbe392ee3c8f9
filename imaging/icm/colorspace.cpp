/*
 * Makes colour spaces as LittleCMS profiles, from a table of RGB primaries or from ICC bytes, and
 * hands them out as shared pointers to const objects. A ColorSpace owns its profile handle and
 * closes it when the last pointer goes. Files and bytes take one path: the bytes are opened as a
 * profile, and a trial conversion must succeed before an object is made. Keys start differently
 * for the three origins, so they cannot coincide in the transform cache.
 */
#include "imaging/icm/colorspace.h"

#include "foundation/myexception.h"
#include "imaging/icm/lcmscontext.h"

#include <QCryptographicHash>
#include <QFile>

#include <array>
#include <mutex>

namespace {

// A row's place in the table is its id less one: id 2 reads index 1, Adobe RGB (1998). Reordering
// the rows would change what the ids mean.
struct StandardSpace {
    const char* name;
    double gamma;
    cmsCIExyY red, green, blue, white;
};

// Primaries and white points as chromaticities; one power curve for all three channels,
// for sRGB too.
const StandardSpace kStandardSpaces[] = {
    {"sRGB", 2.2, {0.64, 0.33, 1}, {0.3, 0.6, 1}, {0.15, 0.06, 1}, {0.3127, 0.329, 1}},
    {"Adobe RGB (1998)", 2.19921875, {0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}, {0.3127, 0.329, 1}},
    {"Apple RGB", 1.8, {0.625, 0.34, 1}, {0.28, 0.595, 1}, {0.155, 0.07, 1}, {0.3127, 0.329, 1}},
    {"CIE RGB", 2.2, {0.735, 0.265, 1}, {0.274, 0.717, 1}, {0.167, 0.009, 1}, {0.3333, 0.3333, 1}},
    {"ColorMatch RGB", 1.8, {0.63, 0.34, 1}, {0.295, 0.605, 1}, {0.155, 0.077, 1}, {0.3457, 0.3585, 1}},
    {"NTSC (1953)", 2.2, {0.67, 0.33, 1}, {0.21, 0.71, 1}, {0.14, 0.08, 1}, {0.3101, 0.3162, 1}},
    {"EBU (PAL/SECAM)", 2.2, {0.64, 0.33, 1}, {0.29, 0.6, 1}, {0.15, 0.06, 1}, {0.3127, 0.329, 1}},
    {"SMPTE-C", 2.2, {0.63, 0.34, 1}, {0.31, 0.595, 1}, {0.155, 0.07, 1}, {0.3127, 0.329, 1}},
    {"Wide Gamut RGB", 2.2, {0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}, {0.3457, 0.3585, 1}},
};

bool IsStandard(int id)
{
    return id >= kFirstStandardSpace && id <= kLastStandardSpace;
}

void SetDescription(cmsHPROFILE profile, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(icm::Context(), 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

cmsHPROFILE MakeStandardProfile(const StandardSpace& space)
{
    cmsToneCurve* curve = cmsBuildGamma(icm::Context(), space.gamma);
    // One curve object serves all three channels. The new profile keeps its own copies, so the
    // curve is freed once, whether or not the profile was made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries = {space.red, space.green, space.blue};
    cmsHPROFILE profile = cmsCreateRGBProfileTHR(icm::Context(), &space.white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (profile)
        SetDescription(profile, space.name);
    return profile;
}

// What a picture's source space must be: RGB data, and a profile LittleCMS can convert
// from. Whether a device can be converted to is found when its transform is made.
QString CheckRgbProfile(cmsHPROFILE profile)
{
    if (cmsGetColorSpace(profile) != cmsSigRgbData)
        return QStringLiteral("The profile is not an RGB profile.");
    const cmsUInt32Number cls = cmsGetDeviceClass(profile);
    if (cls == cmsSigLinkClass || cls == cmsSigAbstractClass || cls == cmsSigNamedColorClass)
        return QStringLiteral("The profile is a device link, abstract or named colour profile.");
    // A profile may open and still lack what a conversion needs, so a throwaway transform to sRGB
    // is made from it. FromProfileBytes clears the thread's last error before it opens the
    // profile, so a message found here belongs to this profile.
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(icm::Context());
    cmsHTRANSFORM probe =
        cmsCreateTransformTHR(icm::Context(), profile, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    // A finished transform no longer needs its profiles, so sRGB can be closed before the probe is
    // looked at.
    cmsCloseProfile(srgb);
    if (!probe)
        return icm::LastError(QStringLiteral("LittleCMS cannot convert colours from the profile."));
    cmsDeleteTransform(probe);
    return {};
}

} // namespace

QString StandardSpaceName(int id)
{
    return IsStandard(id) ? QString::fromLatin1(kStandardSpaces[id - 1].name) : QString();
}

ColorSpace::ColorSpace(void* profile, int standardId, QByteArray key)
    : m_profile(profile), m_standardId(standardId), m_key(std::move(key))
{
}

ColorSpace::~ColorSpace()
{
    cmsCloseProfile(m_profile);
}

ColorSpacePtr ColorSpace::FromStandard(int id)
{
    if (!IsStandard(id))
        THROW_HR(E_INVALIDARG);
    static std::mutex guard;
    static std::array<ColorSpacePtr, kLastStandardSpace> made;
    // The lock is held while a profile is made, so two threads asking for the same id get one
    // object. A failed attempt throws with the slot still empty, and the next call tries again.
    std::lock_guard<std::mutex> lock(guard);
    ColorSpacePtr& space = made[id - 1];
    if (!space) {
        cmsHPROFILE profile = MakeStandardProfile(kStandardSpaces[id - 1]);
        if (!profile)
            THROW_HR(E_UNEXPECTED);
        space.reset(new ColorSpace(profile, id, "std:" + QByteArray::number(id)));
    }
    return space;
}

ColorSpacePtr ColorSpace::SRgbDevice()
{
    // A local static is initialised once even with several callers. Id 0 and a key of its own keep
    // this space apart from built-in space 1, whose key is "std:1" and whose curve is a plain 2.2
    // power.
    static const ColorSpacePtr space(
        new ColorSpace(cmsCreate_sRGBProfileTHR(icm::Context()), 0, QByteArrayLiteral("srgb-device")));
    return space;
}

ColorSpacePtr ColorSpace::FromProfileBytes(const QByteArray& bytes, QString* error)
{
    QString reason;
    if (bytes.isEmpty()) {
        reason = QStringLiteral("The profile is empty.");
    } else {
        icm::ClearLastError();
        cmsHPROFILE profile = cmsOpenProfileFromMemTHR(icm::Context(), bytes.constData(), cmsUInt32Number(bytes.size()));
        if (!profile) {
            reason = icm::LastError(QStringLiteral("LittleCMS cannot read the profile."));
        } else {
            reason = CheckRgbProfile(profile);
            if (reason.isEmpty()) {
                // The new object takes over the handle; after a refusal it is closed below
                // instead. Equal bytes give equal digests, so a profile loaded twice has the same
                // key and shares its transforms.
                return ColorSpacePtr(new ColorSpace(
                    profile, 0, "icc:" + QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
            }
            cmsCloseProfile(profile);
        }
    }
    if (error)
        *error = reason;
    return nullptr;
}

ColorSpacePtr ColorSpace::FromProfileFile(const QString& path, QString* error)
{
    // Far above any real profile; keeps a wrong file from being read whole.
    constexpr qint64 kMaxProfileFile = 64 << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    if (file.size() > kMaxProfileFile) {
        if (error)
            *error = QStringLiteral("The file is too large for a colour profile.");
        return nullptr;
    }
    return FromProfileBytes(file.readAll(), error);
}

QByteArray ColorSpace::ProfileBytes() const
{
    cmsUInt32Number size = 0;
    // With a null buffer LittleCMS only reports the size needed; the second call fills the array.
    // A failure in either gives an empty result.
    if (!cmsSaveProfileToMem(m_profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(int(size), '\0');
    if (!cmsSaveProfileToMem(m_profile, bytes.data(), &size))
        return {};
    bytes.resize(int(size));
    return bytes;
}
