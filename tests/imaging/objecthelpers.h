#pragma once

// Making design objects and asking them for their interfaces, for the tests that build
// designs.

#include "imaging/objects/imageobject.h"

#include <gtest/gtest.h>

#include <memory>

namespace objecttest {

inline ovuImage::ImageObjectPtr Object(LONG kind)
{
    ovuImage::ImageObjectPtr object;
    EXPECT_EQ(ovuImage::CreateImageObject(kind, &object), S_OK);
    return object;
}

template <class I>
std::shared_ptr<I> As(const ovuImage::ImageObjectPtr& object)
{
    std::shared_ptr<I> result;
    EXPECT_EQ(ovuImage::QueryInterface(object, &result), S_OK);
    return result;
}

} // namespace objecttest
