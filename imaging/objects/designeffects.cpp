/*
 * Carries effect values between editable records and the effect objects of a design object.
 * OVU_EFFECT_KINDS is expanded here twice: first into a Transfer function for each kind, then into
 * each record's Init, CreateEffect and ReadFrom, which rely on it. Load offers each listed effect
 * to the records until one accepts it, and Save builds new effects from the enabled records. Both
 * walk the `effects` vector, whose pointers lead into the same CDesignEffects, so Link must fill
 * it in each constructor.
 */
#include "imaging/objects/designeffects.h"

#include "foundation/comerror.h"

namespace ovuImage {

namespace {

// The first and the second default length by the context's units.
float LengthByUnits(LONG units, bool second)
{
    if (units == UNITS_ABSTRACT)
        return second ? 0.2f : 0.1f;
    // Millimetres give 4 and 8; the remaining units give 0.16 for the first and the second length
    // alike.
    return units == UNITS_MM ? (second ? 8.0f : 4.0f) : 0.16f;
}

// E_NOINTERFACE is taken as "no such effect" and yields null, which MakeEffect passes on and Save
// skips. Other failures are thrown.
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
// writing, out of it when reading. Each kind lists its values once, in effects.h.
template <class I>
struct Values {
    // Borrowed: the effect must outlive this helper, which lives only for one Transfer call.
    I* effect;
    bool write;
    // T is deduced from the setter, the getter and the field together, so a record field whose
    // type differs from the interface's does not compile.
    template <class T>
    void operator()(HRESULT (I::*set)(T), HRESULT (I::*get)(T*), T& value) const
    {
        if (write)
            (effect->*set)(value);
        else
            (effect->*get)(&value);
    }
};

#define OVU_TRANSFER_VALUE(Type, Name, field, initial) v(&I::Set##Name, &I::Get##Name, r.field);
// Each kind gets its own overload, picked by the interface type inside Values. The order of the
// values does not matter here, since each is moved by its own accessor pair.
#define OVU_TRANSFER(Name, kind, VALUES)                                                                               \
    void Transfer(const Values<I##Name##Effect>& v, CDesignEffects::Name& r)                                           \
    {                                                                                                                  \
        using I = I##Name##Effect;                                                                                     \
        VALUES(OVU_TRANSFER_VALUE)                                                                                     \
    }
OVU_EFFECT_KINDS(OVU_TRANSFER)
#undef OVU_TRANSFER
#undef OVU_TRANSFER_VALUE

// Defaults of the records that follow the object's unit code, or none.
enum EffectDefault { ContextUnits, FirstLength, SecondLength, KeptAsRead };

// Takes plain number defaults. An EffectDefault argument goes to the overload below, which is the
// more specialised template.
template <class T, class V>
void SetDefault(T& field, V value, const EffectsContext&)
{
    field = T(value);
}

template <class T>
void SetDefault(T& field, EffectDefault initial, const EffectsContext& context)
{
    switch (initial) {
    case ContextUnits:
        field = T(context.units);
        break;
    case FirstLength:
        field = T(LengthByUnits(context.units, false));
        break;
    case SecondLength:
        field = T(LengthByUnits(context.units, true));
        break;
    // The field is not touched: in a new record it is still the 0 of its declaration, and a later
    // Init leaves whatever it holds.
    case KeptAsRead:
        break;
    }
}

// A new effect of the kind carrying the record's values; null when the kind has none.
template <class I, class Record>
ImageEffectPtr MakeEffect(LONG kind, Record& record)
{
    const ImageEffectPtr effect = Create(kind);
    // When Create returned null the cast is null too, so nothing is transferred and null is
    // returned.
    if (auto e = Kind<I>(effect))
        Transfer(Values<I>{e.get(), true}, record);
    return effect;
}

template <class I, class Record>
bool ReadEffect(IImageEffect* effect, Record& record)
{
    // The cast fails for another kind and for a null effect, and the record then stays unchanged.
    // The caller sets `enabled`, as Transfer handles only the values.
    auto* e = dynamic_cast<I*>(effect);
    if (!e)
        return false;
    Transfer(Values<I>{e, false}, record);
    return true;
}

} // namespace

// With these factors a stored 0.16 inch shows as 16 and a stored 4 mm as 40. Units not listed are
// shown unscaled.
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

#define OVU_DEFAULT(Type, Name, field, initial) SetDefault(field, initial, context);
#define OVU_RECORD_OPERATIONS(Name, kind, VALUES)                                                                      \
    void CDesignEffects::Name::Init(const EffectsContext& context)                                                     \
    {                                                                                                                  \
        VALUES(OVU_DEFAULT)                                                                                            \
    }                                                                                                                  \
    ImageEffectPtr CDesignEffects::Name::CreateEffect()                                                                \
    {                                                                                                                  \
        return MakeEffect<I##Name##Effect>(kind, *this);                                                               \
    }                                                                                                                  \
    bool CDesignEffects::Name::ReadFrom(IImageEffect* effect)                                                          \
    {                                                                                                                  \
        return ReadEffect<I##Name##Effect>(effect, *this);                                                             \
    }
OVU_EFFECT_KINDS(OVU_RECORD_OPERATIONS)
#undef OVU_RECORD_OPERATIONS
#undef OVU_DEFAULT

CDesignEffects::CDesignEffects(const EffectsContext& context) : context(context)
{
    // Link has to come first: the loop below would otherwise run over an empty vector and leave
    // the records without defaults.
    Link();
    for (Effect* effect : effects)
        effect->Init(context);
}

// The `effects` vector is left out of the initialisers on purpose of ownership: copied pointers
// would lead into the other object's records. Link points them at this one's.
CDesignEffects::CDesignEffects(const CDesignEffects& other)
    : context(other.context), dropShadow(other.dropShadow), outerGlow(other.outerGlow), innerGlow(other.innerGlow),
      outline(other.outline), bevelEmboss(other.bevelEmboss)
{
    Link();
}

// `effects` is not assigned, because it already points at this object's records, which stay in
// place while their values change.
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

// A record whose kind is missing from the list is only switched off and keeps its earlier values.
// If a call fails midway, the exception leaves the records partly updated.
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
    // The list is emptied before anything is added, so an exception from AddEffect leaves it with
    // just the effects added so far.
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
