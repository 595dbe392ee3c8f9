#include "imaging/jpegdecoder.h"

#include "imaging/pixelbuffers.h"

#include <QSize>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <memory>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace ovuImage {

namespace {

constexpr std::size_t kChunk = 65536;
constexpr int kRowBatch = 16;

// Scales the decoder may use, smallest first. libjpeg-turbo has fast inverse transforms
// for these; other eighths would decode more slowly than the whole picture.
constexpr unsigned kDenominators[] = {8, 4, 2, 1};

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Order = JCS_EXT_BGRA; // the A forms fill the fourth byte with 0xFF
#else
constexpr J_COLOR_SPACE kRgb32Order = JCS_EXT_ARGB;
#endif

struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // The entropy data ran out before every block of the scan was read.
    bool dataRanOut;
};

struct SourceManager {
    jpeg_source_mgr mgr;
    JpegBytes* bytes;
    bool readFailed;
    bool endReached; // the bytes ended before the file's end marker
    JOCTET buffer[kChunk];
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings are not failures: the picture decodes as far as it goes. Which ones came is
// noted, so that a file cut short can be told from a whole one.
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<ErrorManager*>(info->err)->dataRanOut = true;
}

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    const qint64 got = source->bytes->Read(reinterpret_cast<char*>(source->buffer), qint64(kChunk));
    if (got < 0) {
        source->readFailed = true;
        ERREXIT(info, JERR_FILE_READ);
    }
    if (got == 0) {
        // A file cut short ends as if it were whole, so that what it holds decodes; the caller
        // is told it was cut short.
        source->endReached = true;
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->mgr.next_input_byte = source->buffer;
        source->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    source->mgr.next_input_byte = source->buffer;
    source->mgr.bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    if (count <= 0)
        return;
    while (count > long(source->mgr.bytes_in_buffer)) {
        count -= long(source->mgr.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->mgr.next_input_byte += count;
    source->mgr.bytes_in_buffer -= std::size_t(count);
}

void TermSource(j_decompress_ptr) {}

// One decompression. libjpeg reports fatal errors by longjmp, so every call into it sits in
// a member function that sets the jump target and holds no object with a destructor; the
// pixels are allocated between those calls.
class Decompression {
public:
    explicit Decompression(JpegBytes& bytes) : m_source(std::make_unique<SourceManager>())
    {
        m_info.err = jpeg_std_error(&m_error.mgr);
        m_error.mgr.error_exit = ErrorExit;
        m_error.mgr.emit_message = EmitMessage;
        m_error.dataRanOut = false;
        m_source->mgr.init_source = InitSource;
        m_source->mgr.fill_input_buffer = FillInputBuffer;
        m_source->mgr.skip_input_data = SkipInputData;
        m_source->mgr.resync_to_restart = jpeg_resync_to_restart;
        m_source->mgr.term_source = TermSource;
        m_source->mgr.next_input_byte = nullptr;
        m_source->mgr.bytes_in_buffer = 0;
        m_source->bytes = &bytes;
        m_source->readFailed = false;
        m_source->endReached = false;
    }
    ~Decompression()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_info);
    }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    bool ReadHeader()
    {
        if (setjmp(m_error.jump))
            return false;
        jpeg_create_decompress(&m_info);
        m_created = true;
        m_info.src = &m_source->mgr;
        return jpeg_read_header(&m_info, TRUE) == JPEG_HEADER_OK;
    }

    bool OutputSize(unsigned denominator, QSize* size)
    {
        if (setjmp(m_error.jump))
            return false;
        m_info.scale_num = 1;
        m_info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&m_info);
        *size = QSize(int(m_info.output_width), int(m_info.output_height));
        return true;
    }

    // Decodes every row into the pixels, which must have the output size and format; tells
    // `made` (when given) how far it has come after each few rows.
    bool Decode(uchar* bits, qsizetype bytesPerLine, const std::function<void(int)>* made)
    {
        if (setjmp(m_error.jump))
            return false;
        jpeg_start_decompress(&m_info);
        JSAMPARRAY cmyk = nullptr;
        if (m_info.out_color_space == JCS_CMYK)
            cmyk = (*m_info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&m_info), JPOOL_IMAGE,
                                               m_info.output_width * 4, 1);
        JSAMPROW rows[kRowBatch];
        while (m_info.output_scanline < m_info.output_height) {
            const JDIMENSION first = m_info.output_scanline;
            if (cmyk) {
                jpeg_read_scanlines(&m_info, cmyk, 1);
                // Adobe's inverted CMYK, turned into RGB as Qt's reader does.
                const JSAMPLE* in = cmyk[0];
                auto* out = reinterpret_cast<QRgb*>(bits + qsizetype(first) * bytesPerLine);
                for (JDIMENSION x = 0; x < m_info.output_width; ++x, in += 4) {
                    const int k = in[3];
                    out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
                }
            } else {
                const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, m_info.output_height - first);
                for (JDIMENSION i = 0; i < count; ++i)
                    rows[i] = bits + qsizetype(first + i) * bytesPerLine;
                jpeg_read_scanlines(&m_info, rows, count);
            }
            if (made)
                (*made)(int(m_info.output_scanline));
        }
        jpeg_finish_decompress(&m_info);
        return true;
    }

    jpeg_decompress_struct& Info() { return m_info; }
    bool ReadFailed() const { return m_source->readFailed; }

    // Whether the bytes ended before the pixels did: a scan's data ran out, or a progressive
    // file lacks the scans that bring some coefficient to its full precision. A file that
    // lacks only its end marker is whole.
    bool CutShort() const
    {
        if (!m_source->endReached)
            return false;
        if (m_error.dataRanOut)
            return true;
        if (!m_info.progressive_mode || !m_info.coef_bits)
            return false;
        for (int c = 0; c < m_info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (m_info.coef_bits[c][k] != 0)
                    return true;
        return false;
    }
    bool OutOfMemory() const { return m_error.mgr.msg_code == JERR_OUT_OF_MEMORY; }

private:
    jpeg_decompress_struct m_info{};
    ErrorManager m_error{};
    std::unique_ptr<SourceManager> m_source;
    bool m_created = false;
};

JpegOutcome Failure(const Decompression& decompression)
{
    if (decompression.ReadFailed())
        return JpegOutcome::ReadFailed;
    return decompression.OutOfMemory() ? JpegOutcome::OutOfMemory : JpegOutcome::Damaged;
}

} // namespace

bool IsJpegStart(const QByteArray& head)
{
    return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

JpegOutcome DecodeJpeg(JpegBytes& bytes, const SizeChooser* chooser, QImage* pixels, const JpegRowsMade* rowsMade)
{
    Decompression decompression(bytes);
    if (!decompression.ReadHeader())
        return Failure(decompression);
    jpeg_decompress_struct& info = decompression.Info();

    QImage::Format format = QImage::Format_RGB32;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        format = QImage::Format_Grayscale8;
        info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = kRgb32Order;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        break;
    default:
        return JpegOutcome::Unsupported;
    }

    const QSize full(int(info.image_width), int(info.image_height));
    if (full.isEmpty() || qint64(full.width()) * full.height() > kMaxPicturePixels)
        return JpegOutcome::Damaged;
    QSize output = full;
    if (chooser) {
        const QSize wanted = (*chooser)(full);
        for (unsigned denominator : kDenominators) {
            if (!decompression.OutputSize(denominator, &output))
                return Failure(decompression);
            if (output.width() >= wanted.width() && output.height() >= wanted.height())
                break;
        }
    }

    QImage decoded = NewPixels(output, format);
    if (decoded.isNull())
        return JpegOutcome::OutOfMemory;
    uchar* const bits = decoded.bits();
    const std::function<void(int)> made = [&](int end) { (*rowsMade)(decoded, end); };
    if (!decompression.Decode(bits, decoded.bytesPerLine(), rowsMade ? &made : nullptr))
        return Failure(decompression);
    if (decompression.CutShort())
        return JpegOutcome::CutShort;
    *pixels = std::move(decoded);
    return JpegOutcome::Decoded;
}

} // namespace ovuImage
