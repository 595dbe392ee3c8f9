#pragma once

// Small run-time helpers of the document and its stores: typed heights, pictures shrunk to
// a memory budget, pictures to and from byte streams, and the random keys of new objects.

#include "platform/wintypes.h"

#include <memory>
#include <vector>

class IStream;
class QString;
struct HeightSettings;

namespace ovuImage {
class IImage;
using ImagePtr = std::shared_ptr<IImage>;
} // namespace ovuImage

// Whole centimetres from a typed height: feet and inches ("5'11", "5-7", "6'") become
// centimetres (x 2.54, truncated); anything else is read as centimetres by its leading
// integer. 0 when nothing can be read.
int ParseHeight(const CStringW& text);

// The height a text stands for in a job: a one-character text is interpolated (or
// extrapolated) on the line through the job's two indicator pairs when both are set;
// any other text, or one character without usable pairs, is ParseHeight. 0 for an empty
// text and for pairs whose heights are 0 or equal or whose codes are equal.
int HeightFromText(const CStringW& text, const HeightSettings& settings);

// The program option "ResizeDraftOnly": shrinking uses the faster resampling. The options
// object sets it when it loads and when the user changes it; off until then.
void SetResizeDraftOnly(bool on);
bool GetResizeDraftOnly();

// The picture reduced so that width x height x bytesPerPixel fits the byte budget, keeping
// its proportions, resampled at `depth` bits per pixel. A picture that needs no reduction
// (or a budget of 0) is returned itself unless alwaysCopy asks for a copy. Every failure
// gives null; nothing is raised.
ovuImage::ImagePtr ShrinkBitmap(const ovuImage::ImagePtr& picture, DWORD budget, int bytesPerPixel, int depth,
                                bool alwaysCopy);
ovuImage::ImagePtr ShrinkBitmapRgb24(const ovuImage::ImagePtr& picture, DWORD budget, bool alwaysCopy);
ovuImage::ImagePtr ShrinkBitmapGray8(const ovuImage::ImagePtr& picture, DWORD budget, bool alwaysCopy);

// A picture from the bytes of a stream (a picture file or the engine's own form); null for
// a stream without bytes or with bytes that do not load. Raises CMyException when no
// picture object can be made, `_com_error` when it cannot be initialised.
ovuImage::ImagePtr LoadImageFromStream(IStream* stream);

// A picture decoded from the picture-file bytes of a stream (from its position to its end);
// null for a stream without bytes or with bytes that do not decode. Raises as
// LoadImageFromStream when no picture object can be made.
ovuImage::ImagePtr ReadImageFromStream(IStream* stream);
// The picture encoded as a JPEG file of the engine's quality level (0 lossless, 1 to 19
// ever stronger compression, see IImageExtended::SaveEncodedToStream) at the stream's
// position; false for a null picture or a failure.
bool WriteImageToStream(const ovuImage::ImagePtr& picture, IStream* stream, int quality);
// The picture encoded as a grey mask file at the stream's position; false as above.
bool WriteMaskToStream(const ovuImage::ImagePtr& picture, IStream* stream);

// A picture read from a stream (as LoadImageFromStream) or a picture file and reduced to a
// byte budget: the picture ShrinkBitmap(whole picture, budget, bytesPerPixel, depth) would
// give, same size and, up to resampling, same pixels. A JPEG file is decoded at a reduced
// scale where that still covers the reduced size, so its pixels are never all decoded; the
// rest of the way is resampled as ShrinkBitmap resamples. A budget of 0, or one the whole
// picture fits, gives the whole picture. Null for a stream without bytes, for a file or
// bytes that do not load and for a reduction that fails; raises as LoadImageFromStream
// when no picture object can be made.
ovuImage::ImagePtr LoadImageFromStream(IStream* stream, DWORD budget, int bytesPerPixel, int depth);
ovuImage::ImagePtr LoadImageFromFile(const QString& path, DWORD budget, int bytesPerPixel, int depth);

// Writes the picture as a picture file into the stream at its position: PNG when quality is
// 0 or the picture has transparency, else JPEG of that quality (1 to 100). False for a
// null picture and for any failure on the way (the temporary file is always removed).
bool WriteImageToSink(const ovuImage::ImagePtr& picture, IStream* stream, int quality);

// A new 8-character object key from the random source, over the alphabet
// "23456789ABCDEFGHJKLMNPQRSTUVWXYZ", with runs of four or more letters that hold a vowel
// (A, E, U) broken by a random character.
CStringW MakeRandomKey();
// As many such keys, drawn from the random source at once: an import makes thousands.
std::vector<CStringW> MakeRandomKeys(std::size_t count);
