#pragma once

// The program's editable copy of a design object's effect list: one value record per
// effect kind with an on/off switch, loaded from and saved to an object's IObjectEffects.
// Failing calls raise `_com_error`.

#include "imaging/objects/effects.h"

#include <vector>

namespace ovuImage {

inline constexpr IID IID_IObjectEffects = {
    0x91945528, 0xAC79, 0x4000, {0x8E, 0x3F, 0x33, 0x1A, 0x6C, 0x3A, 0xDC, 0x78}};
inline constexpr IID IID_IImageEffect = {
    0xB9BFD9E9, 0x99E6, 0x49AE, {0xB9, 0x64, 0x19, 0x59, 0xB5, 0xC6, 0x9A, 0xF4}};

// The measures of the object the effects belong to, from its frame.
struct EffectsContext {
    LONG units = UNITS_RELATIVE;
    double width = 1.0;
    double height = 1.0;
    double extra = 0.0;
};

// Factor between a stored effect length and the integer the effect pages show.
float EffectUnitScale(LONG units);

class CDesignEffects {
public:
    struct Effect {
        // Sets the record's defaults for the context (leaves `enabled`).
        virtual void Init(const EffectsContext& context) = 0;
        // A new effect object carrying the record's values (null when none can be made).
        virtual ImageEffectPtr CreateEffect() = 0;
        // Copies the values of an effect of this record's kind; false for another kind.
        virtual bool ReadFrom(IImageEffect* effect) = 0;
        bool enabled = false;

    protected:
        ~Effect() = default;
    };

#define OVU_EFFECT_FIELD(Type, Name, field, initial) Type field = 0;
#define OVU_EFFECT_RECORD(Name, kind, VALUES)                                                                          \
    struct Name final : Effect {                                                                                       \
        void Init(const EffectsContext& context) override;                                                             \
        ImageEffectPtr CreateEffect() override;                                                                        \
        bool ReadFrom(IImageEffect* effect) override;                                                                  \
        VALUES(OVU_EFFECT_FIELD)                                                                                       \
    };
    // DropShadow, OuterGlow, InnerGlow, Outline and BevelEmboss, each with the fields of its
    // kind's values (effects.h).
    OVU_EFFECT_KINDS(OVU_EFFECT_RECORD)
#undef OVU_EFFECT_RECORD
#undef OVU_EFFECT_FIELD

    explicit CDesignEffects(const EffectsContext& context);
    CDesignEffects(const CDesignEffects& other);
    CDesignEffects& operator=(const CDesignEffects& other);

    // Switches every record off, then takes each effect of the list into the first record
    // of its kind (a later one of a kind seen overwrites it). A null list does nothing.
    void Load(IObjectEffects* list);
    // Replaces the list by the enabled records, in the fixed order. A null list does nothing.
    void Save(IObjectEffects* list);

    EffectsContext context;
    DropShadow dropShadow;
    OuterGlow outerGlow;
    InnerGlow innerGlow;
    Outline outline;
    BevelEmboss bevelEmboss;
    // The five records in the order drop shadow, outer glow, inner glow, outline, bevel.
    std::vector<Effect*> effects;

private:
    void Link();
};

} // namespace ovuImage
