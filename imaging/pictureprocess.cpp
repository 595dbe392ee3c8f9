// A picture handed to a bitmap process row by row, as counted records.
#include "imaging/picture.h"

#include <QtEndian>

#include <algorithm>
#include <new>
#include <vector>

namespace ovuImage {

namespace {

// One row of the picture into a record's pixel bytes, in the raster's channel order.
void FillRecord(const QImage& pixels, int y, const int offsets[3], BYTE* out)
{
    const int width = pixels.width();
    // Every row is handed over as three bytes per pixel, whatever the picture stores, so a grey
    // value is repeated three times and the channel offsets do not matter for it.
    const uchar* line = pixels.constScanLine(y);
    if (pixels.format() == QImage::Format_Grayscale8) {
        for (int x = 0; x < width; ++x, out += 3)
            out[0] = out[1] = out[2] = line[x];
        return;
    }
    const QRgb* rgb = reinterpret_cast<const QRgb*>(line);
    // Shared by both loops below: the packed loop stops with up to three pixels left over, and the
    // plain loop goes on from there. With any other channel order the plain loop does the whole
    // row.
    int x = 0;
    if (offsets[0] == 2 && offsets[1] == 1 && offsets[2] == 0) {
        // Blue, green, red: each pixel's value less its fourth byte, four pixels to three
        // words at a time.
        for (; x + 4 <= width; x += 4, out += 12) {
            const quint32 a = rgb[x], b = rgb[x + 1], c = rgb[x + 2], d = rgb[x + 3];
            // In little-endian order the three words hold B0 G0 R0 B1, then G1 R1 B2 G2, then R2
            // B3 G3 R3: twelve bytes without gaps for four pixels.
            qToLittleEndian<quint32>((a & 0xFFFFFFu) | b << 24, out);
            qToLittleEndian<quint32>((b >> 8 & 0xFFFFu) | c << 16, out + 4);
            qToLittleEndian<quint32>((c >> 16 & 0xFFu) | d << 8, out + 8);
        }
    }
    for (; x < width; ++x, out += 3) {
        const QRgb c = rgb[x];
        out[offsets[0]] = BYTE(qRed(c));
        out[offsets[1]] = BYTE(qGreen(c));
        out[offsets[2]] = BYTE(qBlue(c));
    }
}

// The way back from FillRecord: a grey picture takes the weighted grey of the three bytes, any
// other keeps the alpha it already stores, since a record carries none.
void TakeRecord(QImage& pixels, int y, const int offsets[3], const BYTE* in)
{
    const int width = pixels.width();
    uchar* line = pixels.scanLine(y);
    if (pixels.format() == QImage::Format_Grayscale8) {
        for (int x = 0; x < width; ++x, in += 3)
            line[x] = uchar(qGray(in[offsets[0]], in[offsets[1]], in[offsets[2]]));
        return;
    }
    QRgb* rgb = reinterpret_cast<QRgb*>(line);
    for (int x = 0; x < width; ++x, in += 3)
        rgb[x] = qRgba(in[offsets[0]], in[offsets[1]], in[offsets[2]], qAlpha(rgb[x]));
}

constexpr int kRowCountBytes = 2;
constexpr qint64 kMaxRowBytes = 0xFFFF;

} // namespace

HRESULT Picture::ProcessBitmap(IBitmapProcess* processor, LONG mode)
{
    if (!processor)
        return E_POINTER;
    if (mode != PROCESS_RASTER)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    IBitmapProcessRaster* raster = nullptr;
    HRESULT hr = processor->QueryRaster(&raster);
    if (FAILED(hr))
        return hr;
    if (!raster)
        return E_NOINTERFACE;

    VARIANT access, alignment;
    if (FAILED(hr = processor->GetProperty(PROP_ACCESS, &access)) ||
        FAILED(hr = processor->GetProperty(PROP_ROW_ALIGNMENT, &alignment)))
        return hr;
    // Rows are copied back only for a 16-bit integer property of exactly 1; any other type or
    // value leaves the picture read-only.
    const bool writes = access.vt == VT_I2 && access.iVal == 1;
    int align = alignment.vt == VT_I2 ? alignment.iVal : 1;
    if (align == 5) // counted rows without padding
        align = 1;
    if (align != 1 && align != 2 && align != 4 && align != 8)
        return E_INVALIDARG;

    LONG format = -1, channel[3] = {-1, -1, -1}, order = -1;
    if (FAILED(hr = raster->GetPixelFormat(&format)) ||
        FAILED(hr = raster->GetChannelOffsets(&channel[0], &channel[1], &channel[2])) ||
        FAILED(hr = raster->GetRowOrder(&order)))
        return hr;
    if (format != 0)
        return E_NOTIMPL;
    if (order != 0 && order != 1)
        return E_INVALIDARG;
    int offsets[3];
    for (int i = 0; i < 3; ++i) {
        // Comparing each offset with the next, the last with the first, covers all three pairs.
        // What passes is therefore an arrangement of 0, 1 and 2, which FillRecord and TakeRecord
        // index with unchecked.
        if (channel[i] < 0 || channel[i] > 2 || channel[i] == channel[(i + 1) % 3])
            return E_INVALIDARG;
        offsets[i] = int(channel[i]);
    }

    const int width = m_pixels.width(), height = m_pixels.height();
    const qint64 rowBytes = qint64(width) * 3;
    // The widest picture accepted is 21845 pixels, which makes exactly 65535 bytes.
    if (rowBytes > kMaxRowBytes) // the count has 16 bits
        return E_INVALIDARG;
    // Count and pixels together are rounded up to the alignment: 5 pixels aligned to 4 make 2 + 15
    // = 17 bytes, so a record of 20.
    const qint64 recordSize = (kRowCountBytes + rowBytes + align - 1) / align * align;
    std::vector<BYTE> record, sent;
    try {
        record.resize(std::size_t(recordSize));
        if (writes)
            sent.resize(std::size_t(rowBytes));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Stays valid through the loop because the record is not resized again.
    BYTE* const pixelBytes = record.data() + kRowCountBytes;
    if (FAILED(hr = processor->Begin()))
        return hr;
    for (int i = 0; i < height && SUCCEEDED(hr); ++i) {
        // For order 1 the bottom row goes first: with a height of 4, y runs 3, 2, 1, 0. ProcessRow
        // gets this picture row, not the running count.
        const int y = order == 0 ? i : height - 1 - i;
        // Count and padding are set anew for each row, because the processor gets the whole record
        // to write into and may have changed them.
        qToLittleEndian(quint16(rowBytes), record.data());
        std::fill(pixelBytes + rowBytes, record.data() + record.size(), BYTE(0));
        FillRecord(m_pixels, y, offsets, pixelBytes);
        if (writes)
            std::copy_n(pixelBytes, rowBytes, sent.data());
        hr = raster->ProcessRow(y, record.data());
        // Only changed rows are written: an untouched row keeps its exact pixels (grey
        // and alpha included) and the picture is not detached from its copies.
        if (SUCCEEDED(hr) && writes && !std::equal(sent.begin(), sent.end(), pixelBytes))
            TakeRecord(m_pixels, y, offsets, pixelBytes);
    }
    // Every Begin that succeeded is matched by an End, even after a failed row, whose error then
    // takes precedence over End's result. Rows taken back before the failure stay changed.
    const HRESULT end = processor->End();
    return FAILED(hr) ? hr : end;
}

} // namespace ovuImage
