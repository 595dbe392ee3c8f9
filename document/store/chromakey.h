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
};

// Answers the chroma key to show on a draft whose own chroma key is off.
class CDraftChromaKeyProvider {
public:
    virtual ~CDraftChromaKeyProvider() = default;
    virtual ChromaKey GetDraftChromaKey(const CObjectID& image) = 0;
};
