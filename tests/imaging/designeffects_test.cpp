// The editable effects model over a design object's effect list.

#include "imaging/objects/designeffects.h"

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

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
    EXPECT_EQ(copy.effects[0], &copy.dropShadow);
}

TEST(DesignEffects, EmptyListsAndNothingSwitchedOn)
{
    const ImageObjectPtr object = NewObject();
    auto list = ListOf(object);
    CDesignEffects model(EffectsContext{UNITS_MM, 1, 1, 0});
    model.dropShadow.enabled = true;
    model.dropShadow.distance = 9;
    model.Load(list.get());
    EXPECT_FALSE(model.dropShadow.enabled);
    EXPECT_EQ(model.dropShadow.distance, 9); // kept for the next switch-on

    list->AddEffect(Shadow(1));
    model.Save(list.get());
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
    CDesignEffects loaded(EffectsContext{UNITS_INCH, 1, 1, 0});
    loaded.Load(list.get());
    for (auto* effect : loaded.effects)
        EXPECT_TRUE(effect->enabled);
    EXPECT_EQ(loaded.bevelEmboss.mode2, 3);
    EXPECT_EQ(loaded.outerGlow.spread, 8.0f);

    model.Load(nullptr); // nothing happens
    model.Save(nullptr);
}
