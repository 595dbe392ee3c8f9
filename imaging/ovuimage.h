#pragma once

// The imaging engine: picture objects and the interfaces through which the program loads,
// copies, resamples, turns, keys, corrects and saves pictures.
//
// Pictures are shared by std::shared_ptr; every method answers an HRESULT and never throws
// (callers raise failures as `_com_error` with the interface's id). A picture holds its
// pixels in a QImage (colour, colour with alpha, or grey) and, once keyed, a matte of its
// own beside them; nothing in it touches the GUI, so pictures may be made and used on any
// thread, one thread at a time.
//
// Interfaces are asked of a picture with QueryInterface (E_NOINTERFACE when it lacks one).

#include "platform/hresult.h"
#include "platform/variant.h"

#include <QSize>

#include <functional>
#include <memory>

class QByteArray;
class QPainter;
class QRectF;
class QString;
class IStream;

namespace ovuImage {

using COLORREF = DWORD; // 0x00BBGGRR

// Class of the picture objects, and of the profile calculator.
inline constexpr CLSID CLSID_Image = {0xA572BAD2, 0xE936, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr CLSID CLSID_ProfileCalculator = {
    0xF72E8A50, 0x0066, 0x44AA, {0xA6, 0xC4, 0x59, 0xF1, 0xE0, 0xDB, 0x88, 0x89}};

inline constexpr IID IID_IImage = {0xA572BAD3, 0xE936, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IImageExtended = {
    0x916CFD04, 0x2A0A, 0x11D3, {0xBD, 0x11, 0x00, 0x60, 0x8C, 0x84, 0xC0, 0x60}};
inline constexpr IID IID_IImageAdjust = {
    0x916CFD00, 0x2A0A, 0x11D3, {0xBD, 0x11, 0x00, 0x60, 0x8C, 0x84, 0xC0, 0x60}};
inline constexpr IID IID_IImageProcessing = {
    0x916CFD01, 0x2A0A, 0x11D3, {0xBD, 0x11, 0x00, 0x60, 0x8C, 0x84, 0xC0, 0x60}};
inline constexpr IID IID_IImageRotateFill = {
    0xA0AC3036, 0x5123, 0x4F4B, {0x9F, 0x31, 0x2B, 0x84, 0x00, 0x98, 0x97, 0x26}};
inline constexpr IID IID_IImageChromaProfile = {
    0xFB5B9AA8, 0x0A58, 0x4E32, {0x98, 0x0E, 0xC4, 0x75, 0x75, 0x39, 0x5D, 0x83}};
inline constexpr IID IID_IImageChromaMattes = {
    0x24C868C0, 0xB568, 0x4837, {0xBF, 0x5B, 0x9E, 0x19, 0x91, 0xDA, 0xE8, 0x87}};
inline constexpr IID IID_IImageSaturation = {
    0x51965FFE, 0x61C7, 0x42D7, {0xBC, 0xFB, 0xA4, 0x40, 0xB6, 0xFF, 0xE6, 0x25}};
inline constexpr IID IID_IProfileCalculator = {
    0xF72E8A52, 0x0066, 0x44AA, {0xA6, 0xC4, 0x59, 0xF1, 0xE0, 0xDB, 0x88, 0x89}};
inline constexpr IID IID_IBitmapProcess = {
    0xB9221BD0, 0xE936, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IBitmapProcessRaster = {
    0xB9221BD2, 0xE936, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr CLSID CLSID_VectorImage = {
    0xA572BAD6, 0xE936, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IVectorImage = {
    0xA572BAD7, 0xE936, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IVectorPersist = {
    0x916CFD03, 0x2A0A, 0x11D3, {0xBD, 0x11, 0x00, 0x60, 0x8C, 0x84, 0xC0, 0x60}};
inline constexpr CLSID CLSID_BitmapDrawObject = {
    0x305D0C86, 0xB6B2, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IBitmapDrawObject = {
    0x305D0C87, 0xB6B2, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr CLSID CLSID_VectorDrawObject = {
    0x305D0C8A, 0xB6B2, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IVectorDrawObject = {
    0x305D0C8B, 0xB6B2, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IDrawObject = {
    0x305D0C51, 0xB6B2, 0x11D0, {0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID IID_IObjectKey = {
    0xBBFD1EBE, 0xE09F, 0x4DD0, {0x95, 0xF4, 0xFE, 0x40, 0x2E, 0xF4, 0xAD, 0x36}};

// File types of SaveFile and SaveEncodedToStream: a JPEG file (lossless PNG for quality 0
// or a picture with transparency), a PNG file, and a mask file (8-bit grey PNG); SaveFile
// also writes a TIFF file (lossless; transparency kept).
enum : LONG { FILETYPE_TIFF = 3, FILETYPE_JPEG = 10, FILETYPE_MASK = 17, FILETYPE_PNG = 75 };

// Transparency a picture file brought (IImageFileInfo::GetTransparencyKind).
enum : LONG { TRANSPARENCY_NONE = 0, TRANSPARENCY_COLOR = 2, TRANSPARENCY_MASK = 3 };

// The transparency colour "none".
inline constexpr COLORREF NO_COLOR = 0xFFFFFFFF;

// Mode of ProcessBitmap: the processor's raster gets the picture row by row.
enum : LONG { PROCESS_RASTER = 1 };

class IBitmapProcess;
class IImage;
using ImagePtr = std::shared_ptr<IImage>;

// Told the full size of a picture file, answers the size its caller will resample it to
// (no smaller than the full size in either side when it keeps the picture whole).
using SizeChooser = std::function<QSize(const QSize& full)>;

class IImage {
public:
    virtual ~IImage() = default;

    // Size in pixels; 0 x 0 while the picture is empty.
    virtual HRESULT GetWidth(LONG* width) = 0;
    virtual HRESULT GetHeight(LONG* height) = 0;

    // This picture becomes an independent copy of the source (pixels, matte, transparency
    // colour and mask image).
    virtual HRESULT CopyFrom(IImage* source) = 0;

    // Resize to width x height. Bits per pixel: 24 colour, 8 grey, 32 keeps transparency.
    // Resample averages every source pixel (the better picture); ResampleAlt samples the
    // nearest pixel (the faster one).
    virtual HRESULT Resample(LONG width, LONG height, LONG bitsPerPixel) = 0;
    virtual HRESULT ResampleAlt(LONG width, LONG height, LONG bitsPerPixel) = 0;

    // Loads a picture file in any bitmap format Qt reads (SVG drawings are refused as not
    // decoding: they load as vector pictures; what transparency the file brought:
    // IImageFileInfo). The flags (0, 24, any other) are accepted and have no effect. A
    // missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), a file that does not
    // decode HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
    virtual HRESULT LoadFile(const QString& path, LONG flags) = 0;

    // Writes a picture file: FILETYPE_PNG or FILETYPE_TIFF (lossless; transparency kept) or
    // FILETYPE_JPEG with a quality from 1 to 101 (the JPEG quality plus one). Bits per
    // pixel: 24 colour, 8 grey, 0 as the picture is.
    virtual HRESULT SaveFile(const QString& path, LONG fileType, LONG bitsPerPixel, LONG quality) = 0;

    // True while the picture keeps a matte beside its pixels (a keyed picture).
    virtual HRESULT HasExtraBuffer(bool* answer) = 0;
    // True when parts of the picture show transparent: it has an alpha channel, a matte, a
    // transparency colour or a mask image. Encoded streams of such pictures are lossless.
    virtual HRESULT HasTransparency(bool* answer) = 0;

    // Runs a bitmap processor over the picture (mode PROCESS_RASTER).
    virtual HRESULT ProcessBitmap(IBitmapProcess* processor, LONG mode) = 0;

    // Turns the picture clockwise by a fraction of a full turn. Quarter turns are exact
    // and swap width and height; any other angle turns about the centre, keeps the size
    // and fills the corners with white. The matte and a mask image turn with it (their
    // uncovered corners opaque); a mask image held by a caller before stays as it was.
    virtual HRESULT Rotate(float turns) = 0;

    // Keys the picture by hue, making its matte. All angles are fractions of a turn: the
    // key hue (negative: no key, the matte stays opaque), the half width of the keyed hue
    // band and the width of the soft edge outside it; then the saturation below which a
    // pixel is never keyed and the one from which it is keyed fully.
    virtual HRESULT SetHueKey(float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                              float saturationHigh) = 0;

    // Options the program sets on a new picture before loading it (SetOption) and before
    // storing or caching it (SetStreamOptions). The engine keeps them; loading, the own
    // picture form and the pixels are the same whatever they are.
    virtual HRESULT SetOption(LONG option) = 0;
    virtual HRESULT SetStreamOptions(LONG options, LONG reserved) = 0;

    // Transparency of a bitmap when it is drawn: a colour that shows transparent, or a mask
    // picture (grey: 255 opaque, 0 transparent; fitted to the picture's size when drawn).
    // Setting one drops the other; ClearMask drops both. The pixels do not change, and the
    // own picture form and the encoded streams do not carry them (the stores keep them
    // beside the picture). GetMaskColor gives NO_COLOR and GetMaskImage
    // null while none is set.
    virtual HRESULT ClearMask() = 0;
    virtual HRESULT SetMaskColor(COLORREF color) = 0;
    virtual HRESULT SetMaskImage(IImage* mask) = 0;
    virtual HRESULT GetMaskColor(COLORREF* color) = 0;
    virtual HRESULT GetMaskImage(ImagePtr* mask) = 0;
};

// Creation, streams and scaled loading.
class IImageExtended : public IImage {
public:
    // Starts the picture afresh (empty); the argument must be 0.
    virtual HRESULT Initialize(LONG reserved) = 0;

    // Reads a picture at the stream's position: either the engine's own picture form (as
    // SaveToStream writes it; the position ends behind it) or the bytes of a picture file
    // (JPEG, PNG and the other formats Qt reads; the rest of the stream is read). The
    // argument must be 0. An empty stream or bytes that do not decode give
    // HRESULT_FROM_WIN32(ERROR_INVALID_DATA) and leave the picture as it was.
    virtual HRESULT LoadFromStream(IStream* stream, LONG reserved) = 0;
    // Writes the engine's own picture form at the stream's position (same picture, same
    // bytes). The argument must be 0.
    virtual HRESULT SaveToStream(IStream* stream, LONG reserved) = 0;

    // Loads a picture file decoded at a reduced size: at most maxWidth x maxHeight with the
    // file's proportions (JPEG files are decoded at the smaller scale directly). A file
    // smaller than that loads at its own size.
    virtual HRESULT LoadFileScaled(const QString& path, LONG maxWidth, LONG maxHeight) = 0;

    // LoadFromStream (reserved 0) and LoadFile for a caller that reduces the picture next.
    // The chooser is asked once, with the picture's full size, before the pixels are
    // decoded where the format allows: a JPEG file is decoded at the smallest of the scales
    // 1/8, 1/4 and 1/2 whose size still covers the answer (both sides at least as long),
    // whole when none does; any other picture loads whole. The picture keeps the decoded
    // size and holds the pixels a whole load resampled to it would hold, up to resampling.
    // Failures as in LoadFromStream and LoadFile; the chooser may have been asked by then.
    virtual HRESULT LoadFromStreamReduced(IStream* stream, const SizeChooser& chooser) = 0;
    virtual HRESULT LoadFileReduced(const QString& path, const SizeChooser& chooser) = 0;

    // Decodes the bytes of a picture file (JPEG, PNG, TIFF and the other formats Qt reads)
    // from the stream's position to its end. The argument must be 0. Bytes that do not
    // decode give HRESULT_FROM_WIN32(ERROR_INVALID_DATA) and leave the picture as it was.
    virtual HRESULT LoadEncodedFromStream(IStream* stream, LONG reserved) = 0;
    // Writes the picture encoded as a file of the file type at the stream's position. Bits
    // per pixel: 0 as the picture is, 24 colour, 8 grey. Quality, for FILETYPE_JPEG: 0
    // lossless (PNG bytes), 1 to 19 ever stronger compression (JPEG quality 100 - 5 x q),
    // -1 the encoder's default; the other types ignore it. The same picture always gives
    // the same bytes.
    virtual HRESULT SaveEncodedToStream(IStream* stream, LONG fileType, LONG bitsPerPixel, LONG quality) = 0;
};

// What the last load learnt of the transparency of the picture file it decoded (LoadFile,
// LoadFileScaled, LoadFileReduced, and the stream loads of picture-file bytes):
// - TRANSPARENCY_COLOR with the colour (0x00BBGGRR): a palette file with exactly one fully
//   transparent entry, no partly transparent one, and no opaque entry of the same colour;
// - TRANSPARENCY_MASK with a new grey picture of the picture's size holding the alpha
//   (255 opaque): any other file with an alpha channel (a palette reduced by a scaled load
//   counts as one);
// - otherwise TRANSPARENCY_NONE, the colour NO_COLOR and no mask.
// Every load starts afresh (a failed one, and the own picture form, learn nothing), and
// so does Initialize. The pixels keep their alpha either way.
class IImageFileInfo {
public:
    virtual ~IImageFileInfo() = default;
    virtual HRESULT GetTransparencyKind(LONG* kind) = 0;
    virtual HRESULT GetTransparencyColor(COLORREF* color) = 0;
    virtual HRESULT GetTransparencyMask(ImagePtr* mask) = 0;
};

// A vector picture drawn through QPainter: an SVG drawing (QtSvg), a Windows metafile
// (WMF, read by libwmf) or an enhanced metafile (EMF, read by libemf2svg); the metafiles
// are drawn through the SVG their reader makes of them. The file's bytes are kept as read.
class IVectorImage {
public:
    virtual ~IVectorImage() = default;
    // Size in pixels at 96 dpi (SVG: its width and height; WMF: the placeable header's
    // box and units per inch; EMF: the header's frame); 0 x 0 while empty.
    virtual HRESULT GetWidth(LONG* width) = 0;
    virtual HRESULT GetHeight(LONG* height) = 0;
    // This picture becomes a copy of the source (an engine vector picture, else E_INVALIDARG).
    virtual HRESULT CopyFrom(IVectorImage* source) = 0;
    // S_OK when the file was read as a vector picture (told by content, not by name);
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) or (ERROR_PATH_NOT_FOUND) for a missing
    // file, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for one that is not a vector picture,
    // is larger than 64 MiB, or draws larger than 65536 pixels a side or 2^28 pixels
    // (bitmap files among them). A failed load leaves the picture as it was.
    virtual HRESULT LoadFile(const QString& path) = 0;
    // Draws the whole picture scaled into the target rectangle (S_FALSE for an empty
    // target, E_FAIL for an empty picture).
    virtual HRESULT Draw(QPainter* painter, const QRectF& target) = 0;
};
using VectorImagePtr = std::shared_ptr<IVectorImage>;

// The saved form of a vector picture, little-endian (the same picture, the same bytes):
//   0  4  magic "OVVI"
//   4  2  version 1
//   6  2  format: 0 empty, 1 SVG, 2 WMF, 3 EMF
//   8  4  byte count N: 0 for an empty picture, else 1 to 64 MiB
//  12  N  the picture file's bytes as they were read
// Load reads exactly that much at the stream's position and leaves the position behind
// it. Any other magic, version or format, a count out of range or not matching the
// format, a short stream, or bytes the format's reader refuses give
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) (a failing stream its own failure) and leave the
// picture as it was. The argument must be 0.
class IVectorPersist {
public:
    virtual ~IVectorPersist() = default;
    virtual HRESULT Save(IStream* stream, LONG reserved) = 0;
    virtual HRESULT Load(IStream* stream, LONG reserved) = 0;
};

// What the designer and the renderers draw. A drawing object draws its whole picture
// scaled into the target (smoothly; the painter's state is kept). A bitmap leaves undrawn
// what its transparency colour, its mask image (fitted to the picture's size; grey values
// between 0 and 255 show partly), its matte and its alpha mark transparent. S_OK when
// drawn, S_FALSE for an empty target, E_FAIL without a picture or with an empty one,
// E_POINTER without a painter. A drawing object is what a VARIANT carries as VT_UNKNOWN
// when a field names a graphic.
class IDrawObject : public IUnknown {
public:
    // Forgets what the last user gave the object (its content key); the picture stays.
    // The argument must be 0.
    virtual HRESULT Reset(LONG reserved) = 0;
    virtual HRESULT Draw(QPainter* painter, const QRectF& target) = 0;
};
using DrawObjectPtr = std::shared_ptr<IDrawObject>;

// The 16-byte key naming a drawing object's content, so that those who keep drawn objects
// know when the content changed. GetKey answers S_FALSE and zeros while none is set.
class IObjectKey {
public:
    virtual ~IObjectKey() = default;
    virtual HRESULT SetKey(const BYTE* key) = 0;
    virtual HRESULT GetKey(BYTE* key) = 0;
};

class IBitmapDrawObject {
public:
    virtual ~IBitmapDrawObject() = default;
    virtual HRESULT GetImage(ImagePtr* image) = 0;
    virtual HRESULT SetImage(const ImagePtr& image) = 0;
};

class IVectorDrawObject {
public:
    virtual ~IVectorDrawObject() = default;
    virtual HRESULT GetVector(VectorImagePtr* vector) = 0;
    virtual HRESULT SetVector(const VectorImagePtr& vector) = 0;
};

// Adjustments given as a VARIANT: VT_ARRAY | VT_UI1, 256 x 4 bytes with lower bounds 0,
// rows master, red, green, blue: every channel goes through its own table, then through
// the master table. E_INVALIDARG for any other value.
class IImageAdjust {
public:
    virtual ~IImageAdjust() = default;
    virtual HRESULT Adjust(const VARIANT& adjustment) = 0;
};

// Mirroring and sharpening in place. The matte and a mask image are mirrored with the
// pixels (a mask image held by a caller before stays as it was); sharpening changes the
// colours only. E_FAIL for an empty picture.
class IImageProcessing {
public:
    virtual ~IImageProcessing() = default;
    // Top and bottom change places.
    virtual HRESULT FlipVertical() = 0;
    // Left and right change places.
    virtual HRESULT FlipHorizontal() = 0;
    // Unsharp masking: every colour moves away from the mean of the kernel x kernel square
    // around it (the edges repeated outwards) by strength percent of the difference,
    // rounded to the nearest and clamped to 0..255. Kernel 3, 5 or 7, else E_INVALIDARG;
    // strength 0 leaves the picture as it was.
    virtual HRESULT Sharpen(LONG kernel, LONG strength) = 0;
};

// Turning with a chosen fill colour for the uncovered corners (see IImage::Rotate).
class IImageRotateFill {
public:
    virtual ~IImageRotateFill() = default;
    virtual HRESULT RotateFill(float turns, LONG reserved, COLORREF fill) = 0;
};

// Keying by a profile (the text form is documented at ParseKeyProfile in chromakey.h).
// An empty profile keys nothing: the matte becomes fully opaque.
class IImageChromaProfile {
public:
    virtual ~IImageChromaProfile() = default;
    virtual HRESULT SetProfile(const QByteArray& profile) = 0;
};

// Regions that override the key: opaque regions become foreground, garbage regions
// background. Each list is a samples text, " kind left top right bottom" per region: kind
// 0 a rectangle, 1 an ellipse, the corners in thousandths of the unturned picture's width
// and height. `turns` is how far the picture has been turned since the regions were drawn
// (any whole number of turns may be added).
class IImageChromaMattes {
public:
    virtual ~IImageChromaMattes() = default;
    virtual HRESULT SetMattes(const QByteArray& opaque, const QByteArray& garbage, float turns) = 0;
};

// Colour saturation: each pixel moves away from (factor > 0) or toward (factor < 0) its
// grey by the factor; -1 gives grey.
class IImageSaturation {
public:
    virtual ~IImageSaturation() = default;
    virtual HRESULT SetSaturation(float factor) = 0;
};

// Works on keying profiles outside a picture.
class IProfileCalculator {
public:
    virtual ~IProfileCalculator() = default;
    virtual HRESULT PutProfile(const QByteArray& profile) = 0;
    virtual HRESULT GetProfile(QByteArray* profile) = 0;
    // The background colour the profile keys out; E_FAIL when the profile names none.
    virtual HRESULT GetBackgroundColor(COLORREF* color) = 0;
};
using ProfileCalculatorPtr = std::shared_ptr<IProfileCalculator>;

// The rows of a picture as the program's bitmap processors take them. The engine asks the
// raster how it wants the pixels, then calls ProcessRow once per row, in the raster's row
// order, with a row record: the 16-bit little-endian count of the row's pixel bytes (width x 3), then
// those bytes, three per pixel, the channels at the offsets the raster named; the record
// is padded to the processor's row alignment. A picture whose rows hold more than 65535
// bytes cannot be handed over: ProcessBitmap refuses it with E_INVALIDARG before the
// first row. Grey pictures give the grey value in all three channels. When the processor
// writes rows (property PROP_ACCESS 1), a record whose pixel bytes it changed becomes the
// picture's row (grey pictures take the grey of the colour, alpha stays); a record left as
// it was leaves the row untouched, bit for bit.
class IBitmapProcessRaster {
public:
    virtual ~IBitmapProcessRaster() = default;
    // 0: three bytes per pixel (the only format the engine offers).
    virtual HRESULT GetPixelFormat(LONG* format) = 0;
    // Byte offsets of the channels within a pixel.
    virtual HRESULT GetChannelOffsets(LONG* red, LONG* green, LONG* blue) = 0;
    // 0: rows from the top, 1: from the bottom.
    virtual HRESULT GetRowOrder(LONG* order) = 0;
    virtual HRESULT ProcessRow(LONG row, BYTE* record) = 0;
};

enum : SHORT { PROP_ACCESS = 0, PROP_ROW_ALIGNMENT = 1 };

class IBitmapProcess {
public:
    virtual ~IBitmapProcess() = default;
    // The raster of the processor, or E_NOINTERFACE.
    virtual HRESULT QueryRaster(IBitmapProcessRaster** raster) = 0;
    virtual HRESULT GetName(QString* name) = 0;
    // PROP_ACCESS: VT_I2 0 reads rows, 1 may also write them back; PROP_ROW_ALIGNMENT: VT_I2
    // bytes (1, 2, 4 or 8; 5 asks for counted rows without padding, as 1). Anything else:
    // an empty VARIANT.
    virtual HRESULT GetProperty(SHORT property, VARIANT* value) = 0;
    virtual HRESULT Begin() = 0;
    virtual HRESULT End() = 0;
};

// A new, empty picture. E_OUTOFMEMORY when none can be had.
HRESULT CreateImage(ImagePtr* image);
// A new, empty vector picture (it also answers IVectorPersist).
HRESULT CreateVectorImage(VectorImagePtr* image);
// New drawing objects without a picture (each also answers IDrawObject).
HRESULT CreateBitmapDrawObject(std::shared_ptr<IBitmapDrawObject>* object);
HRESULT CreateVectorDrawObject(std::shared_ptr<IVectorDrawObject>* object);
// A new profile calculator with no profile.
HRESULT CreateProfileCalculator(ProfileCalculatorPtr* calculator);

// Asks an object for another of its interfaces: S_OK with the interface sharing the
// object's ownership, E_NOINTERFACE, or E_POINTER for a null object or out pointer.
template <class To, class From>
HRESULT QueryInterface(const std::shared_ptr<From>& object, std::shared_ptr<To>* result)
{
    if (!result)
        return E_POINTER;
    result->reset();
    if (!object)
        return E_POINTER;
    *result = std::dynamic_pointer_cast<To>(object);
    return *result ? S_OK : E_NOINTERFACE;
}

} // namespace ovuImage
