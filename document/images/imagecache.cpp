/*
 * Keeps original pictures together with their colour correction, chroma key and fine rotation, and
 * builds the processed pictures on demand. Put stores an original with its settings, and a
 * settings change only drops what was built. The next GetImage then has BuildImages copy the
 * original, turn it, key a second copy and correct the colours of both. m_used is the estimated
 * size of everything held and must change together with the sizes in the entries. Entries with the
 * oldest lastUse go first when the entry limit or Budget is exceeded. ProcessKeyedInPlace runs the
 * same steps on a caller's picture without caching it.
 */
#include "document/images/imagecache.h"

#include "foundation/comerror.h"
#include "imaging/ovuimage.h"
#include "platform/clock.h"
#include "platform/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr DWORD kExtraBufferCap = 524288; // 512 KiB

DWORD Now()
{
    // GetTickCount: milliseconds that wrap after 49.7 days, compared raw.
    return DWORD(std::uint64_t(TickCountMs()));
}

void Check(HRESULT hr, const IID& iid)
{
    if (FAILED(hr))
        ThrowComError(hr, iid);
}

// Asks for an interface: null when the picture lacks it, raised for any other failure.
template <class I>
std::shared_ptr<I> Optional(const ovuImage::ImagePtr& picture, const IID& iid)
{
    std::shared_ptr<I> result;
    const HRESULT hr = ovuImage::QueryInterface(picture, &result);
    if (hr != E_NOINTERFACE)
        Check(hr, iid);
    return result;
}

// A hue angle in degrees as a fraction of a turn: the remainder keeps the dividend's sign.
float Turns(double degrees)
{
    // For example, 450 degrees leaves 90 and gives 0.25, while -90 gives -0.25.
    return float(std::fmod(degrees, 360.0) / 360.0);
}

// The colour correction's tables and saturation, applied to one picture.
void ApplyCorrection(const ovuImage::ImagePtr& picture, const CColorCorrect& correction, const VARIANT& tables)
{
    // Empty tables mean there is nothing to adjust. A picture without the adjust or saturation
    // interface is left as it is, without an error.
    if (tables.vt != VT_EMPTY) {
        if (auto adjust = Optional<ovuImage::IImageAdjust>(picture, ovuImage::IID_IImageAdjust))
            Check(adjust->Adjust(tables), ovuImage::IID_IImageAdjust);
    }
    if (correction.Saturation != 0) {
        if (auto saturation = Optional<ovuImage::IImageSaturation>(picture, ovuImage::IID_IImageSaturation))
            Check(saturation->SetSaturation(correction.GetSaturationFactor()), ovuImage::IID_IImageSaturation);
    }
}

// The key colour of a profile, white when none can be had.
ovuImage::COLORREF ProfileFill(const CStringA& profile)
{
    // White is set first and replaced only when both the profile and its colour were accepted.
    // Failures here do not raise, so a bad profile cannot stop the rotation.
    ovuImage::COLORREF fill = 0xFFFFFF;
    ovuImage::ProfileCalculatorPtr calculator;
    if (FAILED(ovuImage::CreateProfileCalculator(&calculator)) || !calculator)
        return fill;
    ovuImage::COLORREF color = 0;
    if (SUCCEEDED(calculator->PutProfile(QByteArray::fromStdString(profile))) &&
        SUCCEEDED(calculator->GetBackgroundColor(&color)))
        fill = color;
    return fill;
}

ovuImage::ImagePtr NewCopy(const ovuImage::ImagePtr& source)
{
    ovuImage::ImagePtr picture;
    // A picture that cannot be created gives null, which callers must test; a copy that fails
    // raises.
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        return nullptr;
    Check(picture->CopyFrom(source.get()), ovuImage::IID_IImage);
    return picture;
}

// The fine rotation (tenths of a degree), the corners filled with a profile key's colour.
void Turn(const ovuImage::ImagePtr& picture, LONG rotation, const ChromaKey& chromaKey)
{
    if (rotation == 0)
        return;
    // A full turn is 3600 tenths, so a rotation of 450 (45 degrees) becomes 0.125.
    const float turns = float(rotation) / 3600.0f;
    if (auto fill = Optional<ovuImage::IImageRotateFill>(picture, ovuImage::IID_IImageRotateFill)) {
        // With a profile key the new corners get the key colour, so that keying can remove them
        // with the background. All other pictures get white corners.
        const ovuImage::COLORREF color =
            chromaKey.IsOn && chromaKey.Kind == 1 ? ProfileFill(chromaKey.Profile) : 0xFFFFFF;
        Check(fill->RotateFill(turns, 0, color), ovuImage::IID_IImageRotateFill);
    } else {
        Check(picture->Rotate(turns), ovuImage::IID_IImage);
    }
}

// Whether the key makes a keyed picture: a profile key, or a colour key with a colour.
bool Keys(const ChromaKey& chromaKey)
{
    // A colour key whose ColourWord is 0 counts as no key even when it is on; a profile key does
    // not need the word.
    return chromaKey.IsOn && (chromaKey.Kind == 1 || chromaKey.ColourWord != 0);
}

// Keys the turned picture where it lies, its drawn regions turned with it.
void Key(const ovuImage::ImagePtr& picture, const ChromaKey& chromaKey, LONG rotation)
{
    if (chromaKey.Kind == 1) {
        if (auto profile = Optional<ovuImage::IImageChromaProfile>(picture, ovuImage::IID_IImageChromaProfile))
            Check(profile->SetProfile(QByteArray::fromStdString(chromaKey.Profile)), ovuImage::IID_IImageChromaProfile);
        if (!chromaKey.Opaque.isEmpty() || !chromaKey.Garbage.isEmpty()) {
            if (auto mattes = Optional<ovuImage::IImageChromaMattes>(picture, ovuImage::IID_IImageChromaMattes)) {
                // The mattes get the same angle one full turn back: 450 tenths become 0.125 - 1 =
                // -0.875. An unturned picture passes exactly 0.
                const float turns = rotation != 0 ? float(rotation) / 3600.0f - 1.0f : 0.0f;
                Check(mattes->SetMattes(QByteArray::fromStdString(FormatChromaKeySamples(chromaKey.Opaque)),
                                        QByteArray::fromStdString(FormatChromaKeySamples(chromaKey.Garbage)), turns),
                      ovuImage::IID_IImageChromaMattes);
            }
        }
        return;
    }
    // The stored angles are 16-bit signed degrees.
    const double hue = SHORT(chromaKey.Param1);
    // Only the first angle is shifted, by the colour word. A stored 65526 reads as -10, so word 1
    // gives 110 degrees (about 0.306 of a turn) and word 2 gives 230 (about 0.639). Any other word
    // passes -1 degree, whatever the stored hue.
    const double base = chromaKey.ColourWord == 1 ? hue + 120 : chromaKey.ColourWord == 2 ? hue + 240 : -1;
    Check(picture->SetHueKey(Turns(base), Turns(SHORT(chromaKey.Param2)), Turns(SHORT(chromaKey.Param3)),
                             chromaKey.Level1, chromaKey.Level2),
          ovuImage::IID_IImage);
}

} // namespace

DocumentImageCache::DocumentImageCache(int entryLimit) : m_entryLimit(entryLimit) {}

DWORD DocumentImageCache::EstimateImageMemory(const ovuImage::ImagePtr& picture)
{
    // Null counts as nothing, which lets BuildImages add up both pictures when there is no keyed
    // one.
    if (!picture)
        return 0;
    LONG width = 0, height = 0;
    Check(picture->GetWidth(&width), ovuImage::IID_IImage);
    Check(picture->GetHeight(&height), ovuImage::IID_IImage);
    // Three bytes a pixel, so 1000 by 1000 gives 3,000,000. An extra buffer adds at most the cap,
    // making 3,524,288, and transparency then adds a third of that sum, 1,174,762, for 4,699,050
    // in all.
    const DWORD pixels = DWORD(width) * DWORD(height) * 3u;
    DWORD total = pixels;
    bool answer = false;
    Check(picture->HasExtraBuffer(&answer), ovuImage::IID_IImage);
    if (answer)
        total += std::min(pixels, kExtraBufferCap);
    answer = false;
    Check(picture->HasTransparency(&answer), ovuImage::IID_IImage);
    if (answer)
        total += total / 3;
    return total;
}

void DocumentImageCache::ReleaseProcessed(Entry& entry)
{
    // Zeroing the size after subtracting it makes a second call harmless to the total. The size is
    // also 0 when the processed pictures are just the original.
    m_used -= entry.processedSize;
    entry.processedSize = 0;
    entry.image.reset();
    entry.keyed.reset();
}

void DocumentImageCache::SetOriginal(Entry& entry, const ovuImage::ImagePtr& source)
{
    ReleaseProcessed(entry);
    m_used -= entry.sourceSize;
    entry.sourceSize = 0;
    entry.source.reset();
    // The estimate can raise, so the old original is taken off the books first. The entry is then
    // left empty with size 0 and m_used still matches.
    const DWORD size = EstimateImageMemory(source);
    entry.source = source;
    entry.sourceSize = size;
    m_used += size;
}

void DocumentImageCache::Erase(Entries::iterator it)
{
    // The sizes must be subtracted before the erase destroys them.
    m_used -= it->second.sourceSize + it->second.processedSize;
    m_entries.erase(it);
}

// Needs at least one entry, which both callers check: on an empty map it returns end(), which
// Erase must not get. Among equal times the first in key order wins.
DocumentImageCache::Entries::iterator DocumentImageCache::Oldest()
{
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    return oldest;
}

void DocumentImageCache::Put(const CObjectID& key, const ovuImage::ImagePtr& source, const CColorCorrect& correction,
                             const ChromaKey& chromaKey, LONG rotation)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        // Room is made before the insertion, so the new entry cannot be the one evicted. Replacing
        // a known key evicts nothing here, as the count stays the same. The empty test lets one
        // entry in even with a limit of 0.
        if (int(m_entries.size()) >= m_entryLimit && !m_entries.empty())
            EvictOldest();
        it = m_entries.emplace(key, Entry()).first;
    } else {
        ReleaseProcessed(it->second);
    }
    Entry& entry = it->second;
    entry.correction = correction;
    entry.chromaKey = chromaKey;
    entry.rotation = rotation;
    // The time is set before Trim runs, so that the entry just stored does not look like the
    // oldest.
    entry.lastUse = Now();
    SetOriginal(entry, source);
    Trim();
}

ovuImage::ImagePtr DocumentImageCache::GetImage(const CObjectID& key, bool plain)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    if (!it->second.image)
        BuildImages(key);
    Entry& entry = it->second;
    // Without a keyed picture the caller gets the plain one, even when it asked for the keyed one.
    // If the build could not create a copy, both are null and so is the result; the next request
    // tries again.
    ovuImage::ImagePtr result = plain || !entry.keyed ? entry.image : entry.keyed;
    entry.lastUse = Now();
    // A build may have pushed the total over the budget. Trim can erase any entry, including this
    // one, so the result is taken beforehand and entry must not be used afterwards.
    Trim();
    return result;
}

// Does not renew lastUse, so reading the original does not protect an entry from eviction.
ovuImage::ImagePtr DocumentImageCache::GetOriginal(const CObjectID& key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.source;
}

ovuImage::ImagePtr DocumentImageCache::GetOfKind(const CObjectID& key, int kind)
{
    // Kind 0 is the original, odd kinds the plain processed picture, and other even kinds the
    // keyed one where it exists.
    return kind == 0 ? GetOriginal(key) : GetImage(key, kind % 2 != 0);
}

bool DocumentImageCache::Contains(const CObjectID& key) const
{
    return m_entries.count(key) != 0;
}

// The member pointer picks the setting to replace. An unknown key is ignored, since Put brings all
// settings with the picture. Nothing is rebuilt here, so several changes in a row cost one build
// at the next GetImage.
template <class Setting>
void DocumentImageCache::ChangeSetting(const CObjectID& key, Setting Entry::*setting, const Setting& value)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    ReleaseProcessed(it->second);
    it->second.*setting = value;
    it->second.lastUse = Now();
}

void DocumentImageCache::SetChromaKey(const CObjectID& key, const ChromaKey& chromaKey)
{
    ChangeSetting(key, &Entry::chromaKey, chromaKey);
}

void DocumentImageCache::SetColorCorrection(const CObjectID& key, const CColorCorrect& correction)
{
    ChangeSetting(key, &Entry::correction, correction);
}

void DocumentImageCache::SetRotation(const CObjectID& key, LONG rotation)
{
    ChangeSetting(key, &Entry::rotation, rotation);
}

void DocumentImageCache::Remove(const CObjectID& key)
{
    const auto it = m_entries.find(key);
    if (it != m_entries.end())
        Erase(it);
}

// Originals and settings stay, so GetImage can build the pictures again.
void DocumentImageCache::ReleaseDerived()
{
    for (auto& item : m_entries)
        ReleaseProcessed(item.second);
}

void DocumentImageCache::Clear()
{
    m_entries.clear();
    m_used = 0;
}

void DocumentImageCache::Trim()
{
    // The last entry stays even when it alone exceeds the budget; otherwise a very large picture
    // could never be held.
    while (m_used > Budget && m_entries.size() >= 2)
        Erase(Oldest());
}

void DocumentImageCache::EvictOldest()
{
    if (!m_entries.empty())
        Erase(Oldest());
}

void DocumentImageCache::BuildImages(const CObjectID& key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    Entry& entry = it->second;
    if (entry.image) {
        entry.lastUse = Now();
        return;
    }
    ReleaseProcessed(entry);
    const CColorCorrect& correction = entry.correction;
    const ChromaKey& chromaKey = entry.chromaKey;
    // With nothing to apply, both pictures are the original itself. processedSize stays 0, so the
    // shared picture is not counted twice.
    if (correction.IsZero() && !chromaKey.IsOn && entry.rotation == 0) {
        entry.image = entry.source;
        entry.keyed = entry.source;
        return;
    }

    ovuImage::ImagePtr image = NewCopy(entry.source);
    if (!image)
        return;
    // Turning comes before the second copy, so the rotation is done once and the key works on the
    // turned picture, filled corners included.
    Turn(image, entry.rotation, chromaKey);
    ovuImage::ImagePtr keyed;
    if (Keys(chromaKey)) {
        keyed = NewCopy(image);
        if (!keyed)
            return;
        Key(keyed, chromaKey, entry.rotation);
    }
    // Correction follows keying, so the key sees the uncorrected colours and its settings hold
    // when the correction changes. One set of tables serves both pictures.
    if (!correction.IsZero()) {
        VARIANT tables;
        correction.GetLookupTables(tables);
        ApplyCorrection(image, correction, tables);
        if (keyed)
            ApplyCorrection(keyed, correction, tables);
    }

    // The entry is changed only after every step has succeeded. An error or an early return above
    // leaves it unbuilt and m_used as it was.
    entry.processedSize = EstimateImageMemory(image) + EstimateImageMemory(keyed);
    m_used += entry.processedSize;
    entry.image = image;
    entry.keyed = keyed;
    entry.lastUse = Now();
}

// Alters the caller's picture and returns that same picture, so no unkeyed version remains. The
// steps must keep the order of BuildImages, or the result would differ from the cached keyed
// picture.
ovuImage::ImagePtr DocumentImageCache::ProcessKeyedInPlace(const ovuImage::ImagePtr& picture,
                                                           const CColorCorrect& correction, const ChromaKey& chromaKey,
                                                           LONG rotation)
{
    if (!picture)
        return nullptr;
    Turn(picture, rotation, chromaKey);
    if (Keys(chromaKey))
        Key(picture, chromaKey, rotation);
    if (!correction.IsZero()) {
        VARIANT tables;
        correction.GetLookupTables(tables);
        ApplyCorrection(picture, correction, tables);
    }
    return picture;
}
