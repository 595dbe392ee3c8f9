#pragma once

// Effect objects: drop shadow, outer and inner glow, outline, bevel and emboss. Each kind
// answers IImageEffect and its own interface; lengths are in the effect's unit code
// (relative: fractions of the larger side of the object's frame), colours 0x00BBGGRR,
// opacities 0 to 1, the shadow's angle a fraction of a turn (0: to the right, counted
// anticlockwise; -0.125 casts down and right).

#include "imaging/objects/imageobject.h"

namespace ovuImage {

// Each kind's values, one row a value, in the order the program's record sets them:
// V(type, Property, field, default). The property is the kind's GetProperty/SetProperty pair,
// the field keeps the value in EffectValues and in the program's record (CDesignEffects), and
// the default is what the record's Init gives it: a number, or ContextUnits (the object's
// unit code), FirstLength and SecondLength (by that unit code) or KeptAsRead (left alone).
// A new value is a row here and its field in EffectValues.
#define OVU_DROP_SHADOW_VALUES(V)                                                                                      \
    V(float, Opacity, opacity, 0.5f)                                                                                   \
    V(float, Angle, angle, -0.125f)                                                                                    \
    V(COLORREF, Color, color, 0u)                                                                                      \
    V(LONG, Units, units, ContextUnits)                                                                                \
    V(float, Distance, distance, FirstLength)                                                                          \
    V(float, Size, size, FirstLength) /* blur */                                                                       \
    V(float, Spread, spread, 0.0f)    /* growth of the shape before the blur */
#define OVU_OUTER_GLOW_VALUES(V)                                                                                       \
    V(float, Opacity, opacity, 0.8f)                                                                                   \
    V(COLORREF, Color, color, 0x00E0FFFFu)                                                                             \
    V(LONG, Units, units, ContextUnits)                                                                                \
    V(float, Size, size, FirstLength)     /* how far the glow reaches beyond the edge */                               \
    V(float, Spread, spread, SecondLength) /* the soft fall-off */
#define OVU_INNER_GLOW_VALUES(V)                                                                                       \
    V(float, Opacity, opacity, 0.8f)                                                                                   \
    V(COLORREF, Color, color, 0x00E0FFFFu)                                                                             \
    V(SHORT, Mode, mode, KeptAsRead)                                                                                   \
    V(LONG, Units, units, ContextUnits)                                                                                \
    V(float, Size, size, FirstLength)     /* how far the glow reaches inwards */                                       \
    V(float, Choke, choke, SecondLength) /* the soft fall-off */
#define OVU_OUTLINE_VALUES(V)                                                                                          \
    V(float, Opacity, opacity, 1.0f)                                                                                   \
    V(COLORREF, Color, color, 0x00E0FFFFu)                                                                             \
    V(LONG, Units, units, ContextUnits)                                                                                \
    V(float, Size, size, FirstLength) /* width of the line around the shape */
#define OVU_BEVEL_EMBOSS_VALUES(V)                                                                                     \
    V(SHORT, Mode, mode, 0)                                                                                            \
    V(float, Opacity, opacity, 0.8f)                                                                                   \
    V(COLORREF, HighlightColor, highlightColor, 0x00FFFFFFu)                                                           \
    V(COLORREF, ShadowColor, shadowColor, 0u)                                                                          \
    V(SHORT, Mode2, mode2, KeptAsRead)                                                                                 \
    V(LONG, Units, units, ContextUnits)                                                                                \
    V(float, Depth, depth, FirstLength) /* strength of the light and shade */                                          \
    V(float, Size, size, FirstLength)   /* width of the bevel */                                                       \
    V(float, Soften, soften, 0.0f)

// The kinds: K(Name, kind code, values). Each makes the interface IName##Effect here, the
// component's class in effects.cpp and the record CDesignEffects::Name.
#define OVU_EFFECT_KINDS(K)                                                                                            \
    K(DropShadow, EFFECT_DROP_SHADOW, OVU_DROP_SHADOW_VALUES)                                                          \
    K(OuterGlow, EFFECT_OUTER_GLOW, OVU_OUTER_GLOW_VALUES)                                                             \
    K(InnerGlow, EFFECT_INNER_GLOW, OVU_INNER_GLOW_VALUES)                                                             \
    K(Outline, EFFECT_OUTLINE, OVU_OUTLINE_VALUES)                                                                     \
    K(BevelEmboss, EFFECT_BEVEL_EMBOSS, OVU_BEVEL_EMBOSS_VALUES)

#define OVU_EFFECT_PROPERTY(Type, Name, field, initial)                                                                \
    virtual HRESULT Get##Name(Type* value) = 0;                                                                       \
    virtual HRESULT Set##Name(Type value) = 0;
#define OVU_EFFECT_INTERFACE(Name, kind, VALUES)                                                                       \
    class I##Name##Effect {                                                                                            \
    public:                                                                                                            \
        virtual ~I##Name##Effect() = default;                                                                          \
        VALUES(OVU_EFFECT_PROPERTY)                                                                                    \
    };

// IDropShadowEffect, IOuterGlowEffect, IInnerGlowEffect, IOutlineEffect, IBevelEmbossEffect.
OVU_EFFECT_KINDS(OVU_EFFECT_INTERFACE)

#undef OVU_EFFECT_INTERFACE
#undef OVU_EFFECT_PROPERTY

// How far, in pixels, the effects of an object whose larger side is `side` pixels may paint
// beyond it: each of their lengths is drawn no longer than that side. 0 without effects.
double EffectReachAtMost(IObjectEffects& effects, double side);

// A new effect of the kind with zero values (E_INVALIDARG for an unknown kind).
HRESULT CreateImageEffect(LONG kind, ImageEffectPtr* effect);

// The stream form of an effect: kind (int32) and its values, fixed layout.
void WriteImageEffect(QDataStream& stream, IImageEffect* effect);
bool ReadImageEffect(QDataStream& stream, ImageEffectPtr* effect);

} // namespace ovuImage
