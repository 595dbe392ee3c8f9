#include "document/resources/graphicrecord.h"

#include "document/details/details.h"
#include "document/resources/bitmaprecord.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "platform/storage/bytestreams.h"

#include <cstring>

namespace {

constexpr WORD kSchema = 0x0100;
constexpr WORD kSchemaWithMask = 0x0200;

void Check(HRESULT hr, const IID& iid)
{
    if (FAILED(hr))
        ThrowComError(hr, iid);
}

} // namespace

void WriteGraphicRecord(const std::shared_ptr<IStream>& stream, bool previewOnly, const CGraphicValue& value,
                        DWORD previewBudget)
{
    ArchiveStream ar(stream);
    ar.WriteSchema(value.mask ? kSchemaWithMask : kSchema);
    ar << DWORD(value.kind) << DWORD(value.transparencyColor);
    if (value.mask) {
        std::shared_ptr<ovuImage::IImageExtended> ext;
        Check(ovuImage::QueryInterface(value.mask, &ext), ovuImage::IID_IImage);
        Check(value.mask->SetStreamOptions(0, 0), ovuImage::IID_IImage);
        Check(ext->SaveToStream(stream.get(), 0), ovuImage::IID_IImage);
    }
    if (value.kind == CGraphicValue::Bitmap) {
        WriteBitmapRecord(stream, previewOnly, value.bitmap, previewBudget);
    } else if (value.kind == CGraphicValue::Vector) {
        ar.WriteSchema(kSchema);
        const LONG p = ar.Seek(0, 1);
        ar << DWORD(0);
        std::shared_ptr<ovuImage::IVectorPersist> persist;
        if (SUCCEEDED(ovuImage::QueryInterface(value.vectorImage, &persist))) {
            Check(persist->Save(stream.get(), 0), ovuImage::IID_IVectorPersist);
            const LONG end = ar.Seek(0, 1);
            ar.Seek(p, 0);
            ar << DWORD(end - p - 4);
            ar.Seek(end, 0);
        }
    }
    ar.Truncate();
}

CObjectID MakeGraphicId(const CGraphicValue& value, DWORD previewBudget)
{
    auto stream = std::make_shared<CMD5_IStream>();
    WriteGraphicRecord(stream, false, value, previewBudget);
    const QByteArray digest = stream->GetDigest();
    GUID guid;
    std::memcpy(&guid, digest.constData(), sizeof guid);
    return CObjectID(QString::fromLatin1(QByteArray::fromStdString(GuidToIdString(guid))));
}
