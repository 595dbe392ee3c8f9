#pragma once

// Picture files that carry ICC profiles, for the tests of reading and applying them.

#include <lcms2.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>

#include "support/colourpatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace profiletest {

using colourpatch::NearRgb;
using colourpatch::PatchIn;

inline QByteArray Encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

inline QImage RedPatch(const QColorSpace& space)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(220, 30, 40));
    image.setColorSpace(space);
    return image;
}

// An RGB profile whose copyright text (UTF-16) makes it twice `padding` bytes longer.
inline QByteArray BigProfile(int padding)
{
    const cmsCIExyY white = {0.3127, 0.329, 1};
    const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    const std::string text(size_t(padding), 'c');
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text.c_str());
    cmsWriteTag(profile, cmsSigCopyrightTag, mlu);
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// APP2 segments carrying the profile in `parts` pieces, in the order given (sequence numbers
// from 1); `count` overrides the count each segment states.
inline QByteArray IccSegments(const QByteArray& profile, int parts, std::vector<int> order, int count = 0)
{
    const int piece = (profile.size() + parts - 1) / parts;
    QByteArray segments;
    for (int sequence : order) {
        const QByteArray data = profile.mid((sequence - 1) * piece, piece);
        QByteArray segment("\xFF\xE2", 2);
        const int length = 2 + 12 + 2 + data.size();
        segment += char(length >> 8);
        segment += char(length & 0xFF);
        segment += QByteArray("ICC_PROFILE", 12);
        segment += char(sequence);
        segment += char(count ? count : parts);
        segments += segment + data;
    }
    return segments;
}

// A JPEG without a profile of its own, with the segments put in after its start marker.
inline QByteArray JpegWith(const QByteArray& segments)
{
    const QByteArray plain = Encode(RedPatch(QColorSpace()), "jpg");
    return plain.left(2) + segments + plain.mid(2);
}

} // namespace profiletest
