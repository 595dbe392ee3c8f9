#pragma once

// Effect objects: drop shadow, outer and inner glow, outline, bevel and emboss. Each kind
// answers IImageEffect and its own interface; lengths are in the effect's unit code
// (relative: fractions of the larger side of the object's frame), colours 0x00BBGGRR,
// opacities 0 to 1, the shadow's angle a fraction of a turn (0: to the right, counted
// anticlockwise; -0.125 casts down and right).

#include "imaging/objects/imageobject.h"

namespace ovuImage {

#define OVU_EFFECT_PROPERTY(Type, Name)                                                                                \
    virtual HRESULT Get##Name(Type* value) = 0;                                                                       \
    virtual HRESULT Set##Name(Type value) = 0;

class IDropShadowEffect {
public:
    virtual ~IDropShadowEffect() = default;
    OVU_EFFECT_PROPERTY(float, Opacity)
    OVU_EFFECT_PROPERTY(float, Angle)
    OVU_EFFECT_PROPERTY(COLORREF, Color)
    OVU_EFFECT_PROPERTY(LONG, Units)
    OVU_EFFECT_PROPERTY(float, Distance)
    OVU_EFFECT_PROPERTY(float, Size)   // blur
    OVU_EFFECT_PROPERTY(float, Spread) // growth of the shape before the blur
};

class IOuterGlowEffect {
public:
    virtual ~IOuterGlowEffect() = default;
    OVU_EFFECT_PROPERTY(float, Opacity)
    OVU_EFFECT_PROPERTY(COLORREF, Color)
    OVU_EFFECT_PROPERTY(LONG, Units)
    OVU_EFFECT_PROPERTY(float, Size)   // how far the glow reaches beyond the edge
    OVU_EFFECT_PROPERTY(float, Spread) // the soft fall-off
};

class IInnerGlowEffect {
public:
    virtual ~IInnerGlowEffect() = default;
    OVU_EFFECT_PROPERTY(SHORT, Mode) // kept as given
    OVU_EFFECT_PROPERTY(float, Opacity)
    OVU_EFFECT_PROPERTY(COLORREF, Color)
    OVU_EFFECT_PROPERTY(LONG, Units)
    OVU_EFFECT_PROPERTY(float, Size)  // how far the glow reaches inwards
    OVU_EFFECT_PROPERTY(float, Choke) // the soft fall-off
};

class IOutlineEffect {
public:
    virtual ~IOutlineEffect() = default;
    OVU_EFFECT_PROPERTY(float, Opacity)
    OVU_EFFECT_PROPERTY(COLORREF, Color)
    OVU_EFFECT_PROPERTY(LONG, Units)
    OVU_EFFECT_PROPERTY(float, Size) // width of the line around the shape
};

class IBevelEmbossEffect {
public:
    virtual ~IBevelEmbossEffect() = default;
    OVU_EFFECT_PROPERTY(SHORT, Mode) // kept as given
    OVU_EFFECT_PROPERTY(float, Opacity)
    OVU_EFFECT_PROPERTY(COLORREF, HighlightColor)
    OVU_EFFECT_PROPERTY(COLORREF, ShadowColor)
    OVU_EFFECT_PROPERTY(SHORT, Mode2) // kept as given
    OVU_EFFECT_PROPERTY(LONG, Units)
    OVU_EFFECT_PROPERTY(float, Depth) // strength of the light and shade
    OVU_EFFECT_PROPERTY(float, Size)  // width of the bevel
    OVU_EFFECT_PROPERTY(float, Soften)
};

#undef OVU_EFFECT_PROPERTY

// A new effect of the kind with zero values (E_INVALIDARG for an unknown kind).
HRESULT CreateImageEffect(LONG kind, ImageEffectPtr* effect);

// The stream form of an effect: kind (int32) and its values, fixed layout.
void WriteImageEffect(QDataStream& stream, IImageEffect* effect);
bool ReadImageEffect(QDataStream& stream, ImageEffectPtr* effect);

} // namespace ovuImage
