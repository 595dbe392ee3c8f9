#pragma once

// The chroma-key settings of an image and the provider of the chroma key of drafts: the
// store interface hands both out, so they sit below the image room.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <array>

// One region sample of the chroma-key engine: five integers whose meaning belongs to the
// engine; the program stores and copies them unchanged.
using ChromaKeySample = std::array<LONG, 5>;

// The chroma-key settings of an image (and of a background).
struct ChromaKey {
    DWORD Kind = 0; // 0 colour-parameter key, 1 profile key
    bool IsOn = false;
    DWORD ColourWord = 0;
    WORD Param1 = 0;
    WORD Param2 = 10;
    WORD Param3 = 3;
    float Level1 = 0.05f;
    float Level2 = 0.2f;
    CStringA Profile;
    QList<ChromaKeySample> Opaque;
    QList<ChromaKeySample> Garbage;
    // Set by the readers when the stored key held more regions of a kind than the engine
    // takes (ovuImage::kMaxKeyRegions): only the first ones were read. Not stored, not compared.
    bool RegionsCut = false;
};

class Archive;

// Equal kind, on flag and sample lists, then for a profile key the profile, for any other
// the colour parameters.
bool operator==(const ChromaKey& a, const ChromaKey& b);
inline bool operator!=(const ChromaKey& a, const ChromaKey& b) { return !(a == b); }
// Whether an image record may leave the key out: a profile key without a profile, any other
// key equal to the default in everything but the profile.
bool IsDefaultChromaKey(const ChromaKey& key);
// Schema 0x100 a colour-parameter key, 0x200 a profile key, 0x300 a key with samples.
Archive& operator>>(Archive& ar, ChromaKey& key);
Archive& operator<<(Archive& ar, const ChromaKey& key);
// The samples as text, " %i %i %i %i %i" each, and back. The parse keeps at most the regions
// of a kind the engine takes and stops reading there; `cut` tells whether more followed.
CStringA FormatChromaKeySamples(const QList<ChromaKeySample>& samples);
QList<ChromaKeySample> ParseChromaKeySamples(const CStringA& text, bool* cut = nullptr);
// Tells the user that the chroma key of an image (named by its file, else its id) was cut
// when it was read.
void ReportChromaKeyCut(const CStringW& file, const CObjectID& image);

// Answers the chroma key to show on a draft whose own chroma key is off.
class CDraftChromaKeyProvider {
public:
    virtual ~CDraftChromaKeyProvider() = default;
    virtual ChromaKey GetDraftChromaKey(const CObjectID& image) = 0;
};
