#include "imaging/jpegentropy.h"

#include "imaging/pixelbuffers.h"
#include "imaging/poolthreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovuImage {

namespace {

// Where each coefficient of the coded (zigzag) order lies in the block. Damaged data can
// reach past the last: those land on it, as in libjpeg.
constexpr uint8_t kNatural[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Codes of up to this many bits (with their values) are decoded by one look-up.
constexpr int kLookBits = 10;
constexpr int kNoValue = 0x80;
// Unasked, chunks are this long at least (and the data three times as long): a smaller one
// costs more to start and join than it saves.
constexpr qint64 kChunkBytes = 32 * 1024;
// MCU starts each guessed decoding keeps for the decoding before it to meet: codes meet within
// a few MCUs, so a decoding that meets none of these is decoded as part of the one before.
// The first kDenseStarts are each MCU's; then every second, fourth, eighth ... (the step
// doubled every kStartsAStep starts): a guess that starts in a stretch of one colour (a
// backdrop, a band), where a start out of step decodes as well as the true one, steps in
// only where the picture changes, thousands of MCUs on, and is met there.
constexpr std::size_t kKeptStarts = 256;
constexpr std::size_t kDenseStarts = 128;
constexpr std::size_t kStartsAStep = 16;
// Guesses a chunk makes at most: each costs an MCU or so; damaged data could make many.
constexpr int kGuesses = 4096;
// Unasked, a chunk whose guesses keep failing gives the picture up to libjpeg after these
// few: the data of one flat colour or of a pattern that repeats block by block leaves every
// wrong guess as wrong for thousands of them, where a photograph's first or second is right.
constexpr int kUnaskedGuesses = 32;
// Chunks a thread: threads that start late or get less of a core take fewer.
constexpr int kChunksAThread = 3;
// Asked for more chunks, they are this long at least.
constexpr qint64 kLeastChunkBytes = 512;

struct HuffmanTable {
    // By the next kLookBits bits: the code's length << 8 | its value; 0 for a longer code.
    uint16_t fast[1 << kLookBits];
    // By the next kLookBits bits, where a code and its value fit in them: the value << 16 |
    // the run << 8 | the bits both take; for an AC code of no value (the end of the block, or
    // sixteen zeros) the run << 8 | kNoValue | the code's bits. 0 otherwise.
    int32_t fastValue[1 << kLookBits];
    int32_t maxCode[17]; // the largest code of each length; -1 where there is none
    int32_t valueOffset[17];
    uint8_t values[256];
};

// The decoding table of a Huffman table, false where libjpeg would refuse it (it then says
// what the file is).
bool MakeTable(const JpegEntropyLayout::Huffman& source, bool dc, HuffmanTable* table)
{
    if (!source.present)
        return false;
    int count = 0, last = 0;
    for (int length = 1; length <= 16; ++length) {
        count += source.bits[length];
        if (source.bits[length])
            last = length;
    }
    if (count > 256)
        return false;
    for (int i = 0; dc && i < count; ++i)
        if (source.values[i] > 15)
            return false;
    std::fill(std::begin(table->fast), std::end(table->fast), uint16_t(0));
    std::copy(std::begin(source.values), std::end(source.values), std::begin(table->values));
    int code = 0, at = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = source.bits[length];
        // Codes of all ones are not allowed: libjpeg refuses a table that needs one.
        if (length <= last && code + n >= (1 << length))
            return false;
        table->valueOffset[length] = at - code;
        table->maxCode[length] = n ? code + n - 1 : -1;
        for (int i = 0; i < n; ++i, ++at, ++code)
            if (length <= kLookBits) {
                const int shift = kLookBits - length;
                for (int fill = 0; fill < (1 << shift); ++fill)
                    table->fast[(code << shift) | fill] = uint16_t(length << 8 | source.values[at]);
            }
        code <<= 1;
    }
    for (int bits = 0; bits < (1 << kLookBits); ++bits) {
        table->fastValue[bits] = 0;
        const int entry = table->fast[bits];
        const int length = entry >> 8, run = (entry >> 4) & 15, size = entry & 15;
        if (!entry || length + size > kLookBits)
            continue;
        if (size == 0) {
            table->fastValue[bits] = dc ? length : run << 8 | kNoValue | length;
            continue;
        }
        const int raw = (bits >> (kLookBits - length - size)) & ((1 << size) - 1);
        const int value = raw < (1 << (size - 1)) ? raw - (1 << size) + 1 : raw;
        table->fastValue[bits] = int32_t(uint32_t(value) << 16) | run << 8 | (length + size);
    }
    return true;
}

// Reads the bits of entropy-coded data between two markers, the stuffed zero after each 0xFF
// taken out; past the end (or a marker) it gives zeros and counts them.
struct BitReader {
    const uint8_t* data = nullptr;
    qint64 at = 0;  // the next byte to load
    qint64 end = 0; // where the data ends
    uint64_t buffer = 0; // the next bits, the first at the top
    int bits = 0;
    qint64 loaded = 0; // bytes of data loaded (stuffing taken out)
    qint64 zeros = 0;  // zero bytes loaded past the end

    void Fill()
    {
        while (bits <= 56) {
            if (at + 8 <= end) {
                uint64_t word;
                std::memcpy(&word, data + at, 8);
                word = __builtin_bswap64(word);
                const uint64_t inverted = ~word;
                // Eight bytes without 0xFF go in at once.
                if (((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) == 0) {
                    const int n = (64 - bits) >> 3;
                    const uint64_t top = n == 8 ? word : word >> (64 - 8 * n);
                    buffer |= top << (64 - bits - 8 * n);
                    bits += 8 * n;
                    at += n;
                    loaded += n;
                    continue;
                }
            }
            uint64_t byte = 0;
            if (at < end && data[at] != 0xFF) {
                byte = data[at++];
                ++loaded;
            } else if (at + 1 < end && data[at + 1] == 0) {
                byte = 0xFF;
                at += 2;
                ++loaded;
            } else {
                at = end;
                ++zeros;
            }
            buffer |= byte << (56 - bits);
            bits += 8;
        }
    }

    // Bits read so far from where the reader started (stuffing not counted).
    qint64 Position() const { return 8 * loaded - bits; }
    // Whether bits past the end were used.
    bool Overran() const { return 8 * zeros > bits; }

    // The next code's value, -1 for a code the table does not have. Leaves 16 bits at least.
    int Decode(const HuffmanTable& table)
    {
        if (bits < 32)
            Fill();
        const uint16_t entry = table.fast[buffer >> (64 - kLookBits)];
        if (entry) {
            Take(entry >> 8);
            return entry & 0xFF;
        }
        for (int length = kLookBits + 1; length <= 16; ++length) {
            const auto code = int32_t(buffer >> (64 - length));
            if (code <= table.maxCode[length]) {
                Take(length);
                return table.values[(code + table.valueOffset[length]) & 0xFF];
            }
        }
        return -1;
    }

    void Take(int count)
    {
        buffer <<= count;
        bits -= count;
    }

    // The signed value of the next `size` bits (1 to 15).
    int Value(int size)
    {
        // Values whose first bit is 0 are negative: the bits less 2^size - 1.
        const auto raw = int(buffer >> (64 - size));
        const int negative = int(int64_t(buffer) >> 63) ^ -1;
        Take(size);
        return raw - (negative & ((1 << size) - 1));
    }
};

// What a picture's MCUs are made of and what the decoding needs of the layout.
struct Plan {
    const JpegEntropyLayout* layout = nullptr;
    HuffmanTable dc[4], ac[4];
    int blocks = 0; // blocks an MCU has
    struct Block {
        int component, x, y; // its component and where its samples lie in the MCU
    } block[10];
    int mcuWidth = 0, mcuHeight = 0; // output pixels an MCU covers
    int mcusPerRow = 0;
    qint64 mcus = 0;
    // Y, Cb and Cr as libjpeg-turbo turns them into RGB.
    int crRed[256], cbBlue[256];
    int32_t crGreen[256], cbGreen[256];
};

bool MakePlan(const JpegEntropyLayout& layout, Plan* plan)
{
    plan->layout = &layout;
    if (layout.components != 1 && layout.components != 3)
        return false;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < layout.components; ++c) {
        const JpegEntropyLayout::Component& component = layout.component[c];
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
            return false;
        maxH = std::max(maxH, component.h);
        maxV = std::max(maxV, component.v);
        for (uint16_t q : component.quant)
            if (q > 32767)
                return false;
    }
    if (layout.components == 1 && (maxH != 1 || maxV != 1))
        return false;
    int smallest = 8;
    for (int c = 0; c < layout.components; ++c)
        smallest = std::min(smallest, layout.component[c].scaled);
    plan->mcuWidth = maxH * smallest;
    plan->mcuHeight = maxV * smallest;
    if (plan->mcuWidth > 16 || plan->mcuHeight > 16)
        return false;
    plan->blocks = 0;
    for (int i = 0; i < layout.components; ++i) {
        const int c = layout.scanOrder[i];
        if (c < 0 || c >= layout.components)
            return false;
        const JpegEntropyLayout::Component& component = layout.component[c];
        const int s = component.scaled;
        // Each component's blocks must make the output's pixels as they are: no upsampling.
        if ((s != 1 && s != 2 && s != 4) || component.h * s != plan->mcuWidth || component.v * s != plan->mcuHeight)
            return false;
        if (component.dcTable < 0 || component.dcTable > 3 || component.acTable < 0 || component.acTable > 3)
            return false;
        for (int y = 0; y < component.v; ++y)
            for (int x = 0; x < component.h; ++x) {
                if (plan->blocks == 10)
                    return false;
                plan->block[plan->blocks++] = {c, x * s, y * s};
            }
    }
    for (int t = 0; t < 4; ++t) {
        bool dcUsed = false, acUsed = false;
        for (int c = 0; c < layout.components; ++c) {
            dcUsed = dcUsed || layout.component[c].dcTable == t;
            acUsed = acUsed || layout.component[c].acTable == t;
        }
        if ((dcUsed && !MakeTable(layout.dc[t], true, &plan->dc[t])) ||
            (acUsed && !MakeTable(layout.ac[t], false, &plan->ac[t])))
            return false;
    }
    const qint64 mcuPixelsWide = 8LL * maxH, mcuPixelsHigh = 8LL * maxV;
    plan->mcusPerRow = int((layout.width + mcuPixelsWide - 1) / mcuPixelsWide);
    const qint64 rows = (layout.height + mcuPixelsHigh - 1) / mcuPixelsHigh;
    plan->mcus = plan->mcusPerRow * rows;
    if (qint64(plan->mcusPerRow) * plan->mcuWidth < layout.outputWidth || rows * plan->mcuHeight < layout.outputHeight ||
        layout.outputWidth < 1 || layout.outputHeight < 1)
        return false;
    const auto fix = [](double x) { return int32_t(x * 65536 + 0.5); };
    for (int i = 0; i < 256; ++i) {
        const int x = i - 128;
        plan->crRed[i] = (fix(1.40200) * x + 32768) >> 16;
        plan->cbBlue[i] = (fix(1.77200) * x + 32768) >> 16;
        plan->crGreen[i] = -fix(0.71414) * x;
        plan->cbGreen[i] = -fix(0.34414) * x + 32768;
    }
    return true;
}

// Decodes the codes of one MCU, adding its DC differences to dc (by component); with
// coefficients, also each block's coefficients (zeroed first). False on a code no table has.
template <bool kCoefficients>
bool DecodeMcu(const Plan& plan, BitReader& reader, uint32_t* dc, int16_t (*coefficients)[64])
{
    const JpegEntropyLayout& layout = *plan.layout;
    for (int b = 0; b < plan.blocks; ++b) {
        const int c = plan.block[b].component;
        const JpegEntropyLayout::Component& component = layout.component[c];
        if (reader.bits < 32)
            reader.Fill();
        const HuffmanTable& dcTable = plan.dc[component.dcTable];
        if (const int32_t fast = dcTable.fastValue[reader.buffer >> (64 - kLookBits)]) {
            reader.Take(fast & 15);
            dc[c] += uint32_t(fast >> 16);
        } else {
            const int size = reader.Decode(dcTable);
            if (size < 0)
                return false;
            if (size)
                dc[c] += uint32_t(reader.Value(size));
        }
        int16_t* block = nullptr;
        if constexpr (kCoefficients) {
            block = coefficients[b];
            std::memset(block, 0, 64 * sizeof(int16_t));
            block[0] = int16_t(uint16_t(dc[c]));
        }
        const HuffmanTable& ac = plan.ac[component.acTable];
        for (int k = 1; k < 64; ++k) {
            if (reader.bits < 32)
                reader.Fill();
            const int32_t fast = ac.fastValue[reader.buffer >> (64 - kLookBits)];
            if (fast & kNoValue) {
                reader.Take(fast & 15);
                if (((fast >> 8) & 15) != 15)
                    break;
                k += 15;
                continue;
            }
            if (fast) {
                reader.Take(fast & 15);
                k += (fast >> 8) & 15;
                if constexpr (kCoefficients)
                    block[kNatural[k]] = int16_t(fast >> 16);
                continue;
            }
            const int symbol = reader.Decode(ac);
            if (symbol < 0)
                return false;
            const int run = symbol >> 4;
            const int size = symbol & 15;
            if (size) {
                k += run;
                const int value = reader.Value(size);
                if constexpr (kCoefficients)
                    block[kNatural[k]] = int16_t(value);
            } else {
                if (run != 15)
                    break;
                k += 15;
            }
        }
    }
    return true;
}

// The reduced inverse transforms of libjpeg-turbo (its islow arithmetic), each block's samples
// written at out with the stride. Where its vector code would round or saturate otherwise
// than this (values no encoder makes), `ok` is cleared and the picture goes to libjpeg.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

inline int64_t Descale(int64_t x, int n) { return (x + (int64_t(1) << (n - 1))) >> n; }

inline int64_t Dequantised(const int16_t* block, const uint16_t* quant, int at, bool& ok)
{
    const int32_t value = int32_t(block[at]) * int32_t(quant[at]);
    ok &= value >= -32768 && value <= 32767;
    return value;
}

inline int32_t Narrow(int64_t value, bool& ok)
{
    ok &= value >= -32768 && value <= 32767;
    return int32_t(value);
}

inline uint8_t Sample(int64_t value, bool& ok)
{
    ok &= value >= -512 && value <= 511;
    return uint8_t(std::clamp<int64_t>(value + 128, 0, 255));
}

void Transform1(const int16_t* block, const uint16_t* quant, uint8_t* out, int, bool& ok)
{
    out[0] = Sample(Descale(Dequantised(block, quant, 0, ok), 3), ok);
}

// Columns and rows whose AC terms are all zero take the DC term alone (the same values the
// whole sums give).
void Transform2(const int16_t* block, const uint16_t* quant, uint8_t* out, int stride, bool& ok)
{
    int32_t work[2][8];
    for (int column : {0, 1, 3, 5, 7}) {
        const int16_t* in = block + column;
        if ((in[8] | in[24] | in[40] | in[56]) == 0) {
            work[0][column] = work[1][column] = Narrow(Dequantised(block, quant, column, ok) * 4, ok);
            continue;
        }
        const int64_t even = Dequantised(block, quant, column, ok) * (int64_t(1) << (kConstBits + 2));
        const int64_t odd = Dequantised(block, quant, 56 + column, ok) * -5906 +
                            Dequantised(block, quant, 40 + column, ok) * 6967 +
                            Dequantised(block, quant, 24 + column, ok) * -10426 +
                            Dequantised(block, quant, 8 + column, ok) * 29692;
        work[0][column] = Narrow(Descale(even + odd, kConstBits - kPass1Bits + 2), ok);
        work[1][column] = Narrow(Descale(even - odd, kConstBits - kPass1Bits + 2), ok);
    }
    for (int row = 0; row < 2; ++row) {
        const int32_t* w = work[row];
        uint8_t* line = out + row * stride;
        if ((w[1] | w[3] | w[5] | w[7]) == 0) {
            line[0] = line[1] = Sample(Descale(w[0], kPass1Bits + 3), ok);
            continue;
        }
        const int64_t even = int64_t(w[0]) * (int64_t(1) << (kConstBits + 2));
        const int64_t odd = int64_t(w[7]) * -5906 + int64_t(w[5]) * 6967 + int64_t(w[3]) * -10426 + int64_t(w[1]) * 29692;
        constexpr int shift = kConstBits + kPass1Bits + 3 + 2;
        line[0] = Sample(Descale(even + odd, shift), ok);
        line[1] = Sample(Descale(even - odd, shift), ok);
    }
}

// One 8-to-4 step of the 4x4 transform on the values d0..d7 (d4 unused).
inline void Step4(const int64_t* d, int64_t* out, int shift)
{
    const int64_t dc = d[0] * (int64_t(1) << (kConstBits + 1));
    const int64_t even = d[2] * 15137 + d[6] * -6270;
    const int64_t even0 = dc + even, even1 = dc - even;
    const int64_t odd0 = d[7] * -1730 + d[5] * 11893 + d[3] * -17799 + d[1] * 8697;
    const int64_t odd1 = d[7] * -4176 + d[5] * -4926 + d[3] * 7373 + d[1] * 20995;
    out[0] = Descale(even0 + odd1, shift);
    out[3] = Descale(even0 - odd1, shift);
    out[1] = Descale(even1 + odd0, shift);
    out[2] = Descale(even1 - odd0, shift);
}

void Transform4(const int16_t* block, const uint16_t* quant, uint8_t* out, int stride, bool& ok)
{
    int64_t work[4][8] = {};
    for (int column = 0; column < 8; ++column) {
        if (column == 4)
            continue;
        const int16_t* in = block + column;
        if ((in[8] | in[16] | in[24] | in[40] | in[48] | in[56]) == 0) {
            const int32_t dc = in[0] ? Narrow(Dequantised(block, quant, column, ok) * 4, ok) : 0;
            for (int row = 0; row < 4; ++row)
                work[row][column] = dc;
            continue;
        }
        int64_t d[8] = {};
        for (int row = 0; row < 8; ++row)
            if (row != 4)
                d[row] = Dequantised(block, quant, row * 8 + column, ok);
        int64_t made[4];
        Step4(d, made, kConstBits - kPass1Bits + 1);
        for (int row = 0; row < 4; ++row)
            work[row][column] = Narrow(made[row], ok);
    }
    for (int row = 0; row < 4; ++row) {
        const int64_t* w = work[row];
        uint8_t* line = out + row * stride;
        if ((w[1] | w[2] | w[3] | w[5] | w[6] | w[7]) == 0) {
            line[0] = line[1] = line[2] = line[3] = Sample(Descale(w[0], kPass1Bits + 3), ok);
            continue;
        }
        int64_t made[4];
        Step4(w, made, kConstBits + kPass1Bits + 3 + 1);
        for (int x = 0; x < 4; ++x)
            line[x] = Sample(made[x], ok);
    }
}

// Decodes `count` MCUs from `first` on into the pixels, from the reader and DC predictors
// given. False where anything is out of the ordinary.
bool DecodeRange(const Plan& plan, BitReader reader, uint32_t* dc, qint64 first, qint64 count, uchar* bits,
                 qsizetype bytesPerLine)
{
    const JpegEntropyLayout& layout = *plan.layout;
    int16_t coefficients[10][64];
    uint8_t planes[3][16 * 16];
    using Transform = void (*)(const int16_t*, const uint16_t*, uint8_t*, int, bool&);
    Transform transforms[3] = {};
    for (int c = 0; c < layout.components; ++c)
        transforms[c] = layout.component[c].scaled == 1 ? Transform1 : layout.component[c].scaled == 2 ? Transform2 : Transform4;
    bool ok = true;
    for (qint64 mcu = first; mcu < first + count; ++mcu) {
        if (!DecodeMcu<true>(plan, reader, dc, coefficients) || reader.Overran())
            return false;
        for (int b = 0; b < plan.blocks; ++b) {
            const Plan::Block& block = plan.block[b];
            transforms[block.component](coefficients[b], layout.component[block.component].quant,
                                        planes[block.component] + block.y * 16 + block.x, 16, ok);
        }
        if (!ok)
            return false;
        const int x0 = int(mcu % plan.mcusPerRow) * plan.mcuWidth;
        const qint64 y0 = mcu / plan.mcusPerRow * plan.mcuHeight;
        const int width = std::min(plan.mcuWidth, layout.outputWidth - x0);
        const int height = int(std::min<qint64>(plan.mcuHeight, layout.outputHeight - y0));
        for (int y = 0; y < height; ++y) {
            uchar* line = bits + (y0 + y) * bytesPerLine;
            if (layout.components == 1) {
                std::memcpy(line + x0, planes[0] + y * 16, std::size_t(std::max(0, width)));
                continue;
            }
            auto* out = reinterpret_cast<QRgb*>(line) + x0;
            const uint8_t* luma = planes[0] + y * 16;
            const uint8_t* blue = planes[1] + y * 16;
            const uint8_t* red = planes[2] + y * 16;
            for (int x = 0; x < width; ++x) {
                const int l = luma[x], cb = blue[x], cr = red[x];
                const int r = std::clamp(l + plan.crRed[cr], 0, 255);
                const int g = std::clamp(l + ((plan.cbGreen[cb] + plan.crGreen[cr]) >> 16), 0, 255);
                const int b = std::clamp(l + plan.cbBlue[cb], 0, 255);
                out[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            }
        }
    }
    return true;
}

// Where the entropy data ends (at the end marker) and where each restart marker in it lies.
// False where the data holds any other marker, or no end marker follows it.
bool FindMarkers(const JpegEntropyLayout& layout, qint64* end, std::vector<qint64>* restarts)
{
    const uchar* data = layout.data;
    qint64 at = 0;
    while (at < layout.size) {
        at = NextJpegMarker(data + at, data + layout.size) - data;
        if (at + 1 >= layout.size)
            return false;
        const uchar next = data[at + 1];
        if (next >= 0xD0 && next <= 0xD7 && layout.restartInterval > 0) {
            restarts->push_back(at);
            at += 2;
        } else {
            *end = at;
            return next == 0xD9;
        }
    }
    return false;
}

// One chunk of the data: decoded first from a guessed start, to find where its MCUs truly
// start, then from that start.
struct Chunk {
    qint64 start = 0; // the byte its guessed decoding starts at
    qint64 span = 0;  // bits of data (stuffing taken out) from its start to the next chunk's
    qint64 at = 0;    // and before its start
    struct Start {
        qint64 position; // bits from the chunk's start
        qint64 mcus;     // MCUs the guessed decoding made before it
        uint32_t dc[3];  // DC differences summed before it
    };
    std::vector<Start> starts; // MCU starts of the guessed decoding, kKeptStarts at most
    // Where the guessed decoding stopped: the first MCU start in the next chunk.
    BitReader stop;
    qint64 stopMcus = 0;
    uint32_t stopDc[3] = {};
    bool decoded = false;
    // Where its true range starts in its guessed decoding: the MCUs that decoding made before
    // it and their DC differences summed (none for the first chunk, which starts there).
    qint64 trueStart = 0;
    uint32_t trueStartDc[3] = {};
    // Its true range: the reader at its start, its MCUs and DC predictors.
    BitReader from;
    qint64 first = 0, count = 0;
    uint32_t dc[3] = {};
};

// Whether the data repeats itself a short way on at a quarter, half and three quarters of it:
// the data of one flat colour, or of a pattern that repeats block by block, where guessed
// starts decode in step with one another but out of step with the true decoding for as long
// as the repetition lasts. Such a picture is left to libjpeg before anything is guessed.
bool Repeats(const uchar* data, qint64 size)
{
    constexpr qint64 kWindow = 256;
    constexpr qint64 kFurthest = 4096; // bytes: a period of an MCU of 32 Kibit at most
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const qint64 at = size * quarter / 4;
        if (at + kFurthest + kWindow > size)
            return false;
        bool found = false;
        for (qint64 k = 1; k <= kFurthest && !found; ++k)
            found = std::memcmp(data + at, data + at + k, std::size_t(kWindow)) == 0;
        if (!found)
            return false;
    }
    return true;
}

// Writes a zero into each page of the memory, so that the system maps them now.
void TouchPages(uchar* bits, qint64 length)
{
    for (qint64 at = 0; at < length; at += 4096)
        bits[at] = 0;
    if (length > 0)
        bits[length - 1] = 0;
}

BitReader ReaderAt(const JpegEntropyLayout& layout, qint64 start, qint64 end)
{
    BitReader reader;
    reader.data = layout.data;
    reader.at = start;
    reader.end = end;
    return reader;
}

// Decodes chunk i from its guessed start up to the next chunk, keeping its first MCU starts.
// A code no table has shows the guess wrong: it guesses again a bit after the MCU it was in,
// `guesses` times at most. It stops, undecoded, once `givenUp` is set.
void Speculate(const Plan& plan, std::vector<Chunk>& chunks, std::size_t i, qint64 end, int guessesAtMost,
               const std::atomic<bool>& givenUp)
{
    Chunk& chunk = chunks[i];
    const JpegEntropyLayout& layout = *plan.layout;
    const bool last = i + 1 == chunks.size();
    // Bits up to the next chunk: every 0xFF in the data is followed by a stuffed zero.
    qint64 span = 0;
    if (!last) {
        const qint64 next = chunks[i + 1].start;
        qint64 stuffed = 0;
        for (qint64 at = chunk.start; at < next;) {
            const void* found = std::memchr(layout.data + at, 0xFF, std::size_t(next - at));
            if (!found)
                break;
            at = static_cast<const uchar*>(found) - layout.data + 1;
            ++stuffed;
        }
        span = 8 * (next - chunk.start - stuffed);
    }
    chunk.span = span;
    BitReader reader = ReaderAt(layout, chunk.start, end);
    reader.Fill();
    uint32_t dc[3] = {};
    qint64 mcus = 0;
    qint64 keptAt = 0; // the MCU whose start is kept next
    for (int guesses = 0; guesses < guessesAtMost;) {
        if (givenUp.load(std::memory_order_relaxed))
            return;
        const qint64 position = reader.Position();
        if (i > 0 && chunk.starts.size() < kKeptStarts && mcus == keptAt) {
            chunk.starts.push_back({position, mcus, {dc[0], dc[1], dc[2]}});
            const std::size_t kept = chunk.starts.size();
            keptAt += kept < kDenseStarts ? 1 : qint64(2) << ((kept - kDenseStarts) / kStartsAStep);
        }
        if (last ? i == 0 || chunk.starts.size() == kKeptStarts : position >= span) {
            chunk.stop = reader;
            chunk.stopMcus = mcus;
            std::copy_n(dc, 3, chunk.stopDc);
            chunk.decoded = true;
            return;
        }
        const BitReader before = reader;
        if (!DecodeMcu<false>(plan, reader, dc, nullptr)) {
            if (i == 0)
                return; // the first chunk's start is known: its data is damaged
            reader = before;
            reader.Fill();
            reader.Take(1);
            chunk.starts.clear();
            std::fill_n(dc, 3, 0u);
            mcus = 0;
            keptAt = 0;
            ++guesses;
            continue;
        }
        if (reader.Overran()) {
            // The last chunk's guesses may run to the end of the data.
            chunk.decoded = last && i > 0;
            return;
        }
        ++mcus;
    }
}

// Follows the true decoding from the first chunk on, as the chunks' guessed decodings come
// in: from where each chunk's guessed decoding stopped, it decodes on until it meets an MCU
// start the next chunk kept, which is that chunk's true start; from there that chunk's own
// decoding is true, up to where it stopped. A chunk whose kept starts it passes without
// meeting one is decoded as part of the chunk before it (to the end of the data, for the
// last). Each chunk it closes gets its true range: its reader, first MCU, count and DC
// predictors. With `meetOrFail`, passing a chunk's kept starts fails instead: in data that
// repeats block by block the guessed decodings never meet the true one, and the chunks would
// be decoded one after the other.
class Joiner {
public:
    Joiner(const Plan& plan, std::vector<Chunk>& chunks, bool meetOrFail)
        : m_plan(plan), m_chunks(chunks), m_meetOrFail(meetOrFail)
    {
    }

    // Goes as far as the chunks guessed so far let it; false on a code no table has or data
    // that ends (the picture is then left to libjpeg).
    bool Advance(const std::vector<char>& guessed)
    {
        if (m_closed == m_chunks.size())
            return true;
        if (!m_started) {
            if (!guessed[0])
                return true;
            m_started = true;
            Take(0);
        }
        for (;;) {
            // The last MCU made: whatever follows is the data's padding.
            if (m_k == m_chunks.size() || m_before + m_mcus - m_chunks[m_current].trueStart >= m_plan.mcus) {
                Close(-1);
                return true;
            }
            if (!guessed[m_k])
                return true;
            m_chunks[m_k].at = m_chunks[m_k - 1].at + m_chunks[m_k - 1].span;
            const qint64 position = m_chunks[m_current].at + m_reader.Position();
            const std::vector<Chunk::Start>& kept = m_chunks[m_k].starts;
            while (m_j < kept.size() && m_chunks[m_k].at + kept[m_j].position < position)
                ++m_j;
            if (m_j < kept.size() && m_chunks[m_k].at + kept[m_j].position == position) {
                const qint64 count = m_mcus - m_chunks[m_current].trueStart;
                Close(count);
                Chunk& next = m_chunks[m_k];
                next.from = m_reader;
                next.trueStart = kept[m_j].mcus;
                std::copy_n(kept[m_j].dc, 3, next.trueStartDc);
                Take(m_k);
                continue;
            }
            if (m_j == kept.size() && m_k + 1 == m_chunks.size()) {
                if (m_meetOrFail)
                    return false;
                Close(-1);
                return true;
            }
            // Past every start chunk k kept and into the chunk after it: k is decoded here.
            if (m_j == kept.size() && position >= m_chunks[m_k].at + m_chunks[m_k].span) {
                if (m_meetOrFail)
                    return false;
                ++m_k;
                m_j = 0;
                continue;
            }
            if (!DecodeMcu<false>(m_plan, m_reader, m_dc, nullptr) || m_reader.Overran())
                return false;
            ++m_mcus;
        }
    }

    // The chunks before this one have their true ranges.
    std::size_t Closed() const { return m_closed; }

private:
    // Goes on from where chunk c's guessed decoding stopped.
    void Take(std::size_t c)
    {
        m_current = c;
        m_reader = m_chunks[c].stop;
        m_mcus = m_chunks[c].stopMcus;
        std::copy_n(m_chunks[c].stopDc, 3, m_dc);
        m_k = c + 1;
        m_j = 0;
    }

    // The current chunk's range ends here (count -1: at the end of the data); the chunks up to
    // the one being met are closed, those passed over empty.
    void Close(qint64 count)
    {
        Chunk& chunk = m_chunks[m_current];
        chunk.first = m_before;
        chunk.count = count < 0 ? m_plan.mcus - m_before : count;
        for (int c = 0; c < 3; ++c) {
            chunk.dc[c] = m_predictors[c];
            m_predictors[c] += m_dc[c] - chunk.trueStartDc[c];
        }
        m_before += chunk.count;
        for (std::size_t c = m_current + 1; c < (count < 0 ? m_chunks.size() : m_k); ++c)
            m_chunks[c].count = 0;
        m_closed = count < 0 ? m_chunks.size() : m_k;
    }

    const Plan& m_plan;
    std::vector<Chunk>& m_chunks;
    const bool m_meetOrFail;
    bool m_started = false;
    std::size_t m_current = 0, m_k = 1, m_j = 0, m_closed = 0;
    qint64 m_before = 0; // MCUs before the current chunk's true start
    BitReader m_reader;
    qint64 m_mcus = 0;
    uint32_t m_dc[3] = {};
    uint32_t m_predictors[3] = {};
};

} // namespace

const uchar* NextJpegMarker(const uchar* at, const uchar* end)
{
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(char(0xFF));
    const __m128i zeros = _mm_setzero_si128();
    for (; end - at > 16; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const int found =
            _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(next, zeros), _mm_cmpeq_epi8(here, ones)));
        if (found)
            return at + __builtin_ctz(unsigned(found));
    }
#endif
    for (; end - at > 1; ++at)
        if (at[0] == 0xFF && at[1] != 0)
            return at;
    return end;
}

bool JpegWorthChunks(qint64 bytes)
{
    return bytes >= 3 * kChunkBytes;
}

QImage DecodeJpegEntropy(const JpegEntropyLayout& layout, int chunkCount)
{
    if (chunkCount <= 0 && !JpegWorthChunks(layout.size))
        return {};
    // Counted once: the system reads a file for it at each call.
    static const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // Unasked, a picture that cannot have three threads (of the pool's, or a core each) is
    // left to libjpeg, which decodes it in one pass, in less time than two passes take here.
    const PictureThreads& pool = PicturePool();
    if (chunkCount <= 0 && std::min(cores, 1 + pool.MaxThreads() - pool.Busy()) < 3)
        return {};
    // Data that repeats goes to libjpeg before the pixels are made or the data passed over:
    // a few kilobytes of it tell.
    if (chunkCount <= 0 && layout.restartInterval == 0 && Repeats(layout.data, layout.size))
        return {};
    try {
        // The memory first, then the plan, then the threads: this thread makes each in turn,
        // and each starts on the bands as soon as it runs.
        auto plan = std::make_unique<Plan>();
        QImage pixels =
            NewPixels(QSize(layout.outputWidth, layout.outputHeight),
                      layout.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (pixels.isNull())
            return {};
        const int threadsAtMost = chunkCount > 0 ? std::min(chunkCount, cores) : cores;
        if (!layout.data || layout.size <= 0 || !MakePlan(layout, plan.get()))
            return {};
        qint64 end = 0;
        std::vector<qint64> restarts;
        if (!FindMarkers(layout, &end, &restarts))
            return {};
        uchar* const bits = pixels.bits();
        const qsizetype bytesPerLine = pixels.bytesPerLine();
        std::atomic<bool> failed{false};

        if (layout.restartInterval > 0) {
            // Each interval starts afresh: the intervals are decoded on as many threads as
            // are free.
            const qint64 interval = layout.restartInterval;
            const qint64 intervals = (plan->mcus + interval - 1) / interval;
            if (qint64(restarts.size()) + 1 != intervals)
                return {};
            for (std::size_t k = 0; k < restarts.size(); ++k)
                if (layout.data[restarts[k] + 1] != 0xD0 + k % 8)
                    return {};
            qint64 perBand = intervals;
            const qint64 most = std::min(
                intervals, chunkCount > 0 ? chunkCount : std::min<qint64>(kChunksAThread * cores, end / kChunkBytes + 1));
            BandsOnFreeThreads(
                threadsAtMost,
                [&](int threads) {
                    const qint64 bands = chunkCount > 0 ? most : std::min<qint64>(kChunksAThread * threads, most);
                    perBand = (intervals + bands - 1) / bands;
                    return int((intervals + perBand - 1) / perBand);
                },
                [&](int band) {
                    for (qint64 k = band * perBand; k < std::min(intervals, (band + 1) * perBand) && !failed; ++k) {
                        const qint64 from = k == 0 ? 0 : restarts[std::size_t(k - 1)] + 2;
                        const qint64 to = k + 1 == intervals ? end : restarts[std::size_t(k)];
                        uint32_t dc[3] = {};
                        const qint64 first = k * interval;
                        if (!DecodeRange(*plan, ReaderAt(layout, from, to), dc, first,
                                         std::min(interval, plan->mcus - first), bits, bytesPerLine))
                            failed = true;
                    }
                });
            return failed ? QImage() : pixels;
        }

        // Without restart markers each chunk of the data is first decoded from a guessed
        // start, then joined to the chunk before, which gives its true start; then each is
        // decoded from its true start into the pixels, as soon as its start is known.
        std::vector<Chunk> chunks;
        const auto cut = [&](int count) {
            count = std::max(1, count);
            chunks.assign(std::size_t(count), Chunk());
            chunks[0].from = ReaderAt(layout, 0, end);
            for (int i = 1; i < count; ++i) {
                qint64 start = end * i / count;
                // Not on the zero a 0xFF is stuffed with.
                while (start < end && layout.data[start - 1] == 0xFF)
                    ++start;
                chunks[std::size_t(i)].start = start;
                // Filled on the pool's threads, where no allocation may fail.
                chunks[std::size_t(i)].starts.reserve(kKeptStarts);
            }
            for (int i = 1; i < count; ++i)
                if (chunks[std::size_t(i)].start <= chunks[std::size_t(i - 1)].start ||
                    chunks[std::size_t(i)].start >= end)
                    return false;
            return true;
        };
        // As many chunks as the data is worth, of the threads free.
        const qint64 most = chunkCount > 0 ? chunkCount : std::min<qint64>(kChunksAThread * cores, end / kChunkBytes + 1);
        const int wanted = int(std::min(most, end / kLeastChunkBytes + 1));
        if (chunkCount <= 0 && wanted < 3)
            return {};
        if (wanted <= 1) {
            uint32_t dc[3] = {};
            return DecodeRange(*plan, ReaderAt(layout, 0, end), dc, 0, plan->mcus, bits, bytesPerLine) ? pixels
                                                                                                     : QImage();
        }
        std::size_t count = 0;
        std::vector<char> guessed;
        std::unique_ptr<Joiner> joining;
        std::mutex lock;
        std::condition_variable closed;
        bool touched = false; // the pixels' pages are mapped: the chunks may write them
        // Bands: the first chunk's guess, the pixels' pages, the other chunks' guesses, then
        // each chunk's true range.
        BandsOnFreeThreads(
            threadsAtMost,
            [&](int threads) {
                if (!cut(chunkCount > 0 ? wanted : std::min(wanted, kChunksAThread * threads)))
                    return 0;
                count = chunks.size();
                guessed.assign(count, 0);
                joining = std::make_unique<Joiner>(*plan, chunks, chunkCount <= 0);
                return int(2 * count + 1);
            },
            [&](int band) {
                Joiner& joiner = *joining;
                if (band == 1) {
                    TouchPages(bits, bytesPerLine * layout.outputHeight);
                    const std::lock_guard<std::mutex> guard(lock);
                    touched = true;
                    closed.notify_all();
                    return;
                }
                if (band <= int(count)) {
                    const std::size_t i = band == 0 ? 0 : std::size_t(band - 1);
                    Speculate(*plan, chunks, i, end, chunkCount > 0 ? kGuesses : kUnaskedGuesses, failed);
                    const std::lock_guard<std::mutex> guard(lock);
                    guessed[i] = 1;
                    if (!failed && (!chunks[i].decoded || !joiner.Advance(guessed)))
                        failed = true;
                    closed.notify_all();
                    return;
                }
                const std::size_t i = std::size_t(band) - count - 1;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    closed.wait(guard, [&] { return failed || (touched && joiner.Closed() > i); });
                }
                Chunk& chunk = chunks[i];
                if (!failed && chunk.count > 0 &&
                    !DecodeRange(*plan, chunk.from, chunk.dc, chunk.first, chunk.count, bits, bytesPerLine)) {
                    const std::lock_guard<std::mutex> guard(lock);
                    failed = true;
                    closed.notify_all();
                }
            });
        if (!joining || joining->Closed() != count)
            return {};
        return failed ? QImage() : pixels;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace ovuImage
