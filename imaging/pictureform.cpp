#include "imaging/picture.h"
#include "imaging/embeddedprofile.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/pngdecoder.h"

#include "platform/storage/storageapi.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QtEndian>

namespace ovuImage {

namespace {

constexpr char kMagic[4] = {'O', 'V', 'I', 'M'};
constexpr quint16 kVersion = 1;
constexpr quint16 kVersionMasked = 2;
enum : quint16 { KIND_EMPTY = 0, KIND_COLOUR = 1, KIND_ALPHA = 2, KIND_GREY = 3 };
constexpr quint32 kMaxSide = 65536;
constexpr quint32 kMaxBytes = quint32(1) << 30;

const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

quint16 KindOf(const QImage& pixels)
{
    if (pixels.isNull())
        return KIND_EMPTY;
    if (pixels.format() == QImage::Format_Grayscale8)
        return KIND_GREY;
    return pixels.hasAlphaChannel() ? KIND_ALPHA : KIND_COLOUR;
}

QByteArray EncodePng(const QImage& image, bool srgb = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    QImage canonical = CanonicalPixels(image);
    if (srgb)
        canonical.setColorSpace(QColorSpace::SRgb);
    if (!writer.write(canonical))
        return QByteArray();
    return bytes;
}

void AppendU16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void AppendU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

HRESULT ReadExactly(IStream* stream, QByteArray* bytes, quint32 count)
{
    bytes->resize(int(count));
    return ovuImage::ReadExactly(stream, bytes->data(), count);
}

HRESULT ReadU32(IStream* stream, quint32* value)
{
    QByteArray b;
    const HRESULT hr = ReadExactly(stream, &b, 4);
    if (SUCCEEDED(hr))
        *value = qFromLittleEndian<quint32>(b.constData());
    return hr;
}

// Decodes only a PNG of the size the header gave, so a forged header cannot make it
// allocate more. The form's own PNG files take the short way.
QImage DecodeFormPng(const QByteArray& bytes, const QSize& expected)
{
    QImage pixels;
    if (DecodePlainPng(bytes, expected, &pixels))
        return CanonicalPixels(std::move(pixels));
    if (PngSize(bytes) != expected || DecodePng(bytes, &pixels).outcome != PngOutcome::Decoded)
        return QImage();
    return CanonicalPixels(std::move(pixels));
}

// The 16 bytes after the magic.
struct FormHead {
    quint16 version = 0;
    quint16 kind = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint32 pixelBytes = 0;
    bool sound = false;
};

FormHead ReadFormHead(const char* p)
{
    FormHead head;
    head.version = qFromLittleEndian<quint16>(p);
    head.kind = qFromLittleEndian<quint16>(p + 2);
    head.width = qFromLittleEndian<quint32>(p + 4);
    head.height = qFromLittleEndian<quint32>(p + 8);
    head.pixelBytes = qFromLittleEndian<quint32>(p + 12);
    const bool empty = head.kind == KIND_EMPTY;
    head.sound = (head.version == kVersion || head.version == kVersionMasked) && head.kind <= KIND_GREY &&
                 head.width <= kMaxSide && head.height <= kMaxSide &&
                 qint64(head.width) * head.height <= kMaxPicturePixels && head.pixelBytes <= kMaxBytes &&
                 empty == (head.width == 0 || head.height == 0) && empty == (head.pixelBytes == 0);
    return head;
}

} // namespace

QSize PictureFormSize(const QByteArray& head)
{
    if (head.size() < 20 || !IsPictureFormMagic(head.left(4)))
        return QSize();
    const FormHead form = ReadFormHead(head.constData() + 4);
    if (!form.sound || form.kind == KIND_EMPTY)
        return QSize();
    return QSize(int(form.width), int(form.height));
}

bool IsPictureFormMagic(const QByteArray& bytes)
{
    return bytes.size() == 4 && std::equal(bytes.begin(), bytes.end(), kMagic);
}

// The engine's picture form, little-endian:
//   0   4  magic "OVIM"
//   4   2  version: 1, or 2 when the picture carries a mask
//   6   2  kind: 0 empty, 1 colour, 2 colour with alpha, 3 grey
//   8   4  width
//  12   4  height
//  16   4  byte count N of the pixels (0 for an empty picture)
//  20   N  the pixels as a PNG file (8-bit RGB, RGBA or grey; 96 dpi, no other metadata but
//          sRGB's profile for pixels converted from their file's own profile)
//  ..   4  byte count M of the matte, 0 when the picture has none
//  ..   M  the matte as a grey PNG file of the same size
// version 2 only:
//  ..   4  the mask colour (COLORREF; NO_COLOR when none)
//  ..   4  width and 4 height of the mask picture (0 when none)
//  ..   4  byte count K of the mask picture, then K bytes: its pixels as a PNG file
// Equal pixels, matte and mask give equal bytes: metadata is made canonical before encoding,
// and a picture without a mask keeps version 1, so its bytes (and keys made of them) stay.
QByteArray WritePictureForm(const QImage& pixels, const QImage& matte, const PictureFormMask& mask,
                            bool srgbFromOwnProfile)
{
    const quint16 kind = KindOf(pixels);
    const bool masked = kind != KIND_EMPTY && (mask.color != NO_COLOR || !mask.pixels.isNull());
    QByteArray body, matteBytes, maskBytes;
    if (kind != KIND_EMPTY) {
        body = EncodePng(pixels, srgbFromOwnProfile);
        if (body.isEmpty())
            return QByteArray();
        if (!matte.isNull()) {
            matteBytes = EncodePng(matte);
            if (matteBytes.isEmpty())
                return QByteArray();
        }
        if (masked && !mask.pixels.isNull()) {
            maskBytes = EncodePng(mask.pixels);
            if (maskBytes.isEmpty())
                return QByteArray();
        }
    }
    QByteArray out;
    out.reserve(40 + body.size() + matteBytes.size() + maskBytes.size());
    out.append(kMagic, 4);
    AppendU16(out, masked ? kVersionMasked : kVersion);
    AppendU16(out, kind);
    AppendU32(out, quint32(pixels.width()));
    AppendU32(out, quint32(pixels.height()));
    AppendU32(out, quint32(body.size()));
    out.append(body);
    AppendU32(out, quint32(matteBytes.size()));
    out.append(matteBytes);
    if (masked) {
        AppendU32(out, quint32(mask.color));
        AppendU32(out, quint32(mask.pixels.width()));
        AppendU32(out, quint32(mask.pixels.height()));
        AppendU32(out, quint32(maskBytes.size()));
        out.append(maskBytes);
    }
    return out;
}

HRESULT ReadPictureFormAfterMagic(IStream* stream, QImage* pixels, QImage* matte, PictureFormMask* mask,
                                  bool* srgbFromOwnProfile)
{
    QByteArray bytes;
    HRESULT hr = ReadExactly(stream, &bytes, 16);
    if (FAILED(hr))
        return hr;
    const FormHead head = ReadFormHead(bytes.constData());
    if (!head.sound)
        return E_BAD_DATA;
    const quint16 version = head.version;
    const quint16 kind = head.kind;
    const quint32 width = head.width;
    const quint32 height = head.height;
    const quint32 pixelBytes = head.pixelBytes;

    QByteArray body;
    if (FAILED(hr = ReadExactly(stream, &body, pixelBytes)))
        return hr;
    quint32 matteBytes = 0;
    if (FAILED(hr = ReadU32(stream, &matteBytes)))
        return hr;
    if (matteBytes > kMaxBytes || (kind == KIND_EMPTY && matteBytes != 0))
        return E_BAD_DATA;
    QByteArray matteBody;
    if (FAILED(hr = ReadExactly(stream, &matteBody, matteBytes)))
        return hr;

    PictureFormMask decodedMask;
    QByteArray maskBody;
    QSize maskSize;
    if (version == kVersionMasked) {
        QByteArray maskHead;
        if (FAILED(hr = ReadExactly(stream, &maskHead, 16)))
            return hr;
        const char* m = maskHead.constData();
        decodedMask.color = COLORREF(qFromLittleEndian<quint32>(m));
        const quint32 maskWidth = qFromLittleEndian<quint32>(m + 4);
        const quint32 maskHeight = qFromLittleEndian<quint32>(m + 8);
        const quint32 maskBytes = qFromLittleEndian<quint32>(m + 12);
        if (kind == KIND_EMPTY || maskWidth > kMaxSide || maskHeight > kMaxSide ||
            qint64(maskWidth) * maskHeight > kMaxPicturePixels || maskBytes > kMaxBytes ||
            (maskBytes == 0) != (maskWidth == 0 || maskHeight == 0))
            return E_BAD_DATA;
        if (FAILED(hr = ReadExactly(stream, &maskBody, maskBytes)))
            return hr;
        maskSize = QSize(int(maskWidth), int(maskHeight));
    }

    QImage decoded, decodedMatte;
    if (!maskBody.isEmpty()) {
        decodedMask.pixels = DecodeFormPng(maskBody, maskSize);
        if (decodedMask.pixels.isNull())
            return E_BAD_DATA;
    }
    if (kind != KIND_EMPTY) {
        const QSize size{int(width), int(height)};
        decoded = DecodeFormPng(body, size);
        if (decoded.isNull() || KindOf(decoded) != kind || decoded.size() != size)
            return E_BAD_DATA;
        if (matteBytes) {
            decodedMatte = DecodeFormPng(matteBody, size);
            if (decodedMatte.format() != QImage::Format_Grayscale8 || decodedMatte.size() != decoded.size())
                return E_BAD_DATA;
        }
    }
    *pixels = decoded;
    *matte = decodedMatte;
    if (mask)
        *mask = decodedMask;
    if (srgbFromOwnProfile)
        *srgbFromOwnProfile = !body.isEmpty() && EmbeddedProfileOfBytes(body) == SrgbPictureProfile();
    return S_OK;
}

} // namespace ovuImage
