#include "imaging/objects/designeffects.h"

#include "foundation/comerror.h"

namespace ovuImage {

namespace {

// The first and the second default length by the context's units.
float FirstLength(LONG units)
{
    return units == UNITS_ABSTRACT ? 0.1f : units == UNITS_MM ? 4.0f : 0.16f;
}

float SecondLength(LONG units)
{
    return units == UNITS_ABSTRACT ? 0.2f : units == UNITS_MM ? 8.0f : 0.16f;
}

ImageEffectPtr Create(LONG kind)
{
    ImageEffectPtr effect;
    const HRESULT hr = CreateImageEffect(kind, &effect);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        ThrowComError(hr, IID_IImageEffect);
    return effect;
}

template <class I>
std::shared_ptr<I> Kind(const ImageEffectPtr& effect)
{
    return std::dynamic_pointer_cast<I>(effect);
}

void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, IID_IObjectEffects);
}

} // namespace

float EffectUnitScale(LONG units)
{
    switch (units) {
    case UNITS_ABSTRACT:
    case UNITS_RELATIVE:
    case UNITS_INCH:
        return 100.0f;
    case UNITS_MM:
        return 10.0f;
    default:
        return 1.0f;
    }
}

void CDesignEffects::DropShadow::Init(const EffectsContext& context)
{
    opacity = 0.5f;
    angle = -0.125f;
    color = 0;
    units = context.units;
    distance = FirstLength(context.units);
    size = FirstLength(context.units);
    spread = 0;
}

ImageEffectPtr CDesignEffects::DropShadow::CreateEffect()
{
    const ImageEffectPtr effect = Create(EFFECT_DROP_SHADOW);
    if (auto e = Kind<IDropShadowEffect>(effect)) {
        e->SetOpacity(opacity);
        e->SetAngle(angle);
        e->SetColor(color);
        e->SetUnits(units);
        e->SetDistance(distance);
        e->SetSize(size);
        e->SetSpread(spread);
    }
    return effect;
}

bool CDesignEffects::DropShadow::ReadFrom(IImageEffect* effect)
{
    auto* e = dynamic_cast<IDropShadowEffect*>(effect);
    if (!e)
        return false;
    e->GetOpacity(&opacity);
    e->GetAngle(&angle);
    e->GetColor(&color);
    e->GetUnits(&units);
    e->GetDistance(&distance);
    e->GetSize(&size);
    e->GetSpread(&spread);
    return true;
}

void CDesignEffects::OuterGlow::Init(const EffectsContext& context)
{
    opacity = 0.8f;
    color = 0x00E0FFFF;
    units = context.units;
    size = FirstLength(context.units);
    spread = SecondLength(context.units);
}

ImageEffectPtr CDesignEffects::OuterGlow::CreateEffect()
{
    const ImageEffectPtr effect = Create(EFFECT_OUTER_GLOW);
    if (auto e = Kind<IOuterGlowEffect>(effect)) {
        e->SetOpacity(opacity);
        e->SetColor(color);
        e->SetUnits(units);
        e->SetSize(size);
        e->SetSpread(spread);
    }
    return effect;
}

bool CDesignEffects::OuterGlow::ReadFrom(IImageEffect* effect)
{
    auto* e = dynamic_cast<IOuterGlowEffect*>(effect);
    if (!e)
        return false;
    e->GetOpacity(&opacity);
    e->GetColor(&color);
    e->GetUnits(&units);
    e->GetSize(&size);
    e->GetSpread(&spread);
    return true;
}

void CDesignEffects::InnerGlow::Init(const EffectsContext& context)
{
    opacity = 0.8f;
    color = 0x00E0FFFF;
    units = context.units;
    size = FirstLength(context.units);
    choke = SecondLength(context.units);
}

ImageEffectPtr CDesignEffects::InnerGlow::CreateEffect()
{
    const ImageEffectPtr effect = Create(EFFECT_INNER_GLOW);
    if (auto e = Kind<IInnerGlowEffect>(effect)) {
        e->SetOpacity(opacity);
        e->SetColor(color);
        e->SetMode(mode);
        e->SetUnits(units);
        e->SetSize(size);
        e->SetChoke(choke);
    }
    return effect;
}

bool CDesignEffects::InnerGlow::ReadFrom(IImageEffect* effect)
{
    auto* e = dynamic_cast<IInnerGlowEffect*>(effect);
    if (!e)
        return false;
    e->GetOpacity(&opacity);
    e->GetColor(&color);
    e->GetMode(&mode);
    e->GetUnits(&units);
    e->GetSize(&size);
    e->GetChoke(&choke);
    return true;
}

void CDesignEffects::Outline::Init(const EffectsContext& context)
{
    opacity = 1.0f;
    color = 0x00E0FFFF;
    units = context.units;
    size = FirstLength(context.units);
}

ImageEffectPtr CDesignEffects::Outline::CreateEffect()
{
    const ImageEffectPtr effect = Create(EFFECT_OUTLINE);
    if (auto e = Kind<IOutlineEffect>(effect)) {
        e->SetOpacity(opacity);
        e->SetColor(color);
        e->SetUnits(units);
        e->SetSize(size);
    }
    return effect;
}

bool CDesignEffects::Outline::ReadFrom(IImageEffect* effect)
{
    auto* e = dynamic_cast<IOutlineEffect*>(effect);
    if (!e)
        return false;
    e->GetOpacity(&opacity);
    e->GetColor(&color);
    e->GetUnits(&units);
    e->GetSize(&size);
    return true;
}

void CDesignEffects::BevelEmboss::Init(const EffectsContext& context)
{
    mode = 0;
    opacity = 0.8f;
    highlightColor = 0x00FFFFFF;
    shadowColor = 0;
    units = context.units;
    depth = FirstLength(context.units);
    size = FirstLength(context.units);
    soften = 0;
}

ImageEffectPtr CDesignEffects::BevelEmboss::CreateEffect()
{
    const ImageEffectPtr effect = Create(EFFECT_BEVEL_EMBOSS);
    auto e = Kind<IBevelEmbossEffect>(effect);
    if (!e)
        ThrowComError(E_POINTER, IID_IImageEffect);
    e->SetMode(mode);
    e->SetOpacity(opacity);
    e->SetHighlightColor(highlightColor);
    e->SetShadowColor(shadowColor);
    e->SetMode2(mode2);
    e->SetUnits(units);
    e->SetDepth(depth);
    e->SetSize(size);
    e->SetSoften(soften);
    return effect;
}

bool CDesignEffects::BevelEmboss::ReadFrom(IImageEffect* effect)
{
    auto* e = dynamic_cast<IBevelEmbossEffect*>(effect);
    if (!e)
        return false;
    e->GetMode(&mode);
    e->GetOpacity(&opacity);
    e->GetHighlightColor(&highlightColor);
    e->GetShadowColor(&shadowColor);
    e->GetMode2(&mode2);
    e->GetUnits(&units);
    e->GetDepth(&depth);
    e->GetSize(&size);
    e->GetSoften(&soften);
    return true;
}

CDesignEffects::CDesignEffects(const EffectsContext& context) : context(context)
{
    Link();
    for (Effect* effect : effects)
        effect->Init(context);
}

CDesignEffects::CDesignEffects(const CDesignEffects& other)
    : context(other.context), dropShadow(other.dropShadow), outerGlow(other.outerGlow), innerGlow(other.innerGlow),
      outline(other.outline), bevelEmboss(other.bevelEmboss)
{
    Link();
}

CDesignEffects& CDesignEffects::operator=(const CDesignEffects& other)
{
    context = other.context;
    dropShadow = other.dropShadow;
    outerGlow = other.outerGlow;
    innerGlow = other.innerGlow;
    outline = other.outline;
    bevelEmboss = other.bevelEmboss;
    return *this;
}

void CDesignEffects::Link()
{
    effects = {&dropShadow, &outerGlow, &innerGlow, &outline, &bevelEmboss};
}

void CDesignEffects::Load(IObjectEffects* list)
{
    if (!list)
        return;
    for (Effect* effect : effects)
        effect->enabled = false;
    LONG count = 0;
    Check(list->GetEffectCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ImageEffectPtr item;
        Check(list->GetEffect(i, &item));
        for (Effect* effect : effects) {
            if (effect->ReadFrom(item.get())) {
                effect->enabled = true;
                break;
            }
        }
    }
}

void CDesignEffects::Save(IObjectEffects* list)
{
    if (!list)
        return;
    Check(list->RemoveAllEffects());
    for (Effect* effect : effects) {
        if (!effect->enabled)
            continue;
        const ImageEffectPtr made = effect->CreateEffect();
        if (made)
            Check(list->AddEffect(made));
    }
}

} // namespace ovuImage
