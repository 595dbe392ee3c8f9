/*
 * Derives key text from a picture's content by MD5, in two forms that cannot stand in for each
 * other. CalcBitmapKey hashes raster rows through CBmpCalcKey and writes the digest as URL-style
 * Base64; CalcBitmapStreamKey hashes the saved stream form and writes it as a GUID. The first
 * reports failure as empty text, the second raises unless the picture is null.
 */
#include "document/resources/bitmapkey.h"

#include "document/details/details.h"
#include "foundation/base64.h"
#include "foundation/comerror.h"
#include "platform/guid.h"
#include "platform/storage/bytestreams.h"

#include <QString>

namespace {

CStringW Widened(const CStringA& text)
{
    return CStringW(text.begin(), text.end());
}

} // namespace

HRESULT CBmpCalcKey::ProcessRow(LONG, BYTE* record)
{
    if (!record)
        return E_POINTER;
    // The row starts with its length, low byte first: 0x2C, 0x01 gives 44 + 256 = 300 bytes,
    // hashed from offset 2.
    const std::size_t count = std::size_t(record[0]) | std::size_t(record[1]) << 8;
    m_md5.Update(record + 2, count);
    m_rowsSeen = true;
    return S_OK;
}

CStringW CalcBitmapKey(const ovuImage::ImagePtr& picture)
{
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        return CStringW();
    unsigned char digest[16];
    {
        CBmpCalcKey processor;
        // Success without a single row would hash nothing and give the same key to each such
        // picture, so that case falls to the PNG encoding below.
        if (SUCCEEDED(extended->ProcessBitmap(&processor, ovuImage::PROCESS_RASTER)) && processor.RowsSeen()) {
            processor.Final(digest);
            return Widened(ToBase64UrlId(digest));
        }
    }
    CMD5_IStream stream;
    if (FAILED(extended->SaveEncodedToStream(&stream, ovuImage::FILETYPE_PNG, 0, -1)))
        return CStringW();
    const QByteArray encoded = stream.GetDigest();
    return Widened(ToBase64UrlId(reinterpret_cast<const unsigned char*>(encoded.constData())));
}

CStringW CalcBitmapStreamKey(const ovuImage::ImagePtr& picture)
{
    if (!picture)
        return CStringW();
    std::shared_ptr<ovuImage::IImageExtended> extended;
    HRESULT hr = ovuImage::QueryInterface(picture, &extended);
    CMD5_IStream stream;
    if (SUCCEEDED(hr))
        hr = extended->SaveToStream(&stream, 0);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
    const QByteArray digest = stream.GetDigest();
    return Widened(GuidToIdString(GuidFromBytes(reinterpret_cast<const BYTE*>(digest.constData()))));
}
