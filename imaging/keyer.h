#pragma once

// The keyer's interfaces beside the picture and the profile calculator of ovuimage.h: the
// raw bitmap of a picture (its matte and its region samples) and the profile operations of
// the calculator (a first profile, the sample operations, the keying algorithm, the spill
// replacement and the fine tuning). Both are asked for with ovuImage::QueryInterface. And a
// keyed picture file read straight into the pixels handed out.

#include "imaging/ovuimage.h"

#include <QImage>

#include <functional>

namespace ovuImage {

inline constexpr IID IID_IImageRawBitmap = {
    0x6643C860, 0x5C77, 0x49EF, {0xA0, 0xBA, 0x63, 0xB5, 0x0C, 0xE3, 0x38, 0x52}};
inline constexpr IID IID_IImageKeyedFile = {
    0x20E3FC85, 0x67DB, 0x4121, {0xB6, 0x7B, 0x81, 0x6F, 0xC1, 0x5B, 0xC1, 0xE9}};
inline constexpr IID IID_IProfileOperations = {
    0xF72E8A53, 0x0066, 0x44AA, {0xA6, 0xC4, 0x59, 0xF1, 0xE0, 0xDB, 0x88, 0x89}};

// A picture's pixels as the keyer sees them.
class IImageRawBitmap {
public:
    virtual ~IImageRawBitmap() = default;
    // The matte: a new grey picture of the picture's size, 255 where it is kept, 0 where it
    // is keyed out; all 255 for a picture that is not keyed. E_FAIL for an empty picture.
    virtual HRESULT GetMatte(ImagePtr* matte) = 0;
    // The pixels of a rectangle (left and top inside, right and bottom past the last pixel;
    // clipped to the picture) as a two-dimensional VT_ARRAY | VT_UI4 of 0x00BBGGRR colours,
    // dimension 1 across. E_INVALIDARG when nothing of it lies on the picture, E_POINTER
    // without a VARIANT.
    virtual HRESULT GetRegionSample(LONG left, LONG top, LONG right, LONG bottom, VARIANT* sample) = 0;
};

// A picture file read and keyed by a profile at once: the picture and its matte are those of
// IImage::LoadFile followed by IImageChromaProfile::SetProfile. An uncompressed BMP file is
// keyed row by row as its rows are read, each on the core that read it, and a colour JPEG
// file row by row on the other cores while the decoder makes the rows after, so that its
// pixels are written once; other files are read whole and keyed after.
class IImageKeyedFile {
public:
    virtual ~IImageKeyedFile() = default;
    // The failures of LoadFile; E_INVALIDARG for a profile SetProfile refuses, before the
    // file is read (the picture keeps what it had).
    virtual HRESULT LoadFileKeyed(const QString& path, const QByteArray& profile) = 0;
};

// A picture file read and keyed by a profile as IImageKeyedFile reads it, handed out as a
// keyed picture is handed out (TakeBitmapWithMatte): the pixels with their matte as alpha,
// Format_ARGB32, the matte written into each row's alpha bytes while the row is in its
// core's cache and kept nowhere else. Null for a file that is not keyed as it is read (other
// kinds of file, a grey JPEG file, a profile whose rows need the whole picture), for a
// profile SetProfile refuses, and for any failure: the caller then takes the steps one by one.
// `wanted`, where given, is asked the picture's size from the file's header before its pixels
// are read: false leaves them unread, and the answer null. Pixels converted from the file's
// own profile carry sRGB's colour space.
QImage ReadKeyedWithMatteAsAlpha(const QString& path, const QByteArray& profile,
                                 const std::function<bool(QSize)>& wanted = {});

// The changes of the profile calculator's profile (the profile text is documented at
// KeyProfile in keying.h). Every change needs a profile (PutProfile or ComputeProfile) except
// the sample operation that selects the background, which starts one from the sample;
// without one a change answers S_FALSE and does nothing.
class IProfileOperations {
public:
    virtual ~IProfileOperations() = default;
    // A first profile for the picture (see ComputeKeyProfile in keying.h). E_FAIL for an
    // empty picture, E_INVALIDARG for a picture of another engine.
    virtual HRESULT ComputeProfile(IImage* picture, float backgroundFactor, float foregroundFactor) = 0;
    // One sample operation (KeySampleOperation in keying.h) with a region sample;
    // E_INVALIDARG for another operation or a sample without colours.
    virtual HRESULT ApplySample(LONG operation, const VARIANT& sample) = 0;
    // KeyAlgorithm 0, 1 or 2, else E_INVALIDARG.
    virtual HRESULT SetAlgorithm(LONG algorithm) = 0;
    // Spill replacement: a solid colour (NO_COLOR keeps the profile's), the complement, the
    // defocused surround.
    virtual HRESULT SetSpillSolid(COLORREF color) = 0;
    virtual HRESULT SetSpillComplement() = 0;
    virtual HRESULT SetSpillDefocus() = 0;
    // KeySpillMode of the profile; E_FAIL without a profile.
    virtual HRESULT GetSpillMode(LONG* mode) = 0;
    // Tunes the colour by the three amounts (-1 .. 1 each: spill, matte, detail) and answers
    // what the colour becomes under the tuned profile (the swatch). E_FAIL without a profile.
    virtual HRESULT Tune(COLORREF color, float spill, float matte, float detail, COLORREF* swatch, float* alpha) = 0;
};
using ProfileOperationsPtr = std::shared_ptr<IProfileOperations>;

// The operations of a profile calculator made by CreateProfileCalculator.
inline ProfileOperationsPtr ProfileOperationsOf(const ProfileCalculatorPtr& calculator)
{
    ProfileOperationsPtr operations;
    QueryInterface(calculator, &operations);
    return operations;
}

} // namespace ovuImage
