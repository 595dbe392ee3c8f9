// The editable effects model over a design object's effect list.

#include "imaging/objects/designeffects.h"

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

// Asks the object for its effect list. The check is an EXPECT because ASSERT can't be used in a
// function that returns a value, so after a failed query the caller runs on with whatever came
// back.
std::shared_ptr<IObjectEffects> ListOf(const ImageObjectPtr& object)
{
    std::shared_ptr<IObjectEffects> list;
    EXPECT_EQ(QueryInterface(object, &list), S_OK);
    return list;
}

ImageObjectPtr NewObject()
{
    ImageObjectPtr object;
    EXPECT_EQ(CreateImageObject(KIND_FILL, &object), S_OK);
    return object;
}

// Makes a shadow the tests can recognise: the distance tells two shadows apart, and 0.25 differs
// from the model's default opacity of 0.5, so a loaded value can't be mistaken for a default.
ImageEffectPtr Shadow(float distance)
{
    ImageEffectPtr effect;
    CreateImageEffect(EFFECT_DROP_SHADOW, &effect);
    auto shadow = std::dynamic_pointer_cast<IDropShadowEffect>(effect);
    shadow->SetDistance(distance);
    shadow->SetOpacity(0.25f);
    return effect;
}

QVector<LONG> Kinds(IObjectEffects* list)
{
    QVector<LONG> kinds;
    LONG count = 0;
    list->GetEffectCount(&count);
    for (LONG i = 0; i < count; ++i) {
        ImageEffectPtr effect;
        list->GetEffect(i, &effect);
        LONG kind = 0;
        effect->GetEffectKind(&kind);
        kinds.append(kind);
    }
    return kinds;
}

} // namespace

// The first number is the default for distances, sizes and the bevel depth, the second for the
// outer glow's spread and the inner glow's choke. In millimetres these are 4 and 8; for relative
// units and inches both are 0.16. The drop shadow's spread starts at 0 whatever the units.
TEST(DesignEffects, DefaultsFollowTheObjectsUnits)
{
    struct Case {
        LONG units;
        float first, second;
    } cases[] = {{UNITS_MM, 4.0f, 8.0f}, {UNITS_ABSTRACT, 0.1f, 0.2f}, {UNITS_RELATIVE, 0.16f, 0.16f},
                 {UNITS_INCH, 0.16f, 0.16f}};
    for (const Case& c : cases) {
        const CDesignEffects model(EffectsContext{c.units, 2, 3, 0});
        SCOPED_TRACE(c.units);
        EXPECT_EQ(model.dropShadow.distance, c.first);
        EXPECT_EQ(model.dropShadow.size, c.first);
        EXPECT_EQ(model.dropShadow.spread, 0);
        EXPECT_EQ(model.dropShadow.angle, -0.125f);
        EXPECT_EQ(model.dropShadow.opacity, 0.5f);
        EXPECT_EQ(model.outerGlow.size, c.first);
        EXPECT_EQ(model.outerGlow.spread, c.second);
        // Read as a COLORREF, with blue in the highest colour byte, this is red 255, green 255,
        // blue 224: a pale yellow.
        EXPECT_EQ(model.outerGlow.color, 0x00E0FFFFu);
        EXPECT_EQ(model.innerGlow.size, c.first);
        EXPECT_EQ(model.innerGlow.choke, c.second);
        EXPECT_EQ(model.outline.size, c.first);
        EXPECT_EQ(model.outline.opacity, 1.0f);
        EXPECT_EQ(model.bevelEmboss.depth, c.first);
        EXPECT_EQ(model.bevelEmboss.highlightColor, 0x00FFFFFFu);
        EXPECT_EQ(model.dropShadow.units, c.units);
        for (const auto* effect : model.effects)
            EXPECT_FALSE(effect->enabled);
    }
    EXPECT_EQ(EffectUnitScale(UNITS_ABSTRACT), 100.0f);
    EXPECT_EQ(EffectUnitScale(UNITS_RELATIVE), 100.0f);
    EXPECT_EQ(EffectUnitScale(UNITS_INCH), 100.0f);
    EXPECT_EQ(EffectUnitScale(UNITS_MM), 10.0f);
    EXPECT_EQ(EffectUnitScale(UNITS_TWIPS), 1.0f);
}

// The list starts as outline, shadow at 1, shadow at 2. The later shadow wins the model's single
// drop-shadow record, so Save writes two effects, not three, with the shadow now ahead of the
// outline.
TEST(DesignEffects, LoadTakesTheLastOfAKindAndSaveWritesTheFixedOrder)
{
    const ImageObjectPtr object = NewObject();
    auto list = ListOf(object);
    ImageEffectPtr outline;
    CreateImageEffect(EFFECT_OUTLINE, &outline);
    list->AddEffect(outline);
    list->AddEffect(Shadow(1.0f));
    list->AddEffect(Shadow(2.0f));

    CDesignEffects model(EffectsContext{UNITS_INCH, 1, 1, 0});
    model.Load(list.get());
    EXPECT_TRUE(model.dropShadow.enabled);
    EXPECT_EQ(model.dropShadow.distance, 2.0f);
    EXPECT_EQ(model.dropShadow.opacity, 0.25f);
    EXPECT_TRUE(model.outline.enabled);
    EXPECT_FALSE(model.outerGlow.enabled);
    EXPECT_EQ(model.outerGlow.size, 0.16f); // disabled records keep their values

    model.Save(list.get());
    EXPECT_EQ(Kinds(list.get()), (QVector<LONG>{EFFECT_DROP_SHADOW, EFFECT_OUTLINE}));
    ImageEffectPtr saved;
    list->GetEffect(0, &saved);
    float distance = 0;
    std::dynamic_pointer_cast<IDropShadowEffect>(saved)->GetDistance(&distance);
    EXPECT_EQ(distance, 2.0f);

    // A copy of the model is independent and walks its own records.
    CDesignEffects copy = model;
    copy.dropShadow.enabled = false;
    EXPECT_TRUE(model.dropShadow.enabled);
    // The effects array holds pointers to the model's own records. Copied member by member it
    // would still point into the original, and a loop over copy.effects would change the wrong
    // model.
    EXPECT_EQ(copy.effects[0], &copy.dropShadow);
}

TEST(DesignEffects, EmptyListsAndNothingSwitchedOn)
{
    const ImageObjectPtr object = NewObject();
    auto list = ListOf(object);
    CDesignEffects model(EffectsContext{UNITS_MM, 1, 1, 0});
    // Switched on by hand with a distance other than the default 4, so that loading an empty list
    // shows two separate results: the switch goes off, the distance stays.
    model.dropShadow.enabled = true;
    model.dropShadow.distance = 9;
    model.Load(list.get());
    EXPECT_FALSE(model.dropShadow.enabled);
    EXPECT_EQ(model.dropShadow.distance, 9); // kept for the next switch-on

    // Puts one effect in the list so that the save has something to remove: with every record off,
    // Save leaves the list empty.
    list->AddEffect(Shadow(1));
    model.Save(list.get());
    // Starts at -1 so that a count never written isn't taken for an empty list.
    LONG count = -1;
    list->GetEffectCount(&count);
    EXPECT_EQ(count, 0);

    // Every kind survives a save and a load.
    for (auto* effect : model.effects)
        effect->enabled = true;
    model.bevelEmboss.mode2 = 3;
    model.Save(list.get());
    EXPECT_EQ(Kinds(list.get()), (QVector<LONG>{EFFECT_DROP_SHADOW, EFFECT_OUTER_GLOW, EFFECT_INNER_GLOW,
                                                EFFECT_OUTLINE, EFFECT_BEVEL_EMBOSS}));
    // Built in inches while the saved model used millimetres: the outer glow's spread of 8 below
    // can only come from the saved effect, as the inch default is 0.16.
    CDesignEffects loaded(EffectsContext{UNITS_INCH, 1, 1, 0});
    loaded.Load(list.get());
    for (auto* effect : loaded.effects)
        EXPECT_TRUE(effect->enabled);
    EXPECT_EQ(loaded.bevelEmboss.mode2, 3);
    EXPECT_EQ(loaded.outerGlow.spread, 8.0f);

    model.Load(nullptr); // nothing happens
    model.Save(nullptr);
}

// The numbers are chosen so that a mix-up shows. Most lead with a digit for the kind, followed by
// one for the field, as in 1.5, 1.6 and 1.7 for the drop shadow's distance, size and spread, so
// two swapped fields give a wrong number.
TEST(DesignEffects, EveryValueOfEveryKindGoesIntoTheEffectAndComesBack)
{
    CDesignEffects model(EffectsContext{UNITS_MM, 1, 1, 0});
    for (CDesignEffects::Effect* effect : model.effects)
        effect->enabled = true;
    model.dropShadow.opacity = 0.11f;
    model.dropShadow.angle = 0.12f;
    model.dropShadow.color = 0x000013;
    // The units differ from the model's millimetres here and in the records below, so they have to
    // travel with each effect instead of being taken from the context.
    model.dropShadow.units = UNITS_INCH;
    model.dropShadow.distance = 1.5f;
    model.dropShadow.size = 1.6f;
    model.dropShadow.spread = 1.7f;
    model.outerGlow.opacity = 0.21f;
    model.outerGlow.color = 0x000022;
    model.outerGlow.units = UNITS_ABSTRACT;
    model.outerGlow.size = 2.4f;
    model.outerGlow.spread = 2.5f;
    model.innerGlow.mode = 3;
    model.innerGlow.opacity = 0.31f;
    model.innerGlow.color = 0x000032;
    model.innerGlow.units = UNITS_INCH;
    model.innerGlow.size = 3.4f;
    model.innerGlow.choke = 3.5f;
    model.outline.opacity = 0.41f;
    model.outline.color = 0x000042;
    model.outline.units = UNITS_ABSTRACT;
    model.outline.size = 4.4f;
    model.bevelEmboss.mode = 5;
    model.bevelEmboss.opacity = 0.51f;
    model.bevelEmboss.highlightColor = 0x000052;
    model.bevelEmboss.shadowColor = 0x000053;
    model.bevelEmboss.mode2 = 54;
    model.bevelEmboss.units = UNITS_INCH;
    model.bevelEmboss.depth = 5.6f;
    model.bevelEmboss.size = 5.7f;
    model.bevelEmboss.soften = 5.8f;

    const ImageObjectPtr object = NewObject();
    auto list = ListOf(object);
    model.Save(list.get());

    // The effect carries each value under its own name, alike values not crossed.
    ImageEffectPtr bevel;
    // Reads the effect itself, not just a reloaded model: if Save and Load crossed the same two
    // fields, the swap would cancel out on the way back. Index 4 is the bevel, last in the fixed
    // order with all five kinds on.
    list->GetEffect(4, &bevel);
    auto b = std::dynamic_pointer_cast<IBevelEmbossEffect>(bevel);
    // Stops here on a wrong kind, since the calls below would go through a null pointer.
    ASSERT_TRUE(b);
    SHORT mode = 0, mode2 = 0;
    COLORREF highlight = 0, shadow = 0;
    float depth = 0, size = 0, soften = 0;
    b->GetMode(&mode);
    b->GetMode2(&mode2);
    b->GetHighlightColor(&highlight);
    b->GetShadowColor(&shadow);
    b->GetDepth(&depth);
    b->GetSize(&size);
    b->GetSoften(&soften);
    // Everything becomes float so that one comparison covers the record and a failure prints all
    // the values; the small whole numbers convert exactly.
    EXPECT_EQ((std::vector<float>{float(mode), float(mode2), float(highlight), float(shadow), depth, size, soften}),
              (std::vector<float>{5, 54, 0x52, 0x53, 5.6f, 5.7f, 5.8f}));
    ImageEffectPtr glow;
    list->GetEffect(1, &glow);
    float glowSize = 0, glowSpread = 0;
    std::dynamic_pointer_cast<IOuterGlowEffect>(glow)->GetSize(&glowSize);
    std::dynamic_pointer_cast<IOuterGlowEffect>(glow)->GetSpread(&glowSpread);
    EXPECT_EQ(glowSize, 2.4f);
    EXPECT_EQ(glowSpread, 2.5f);

    CDesignEffects loaded(EffectsContext{UNITS_MM, 1, 1, 0});
    loaded.Load(list.get());
    const auto& d = loaded.dropShadow;
    EXPECT_EQ((std::vector<float>{d.opacity, d.angle, float(d.color), float(d.units), d.distance, d.size, d.spread}),
              (std::vector<float>{0.11f, 0.12f, 0x13, float(UNITS_INCH), 1.5f, 1.6f, 1.7f}));
    const auto& o = loaded.outerGlow;
    EXPECT_EQ((std::vector<float>{o.opacity, float(o.color), float(o.units), o.size, o.spread}),
              (std::vector<float>{0.21f, 0x22, float(UNITS_ABSTRACT), 2.4f, 2.5f}));
    const auto& i = loaded.innerGlow;
    EXPECT_EQ((std::vector<float>{float(i.mode), i.opacity, float(i.color), float(i.units), i.size, i.choke}),
              (std::vector<float>{3, 0.31f, 0x32, float(UNITS_INCH), 3.4f, 3.5f}));
    const auto& l = loaded.outline;
    EXPECT_EQ((std::vector<float>{l.opacity, float(l.color), float(l.units), l.size}),
              (std::vector<float>{0.41f, 0x42, float(UNITS_ABSTRACT), 4.4f}));
    const auto& e = loaded.bevelEmboss;
    EXPECT_EQ((std::vector<float>{float(e.mode), e.opacity, float(e.highlightColor), float(e.shadowColor),
                                  float(e.mode2), float(e.units), e.depth, e.size, e.soften}),
              (std::vector<float>{5, 0.51f, 0x52, 0x53, 54, float(UNITS_INCH), 5.6f, 5.7f, 5.8f}));
}
