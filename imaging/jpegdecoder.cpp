#include "imaging/jpegdecoder.h"

#include "imaging/jpegentropy.h"
#include "imaging/pixelbuffers.h"
#include "imaging/poolthreads.h"

#include <QSize>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace ovuImage {

namespace {

constexpr std::size_t kChunk = 65536;
constexpr int kRowBatch = 16;
// Rows a band's decoder makes in its own buffer before handing them on: few, so that they are
// still in the core's cache.
constexpr int kScratchRows = 4;
// What handing a row on costs a pixel, in nanoseconds: about what keying it does.
constexpr double kHandOnNanos = 0.4;

// Scales the decoder may use, smallest first. libjpeg-turbo has fast inverse transforms
// for these; other eighths would decode more slowly than the whole picture.
constexpr unsigned kDenominators[] = {8, 4, 2, 1};

// Smaller pictures are decoded by one decoder: more would cost more to start than they save.
constexpr qint64 kBandedPixels = qint64(1) << 20;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Order = JCS_EXT_BGRA; // the A forms fill the fourth byte with 0xFF
#else
constexpr J_COLOR_SPACE kRgb32Order = JCS_EXT_ARGB;
#endif

struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // The entropy data ran out before every block of the scan was read (for arithmetic
    // coding: before the scan's last row of blocks).
    bool dataRanOut;
    // The data ran out or ended early: the whole decoding then tells whether the file is cut
    // short. Other warnings (bytes between markers that belong to none, a restart marker out
    // of its place) leave every decoder of the same bytes with the same pixels.
    bool warned;
    // The file's end marker came while blocks of a scan were still to be read: the file was cut
    // short and its end marker put back (for arithmetic coding: before the scan's last row of
    // blocks, as at the end of the bytes).
    bool endedEarly;
};

// Which components the scans so far brought: a file of several sequential scans that ends
// before some component's scan would leave that component grey.
struct ScanWatch {
    jpeg_progress_mgr mgr;
    bool scanned[MAX_COMPONENTS];
};

struct SourceManager {
    jpeg_source_mgr mgr;
    JpegBytes* bytes;
    bool readFailed;
    bool endReached; // the bytes ended before the file's end marker
    // Bytes read and not yet handed on: each hand-over stops before an end marker, so that
    // the decoder asks for the marker when it reaches it.
    std::size_t heldAt;
    std::size_t held;
    bool lastHandedFF;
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
    if (level >= 0)
        return;
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    const int code = info->err->msg_code;
    if (code == JWRN_HIT_MARKER)
        error->dataRanOut = true;
    if (code == JWRN_HIT_MARKER && info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->unread_marker == JPEG_EOI)
        error->endedEarly = true;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF)
        error->warned = true;
}

// libjpeg calls it before it reads each row of blocks of a file of several scans (so once each
// scan has started), and as rows are read out.
void NoteScan(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* watch = reinterpret_cast<ScanWatch*>(info->progress);
    for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* component = info->cur_comp_info[i])
            if (component->component_index >= 0 && component->component_index < MAX_COMPONENTS)
                watch->scanned[component->component_index] = true;
}

void InitSource(j_decompress_ptr) {}

// The arithmetic decoder reads zeros past the end of its data (or at a marker) without a
// word, and may read past a whole scan's last bytes while it makes the scan's last row of
// blocks: the end coming before that row is what tells a file cut short from one that lacks
// only its end marker. (Between scans the row is past the last; within a marker the marker is
// unread.)
bool ArithmeticDataEnds(j_decompress_ptr info)
{
    return info->arith_code && info->unread_marker == 0 && info->input_iMCU_row + 1 < info->total_iMCU_rows;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    if (source->held == 0) {
        const qint64 got = source->bytes->Read(reinterpret_cast<char*>(source->buffer), qint64(kChunk));
        if (got < 0) {
            source->readFailed = true;
            ERREXIT(info, JERR_FILE_READ);
        }
        if (got == 0) {
            // A file cut short ends as if it were whole, so that what it holds decodes; the
            // caller is told it was cut short.
            source->endReached = true;
            if (ArithmeticDataEnds(info))
                reinterpret_cast<ErrorManager*>(info->err)->dataRanOut = true;
            WARNMS(info, JWRN_JPEG_EOF);
            source->buffer[0] = 0xFF;
            source->buffer[1] = JPEG_EOI;
            source->mgr.next_input_byte = source->buffer;
            source->mgr.bytes_in_buffer = 2;
            source->lastHandedFF = false;
            return TRUE;
        }
        source->heldAt = 0;
        source->held = std::size_t(got);
    }
    const JOCTET* start = source->buffer + source->heldAt;
    const std::size_t held = source->held;
    // At an end marker: the file's end met where the decoder wanted more data is a file cut
    // short and its end marker put back.
    const bool atEnd = (held >= 2 && start[0] == 0xFF && start[1] == JPEG_EOI) ||
                       (source->lastHandedFF && start[0] == JPEG_EOI);
    if (atEnd && ArithmeticDataEnds(info))
        reinterpret_cast<ErrorManager*>(info->err)->endedEarly = true;
    // Up to the next end marker (none stands in entropy-coded data, where 0xFF is followed by
    // a stuffed zero; a thumbnail's may stand in a marker's data, which is only passed over).
    std::size_t handed = held;
    for (const JOCTET* at = start + 1; at < start + held; ++at) {
        at = NextJpegMarker(at, start + held);
        if (at < start + held && at[1] == JPEG_EOI) {
            handed = std::size_t(at - start);
            break;
        }
    }
    source->mgr.next_input_byte = start;
    source->mgr.bytes_in_buffer = handed;
    source->heldAt += handed;
    source->held -= handed;
    source->lastHandedFF = start[handed - 1] == 0xFF;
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
        SetUpErrors();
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
        m_source->heldAt = 0;
        m_source->held = 0;
        m_source->lastHandedFF = false;
    }
    // Over bytes in memory, which must outlive it.
    explicit Decompression(const QByteArray& bytes) : m_memory(&bytes) { SetUpErrors(); }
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
        m_info.progress = &m_watch.mgr;
        if (m_memory)
            jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(m_memory->constData()),
                         static_cast<unsigned long>(m_memory->size()));
        else
            m_info.src = &m_source->mgr;
        return jpeg_read_header(&m_info, TRUE) == JPEG_HEADER_OK;
    }

    // Whether the picture can be decoded in bands by decoders of its own: colour in one scan,
    // decoded whole, which then gives the pixels the single decoder gives. Asked after the
    // header is read.
    bool DecodesInBands()
    {
        if (setjmp(m_error.jump))
            return false;
        return (m_info.jpeg_color_space == JCS_YCbCr || m_info.jpeg_color_space == JCS_RGB) &&
               !jpeg_has_multiple_scans(&m_info);
    }

    // Rows first .. end - 1 into the pixels, the entropy data before them read and passed
    // over; each batch of rows made into `scratch` and handed to `taken` where it is given.
    // False on any error, and where the data ran out: the whole decoding says what that is.
    bool DecodeBand(uchar* bits, qsizetype bytesPerLine, int first, int end, const JpegRowsTaken* taken,
                    std::vector<QRgb>* scratch)
    {
        if (setjmp(m_error.jump))
            return false;
        m_info.out_color_space = kRgb32Order;
        jpeg_start_decompress(&m_info);
        const int width = int(m_info.output_width);
        if (first > 0 && jpeg_skip_scanlines(&m_info, JDIMENSION(first)) != JDIMENSION(first))
            return false;
        JSAMPROW rows[kRowBatch];
        QRgb* into[kRowBatch];
        while (int(m_info.output_scanline) < end && !m_error.warned && !m_error.endedEarly) {
            const int at = int(m_info.output_scanline);
            const int count = std::min(taken ? kScratchRows : kRowBatch, end - at);
            for (int i = 0; i < count; ++i) {
                into[i] = reinterpret_cast<QRgb*>(bits + qsizetype(at + i) * bytesPerLine);
                rows[i] = taken ? reinterpret_cast<JSAMPROW>(scratch->data() + std::size_t(i) * std::size_t(width))
                                : reinterpret_cast<JSAMPROW>(into[i]);
            }
            const int got = int(jpeg_read_scanlines(&m_info, rows, JDIMENSION(count)));
            if (got <= 0)
                return false;
            if (taken && !m_error.warned) {
                const QRgb* made[kRowBatch];
                for (int i = 0; i < got; ++i)
                    made[i] = reinterpret_cast<const QRgb*>(rows[i]);
                (*taken)(made, into, at, got);
            }
        }
        // The last band reads to the end of the file, as the whole decoding does.
        if (end == int(m_info.output_height) && !m_error.warned && !m_error.endedEarly)
            jpeg_finish_decompress(&m_info);
        return !m_error.warned && !m_error.endedEarly;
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
        m_multipleScans = jpeg_has_multiple_scans(&m_info);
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
        // Asked before the finish frees what the decoder kept of the scans.
        m_scansMissing = ScansMissing();
        jpeg_finish_decompress(&m_info);
        return true;
    }

    jpeg_decompress_struct& Info() { return m_info; }
    bool ReadFailed() const { return m_source->readFailed; }

    // Whether the bytes ended before the pixels did: a scan's data ran out, at the end of the
    // bytes or at an end marker, or some scan is missing (the scans are all read up to the end
    // marker or the end of the bytes before the first row is made). A file that lacks only its
    // end marker is whole. Asked after Decode.
    bool CutShort() const
    {
        return (m_source->endReached && m_error.dataRanOut) || m_error.endedEarly || m_scansMissing;
    }
    bool OutOfMemory() const { return m_error.mgr.msg_code == JERR_OUT_OF_MEMORY; }

private:
    // Whether a file of several scans, all of them read, lacks some: in a progressive file the
    // scans that bring some coefficient to its full precision, in a sequential one some
    // component's scan.
    bool ScansMissing() const
    {
        if (!m_multipleScans)
            return false;
        if (m_info.progressive_mode) {
            if (!m_info.coef_bits)
                return false;
            for (int c = 0; c < m_info.num_components; ++c)
                for (int k = 0; k < DCTSIZE2; ++k)
                    if (m_info.coef_bits[c][k] != 0)
                        return true;
            return false;
        }
        for (int c = 0; c < m_info.num_components && c < MAX_COMPONENTS; ++c)
            if (!m_watch.scanned[c])
                return true;
        return false;
    }

    void SetUpErrors()
    {
        m_info.err = jpeg_std_error(&m_error.mgr);
        m_error.mgr.error_exit = ErrorExit;
        m_error.mgr.emit_message = EmitMessage;
        m_error.dataRanOut = false;
        m_error.warned = false;
        m_error.endedEarly = false;
        m_watch.mgr.progress_monitor = NoteScan;
    }

    jpeg_decompress_struct m_info{};
    ErrorManager m_error{};
    ScanWatch m_watch{};
    bool m_multipleScans = false;
    bool m_scansMissing = false;
    std::unique_ptr<SourceManager> m_source;
    const QByteArray* m_memory = nullptr;
    bool m_created = false;
};

// The output size at the smallest scale whose size still covers what the chooser answers for
// the full size.
bool ChooseScale(Decompression& decompression, const SizeChooser& chooser, QSize full, QSize* output)
{
    const QSize wanted = chooser(full);
    for (unsigned denominator : kDenominators) {
        if (!decompression.OutputSize(denominator, output))
            return false;
        if (output->width() >= wanted.width() && output->height() >= wanted.height())
            break;
    }
    return true;
}

// What the entropy decoder needs of a file whose header is read and whose output size is
// set; false for a file it does not decode (several scans, arithmetic coding, other colour
// spaces, 12-bit samples, tables missing).
bool EntropyLayout(const jpeg_decompress_struct& info, JpegEntropyLayout* layout)
{
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool colour = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
    if ((!grey && !colour) || info.progressive_mode || info.arith_code || info.data_precision != 8 ||
        info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != DCTSIZE2 - 1 || info.Ah != 0 ||
        info.Al != 0 || !info.src)
        return false;
    layout->width = int(info.image_width);
    layout->height = int(info.image_height);
    layout->outputWidth = int(info.output_width);
    layout->outputHeight = int(info.output_height);
    layout->components = info.num_components;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        JpegEntropyLayout::Component& into = layout->component[c];
        into.h = component.h_samp_factor;
        into.v = component.v_samp_factor;
        into.scaled = component.DCT_scaled_size;
        if (component.quant_tbl_no < 0 || component.quant_tbl_no >= NUM_QUANT_TBLS ||
            !info.quant_tbl_ptrs[component.quant_tbl_no])
            return false;
        std::copy_n(info.quant_tbl_ptrs[component.quant_tbl_no]->quantval, DCTSIZE2, into.quant);
    }
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        if (!component || component->component_index < 0 || component->component_index >= info.num_components)
            return false;
        layout->scanOrder[i] = component->component_index;
        JpegEntropyLayout::Component& into = layout->component[component->component_index];
        into.dcTable = component->dc_tbl_no;
        into.acTable = component->ac_tbl_no;
    }
    const auto copy = [](const JHUFF_TBL* table, JpegEntropyLayout::Huffman* into) {
        into->present = table != nullptr;
        if (table) {
            std::copy_n(table->bits, 17, into->bits);
            std::copy_n(table->huffval, 256, into->values);
        }
    };
    for (int t = 0; t < NUM_HUFF_TBLS && t < 4; ++t) {
        copy(info.dc_huff_tbl_ptrs[t], &layout->dc[t]);
        copy(info.ac_huff_tbl_ptrs[t], &layout->ac[t]);
    }
    layout->restartInterval = int(info.restart_interval);
    layout->data = info.src->next_input_byte;
    layout->size = qint64(info.src->bytes_in_buffer);
    return true;
}

// Whether a file of `fileBytes` bytes (-1: not known) can hold the picture its header
// describes. Every block of the component with the most samples takes a code of a bit at
// least in the scan that brings it (its DC difference), whatever the tables. Arithmetic
// coding can code a block in a small part of a bit: no bound is known for it.
bool HoldsPicture(const jpeg_decompress_struct& info, qint64 fileBytes)
{
    if (fileBytes < 0 || info.arith_code)
        return true;
    const qint64 blocks = qint64((info.image_width + 7) / 8) * qint64((info.image_height + 7) / 8);
    return fileBytes >= blocks / 8;
}

// What the size in the header says before anything is allocated: Decoded where the picture
// may be decoded.
JpegOutcome SizeOutcome(const jpeg_decompress_struct& info, qint64 fileBytes)
{
    const QSize full(int(info.image_width), int(info.image_height));
    if (full.isEmpty())
        return JpegOutcome::Damaged;
    if (qint64(full.width()) * full.height() > kMaxPicturePixels)
        return JpegOutcome::TooLarge;
    return HoldsPicture(info, fileBytes) ? JpegOutcome::Decoded : JpegOutcome::TooShortForSize;
}

JpegOutcome Failure(const Decompression& decompression)
{
    if (decompression.ReadFailed())
        return JpegOutcome::ReadFailed;
    return decompression.OutOfMemory() ? JpegOutcome::OutOfMemory : JpegOutcome::Damaged;
}

} // namespace

qint64 JpegMemoryBytes::Read(char* buffer, qint64 size)
{
    const qint64 n = std::min<qint64>(size, m_bytes.size() - m_at);
    std::copy_n(m_bytes.constData() + m_at, n, buffer);
    m_at += n;
    return n;
}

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
    const JpegOutcome sized = SizeOutcome(info, bytes.Size());
    if (sized != JpegOutcome::Decoded)
        return sized;
    QSize output = full;
    if (chooser && !ChooseScale(decompression, *chooser, full, &output))
        return Failure(decompression);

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

JpegOutcome DecodeJpegScaled(const QByteArray& bytes, const SizeChooser& chooser, QImage* pixels, int chunks)
{
    // Not even its header is read where the file is too short for its data to be.
    if (chunks <= 0 && !JpegWorthChunks(bytes.size()))
        return JpegOutcome::Unsupported;
    Decompression decompression(bytes);
    if (!decompression.ReadHeader())
        return JpegOutcome::Unsupported;
    jpeg_decompress_struct& info = decompression.Info();
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : kRgb32Order;
    const QSize full(int(info.image_width), int(info.image_height));
    QSize output;
    if (SizeOutcome(info, bytes.size()) != JpegOutcome::Decoded || !ChooseScale(decompression, chooser, full, &output) ||
        output == full)
        return JpegOutcome::Unsupported;
    JpegEntropyLayout layout;
    if (!EntropyLayout(info, &layout))
        return JpegOutcome::Unsupported;
    QImage decoded = DecodeJpegEntropy(layout, chunks);
    if (decoded.isNull())
        return JpegOutcome::Unsupported;
    *pixels = std::move(decoded);
    return JpegOutcome::Decoded;
}

std::vector<int> JpegBandStarts(int units, qint64 pixels, qint64 bytes, int threads, double handOnNanos)
{
    // What passing over the entropy data costs of the whole decoding, by the file's bytes
    // against its pixels (libjpeg-turbo on an x86-64 core: about 0.08 ns a pixel and 8 ns a
    // byte to pass over, 0.9 ns a pixel and 1 ns a byte for the rest).
    const double over = 0.08 * double(pixels) + 8.0 * double(bytes);
    const double rest = (0.9 + handOnNanos) * double(pixels) + 1.0 * double(bytes);
    const double share = std::clamp(over / (over + rest), 0.01, 0.99);
    // Band k takes its rows in about the time band k - 1 takes its own and the passing over of
    // them: each band is (1 - share) of the one before, and all end about at once.
    const int bands = std::clamp(threads, 1, std::max(1, units));
    const double first = share / (1 - std::pow(1 - share, bands));
    std::vector<int> starts{0};
    double at = 0, size = first;
    for (int band = 1; band < bands; ++band) {
        at += size;
        size *= 1 - share;
        const int start = int(std::lround(at * units));
        if (start > starts.back() && start < units)
            starts.push_back(start);
    }
    starts.push_back(units);
    return starts;
}

JpegOutcome DecodeJpegInBands(const QByteArray& bytes, QImage* pixels, const JpegBandRows& bandRows)
{
    QSize size;
    int rowsPerBand = 0; // the rows of one row of MCUs: bands start where the decoder can
    // Arithmetic coding reads zeros at an end marker that comes too soon without a word: its
    // bands read the bytes through the source that sees the marker come.
    bool arithmetic = false;
    {
        Decompression header(bytes);
        if (!header.ReadHeader() || !header.DecodesInBands())
            return JpegOutcome::Unsupported;
        const jpeg_decompress_struct& info = header.Info();
        arithmetic = info.arith_code;
        if (SizeOutcome(info, bytes.size()) != JpegOutcome::Decoded)
            return JpegOutcome::Unsupported;
        size = QSize(int(info.image_width), int(info.image_height));
        rowsPerBand = info.max_v_samp_factor * DCTSIZE;
    }
    if (qint64(size.width()) * size.height() < kBandedPixels)
        return JpegOutcome::Unsupported;
    QImage decoded = NewPixels(size, QImage::Format_RGB32);
    if (decoded.isNull())
        return JpegOutcome::OutOfMemory;
    if (bandRows.sized && !bandRows.sized(size))
        return JpegOutcome::OutOfMemory;
    uchar* const bits = decoded.bits();
    const qsizetype bytesPerLine = decoded.bytesPerLine();
    const JpegRowsTaken* taken = bandRows.taken ? &bandRows.taken : nullptr;
    std::atomic<bool> failed{false};
    std::vector<int> starts; // in rows of MCUs, the end last
    const auto decodeBand = [&](int band) {
        try {
            std::vector<QRgb> scratch(taken ? std::size_t(kScratchRows) * std::size_t(size.width()) : 0);
            JpegMemoryBytes memory(bytes);
            const std::unique_ptr<Decompression> decoder =
                arithmetic ? std::make_unique<Decompression>(memory) : std::make_unique<Decompression>(bytes);
            const int first = starts[std::size_t(band)] * rowsPerBand;
            const int end = std::min(size.height(), starts[std::size_t(band) + 1] * rowsPerBand);
            if (failed || !decoder->ReadHeader() ||
                !decoder->DecodeBand(bits, bytesPerLine, first, end, taken, &scratch))
                failed = true;
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    // On the free threads of the pictures' pool, which stay for the next picture: threads of
    // its own would cost a small picture much of what they save. As many bands as threads.
    BandsOnFreeThreads(
        int(std::max(1u, std::thread::hardware_concurrency())),
        [&](int threads) {
            starts = JpegBandStarts((size.height() + rowsPerBand - 1) / rowsPerBand, qint64(size.width()) * size.height(),
                                    bytes.size(), threads, taken ? kHandOnNanos : 0);
            return int(starts.size()) - 1;
        },
        decodeBand);
    if (failed)
        return JpegOutcome::Unsupported;
    *pixels = std::move(decoded);
    return JpegOutcome::Decoded;
}

} // namespace ovuImage
