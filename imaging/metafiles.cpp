/*
 * Recognises Windows metafiles by their first bytes and converts them to SVG text, WMF through
 * libwmf and EMF through emf2svg. Both conversions follow the same path: check the header, work
 * out a size in pixels at 96 dpi, run the converter under one shared lock, and copy its text into
 * the caller's array. The SVG is written only on success, but the size may already be set when a
 * later step fails, so callers should use it only after a true result.
 */
#include "imaging/metafiles.h"

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace ovuImage {

namespace {

constexpr quint32 kPlaceableMagic = 0x9AC6CDD7;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
// The length checked before any field is read; it covers all the fixed offsets used here, the last
// being the signature at 40 to 43.
constexpr int kEmfHeaderBytes = 88;
constexpr double kHundredthsOfMmPerInch = 2540.0;
constexpr int kMaxSide = 65536;

// Neither converter promises to be reentrant.
std::mutex& ConverterLock()
{
    static std::mutex lock;
    return lock;
}

bool SaneSize(double width, double height, QSize* size)
{
    // Rounding a value that is not finite has no defined result, so this test comes before lround.
    if (!std::isfinite(width) || !std::isfinite(height))
        return false;
    const long w = std::lround(width), h = std::lround(height);
    // Tested after rounding: 0.4 becomes 0 and is refused, 0.5 becomes 1 and passes, and 65536
    // itself is still allowed. The output is written only for a good size, which lets EmfToSvg try
    // a second one.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    *size = QSize(int(w), int(h));
    return true;
}

// Ends the libwmf session on every way out of WmfToSvg, including the early returns.
struct WmfSession {
    wmfAPI* api = nullptr;
    ~WmfSession()
    {
        if (api)
            wmf_api_destroy(api);
    }
};

} // namespace

bool IsWmfStart(const QByteArray& bytes)
{
    // Nine 16-bit words make 18 bytes, the whole plain header.
    if (bytes.size() < 18)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint32>(p) == kPlaceableMagic)
        return true;
    // The plain header: type 1 (memory) or 2 (disk), nine words long, version 1 or 3.
    const quint16 type = qFromLittleEndian<quint16>(p), words = qFromLittleEndian<quint16>(p + 2),
                  version = qFromLittleEndian<quint16>(p + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool IsEmfStart(const QByteArray& bytes)
{
    if (bytes.size() < kEmfHeaderBytes)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // The file must open with a record of type 1, the EMF header record, and carry the signature
    // at offset 40.
    return qFromLittleEndian<quint32>(p) == 1 && qFromLittleEndian<quint32>(p + 40) == kEmfSignature;
}

bool WmfToSvg(const QByteArray& wmf, QByteArray* svg, QSize* size)
{
    if (!IsWmfStart(wmf))
        return false;
    std::lock_guard<std::mutex> guard(ConverterLock());
    // libwmf reads the buffer only, but asks for a writable one; it must outlive the session.
    QByteArray copy = wmf;
    // Declared after the lock and the copy, so it is destroyed before both: the buffer is still
    // there and the lock still held while libwmf cleans up.
    WmfSession session;
    wmfAPI_Options options{};
    // WMF_OPT_FUNCTION makes libwmf take its drawing functions from here; the SVG device data
    // fetched below exists only because of it.
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&session.api, flags, &options) != wmf_E_None)
        return false;
    if (wmf_mem_open(session.api, reinterpret_cast<unsigned char*>(copy.data()), long(copy.size())) != wmf_E_None)
        return false;
    wmfD_Rect box{};
    unsigned int width = 0, height = 0;
    // The scan fills box, which both the SVG device and wmf_play need, so it has to come before
    // them.
    if (wmf_scan(session.api, 0, &box) != wmf_E_None ||
        wmf_display_size(session.api, &width, &height, 96, 96) != wmf_E_None || !SaneSize(width, height, size))
        return false;
    wmf_svg_t* device = WMF_SVG_GetData(session.api);
    device->out = wmf_stream_create(session.api, nullptr);
    if (!device->out)
        return false;
    static char description[] = "";
    device->Description = description;
    device->bbox = box;
    device->width = width;
    device->height = height;
    // Bitmaps inside the metafile go into the SVG as inline PNG images.
    device->flags |= WMF_SVG_INLINE_IMAGES;
    const wmf_error_t played = wmf_play(session.api, 0, &box);
    char* text = nullptr;
    unsigned long length = 0;
    // Closing the stream is what hands over the text, so it is done before the result of playing
    // is looked at.
    wmf_stream_destroy(session.api, device->out, &text, &length);
    if (played != wmf_E_None || !text || length == 0)
        return false;
    // The text belongs to the session: copied before it ends.
    *svg = QByteArray(text, int(length));
    return true;
}

bool EmfToSvg(const QByteArray& emf, QByteArray* svg, QSize* size)
{
    if (!IsEmfStart(emf))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(emf.constData());
    // The frame, in hundredths of a millimetre, is the picture's size; a frame-less file
    // falls back on the bounds in device pixels (both inclusive rectangles).
    const auto at = [p](int offset) { return double(qFromLittleEndian<qint32>(p + offset)); };
    // A frame from 0 to 21000 is 210 mm wide and gives 21000 * 96 / 2540 = 793.7, so 794 pixels.
    // If either side is out of range, both are taken from the bounds, where 0 to 99 gives 100
    // pixels. The subtraction is done in doubles, so extreme 32-bit corners cannot overflow.
    if (!SaneSize((at(32) - at(24)) * 96 / kHundredthsOfMmPerInch, (at(36) - at(28)) * 96 / kHundredthsOfMmPerInch,
                  size) &&
        !SaneSize(at(16) - at(8) + 1, at(20) - at(12) + 1, size))
        return false;
    std::lock_guard<std::mutex> guard(ConverterLock());
    char nameSpace[] = "";
    generatorOptions options{};
    options.nameSpace = nameSpace;
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = size->width();
    options.imgHeight = size->height();
    QByteArray copy = emf;
    char* text = nullptr;
    size_t length = 0;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &text, &length, &options);
    // The upper limit keeps the length within the int that QByteArray is given below.
    const bool converted = ok == 1 && text && length > 0 && length < size_t(INT32_MAX);
    if (converted)
        *svg = QByteArray(text, int(length));
    // The converter's text is released here on success and failure alike; free accepts a null
    // pointer.
    std::free(text);
    return converted;
}

} // namespace ovuImage
