/*
 * Keeps a picture in memory as pixels plus an optional grey matte, and scales, turns, keys,
 * recolours and encodes it. Scaling and turning build new images and hand them to Assign, which
 * brings pixels and matte to one size, while saturation and table adjustments rewrite the pixels
 * in place through MapPixels. The keying calls change only the matte, which becomes alpha when a
 * PNG or TIFF is encoded. Both encoding routes check their arguments with CheckEncoding, shape the
 * pixels with EncodablePixels, and for a JPEG try EncodeJpeg before Qt's writer.
 */
#include "imaging/picture.h"

#include "imaging/answer.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/jpegencoder.h"
#include "imaging/keying.h"
#include "imaging/pixelbuffers.h"
#include "foundation/comerror.h"
#include "platform/safearray.h"
#include "platform/storage/storageapi.h"
#include "platform/variant.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <climits>

#include <cmath>
#include <new>
#include <vector>

namespace ovuImage {

namespace {

const HRESULT E_PATH_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The alpha channel of a picture as a matte.
QImage AlphaAsMatte(const QImage& pixels)
{
    const QImage alpha = pixels.convertToFormat(QImage::Format_Alpha8);
    // The wrapping QImage only points at the bytes of alpha, which go away when this function
    // returns, so copy() has to give the matte a buffer of its own. Both formats use one byte per
    // pixel, so an alpha of 128 becomes a grey of 128.
    return QImage(alpha.constBits(), alpha.width(), alpha.height(), alpha.bytesPerLine(), QImage::Format_Grayscale8)
        .copy();
}

// Keeps the more transparent value of the two at each pixel: 200 and 90 give 90. A null a yields b
// as it is; otherwise b must have a's size and one byte per pixel, because its lines are read
// without a check.
QImage CombineMattes(const QImage& a, const QImage& b)
{
    if (a.isNull())
        return b;
    // Shares a's bytes until scanLine detaches it, so a itself stays unchanged.
    QImage out = a;
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        const uchar* other = b.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            line[x] = std::min(line[x], other[x]);
    }
    return out;
}

// Turns an image about its centre by any angle, keeping its size.
QImage TurnAboutCentre(const QImage& source, double degrees, QRgb fill)
{
    // A grey source is drawn as RGB32 and converted back at the end, so a grey picture or matte
    // stays grey.
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const bool alpha = source.hasAlphaChannel();
    QImage out(source.size(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(QColor::fromRgb(fill | 0xFF000000u));
    {
        // The painter has to be finished before out is converted or returned, hence the inner
        // block.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Qt applies the last of these transforms to a point first: the centre moves to the
        // origin, the image turns there, and the centre moves back. Halving as a double keeps odd
        // sizes exact: a width of 5 turns about 2.5.
        painter.translate(source.width() / 2.0, source.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-source.width() / 2.0, -source.height() / 2.0);
        painter.drawImage(0, 0, grey ? source.convertToFormat(QImage::Format_RGB32) : source);
    }
    if (grey)
        return out.convertToFormat(QImage::Format_Grayscale8);
    return alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

// Calls f on every colour of every pixel (grey pictures: the grey value) in place.
template <class F>
void MapPixels(QImage& pixels, F&& f)
{
    // The results of f are stored without clamping, so f must keep them within 0 to 255: a grey
    // 256 would be stored as 0. Pixels that are not grey are read as QRgb and so must take four
    // bytes each.
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < pixels.height(); ++y) {
        uchar* line = pixels.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            if (grey) {
                // A grey value goes to f as three equal colours, but only the first one is stored,
                // so f has to leave its grey answer there.
                int v = line[x], g = v, b = v;
                f(v, g, b);
                line[x] = uchar(v);
            } else {
                QRgb& p = reinterpret_cast<QRgb*>(line)[x];
                int r = qRed(p), g = qGreen(p), b = qBlue(p);
                f(r, g, b);
                p = qRgba(r, g, b, qAlpha(p));
            }
        }
    }
}

// What both encoders check after their target: a depth the encoder writes (0: the picture's
// own), a file type it writes, and a picture to write.
HRESULT CheckEncoding(const QImage& pixels, LONG fileType, LONG bitsPerPixel, std::initializer_list<LONG> fileTypes,
                      std::initializer_list<LONG> depths)
{
    // The order decides the answer when several things are wrong: a bad depth or file type gives
    // E_INVALIDARG even for an empty picture, and E_FAIL comes only after both have passed.
    if (std::find(depths.begin(), depths.end(), bitsPerPixel) == depths.end())
        return E_INVALIDARG;
    if (std::find(fileTypes.begin(), fileTypes.end(), fileType) == fileTypes.end())
        return E_INVALIDARG;
    return pixels.isNull() ? E_FAIL : S_OK;
}

// The depth written for the one asked: 0 keeps a grey picture grey and gives others 24 bits.
LONG EncodedDepth(const QImage& pixels, LONG bitsPerPixel)
{
    if (bitsPerPixel != 0)
        return bitsPerPixel;
    return pixels.format() == QImage::Format_Grayscale8 ? 8 : 24;
}

} // namespace

// Replaces pixels and matte together and keeps the rule that a matte is Grayscale8 and of the
// pixels' size. A null matte, or any matte given with null pixels, leaves the picture without one.
// The mask image and the sRGB flag are not touched, so callers that change those do it themselves.
void Picture::Assign(QImage pixels, QImage matte)
{
    m_pixels = CanonicalPixels(std::move(pixels));
    m_matte = QImage();
    if (!matte.isNull() && !m_pixels.isNull()) {
        if (matte.format() != QImage::Format_Grayscale8)
            matte.convertTo(QImage::Format_Grayscale8);
        // Smooth scaling may return another format, so the result is converted to grey a second
        // time.
        if (matte.size() != m_pixels.size())
            matte = matte.scaled(m_pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_Grayscale8);
        m_matte = CanonicalPixels(std::move(matte));
    }
}

// An empty picture is not an error here: a null QImage has width 0, and GetHeight answers
// likewise.
HRESULT Picture::GetWidth(LONG* width)
{
    if (!width)
        return E_POINTER;
    *width = m_pixels.width();
    return S_OK;
}

HRESULT Picture::GetHeight(LONG* height)
{
    if (!height)
        return E_POINTER;
    *height = m_pixels.height();
    return S_OK;
}

HRESULT Picture::CopyFrom(IImage* source)
{
    if (!source)
        return E_POINTER;
    // The copy reads private members directly, so the source must be a Picture; any other IImage
    // is refused.
    auto* other = dynamic_cast<Picture*>(source);
    if (!other)
        return E_INVALIDARG;
    if (other == this)
        return S_OK;
    // The mask is copied before any member changes, so a failure leaves this picture as it was.
    // The copy goes through CopyFrom again, which takes a mask's own mask along too.
    ImagePtr mask;
    if (other->m_maskImage) {
        // The copy's mask is its own, as SetMaskImage makes it.
        HRESULT hr = CreateImage(&mask);
        if (FAILED(hr) || FAILED(hr = mask->CopyFrom(other->m_maskImage.get())))
            return hr;
    }
    // Implicit sharing makes this cheap; either side detaches when it changes.
    m_pixels = other->m_pixels;
    m_matte = other->m_matte;
    m_maskColor = other->m_maskColor;
    m_maskImage = std::move(mask);
    m_srgbFromOwnProfile = other->m_srgbFromOwnProfile;
    return S_OK;
}

// Depth 8 makes the picture grey. Depths 24 and 32 act alike: colour pixels keep their format,
// alpha included, and grey ones widen to RGB32.
HRESULT Picture::Resize(LONG width, LONG height, LONG bitsPerPixel, bool smooth)
{
    // The product is formed in 64 bits, since 65536 by 65536 is 2 to the power 32, more than a
    // 32-bit LONG holds.
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPicturePixels)
        return E_INVALIDARG;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    return OutOfMemoryAsError([&] {
        const Qt::TransformationMode mode = smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
        const QSize size(width, height);
        // An unchanged size skips the scaling, so such a call changes only the depth.
        QImage pixels = m_pixels.size() == size ? m_pixels : ScaledImage(m_pixels, size, mode);
        QImage matte;
        if (!m_matte.isNull())
            matte = m_matte.size() == size ? m_matte
                                           : ScaledImage(m_matte, size, mode).convertToFormat(QImage::Format_Grayscale8);
        if (pixels.isNull())
            return E_OUTOFMEMORY;
        // Grey pixels have no room for alpha, so it moves into the matte before the conversion
        // drops it. Pixels and matte already have the new size by now, which CombineMattes needs.
        if (bitsPerPixel == 8) {
            if (pixels.hasAlphaChannel())
                matte = CombineMattes(matte, AlphaAsMatte(pixels));
            pixels = pixels.convertToFormat(QImage::Format_Grayscale8);
        } else if (pixels.format() == QImage::Format_Grayscale8) {
            pixels = pixels.convertToFormat(QImage::Format_RGB32);
        }
        Assign(std::move(pixels), std::move(matte));
        return S_OK;
    });
}

HRESULT Picture::Resample(LONG width, LONG height, LONG bitsPerPixel)
{
    return Resize(width, height, bitsPerPixel, true);
}

HRESULT Picture::ResampleAlt(LONG width, LONG height, LONG bitsPerPixel)
{
    return Resize(width, height, bitsPerPixel, false);
}

namespace {

// Pixels labelled with sRGB's colour space, which Qt's writers embed as its profile; a grey
// picture's are left as they are.
QImage SrgbLabelled(QImage pixels)
{
    // Setting the colour space only labels the image; no pixel value is converted.
    if (!pixels.isNull() && pixels.format() != QImage::Format_Grayscale8)
        pixels.setColorSpace(QColorSpace::SRgb);
    return pixels;
}

// The profile the engine's encoder embeds for a marked picture's pixels, as Qt's writer
// embeds it for SrgbLabelled ones.
QByteArray SrgbProfileFor(const QImage& pixels)
{
    return pixels.format() == QImage::Format_Grayscale8 ? QByteArray() : SrgbPictureProfile();
}

} // namespace

// The picture as the file type would hold it: PNG keeps transparency at any depth, JPEG
// takes colour or grey pixels. Pixels converted from their file's own profile carry sRGB's
// profile into the file: EncodeJpeg embeds it, Qt's writers take it from SrgbLabelled pixels.
QImage Picture::EncodablePixels(LONG fileType, LONG bitsPerPixel) const
{
    QImage out = m_pixels;
    if (fileType == FILETYPE_PNG) {
        QImage matte = m_matte;
        if (bitsPerPixel == 8 && out.hasAlphaChannel())
            matte = CombineMattes(matte, AlphaAsMatte(out));
        // Plain grey serves only when nothing is transparent. Otherwise depth 8 is written as
        // ARGB32 with three equal colours, because one grey byte per pixel leaves no place for
        // alpha.
        if (bitsPerPixel == 8 && matte.isNull()) {
            out = out.convertToFormat(QImage::Format_Grayscale8);
        } else if (!matte.isNull()) {
            out = out.convertToFormat(QImage::Format_ARGB32);
            if (bitsPerPixel == 8)
                MapPixels(out, [](int& r, int& g, int& b) { r = g = b = qGray(r, g, b); });
            for (int y = 0; y < out.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
                const uchar* m = matte.constScanLine(y);
                for (int x = 0; x < out.width(); ++x)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * m[x] / 255);
            }
        }
    } else {
        // Neither alpha nor matte reaches a JPEG: the conversion drops the one and the other is
        // not applied, so keyed-out areas keep their colours.
        out = out.convertToFormat(bitsPerPixel == 8 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    }
    return out;
}

HRESULT Picture::SaveFile(const QString& path, LONG fileType, LONG bitsPerPixel, LONG quality)
{
    if (path.isEmpty())
        return E_INVALIDARG;
    const HRESULT checked =
        CheckEncoding(m_pixels, fileType, bitsPerPixel, {FILETYPE_PNG, FILETYPE_JPEG, FILETYPE_TIFF}, {0, 8, 24, 32});
    if (checked != S_OK)
        return checked;
    return OutOfMemoryAsError([&] {
        // TIFF holds what PNG holds. The encoder embeds sRGB's profile itself: the pixels are
        // labelled only for Qt's writer, which costs a copy of them all.
        const QImage plain = EncodablePixels(fileType == FILETYPE_JPEG ? FILETYPE_JPEG : FILETYPE_PNG,
                                             EncodedDepth(m_pixels, bitsPerPixel));
        const char* format = fileType == FILETYPE_PNG ? "png" : fileType == FILETYPE_TIFF ? "tiff" : "jpg";
        // The quality asked for counts from 1: 91 gives the encoder 90, 0 and 1 both give 0, and
        // 101 or more gives 100.
        const int jpegQuality = std::clamp(quality - 1, 0, 100);
        const QByteArray profile = m_srgbFromOwnProfile ? SrgbProfileFor(plain) : QByteArray();
        QByteArray jpeg;
        // When EncodeJpeg returns false the code goes on to Qt's writer below, so the JPEG may
        // still be written.
        if (fileType == FILETYPE_JPEG && EncodeJpeg(plain, jpegQuality, &jpeg, profile)) {
            // Refused as Qt's writer refuses: a file that cannot be opened is a device error,
            // a failed write a failure.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return QFileInfo(path).dir().exists() ? E_ACCESSDENIED : E_PATH_NOT_FOUND;
            // QFile buffers, so write can count bytes the system has not yet taken; flush has to
            // succeed as well before the save counts as done.
            return file.write(jpeg) == jpeg.size() && file.flush() ? S_OK : E_FAIL;
        }
        const QImage out = m_srgbFromOwnProfile ? SrgbLabelled(plain) : plain;
        QImageWriter writer(path, format);
        if (fileType == FILETYPE_JPEG)
            writer.setQuality(jpegQuality);
        if (writer.write(out))
            return S_OK;
        // A device error is told apart by the folder: if it exists, the file itself was refused,
        // otherwise the path is wrong.
        if (writer.error() == QImageWriter::DeviceError)
            return QFileInfo(path).dir().exists() ? E_ACCESSDENIED : E_PATH_NOT_FOUND;
        return E_FAIL;
    });
}

// The quality is a compression step here, unlike in SaveFile: for a JPEG, 1 gives the encoder 95,
// 4 gives 80, and 19 or more gives 5, while 0 asks for PNG. A picture with transparency becomes
// PNG whatever the quality, so a reader must go by the bytes, not by the type asked for.
HRESULT Picture::SaveEncodedToStream(IStream* stream, LONG fileType, LONG bitsPerPixel, LONG quality)
{
    if (!stream)
        return E_POINTER;
    const HRESULT checked =
        CheckEncoding(m_pixels, fileType, bitsPerPixel, {FILETYPE_PNG, FILETYPE_JPEG, FILETYPE_MASK}, {0, 8, 24});
    if (checked != S_OK)
        return checked;
    return OutOfMemoryAsError([&] {
        bool transparent = false;
        // With a valid pointer this call returns S_OK, so its result needs no check.
        HasTransparency(&transparent);
        // Lossless where the JPEG quality asks for it or the picture has transparency.
        const bool png = fileType != FILETYPE_JPEG || quality == 0 || transparent;
        // A mask is written with 8 bits whatever depth was asked, and without an sRGB profile.
        const LONG depth = fileType == FILETYPE_MASK ? 8 : EncodedDepth(m_pixels, bitsPerPixel);
        const QImage plain = EncodablePixels(png ? FILETYPE_PNG : FILETYPE_JPEG, depth);
        const bool srgb = m_srgbFromOwnProfile && fileType != FILETYPE_MASK;
        // Qt's writer's default quality for a JPEG without one.
        const int jpegQuality = quality > 0 ? std::max(1, 100 - 5 * int(std::min<LONG>(quality, 19))) : -1;
        QByteArray bytes;
        if (png || !EncodeJpeg(plain, jpegQuality, &bytes, srgb ? SrgbProfileFor(plain) : QByteArray())) {
            const QImage out = srgb ? SrgbLabelled(plain) : plain;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, png ? "png" : "jpg");
            if (!png)
                writer.setQuality(jpegQuality);
            if (!writer.write(out))
                return E_FAIL;
        }
        // The stream is written only once the whole picture is encoded, so a failed encoding
        // leaves it untouched.
        return WriteWhole(stream, bytes);
    });
}

HRESULT Picture::HasExtraBuffer(bool* answer)
{
    return Answer(answer, !m_matte.isNull());
}

HRESULT Picture::HasTransparency(bool* answer)
{
    if (!answer)
        return E_POINTER;
    // A transparency colour or mask image counts too: an encoding that keeps transparency
    // is lossless, so the colour's pixels keep their exact value.
    *answer = !m_matte.isNull() || m_pixels.hasAlphaChannel() || m_maskColor != NO_COLOR || m_maskImage;
    return S_OK;
}

// Takes whole turns, not degrees: 0.25 is 90 degrees. Multiples of a quarter are done exactly and
// may swap width and height; other angles keep the size, cut off what leaves it and show fill in
// the corners.
HRESULT Picture::Turn(float turns, QRgb fill)
{
    if (!std::isfinite(turns))
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    return OutOfMemoryAsError([&] {
        // Reduces the turns to their fraction: 1.25 becomes 0.25, and -0.25 becomes 0.75, the same
        // position reached the other way round.
        const double t = turns - std::floor(double(turns));
        const double quarters = t * 4;
        // The tolerance catches rounding in the float. A t of 0.9999999 gives 3.9999996 quarters,
        // which rounds to 4 and, modulo 4, to 0, so nothing is changed.
        if (std::fabs(quarters - std::round(quarters)) < 1e-6) {
            const int quarter = int(std::lround(quarters)) % 4;
            if (quarter == 0)
                return S_OK;
            QTransform transform;
            transform.rotate(90.0 * quarter);
            ImagePtr mask;
            // The mask is turned before Assign changes anything, so a failure leaves picture and
            // mask matching.
            HRESULT hr = TurnedMask(turns, &mask);
            if (FAILED(hr))
                return hr;
            // A quarter turn moves whole pixels without blending: 640 by 480 becomes 480 by 640.
            // No corner is uncovered, so fill is not used.
            Assign(m_pixels.transformed(transform), m_matte.isNull() ? QImage() : m_matte.transformed(transform));
            m_maskImage = std::move(mask);
            return S_OK;
        }
        const double degrees = t * 360;
        ImagePtr mask;
        HRESULT hr = TurnedMask(turns, &mask);
        if (FAILED(hr))
            return hr;
        // The matte's corners are filled with white, which is opaque, so the fill colour stays
        // visible there.
        Assign(TurnAboutCentre(m_pixels, degrees, fill),
               m_matte.isNull() ? QImage() : TurnAboutCentre(m_matte, degrees, 0xFFFFFF));
        m_maskImage = std::move(mask);
        return S_OK;
    });
}

// The mask image turned like the picture, as a new picture: a caller holding the old mask
// keeps it unchanged. Uncovered corners become opaque, like the corners of the matte.
HRESULT Picture::TurnedMask(float turns, ImagePtr* turned) const
{
    turned->reset();
    if (!m_maskImage)
        return S_OK;
    ImagePtr copy;
    HRESULT hr = CreateImage(&copy);
    if (FAILED(hr) || FAILED(hr = copy->CopyFrom(m_maskImage.get())))
        return hr;
    auto* mask = static_cast<Picture*>(copy.get());
    // An empty mask is left alone, since Turn would answer E_FAIL for it and stop the whole turn.
    if (!mask->m_pixels.isNull() && FAILED(hr = mask->Turn(turns, 0xFFFFFF)))
        return hr;
    *turned = std::move(copy);
    return S_OK;
}

HRESULT Picture::Rotate(float turns)
{
    return Turn(turns, 0xFFFFFF);
}

HRESULT Picture::RotateFill(float turns, LONG /*reserved*/, COLORREF fill)
{
    // COLORREF is 0x00BBGGRR.
    return Turn(turns, qRgb(int(fill & 0xFF), int((fill >> 8) & 0xFF), int((fill >> 16) & 0xFF)));
}

// Replaces the matte as a whole, so regions drawn earlier with SetMattes are lost.
HRESULT Picture::SetHueKey(float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                           float saturationHigh)
{
    for (float v : {keyHue, hueWidth, hueSoftness, saturationLow, saturationHigh})
        if (!std::isfinite(v))
            return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    m_matte = HueKeyMatte(m_pixels, keyHue, hueWidth, hueSoftness, saturationLow, saturationHigh);
    return S_OK;
}

HRESULT Picture::SetProfile(const QByteArray& profile)
{
    if (m_pixels.isNull())
        return E_FAIL;
    // A blank profile means no keying: the old matte gives way to one that is opaque everywhere.
    if (profile.trimmed().isEmpty()) {
        m_matte = QImage(m_pixels.size(), QImage::Format_Grayscale8);
        m_matte.fill(255);
        return S_OK;
    }
    KeyProfile parsed;
    // The profile is parsed into a local first, so a malformed one leaves the present matte in
    // place.
    if (!ParseKeyProfile(profile, &parsed))
        return E_INVALIDARG;
    m_matte = ApplyProfileKey(m_pixels, parsed);
    return S_OK;
}

// Works on the matte that is already there, so it belongs after SetHueKey or SetProfile, which
// replace it.
HRESULT Picture::SetMattes(const QByteArray& opaque, const QByteArray& garbage, float turns)
{
    if (!std::isfinite(turns))
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    // Without a key the regions start from a fully opaque matte.
    if (m_matte.isNull()) {
        m_matte = QImage(m_pixels.size(), QImage::Format_Grayscale8);
        m_matte.fill(255);
    }
    const std::vector<KeyRegion> opaqueRegions = ParseKeyRegions(opaque), garbageRegions = ParseKeyRegions(garbage);
    if (opaqueRegions.size() > std::size_t(kMaxKeyRegions) || garbageRegions.size() > std::size_t(kMaxKeyRegions))
        return SetErrorInfoDescription(
            E_INVALIDARG, QStringLiteral("The picture's chroma key has more than %1 drawn regions of one kind.")
                              .arg(kMaxKeyRegions));
    ApplyKeyRegions(m_matte, opaqueRegions, garbageRegions, turns);
    return S_OK;
}

HRESULT Picture::GetRegionSample(LONG left, LONG top, LONG right, LONG bottom, VARIANT* sample)
{
    if (!sample)
        return E_POINTER;
    // right and bottom are exclusive, while a QRect built from two points includes both, hence the
    // minus one: left 2 and right 5 cover columns 2, 3 and 4. The region is cut to the picture, so
    // the array can be smaller than asked; an empty picture ends in E_INVALIDARG.
    const QRect region = QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1)).intersected(m_pixels.rect());
    if (region.isEmpty())
        return E_INVALIDARG;
    // Width is the first dimension. A SAFEARRAY stores its first dimension contiguously, so
    // writing row by row matches its layout.
    return MakeArrayVariant(VT_UI4, ULONG(region.width()), ULONG(region.height()), [&](void* data) {
        auto* out = static_cast<DWORD*>(data);
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                // Red goes into the lowest byte, as in a COLORREF, whereas QRgb holds blue there.
                const QRgb p = m_pixels.pixel(x, y);
                *out++ = DWORD(qRed(p)) | DWORD(qGreen(p)) << 8 | DWORD(qBlue(p)) << 16;
            }
        }
    }, sample);
}

HRESULT Picture::GetMatte(ImagePtr* matte)
{
    if (!matte)
        return E_POINTER;
    if (m_pixels.isNull())
        return E_FAIL;
    // Answers a separate picture whose pixels are the matte, opaque throughout when there is none.
    // The bytes are shared until either side changes, so later keying does not alter the answer.
    QImage grey = m_matte;
    if (grey.isNull()) {
        grey = QImage(m_pixels.size(), QImage::Format_Grayscale8);
        grey.fill(255);
    }
    auto picture = std::make_shared<Picture>();
    picture->Assign(grey, QImage());
    *matte = picture;
    return S_OK;
}

HRESULT Picture::SetSaturation(float factor)
{
    if (!std::isfinite(factor))
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    // A factor of 0 changes nothing, -1 or less gives plain grey, and 1 doubles each colour's
    // distance from the luma.
    const double k = 1 + std::max(-1.0, double(factor));
    MapPixels(m_pixels, [k](int& r, int& g, int& b) {
        // With k at 2, the colour 200, 100, 50 has luma 124.2 and comes to 275.8, 75.8 and -24.2,
        // stored as 255, 76 and 0. The weights add up to 1, so grey pixels stay as they are.
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        auto move = [&](int c) { return int(std::clamp(std::lround(luma + (c - luma) * k), 0L, 255L)); };
        r = move(r);
        g = move(g);
        b = move(b);
    });
    return S_OK;
}

HRESULT Picture::Adjust(const VARIANT& adjustment)
{
    if (adjustment.vt != (VT_ARRAY | VT_UI1) || !adjustment.parray)
        return E_INVALIDARG;
    SAFEARRAY* array = adjustment.parray;
    LONG low1 = 0, high1 = 0, low2 = 0, high2 = 0;
    // The bounds must be exactly 0 to 255 and 0 to 3, because the copy below takes a fixed 1024
    // bytes from the array.
    if (SafeArrayGetDim(array) != 2 || FAILED(SafeArrayGetLBound(array, 1, &low1)) ||
        FAILED(SafeArrayGetUBound(array, 1, &high1)) || FAILED(SafeArrayGetLBound(array, 2, &low2)) ||
        FAILED(SafeArrayGetUBound(array, 2, &high2)) || low1 != 0 || high1 != 255 || low2 != 0 || high2 != 3)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr))
        return hr;
    // The first dimension lies contiguously, so each run of 256 bytes is one table. The copy lets
    // the array be unlocked before the pixels are worked on.
    BYTE tables[4][256];
    std::copy_n(static_cast<const BYTE*>(data), sizeof tables, &tables[0][0]);
    SafeArrayUnaccessData(array);
    const bool grey = m_pixels.format() == QImage::Format_Grayscale8;
    MapPixels(m_pixels, [&](int& r, int& g, int& b) {
        // A grey picture uses table 0 alone; the three colour tables have no effect on it.
        if (grey) {
            r = tables[0][r];
            return;
        }
        // The colour's own table comes first and table 0 acts on its result: if table 1 maps 100
        // to 120 and table 0 maps 120 to 130, a red of 100 becomes 130.
        r = tables[0][tables[1][r]];
        g = tables[0][tables[2][g]];
        b = tables[0][tables[3][b]];
    });
    return S_OK;
}

HRESULT Picture::Initialize(LONG reserved)
{
    if (reserved != 0)
        return E_INVALIDARG;
    m_pixels = QImage();
    m_matte = QImage();
    ClearMask();
    ForgetFileTransparency();
    m_srgbFromOwnProfile = false;
    return S_OK;
}

HRESULT Picture::SaveToStream(IStream* stream, LONG reserved)
{
    return TransferWithStream(stream, reserved, [&] {
        PictureFormMask mask;
        mask.color = m_maskColor;
        // Without a mask image the cast gives null, and mask.pixels stays null, which stands for
        // no mask picture.
        if (const auto* maskPicture = dynamic_cast<const Picture*>(m_maskImage.get()))
            mask.pixels = maskPicture->m_pixels;
        const QByteArray bytes = WritePictureForm(m_pixels, m_matte, mask, m_srgbFromOwnProfile);
        if (bytes.isEmpty())
            return E_FAIL;
        return WriteWhole(stream, bytes);
    });
}

// A stream may deliver fewer bytes than asked and still succeed, so the loop goes on from where
// the last read ended. A count of 0 succeeds without touching the stream.
HRESULT ReadExactly(IStream* stream, char* data, quint32 count)
{
    quint32 done = 0;
    while (done < count) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(data + done, count - done, &got);
        if (FAILED(hr))
            return hr;
        // A successful read of nothing means the stream has ended; without this test the loop
        // would not finish.
        if (got == 0)
            return E_BAD_DATA;
        done += got;
    }
    return S_OK;
}

HRESULT WriteWhole(IStream* stream, const QByteArray& bytes)
{
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    if (FAILED(hr))
        return hr;
    // A short write can come with a success code, so the count is compared as well.
    return written == ULONG(bytes.size()) ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CreateImage(ImagePtr* image)
{
    return AnswerNew<Picture>(image);
}

} // namespace ovuImage

// A null picture, or one of another class, fails the cast and counts as not converted.
// MarkSrgbFromOwnProfile ignores such pictures without a sign.
bool IsSrgbFromOwnProfile(const ovuImage::ImagePtr& picture)
{
    const auto* own = dynamic_cast<const ovuImage::Picture*>(picture.get());
    return own && own->SrgbFromOwnProfile();
}

void MarkSrgbFromOwnProfile(const ovuImage::ImagePtr& picture, bool converted)
{
    if (auto* own = dynamic_cast<ovuImage::Picture*>(picture.get()))
        own->SetSrgbFromOwnProfile(converted);
}

namespace ovuImage {

HRESULT CreateImageFromPixels(const QImage& pixels, ImagePtr* image)
{
    if (!image)
        return E_POINTER;
    // Cleared before the checks, so a caller that gets an error does not keep an earlier picture.
    image->reset();
    // Applies the same pixel limit as Resize, again with a 64-bit product.
    if (pixels.isNull() || qint64(pixels.width()) * pixels.height() > kMaxPicturePixels)
        return E_INVALIDARG;
    return OutOfMemoryAsError([&] {
        auto picture = std::make_shared<Picture>();
        picture->Assign(pixels, QImage());
        *image = std::move(picture);
        return S_OK;
    });
}

} // namespace ovuImage
