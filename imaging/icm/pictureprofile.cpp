/*
 * Converts decoded pictures to sRGB from the ICC profile their file carries. The entry points for
 * files, bytes and streams fetch the profile and pass on a callback that can decode the file's
 * CMYK values. ConvertPictureToSrgb then picks a route by the colour space named in the profile's
 * header: RGB and grey are converted from the pixels given, CMYK from the file itself. All routes
 * take their transform from one cache guarded by a mutex, and on success the pixels' colour space
 * tag is set to match.
 */
#include "imaging/icm/pictureprofile.h"

#include "imaging/colormanagementsettings.h"
#include "imaging/embeddedprofile.h"
#include "imaging/icm/icmtransform.h"
#include "imaging/icm/lcmscontext.h"
#include "platform/storage/storageapi.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QFile>
#include <QtDebug>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include <jpeglib.h>

namespace {

// The number of a kind becomes one character of the cache key. The two CMYK kinds accept the same
// profiles and differ only in how the ink bytes are read.
enum class Kind { Rgb, Grey, Cmyk, CmykInverted };

// Owns its LittleCMS handle, so it is passed by shared pointer or by reference; copies by value
// would each delete the same handle.
struct Transform {
    cmsHTRANSFORM handle = nullptr;
    ~Transform()
    {
        if (handle)
            cmsDeleteTransform(handle);
    }
};
using TransformPtr = std::shared_ptr<const Transform>;

std::mutex& CacheGuard()
{
    static std::mutex guard;
    return guard;
}

// Keyed by the profile's digest, the kind of pixels and the intent. A profile LittleCMS
// refuses is kept as a null transform so that it is not opened again for every picture.
std::map<QByteArray, TransformPtr>& Cache()
{
    // Entries are never removed, so the map grows with the number of different profiles, pixel
    // kinds and intents met.
    static std::map<QByteArray, TransformPtr> cache;
    return cache;
}

// Grey pictures stay grey: their target is sRGB's curve on one channel.
cmsHPROFILE MakeSrgbGrey()
{
    // The values are exponent, scale, offset, slope of the straight part and the point where the
    // power part begins. An input of 0.5 gives ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214; an
    // input of 0.04 lies below 0.04045 and gives 0.04 / 12.92, about 0.0031.
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(icm::Context(), 4, srgb);
    cmsCIExyY d65;
    cmsWhitePointFromTemp(&d65, 6504);
    cmsHPROFILE profile = cmsCreateGrayProfileTHR(icm::Context(), &d65, curve);
    cmsFreeToneCurve(curve);
    return profile;
}

cmsColorSpaceSignature SpaceOf(Kind kind)
{
    switch (kind) {
    case Kind::Rgb:
        return cmsSigRgbData;
    case Kind::Grey:
        return cmsSigGrayData;
    default:
        return cmsSigCmykData;
    }
}

TransformPtr TransformFor(const QByteArray& profile, Kind kind)
{
    // The intent is read on each call, so a changed setting leads to another cache entry. An index
    // outside 0 to 3 counts as perceptual, both in the key and in the transform.
    const int intent = LcmsIntent(GetColorManagementSettings().intent);
    // Sixteen digest bytes and two digits: a grey profile at relative colorimetric intent ends in
    // "11".
    const QByteArray key = QCryptographicHash::hash(profile, QCryptographicHash::Md5) + char('0' + int(kind))
        + char('0' + (intent < 0 ? INTENT_PERCEPTUAL : intent));
    {
        // A hit may be a null pointer, which means that the profile was refused before; callers
        // must test the result. The lock is released before a new transform is built.
        std::lock_guard<std::mutex> lock(CacheGuard());
        const auto found = Cache().find(key);
        if (found != Cache().end())
            return found->second;
    }
    auto made = std::make_shared<Transform>();
    icm::ClearLastError();
    cmsHPROFILE source = cmsOpenProfileFromMemTHR(icm::Context(), profile.constData(), cmsUInt32Number(profile.size()));
    // The profile's own space must fit the layout the pixels will be read in. On a mismatch the
    // handle stays null and the fallback text below is logged.
    if (source && cmsGetColorSpace(source) == SpaceOf(kind)) {
        const cmsUInt32Number cls = cmsGetDeviceClass(source);
        if (cls != cmsSigLinkClass && cls != cmsSigAbstractClass && cls != cmsSigNamedColorClass) {
            const bool grey = kind == Kind::Grey;
            cmsHPROFILE target = grey ? MakeSrgbGrey() : cmsCreate_sRGBProfileTHR(icm::Context());
            const cmsUInt32Number in = grey ? TYPE_GRAY_8
                : kind == Kind::Cmyk        ? TYPE_CMYK_8
                : kind == Kind::CmykInverted ? TYPE_CMYK_8_REV
                                             : icm::kLayout32;
            const cmsUInt32Number out = grey ? TYPE_GRAY_8 : icm::kLayout32;
            // Only 32-bit RGB input has an alpha byte to carry over. Grey is one channel in and
            // out, and the four CMYK bytes are all ink.
            const cmsUInt32Number flags = kind == Kind::Rgb ? cmsFLAGS_COPY_ALPHA : 0;
            made->handle = cmsCreateTransformTHR(icm::Context(), source, in, target, out,
                                                 cmsUInt32Number(intent < 0 ? INTENT_PERCEPTUAL : intent), flags);
            cmsCloseProfile(target);
        }
    }
    if (source)
        cmsCloseProfile(source);
    // The warning appears when a refusal is worked out, not when it is found in the cache, so a
    // job of many pictures with one bad profile does not repeat it for each.
    if (!made->handle) {
        qWarning().noquote() << "A picture's own colour profile is not used:"
                             << icm::LastError(QStringLiteral("it is not a profile of its pixels' kind"));
        made.reset();
    }
    std::lock_guard<std::mutex> lock(CacheGuard());
    // If another thread stored the key first, its transform is returned and this one is released.
    return Cache().emplace(key, std::move(made)).first->second;
}

bool IsGreyImage(const QImage& pixels)
{
    return pixels.format() == QImage::Format_Grayscale8;
}

// The colour table of a palette picture, through a transform of 32-bit pixels or of grey.
void ConvertTable(QImage& pixels, const Transform& transform, bool grey)
{
    // The pixels are indices and stay as they are; only the table's colours change.
    QVector<QRgb> table = pixels.colorTable();
    for (QRgb& entry : table) {
        if (grey) {
            // A grey entry has equal colours, so one of them stands for the value, and the alpha
            // is put back by hand. If 0x40 converts to 0x42, the entry 0x80404040 becomes
            // 0x80424242.
            uchar in = uchar(qGreen(entry)), out = 0;
            cmsDoTransform(transform.handle, &in, &out, 1);
            entry = qRgba(out, out, out, qAlpha(entry));
        } else {
            QRgb out = entry;
            cmsDoTransform(transform.handle, &entry, &out, 1);
            entry = out;
        }
    }
    pixels.setColorTable(table);
}

bool ConvertRgb(QImage& pixels, const Transform& transform)
{
    if (pixels.format() == QImage::Format_Indexed8) {
        ConvertTable(pixels, transform, false);
        return true;
    }
    // Premultiplied pixels also become ARGB32 here, because the transform needs colours that are
    // not scaled by alpha. They are not turned back, so the caller may receive another format than
    // it passed.
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32)
        pixels.convertTo(pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const cmsUInt32Number stride = cmsUInt32Number(pixels.bytesPerLine());
    uchar* bits = pixels.bits();
    cmsDoTransformLineStride(transform.handle, bits, bits, cmsUInt32Number(pixels.width()),
                             cmsUInt32Number(pixels.height()), stride, stride, 0, 0);
    return true;
}

bool ConvertGrey(QImage& pixels, const Transform& transform)
{
    if (pixels.format() == QImage::Format_Indexed8) {
        ConvertTable(pixels, transform, true);
        return true;
    }
    if (IsGreyImage(pixels)) {
        // QImage pads its rows to 4 bytes, so a grey row 5 pixels wide takes 8 bytes; the stride
        // steps over the padding.
        const cmsUInt32Number stride = cmsUInt32Number(pixels.bytesPerLine());
        uchar* bits = pixels.bits();
        cmsDoTransformLineStride(transform.handle, bits, bits, cmsUInt32Number(pixels.width()),
                                 cmsUInt32Number(pixels.height()), stride, stride, 0, 0);
        return true;
    }
    // Grey with alpha comes as 32-bit pixels whose three colours are equal.
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32)
        pixels.convertTo(pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The transform handles one channel, so each row's grey values are gathered into a buffer,
    // converted in one call and spread over the three colours again with the old alpha.
    QVector<uchar> in(pixels.width()), out(pixels.width());
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            in[x] = uchar(qGreen(row[x]));
        cmsDoTransform(transform.handle, in.constData(), out.data(), cmsUInt32Number(pixels.width()));
        for (int x = 0; x < pixels.width(); ++x)
            row[x] = qRgba(out[x], out[x], out[x], qAlpha(row[x]));
    }
    return true;
}

// libjpeg's failures end the decode through a jump back to its start.
struct JpegFailure {
    // Must stay the first member: FailJpeg gets a pointer to the manager and casts it to the whole
    // struct to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, since the decoder cannot go on from that
// point.
void FailJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// Warnings about damaged data are dropped and the decode goes on, so a damaged file may still give
// rows.
void QuietJpeg(j_common_ptr, int) {}

// The CMYK rows at a reduced scale that still covers the size; the caller's `rows` must be
// empty when called. Returns false for a file that is no CMYK JPEG or does not decode.
bool DecodeCmykRows(const QByteArray& bytes, QSize size, QImage* rows, bool* inverted)
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = FailJpeg;
    failure.manager.emit_message = QuietJpeg;
    jpeg_create_decompress(&info);
    if (setjmp(failure.jump)) {
        // Reached through the jump from FailJpeg, perhaps with some rows already written. The
        // decoder's memory is freed and the partial picture dropped.
        jpeg_destroy_decompress(&info);
        *rows = QImage();
        return false;
    }
    // libjpeg reads straight from this memory without a copy, so the bytes must stay unchanged
    // until the decode ends.
    jpeg_mem_src(&info, reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())), (unsigned long)(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The limit of 2^28 pixels, at 4 bytes each, keeps the rows to 1 GiB; 16384 by 16384 just
    // passes. The product is taken in 64 bits because it can exceed 32.
    if ((info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK) || info.num_components != 4
        || qint64(info.image_width) * info.image_height > (qint64(1) << 28)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // YCCK files are turned into CMYK by libjpeg, so the rows have one meaning for both.
    info.out_color_space = JCS_CMYK;
    info.scale_num = 1;
    info.scale_denom = 1;
    // The strongest reduction is tried first, with sizes rounded up as libjpeg does. For a 4000 by
    // 3000 file wanted at 900 by 700, 8 gives 500 by 375, too small; 4 gives 1000 by 750 and is
    // taken. An invalid size keeps full scale.
    for (unsigned denom : {8u, 4u, 2u}) {
        if (size.isValid() && (info.image_width + denom - 1) / denom >= unsigned(size.width())
            && (info.image_height + denom - 1) / denom >= unsigned(size.height())) {
            info.scale_denom = denom;
            break;
        }
    }
    *inverted = info.saw_Adobe_marker;
    // The output size is settled by this call, so the image can be allocated only after it.
    jpeg_start_decompress(&info);
    *rows = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (rows->isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // CMYK output takes 4 bytes a pixel, the same as Format_RGB32, so libjpeg writes directly into
    // the image's rows. Each read advances output_scanline, which ends the loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The RGB pixels passed in serve only for their size. They are replaced in the last step, so they
// stay as they were when something fails before it.
bool ConvertCmyk(QImage& pixels, const QByteArray& profile, const std::function<CmykPixels(QSize)>& cmyk)
{
    if (!cmyk)
        return false;
    const CmykPixels decoded = cmyk(pixels.size());
    if (decoded.rows.isNull())
        return false;
    const TransformPtr transform = TransformFor(profile, decoded.inverted ? Kind::CmykInverted : Kind::Cmyk);
    if (!transform)
        return false;
    QImage rgb(decoded.rows.size(), QImage::Format_RGB32);
    if (rgb.isNull())
        return false;
    // The CMYK transform runs without the alpha flag and skips the fourth byte of its output. The
    // fill gives that byte the 0xFF which Format_RGB32 expects.
    rgb.fill(0xFFFFFFFF);
    cmsDoTransformLineStride(transform->handle, decoded.rows.constBits(), rgb.bits(), cmsUInt32Number(rgb.width()),
                             cmsUInt32Number(rgb.height()), cmsUInt32Number(decoded.rows.bytesPerLine()),
                             cmsUInt32Number(rgb.bytesPerLine()), 0, 0);
    // The JPEG scales seldom hit the wanted size exactly. Resampling comes after the conversion,
    // so it mixes sRGB colours and not ink values.
    if (rgb.size() != pixels.size())
        rgb = rgb.scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (rgb.isNull())
        return false;
    pixels = std::move(rgb);
    return true;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray SrgbPictureProfile()
{
    static const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    return profile;
}

namespace {

bool ConvertToSrgb(QImage& pixels, const QByteArray& profile, const std::function<CmykPixels(QSize)>& cmyk)
{
    // The comparison is byte for byte: an sRGB profile from another maker goes through a transform
    // like any other.
    if (profile == SrgbPictureProfile())
        return true;
    // The data colour space sits at byte 16 of the header.
    const QByteArray space = profile.mid(16, 4);
    if (space == "CMYK")
        return ConvertCmyk(pixels, profile, cmyk);
    const bool grey = space == "GRAY";
    // The signature has four characters, so "RGB " needs its trailing blank. Other spaces, such as
    // Lab, are refused.
    if (!grey && space != "RGB ")
        return false;
    // An RGB transform reads 4 bytes a pixel and cannot run on 8-bit grey pixels.
    if (!grey && IsGreyImage(pixels))
        return false;
    const TransformPtr transform = TransformFor(profile, grey ? Kind::Grey : Kind::Rgb);
    if (!transform)
        return false;
    return grey ? ConvertGrey(pixels, *transform) : ConvertRgb(pixels, *transform);
}

} // namespace

bool ConvertPictureToSrgb(QImage& pixels, const QByteArray& profile, const std::function<CmykPixels(QSize)>& cmyk)
{
    // This check also makes sure that the signature bytes read by ConvertToSrgb exist.
    if (profile.size() < 132 || pixels.isNull())
        return false;
    if (!ConvertToSrgb(pixels, profile, cmyk))
        return false;
    // Qt's readers leave the file's space on the pixels; a writer would embed it, and the
    // picture read back would be converted once more.
    if (pixels.format() == QImage::Format_Grayscale8 || pixels.format() == QImage::Format_Grayscale16)
        pixels.setColorSpace(QColorSpace());
    else
        pixels.setColorSpace(QColorSpace::SRgb);
    return true;
}

bool ConvertFileToSrgb(QImage& pixels, const QString& path)
{
    const QByteArray profile = EmbeddedProfileOfFile(path);
    if (profile.isEmpty())
        return false;
    // The callback is used only during this call, so it may hold the path by reference. The whole
    // file is read only if the profile turns out to be CMYK.
    return ConvertPictureToSrgb(pixels, profile, [&path](QSize size) { return DecodeJpegCmyk(FileBytes(path), size); });
}

bool ConvertBytesToSrgb(QImage& pixels, const QByteArray& bytes)
{
    const QByteArray profile = EmbeddedProfileOfBytes(bytes);
    if (profile.isEmpty())
        return false;
    return ConvertPictureToSrgb(pixels, profile, [&bytes](QSize size) { return DecodeJpegCmyk(bytes, size); });
}

bool ConvertStreamToSrgb(QImage& pixels, IStream& stream, quint64 start)
{
    const QByteArray profile = EmbeddedProfileOfStream(stream, start);
    if (profile.isEmpty())
        return false;
    return ConvertPictureToSrgb(pixels, profile, [&stream, start](QSize size) {
        // Only a CMYK picture is read again, whole.
        QByteArray bytes;
        // The search for the profile may have moved the stream, so reading starts again at the
        // picture's first byte.
        if (FAILED(stream.Seek(LONGLONG(start), STREAM_SEEK_SET, nullptr)))
            return CmykPixels();
        char chunk[65536];
        ULONG got = 0;
        while (SUCCEEDED(stream.Read(chunk, sizeof chunk, &got)) && got > 0) {
            // Caps the copy at 2^30 bytes. Subtracting on the right avoids a sum that could
            // overflow an int; with 1073676288 bytes held, a full chunk of 65536 still fits.
            if (bytes.size() > (1 << 30) - int(got))
                return CmykPixels();
            bytes.append(chunk, int(got));
        }
        return DecodeJpegCmyk(bytes, size);
    });
}

CmykPixels DecodeJpegCmyk(const QByteArray& bytes, QSize size)
{
    CmykPixels decoded;
    // Files that do not start like a JPEG are turned away before libjpeg sees them. The casts
    // matter where char is signed, as the byte 0xFF would then compare as -1.
    if (bytes.size() < 4 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
        return decoded;
    if (!DecodeCmykRows(bytes, size, &decoded.rows, &decoded.inverted))
        decoded.rows = QImage();
    return decoded;
}

int PictureProfileTransforms()
{
    std::lock_guard<std::mutex> lock(CacheGuard());
    int count = 0;
    // Refused profiles are in the cache as null pointers and are not counted: three entries with
    // one refusal give 2.
    for (const auto& entry : Cache())
        count += entry.second ? 1 : 0;
    return count;
}
