#pragma once

// Content keys of bitmaps: short texts naming a picture by what it shows, so that a job
// keeps one picture once however often it is added. The SQL stores use the raster key,
// the job-file stores the stream key; the two differ for one picture, so a key is only
// ever compared with keys of the same store.

#include "foundation/md5.h"
#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

// The bitmap processor behind the raster key: it digests the pixel bytes of every row the
// engine hands over (three bytes per pixel, blue, green, red; counted rows without
// padding), in the order they come, and nothing else: not the count, not the row number.
class CBmpCalcKey final : public ovuImage::IBitmapProcess {
public:
    HRESULT QueryRaster(ovuImage::IBitmapProcessRaster** raster) override;
    HRESULT GetName(QString* name) override;
    // Property 0 (access): VT_I2 1; property 1 (row alignment): VT_I2 5; else empty.
    HRESULT GetProperty(SHORT property, VARIANT* value) override;
    HRESULT Begin() override;
    HRESULT End() override;

    // True once a row came, even one of no bytes.
    bool RowsSeen() const { return m_raster.m_rowsSeen; }
    // The digest of the rows so far; starts the digest afresh.
    void Final(unsigned char digest[16]) { m_md5.Final(digest); }

    class Raster final : public ovuImage::IBitmapProcessRaster {
    public:
        explicit Raster(CMD5& md5) : m_md5(md5) {}
        HRESULT GetPixelFormat(LONG* format) override;
        HRESULT GetChannelOffsets(LONG* red, LONG* green, LONG* blue) override;
        HRESULT GetRowOrder(LONG* order) override;
        // The record: a 16-bit little-endian byte count n, then the n pixel bytes.
        HRESULT ProcessRow(LONG row, BYTE* record) override;

    private:
        friend class CBmpCalcKey;
        CMD5& m_md5;
        bool m_rowsSeen = false;
    };

private:
    CMD5 m_md5;
    Raster m_raster{m_md5};
};

// The raster key: ToBase64UrlId of the MD5 of the rows the engine hands to CBmpCalcKey.
// When the engine refuses the processor or hands over no row, the MD5 of the picture
// encoded as a PNG file (SaveEncodedToStream, file type 75, 0 bits per pixel, quality -1)
// instead. Empty for a null picture, one without the extended interface, or when the
// encoding fails too. Never raises for the engine's failures.
CStringW CalcBitmapKey(const ovuImage::ImagePtr& picture);

// The stream key: GuidToIdString of the MD5 of the engine's own picture form
// (SaveToStream). Empty for a null picture; a failing save raises `_com_error` with the
// id of IImage.
CStringW CalcBitmapStreamKey(const ovuImage::ImagePtr& picture);
