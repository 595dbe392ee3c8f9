#pragma once

// Design objects built for the render tests: composites of a size and objects placed in them.

#include "imaging/objects/effects.h"
#include "imaging/objects/kinds.h"

namespace sheettest {

// A composite of the size in inches.
inline ovuImage::ImageObjectPtr Composite(double width, double height)
{
    ovuImage::ImageObjectPtr root;
    ovuImage::CreateImageObject(ovuImage::KIND_COMPOSITE, &root);
    root->SetFrame(ovuImage::TOvuSize{ovuImage::UNITS_INCH, width, height, 0});
    return root;
}

inline void Place(const ovuImage::ImageObjectPtr& root, const ovuImage::ImageObjectPtr& object, double cx, double cy,
                  double width, double height)
{
    const ovuImage::OvuFrame frame{ovuImage::UNITS_INCH, cx, cy, width, height, 0};
    std::dynamic_pointer_cast<ovuImage::IImageComposite>(root)->Insert(VARIANT(), QString(), &frame, nullptr, object);
}

// Gives the object a hard black shadow 0.3 inch right and down.
inline HRESULT AddHardShadow(const ovuImage::ImageObjectPtr& object)
{
    ovuImage::ImageEffectPtr effect;
    if (const HRESULT hr = ovuImage::CreateImageEffect(ovuImage::EFFECT_DROP_SHADOW, &effect); hr != S_OK)
        return hr;
    auto shadow = std::dynamic_pointer_cast<ovuImage::IDropShadowEffect>(effect);
    shadow->SetOpacity(1);
    shadow->SetAngle(-0.125f);
    shadow->SetColor(0);
    shadow->SetUnits(ovuImage::UNITS_INCH);
    shadow->SetDistance(0.3f * 1.41421356f);
    shadow->SetSize(0);
    shadow->SetSpread(0);
    return std::dynamic_pointer_cast<ovuImage::IObjectEffects>(object)->AddEffect(effect);
}

} // namespace sheettest
