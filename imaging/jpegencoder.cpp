#include "imaging/jpegencoder.h"

#include <QColorSpace>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <new>
#include <vector>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace ovuImage {

namespace {

constexpr int kRowBatch = 16;
// Qt's writer cuts a text comment at its own limit; longer texts are left to it.
constexpr int kMaxComment = 65000;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Order = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kRgb32Order = JCS_EXT_XRGB;
#endif

struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

struct DestinationManager {
    jpeg_destination_mgr mgr;
    QByteArray* bytes;
    int initialSize;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OutputMessage(j_common_ptr) {}

// Grows the bytes to the size, or fails the compression (no exception crosses libjpeg).
void Grow(j_compress_ptr info, int size)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    const int used = destination->bytes->size();
    try {
        destination->bytes->resize(size);
    } catch (const std::bad_alloc&) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    destination->mgr.next_output_byte = reinterpret_cast<JOCTET*>(destination->bytes->data()) + used;
    destination->mgr.free_in_buffer = std::size_t(size - used);
}

void InitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    destination->bytes->clear();
    Grow(info, destination->initialSize);
}

// Called when the whole buffer is full: its size doubles.
boolean EmptyOutputBuffer(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    const int size = destination->bytes->size();
    if (size > INT_MAX / 2)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    Grow(info, size * 2);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    destination->bytes->resize(destination->bytes->size() - int(destination->mgr.free_in_buffer));
}

// The density as Qt's writer gives it: dots per inch where the dots per metre are nearer a
// whole number of them than of dots per centimetre.
void SetDensity(const QImage& pixels, jpeg_compress_struct& info)
{
    const int x = pixels.dotsPerMeterX(), y = pixels.dotsPerMeterY();
    const qreal diffInch =
        qAbs(x * 2.54 / 100. - qRound(x * 2.54 / 100.)) + qAbs(y * 2.54 / 100. - qRound(y * 2.54 / 100.));
    const qreal diffCm = (qAbs(x / 100. - qRound(x / 100.)) + qAbs(y / 100. - qRound(y / 100.))) * 2.54;
    if (diffInch < diffCm) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(x * 2.54 / 100.));
        info.Y_density = UINT16(qRound(y * 2.54 / 100.));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((x + 50) / 100);
        info.Y_density = UINT16((y + 50) / 100);
    }
}

// One compression. libjpeg reports fatal errors by longjmp, so the call into it sits in a
// member function that sets the jump target and holds no object with a destructor.
class Compression {
public:
    explicit Compression(QByteArray* bytes, int initialSize)
    {
        m_info.err = jpeg_std_error(&m_error.mgr);
        m_error.mgr.error_exit = ErrorExit;
        m_error.mgr.output_message = OutputMessage;
        m_destination.mgr.init_destination = InitDestination;
        m_destination.mgr.empty_output_buffer = EmptyOutputBuffer;
        m_destination.mgr.term_destination = TermDestination;
        m_destination.bytes = bytes;
        m_destination.initialSize = initialSize;
    }
    ~Compression()
    {
        if (m_created)
            jpeg_destroy_compress(&m_info);
    }
    Compression(const Compression&) = delete;
    Compression& operator=(const Compression&) = delete;

    bool Encode(const QImage& pixels, bool grey, int quality, const std::vector<QByteArray>& comments,
                const QByteArray& profile)
    {
        if (setjmp(m_error.jump))
            return false;
        jpeg_create_compress(&m_info);
        m_created = true;
        m_info.dest = &m_destination.mgr;
        m_info.image_width = JDIMENSION(pixels.width());
        m_info.image_height = JDIMENSION(pixels.height());
        // The 32-bit pixels go in as they lie: the colour conversion reads past the fourth
        // byte, which is the same arithmetic as on rows of three.
        m_info.input_components = grey ? 1 : 4;
        m_info.in_color_space = grey ? JCS_GRAYSCALE : kRgb32Order;
        jpeg_set_defaults(&m_info);
        SetDensity(pixels, m_info);
        jpeg_set_quality(&m_info, quality, TRUE);
        jpeg_start_compress(&m_info, TRUE);
        for (const QByteArray& comment : comments)
            jpeg_write_marker(&m_info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                              unsigned(comment.size()));
        // APP2 "ICC_PROFILE" segments after the comments, cut as Qt's writer cuts them.
        if (!profile.isEmpty())
            jpeg_write_icc_profile(&m_info, reinterpret_cast<const JOCTET*>(profile.constData()),
                                   unsigned(profile.size()));
        const uchar* bits = pixels.constBits();
        const qsizetype bytesPerLine = pixels.bytesPerLine();
        JSAMPROW rows[kRowBatch];
        while (m_info.next_scanline < m_info.image_height) {
            const JDIMENSION first = m_info.next_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, m_info.image_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = const_cast<JSAMPROW>(bits + qsizetype(first + i) * bytesPerLine);
            jpeg_write_scanlines(&m_info, rows, count);
        }
        jpeg_finish_compress(&m_info);
        return true;
    }

private:
    jpeg_compress_struct m_info{};
    ErrorManager m_error{};
    DestinationManager m_destination{};
    bool m_created = false;
};

} // namespace

bool EncodeJpeg(const QImage& pixels, int quality, QByteArray* bytes, const QByteArray& givenProfile)
{
    bytes->clear();
    const QImage::Format format = pixels.format();
    const bool grey = format == QImage::Format_Grayscale8;
    const bool rgb32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied;
    if (pixels.isNull() || (!grey && !rgb32))
        return false;
    // A colour space goes into the file as its ICC profile, as Qt's writer embeds it; a grey
    // picture's is left to that writer.
    QByteArray profile = givenProfile;
    if (profile.isEmpty() && pixels.colorSpace().isValid()) {
        profile = pixels.colorSpace().iccProfile();
        if (profile.isEmpty())
            return false;
    }
    if (grey && !profile.isEmpty())
        return false;

    // Qt writes each text as a comment "key: value", in the order of the keys.
    std::vector<QByteArray> comments;
    QStringList keys = pixels.textKeys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        QByteArray comment = key.toUtf8() + ": " + pixels.text(key).toUtf8();
        if (comment.size() > kMaxComment)
            return false;
        comments.push_back(std::move(comment));
    }

    const int qtQuality = quality >= 0 ? std::min(quality, 100) : 75;
    // Room for most pictures at once; the buffer doubles when it is not.
    const qint64 guess = qint64(pixels.width()) * pixels.height() * (grey ? 1 : 3) / 4 + 4096;
    Compression compression(bytes, int(std::min<qint64>(guess, qint64(1) << 26)));
    if (!compression.Encode(pixels, grey, qtQuality, comments, profile)) {
        bytes->clear();
        return false;
    }
    return true;
}

} // namespace ovuImage
