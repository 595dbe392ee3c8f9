#include "document/resources/bitmapkey.h"

#include "document/details/details.h"
#include "foundation/base64.h"
#include "foundation/comerror.h"
#include "platform/guid.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"

#include <QString>

namespace {

// Access 1 and alignment 5 are what the keys stored in jobs were made with; the processor
// never changes a record, so the engine leaves the rows as they were.
constexpr SHORT kAccess = 1;
constexpr SHORT kCountedRows = 5;

CStringW Widened(const CStringA& text)
{
    return CStringW(text.begin(), text.end());
}

} // namespace

HRESULT CBmpCalcKey::QueryRaster(ovuImage::IBitmapProcessRaster** raster)
{
    if (!raster)
        return E_POINTER;
    *raster = &m_raster;
    return S_OK;
}

HRESULT CBmpCalcKey::GetName(QString* name)
{
    if (!name)
        return E_POINTER;
    *name = QString(QLatin1String(""));
    return S_OK;
}

HRESULT CBmpCalcKey::GetProperty(SHORT property, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantClear(value);
    if (property == ovuImage::PROP_ACCESS || property == ovuImage::PROP_ROW_ALIGNMENT) {
        value->vt = VT_I2;
        value->iVal = property == ovuImage::PROP_ACCESS ? kAccess : kCountedRows;
    }
    return S_OK;
}

HRESULT CBmpCalcKey::Begin()
{
    return S_OK;
}

HRESULT CBmpCalcKey::End()
{
    return S_OK;
}

HRESULT CBmpCalcKey::Raster::GetPixelFormat(LONG* format)
{
    if (!format)
        return E_POINTER;
    *format = 0;
    return S_OK;
}

HRESULT CBmpCalcKey::Raster::GetChannelOffsets(LONG* red, LONG* green, LONG* blue)
{
    if (!red || !green || !blue)
        return E_POINTER;
    *red = 2;
    *green = 1;
    *blue = 0;
    return S_OK;
}

HRESULT CBmpCalcKey::Raster::GetRowOrder(LONG* order)
{
    if (!order)
        return E_POINTER;
    *order = 0;
    return S_OK;
}

HRESULT CBmpCalcKey::Raster::ProcessRow(LONG, BYTE* record)
{
    if (!record)
        return E_POINTER;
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
