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

// Copies one value between a record and an effect of interface I: into the effect when
// writing, out of it when reading. Each record lists its values once, in Transfer.
template <class I>
struct Values {
    I* effect;
    bool write;
    template <class T>
    void operator()(HRESULT (I::*set)(T), HRESULT (I::*get)(T*), T& value) const
    {
        if (write)
            (effect->*set)(value);
        else
            (effect->*get)(&value);
    }
};

void Transfer(const Values<IDropShadowEffect>& v, CDesignEffects::DropShadow& r)
{
    using I = IDropShadowEffect;
    v(&I::SetOpacity, &I::GetOpacity, r.opacity);
    v(&I::SetAngle, &I::GetAngle, r.angle);
    v(&I::SetColor, &I::GetColor, r.color);
    v(&I::SetUnits, &I::GetUnits, r.units);
    v(&I::SetDistance, &I::GetDistance, r.distance);
    v(&I::SetSize, &I::GetSize, r.size);
    v(&I::SetSpread, &I::GetSpread, r.spread);
}

void Transfer(const Values<IOuterGlowEffect>& v, CDesignEffects::OuterGlow& r)
{
    using I = IOuterGlowEffect;
    v(&I::SetOpacity, &I::GetOpacity, r.opacity);
    v(&I::SetColor, &I::GetColor, r.color);
    v(&I::SetUnits, &I::GetUnits, r.units);
    v(&I::SetSize, &I::GetSize, r.size);
    v(&I::SetSpread, &I::GetSpread, r.spread);
}

void Transfer(const Values<IInnerGlowEffect>& v, CDesignEffects::InnerGlow& r)
{
    using I = IInnerGlowEffect;
    v(&I::SetOpacity, &I::GetOpacity, r.opacity);
    v(&I::SetColor, &I::GetColor, r.color);
    v(&I::SetMode, &I::GetMode, r.mode);
    v(&I::SetUnits, &I::GetUnits, r.units);
    v(&I::SetSize, &I::GetSize, r.size);
    v(&I::SetChoke, &I::GetChoke, r.choke);
}

void Transfer(const Values<IOutlineEffect>& v, CDesignEffects::Outline& r)
{
    using I = IOutlineEffect;
    v(&I::SetOpacity, &I::GetOpacity, r.opacity);
    v(&I::SetColor, &I::GetColor, r.color);
    v(&I::SetUnits, &I::GetUnits, r.units);
    v(&I::SetSize, &I::GetSize, r.size);
}

void Transfer(const Values<IBevelEmbossEffect>& v, CDesignEffects::BevelEmboss& r)
{
    using I = IBevelEmbossEffect;
    v(&I::SetMode, &I::GetMode, r.mode);
    v(&I::SetOpacity, &I::GetOpacity, r.opacity);
    v(&I::SetHighlightColor, &I::GetHighlightColor, r.highlightColor);
    v(&I::SetShadowColor, &I::GetShadowColor, r.shadowColor);
    v(&I::SetMode2, &I::GetMode2, r.mode2);
    v(&I::SetUnits, &I::GetUnits, r.units);
    v(&I::SetDepth, &I::GetDepth, r.depth);
    v(&I::SetSize, &I::GetSize, r.size);
    v(&I::SetSoften, &I::GetSoften, r.soften);
}

// A new effect of the kind carrying the record's values; null when the kind has none.
template <class I, class Record>
ImageEffectPtr MakeEffect(LONG kind, Record& record)
{
    const ImageEffectPtr effect = Create(kind);
    if (auto e = Kind<I>(effect))
        Transfer(Values<I>{e.get(), true}, record);
    return effect;
}

template <class I, class Record>
bool ReadEffect(IImageEffect* effect, Record& record)
{
    auto* e = dynamic_cast<I*>(effect);
    if (!e)
        return false;
    Transfer(Values<I>{e, false}, record);
    return true;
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
    return MakeEffect<IDropShadowEffect>(EFFECT_DROP_SHADOW, *this);
}

bool CDesignEffects::DropShadow::ReadFrom(IImageEffect* effect)
{
    return ReadEffect<IDropShadowEffect>(effect, *this);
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
    return MakeEffect<IOuterGlowEffect>(EFFECT_OUTER_GLOW, *this);
}

bool CDesignEffects::OuterGlow::ReadFrom(IImageEffect* effect)
{
    return ReadEffect<IOuterGlowEffect>(effect, *this);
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
    return MakeEffect<IInnerGlowEffect>(EFFECT_INNER_GLOW, *this);
}

bool CDesignEffects::InnerGlow::ReadFrom(IImageEffect* effect)
{
    return ReadEffect<IInnerGlowEffect>(effect, *this);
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
    return MakeEffect<IOutlineEffect>(EFFECT_OUTLINE, *this);
}

bool CDesignEffects::Outline::ReadFrom(IImageEffect* effect)
{
    return ReadEffect<IOutlineEffect>(effect, *this);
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
    Transfer(Values<IBevelEmbossEffect>{e.get(), true}, *this);
    return effect;
}

bool CDesignEffects::BevelEmboss::ReadFrom(IImageEffect* effect)
{
    return ReadEffect<IBevelEmbossEffect>(effect, *this);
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
