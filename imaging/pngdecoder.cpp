#include "imaging/pngdecoder.h"

#include "imaging/picturerefusal.h"
#include "imaging/pixelbuffers.h"

#include <libdeflate.h>
#include <png.h>

#include <QtEndian>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace ovuImage {

namespace {

constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr quint32 kMaxChunk = 0x7FFFFFFFu; // the largest length the format allows
constexpr quint32 kMaxSide = 1000000;      // libpng's, refused by Qt's reader beyond

enum : uchar { GREY = 0, RGB = 2, RGBA = 6 };
enum : uchar { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH };

quint32 Big32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}

bool Is(const uchar* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread, kept between pictures.
libdeflate_decompressor* Decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// Sixteen bytes added at once.
typedef uchar Bytes16 __attribute__((vector_size(16)));

uchar Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Undoes the row's filter in place against the row above (zeros for the first); false for
// a filter type the format does not have. The samples to the left are carried in registers
// (through memory each byte would wait for the one before it to be stored), and the rows
// never overlap, which lets the compiler add a row above in wide steps.
template <int Bpp>
bool Unfilter(uchar filter, uchar* __restrict row, const uchar* __restrict above, std::size_t length)
{
    uchar left[Bpp] = {}, upLeft[Bpp] = {};
    switch (filter) {
    case FILTER_NONE:
        return true;
    case FILTER_SUB:
        for (std::size_t i = 0; i < length; i += Bpp)
            for (int c = 0; c < Bpp; ++c)
                left[c] = row[i + c] = uchar(row[i + c] + left[c]);
        return true;
    case FILTER_UP: {
        std::size_t i = 0;
        for (; i + sizeof(Bytes16) <= length; i += sizeof(Bytes16)) {
            Bytes16 sum, add;
            std::memcpy(&sum, row + i, sizeof sum);
            std::memcpy(&add, above + i, sizeof add);
            sum += add; // each byte wraps on its own
            std::memcpy(row + i, &sum, sizeof sum);
        }
        for (; i < length; ++i)
            row[i] = uchar(row[i] + above[i]);
        return true;
    }
    case FILTER_AVERAGE:
        for (std::size_t i = 0; i < length; i += Bpp)
            for (int c = 0; c < Bpp; ++c)
                left[c] = row[i + c] = uchar(row[i + c] + ((left[c] + above[i + c]) >> 1));
        return true;
    case FILTER_PAETH:
        for (std::size_t i = 0; i < length; i += Bpp)
            for (int c = 0; c < Bpp; ++c) {
                left[c] = row[i + c] = uchar(row[i + c] + Paeth(left[c], above[i + c], upLeft[c]));
                upLeft[c] = above[i + c];
            }
        return true;
    default:
        return false;
    }
}

bool Unfilter(uchar filter, uchar* row, const uchar* above, std::size_t length, std::size_t bpp)
{
    return bpp == 1 ? Unfilter<1>(filter, row, above, length)
           : bpp == 3 ? Unfilter<3>(filter, row, above, length)
                      : Unfilter<4>(filter, row, above, length);
}

// What a libpng read needs across its jumps: plain data only, since a jump out of libpng
// runs no destructor.
struct LibpngState {
    const uchar* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool ranOut = false;
    char message[160] = {};
};

void ReadLibpngData(png_structp png, png_bytep out, std::size_t length)
{
    auto* state = static_cast<LibpngState*>(png_get_io_ptr(png));
    if (length > state->size - state->at) {
        state->ranOut = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, state->data + state->at, length);
    state->at += length;
}

void OnLibpngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<LibpngState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message ? message : "", sizeof state->message - 1);
    png_longjmp(png, 1);
}

// Warnings are libpng's own repairs (a damaged ancillary chunk left out): the pixels stand.
void OnLibpngWarning(png_structp, png_const_charp) {}

// Runs the libpng calls of `step` (which own nothing that needs destroying); false when
// libpng refused the file on the way.
template <class Step>
bool LibpngStep(png_structp png, Step&& step)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    step();
    return true;
}

// libpng's reason in the program's words.
QString LibpngFault(const LibpngState& state)
{
    const QByteArray message(state.message);
    if (state.ranOut || message.contains("Not enough image data"))
        return QStringLiteral("it ends before its last row of pixels");
    if (message.contains("CRC"))
        return QStringLiteral("a checksum of its chunks is wrong");
    if (message.contains("IHDR") || message.contains("Image width") || message.contains("Image height") ||
        message.contains("Invalid"))
        return QStringLiteral("its header is damaged");
    if (message.contains("PLTE") || message.contains("palette"))
        return QStringLiteral("its palette is damaged");
    if (message.contains("signature"))
        return QStringLiteral("it is no PNG file");
    return QStringLiteral("its compressed pixels are damaged");
}

// How many of the bytes libpng may see: up to the chunk that claims more bytes than are left,
// for which libpng would allocate before it reads them.
std::size_t CompleteChunks(const uchar* data, std::size_t size)
{
    std::size_t at = 8;
    // A chunk whose length is read counts, though its type or check are past the end.
    while (size - at >= 4) {
        const std::size_t end = at + 12 + Big32(data + at);
        if (end > size)
            return at;
        if (Is(data + at + 4, "IEND"))
            return end;
        at = end;
    }
    return size;
}

// Whether a file of `fileBytes` bytes can hold the rows its header describes: deflate makes
// 258 bytes at most of a match, which takes two bits at least.
bool HoldsRows(quint32 width, quint32 height, int bitsPerPixel, std::size_t fileBytes)
{
    constexpr double kMostInflated = 258.0 * 8 / 2;
    const double rowBytes = 1 + std::ceil(double(width) * bitsPerPixel / 8);
    return double(fileBytes) * kMostInflated >= rowBytes * double(height);
}

// Chunks the pictures never use, skipped unread: texts (unless asked for), profiles,
// palettes suggested for other screens, camera data.
constexpr png_byte kSkippedChunks[] = "iCCP\0sPLT\0eXIf\0tEXt\0zTXt\0iTXt";
constexpr int kSkippedWithTexts = 3;
constexpr int kSkippedChunkCount = 6;

} // namespace

bool IsPngStart(const QByteArray& head)
{
    return head.size() >= 8 && std::memcmp(head.constData(), kSignature, 8) == 0;
}

bool DecodePlainPng(const QByteArray& bytes, QSize expected, QImage* pixels)
{
    if (!IsPngStart(bytes))
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());

    // The chunks: the header first, the density and a profile before the pixels, the pixels
    // in one run, the end last. Anything else (a palette, transparency, gamma, texts, bytes
    // after the end) is Qt's reader's.
    quint32 width = 0, height = 0;
    uchar colourType = 0;
    std::vector<std::pair<const uchar*, std::size_t>> idat;
    std::size_t idatBytes = 0;
    bool header = false, ended = false;
    std::size_t at = 8;
    while (!ended) {
        if (size - at < 12)
            return false;
        const quint32 length = Big32(data + at);
        const uchar* type = data + at + 4;
        if (length > kMaxChunk || size - at - 12 < length)
            return false;
        const uchar* body = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != Big32(body + length))
            return false;
        if (!header) {
            if (!Is(type, "IHDR") || length != 13)
                return false;
            width = Big32(body);
            height = Big32(body + 4);
            colourType = body[9];
            // 8 bits a sample, deflate, adaptive filters, not interlaced.
            if (body[8] != 8 || (colourType != GREY && colourType != RGB && colourType != RGBA) || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return false;
            header = true;
        } else if (Is(type, "IDAT")) {
            idat.emplace_back(body, length);
            idatBytes += length;
        } else if (Is(type, "pHYs")) {
            if (length != 9 || !idat.empty())
                return false;
        } else if (Is(type, "iCCP")) {
            // The profile is the caller's to read (a picture form's mark of sRGB pixels).
            if (!idat.empty())
                return false;
        } else if (Is(type, "IEND")) {
            if (length != 0 || idat.empty())
                return false;
            ended = true;
        } else {
            return false;
        }
        at += 12 + std::size_t(length);
    }
    if (at != size)
        return false;

    // The size checked against the expected one before anything is allocated.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        qint64(width) * height > kMaxPicturePixels)
        return false;
    if (expected.isValid() && (qint64(width) != expected.width() || qint64(height) != expected.height()))
        return false;

    const std::size_t channels = colourType == GREY ? 1 : colourType == RGB ? 3 : 4;
    if (!HoldsRows(width, height, int(channels) * 8, size))
        return false;
    const std::size_t rowBytes = std::size_t(width) * channels;
    const std::size_t stride = rowBytes + 1;
    const std::size_t rawBytes = stride * height;

    if (idatBytes < 2)
        return false;
    std::unique_ptr<uchar[]> joined;
    const uchar* compressed = idat.front().first;
    if (idat.size() > 1) {
        joined.reset(new (std::nothrow) uchar[idatBytes]);
        if (!joined)
            return false;
        std::size_t offset = 0;
        for (const auto& [start, length] : idat) {
            std::memcpy(joined.get() + offset, start, length);
            offset += length;
        }
        compressed = joined.get();
    }
    // Behind a window smaller than the rows, a distance could reach past it, which zlib (and
    // so Qt's reader) refuses and libdeflate does not look for.
    const int window = compressed[0] >> 4;
    if (window > 7 || (window < 7 && rawBytes > (std::size_t(1) << (window + 8))))
        return false;

    std::unique_ptr<uchar[]> raw(new (std::nothrow) uchar[rawBytes]);
    libdeflate_decompressor* decompressor = Decompressor();
    if (!raw || !decompressor)
        return false;
    std::size_t consumed = 0;
    // Exactly the rows' bytes, the stream whole with its checksum, and nothing after it.
    if (libdeflate_zlib_decompress_ex(decompressor, compressed, idatBytes, raw.get(), rawBytes, &consumed, nullptr) !=
            LIBDEFLATE_SUCCESS ||
        consumed != idatBytes)
        return false;

    const QImage::Format format = colourType == GREY  ? QImage::Format_Grayscale8
                                  : colourType == RGB ? QImage::Format_RGB32
                                                      : QImage::Format_ARGB32;
    QImage image = NewPixels(QSize(int(width), int(height)), format);
    if (image.isNull())
        return false;
    const std::vector<uchar> zeros(rowBytes, 0);
    const uchar* above = zeros.data();
    for (quint32 y = 0; y < height; ++y) {
        uchar* row = raw.get() + std::size_t(y) * stride;
        uchar* samples = row + 1;
        if (!Unfilter(row[0], samples, above, rowBytes, channels))
            return false;
        above = samples;
        uchar* line = image.scanLine(int(y));
        if (colourType == GREY) {
            std::memcpy(line, samples, rowBytes);
        } else if (channels == 4) {
            // RGBA read as one word turns into ARGB by a rotation.
            auto* out = reinterpret_cast<QRgb*>(line);
            for (quint32 x = 0; x < width; ++x, samples += 4) {
                const quint32 rgba = qFromBigEndian<quint32>(samples);
                out[x] = (rgba >> 8) | (rgba << 24);
            }
        } else {
            // RGB and the next pixel's first byte read as one word; the row's last pixel by
            // its bytes, as the word would reach past the rows.
            auto* out = reinterpret_cast<QRgb*>(line);
            for (quint32 x = 0; x + 1 < width; ++x, samples += 3)
                out[x] = (qFromBigEndian<quint32>(samples) >> 8) | 0xFF000000u;
            out[width - 1] = qRgb(samples[0], samples[1], samples[2]);
        }
    }
    *pixels = std::move(image);
    return true;
}

} // namespace ovuImage

namespace ovuImage {

PngResult DecodePng(const QByteArray& bytes, QImage* pixels, bool texts)
{
    LibpngState state;
    state.data = reinterpret_cast<const uchar*>(bytes.constData());
    state.size = IsPngStart(bytes) ? CompleteChunks(state.data, std::size_t(bytes.size())) : std::size_t(bytes.size());
    struct Reader {
        png_structp png = nullptr;
        png_infop info = nullptr;
        ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
    } reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnLibpngError, OnLibpngWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
        return {PngOutcome::OutOfMemory, QString()};
    png_structp png = reader.png;
    png_infop info = reader.info;

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    bool transparentColour = false;
    const bool header = LibpngStep(png, [&] {
        png_set_read_fn(png, &state, ReadLibpngData);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                    texts ? kSkippedWithTexts : kSkippedChunkCount);
        png_read_info(png, info);
        png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
        transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    });
    if (!header)
        return {PngOutcome::Damaged, LibpngFault(state)};
    if (width == 0 || height == 0 || qint64(width) * height > kMaxPicturePixels)
        return {PngOutcome::TooLarge, QString()};
    const int channels = colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : colourType == PNG_COLOR_TYPE_RGB      ? 3
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                  : 1;
    if (!HoldsRows(width, height, depth * channels, std::size_t(bytes.size())))
        return {PngOutcome::Damaged, QString::fromLatin1(kTooShortForPicture)};

    // Palettes stay indices, and grey without transparency grey; everything else becomes
    // 32-bit pixels in memory order blue, green, red, alpha.
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY && !transparentColour;
    const bool alpha = !indexed && !grey && ((colourType & PNG_COLOR_MASK_ALPHA) || transparentColour);
    QVector<QRgb> colours;
    const bool transformed = LibpngStep(png, [&] {
        if (indexed) {
            png_set_packing(png);
        } else {
            if (transparentColour)
                png_set_tRNS_to_alpha(png);
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_scale_16(png);
            if (!grey) {
                png_set_gray_to_rgb(png);
                png_set_bgr(png);
                if (!alpha)
                    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            }
        }
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    if (!transformed)
        return {PngOutcome::Damaged, LibpngFault(state)};
    const std::size_t pixelBytes = indexed || grey ? 1 : 4;
    if (png_get_rowbytes(png, info) != pixelBytes * width)
        return {PngOutcome::Damaged, QStringLiteral("its header is damaged")};
    int paletteSize = 0;
    if (indexed) {
        png_colorp palette = nullptr;
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_get_PLTE(png, info, &palette, &paletteSize);
        if (transparentColour)
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
        if (!palette || paletteSize <= 0)
            return {PngOutcome::Damaged, QStringLiteral("its palette is damaged")};
        colours.resize(paletteSize);
        for (int i = 0; i < paletteSize; ++i)
            colours[i] = qRgba(palette[i].red, palette[i].green, palette[i].blue, i < alphaCount ? alphas[i] : 255);
    }

    const QImage::Format format = indexed ? QImage::Format_Indexed8
                                  : grey  ? QImage::Format_Grayscale8
                                  : alpha ? QImage::Format_ARGB32
                                          : QImage::Format_RGB32;
    QImage image = NewPixels(QSize(int(width), int(height)), format);
    if (image.isNull())
        return {PngOutcome::OutOfMemory, QString()};
    if (indexed)
        image.setColorTable(colours);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    png_bytepp rowPointers = rows.data();
    if (!LibpngStep(png, [&] { png_read_image(png, rowPointers); }))
        return {PngOutcome::Damaged, LibpngFault(state)};
    if (indexed) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const uchar* row = rows[y];
            for (png_uint_32 x = 0; x < width; ++x)
                if (row[x] >= paletteSize)
                    return {PngOutcome::Damaged, QStringLiteral("a pixel names a colour its palette does not hold")};
        }
    }

    png_uint_32 resolutionX = 0, resolutionY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resolutionX, &resolutionY, &unit) && unit == PNG_RESOLUTION_METER &&
        resolutionX > 0 && resolutionY > 0 && resolutionX <= INT_MAX && resolutionY <= INT_MAX) {
        image.setDotsPerMeterX(int(resolutionX));
        image.setDotsPerMeterY(int(resolutionY));
    }
    if (texts) {
        // Texts after the pixels too; a file damaged past its pixels keeps its picture.
        LibpngStep(png, [&] { png_read_end(png, info); });
        png_textp text = nullptr;
        int count = 0;
        png_get_text(png, info, &text, &count);
        for (int i = 0; i < count; ++i) {
            const QString key = QString::fromLatin1(text[i].key);
            const bool international = text[i].compression >= PNG_ITXT_COMPRESSION_NONE;
            const QString value = international ? QString::fromUtf8(text[i].text, int(text[i].itxt_length))
                                                : QString::fromLatin1(text[i].text, int(text[i].text_length));
            image.setText(key, value);
        }
    }
    *pixels = std::move(image);
    return {};
}

QSize PngSize(const QByteArray& head)
{
    if (!IsPngStart(head) || head.size() < 24 || head.mid(12, 4) != "IHDR")
        return QSize();
    const auto* data = reinterpret_cast<const uchar*>(head.constData());
    const quint32 width = Big32(data + 16), height = Big32(data + 20);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return QSize();
    return QSize(int(width), int(height));
}

} // namespace ovuImage
