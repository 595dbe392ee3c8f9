#pragma once

// Content keys of bitmaps: short texts naming a picture by what it shows, so that a job
// keeps one picture once however often it is added. The SQL stores use the raster key,
// the job-file stores the stream key; the two differ for one picture, so a key is only
// ever compared with keys of the same store.

#include "foundation/md5.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

// The bitmap processor behind the raster key: it digests the pixel bytes of every row the
// engine hands over (counted rows without padding, access 1 and alignment 5, what the keys
// stored in jobs were made with), in the order they come, and nothing else: not the count,
// not the row number. The digest is its own, or the caller's running one.
class CBmpCalcKey final : public CBgrRowProcessor {
public:
    CBmpCalcKey() : CBgrRowProcessor(1, 5), m_md5(m_own) {}
    explicit CBmpCalcKey(CMD5& running) : CBgrRowProcessor(1, 5), m_md5(running) {}

    // The record: a 16-bit little-endian byte count n, then the n pixel bytes.
    HRESULT ProcessRow(LONG row, BYTE* record) override;

    // True once a row came, even one of no bytes.
    bool RowsSeen() const { return m_rowsSeen; }
    // The digest of the rows so far; starts the digest afresh.
    void Final(unsigned char digest[16]) { m_md5.Final(digest); }

private:
    CMD5 m_own;
    CMD5& m_md5;
    bool m_rowsSeen = false;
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
