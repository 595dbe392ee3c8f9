#pragma once

// Design objects built for the render tests: composites of a size and objects placed in them.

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

} // namespace sheettest
