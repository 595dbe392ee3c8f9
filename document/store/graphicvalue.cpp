#include "document/store/graphictypes.h"

#include "foundation/comerror.h"
#include "platform/storage/bytestreams.h"

#include <algorithm>
#include <cstring>

namespace {

// The drawing object of a bitmap or vector picture; none for a null picture.
template <class Object, class Picture>
ovuImage::DrawObjectPtr MakeDrawObject(HRESULT (*create)(std::shared_ptr<Object>*), const Picture& picture,
                                       HRESULT (Object::*set)(const Picture&), const IID& iid)
{
    if (!picture)
        return nullptr;
    std::shared_ptr<Object> object;
    HRESULT hr = create(&object);
    if (FAILED(hr) || FAILED(hr = ((*object).*set)(picture)))
        ThrowComError(hr, iid);
    return std::dynamic_pointer_cast<ovuImage::IDrawObject>(object);
}

// The picture a drawing object holds, into `picture`; false when the object is not of the
// kind. Raises a failing take.
template <class Object, class Picture>
bool TakePicture(const ovuImage::DrawObjectPtr& drawObject, HRESULT (Object::*take)(Picture*), const IID& iid,
                 Picture& picture)
{
    std::shared_ptr<Object> object;
    if (FAILED(ovuImage::QueryInterface(drawObject, &object)))
        return false;
    const HRESULT hr = ((*object).*take)(&picture);
    if (FAILED(hr))
        ThrowComError(hr, iid);
    return true;
}

// The picture encoded as a file of the type at the stream's position; raises what fails.
void Encode(const ovuImage::ImagePtr& picture, IStream& stream, LONG fileType, LONG quality)
{
    std::shared_ptr<ovuImage::IImageExtended> encoder;
    HRESULT hr;
    if (FAILED(hr = ovuImage::QueryInterface(picture, &encoder)) ||
        FAILED(hr = encoder->SaveEncodedToStream(&stream, fileType, 0, quality)))
        ThrowComError(hr, ovuImage::IID_IImageExtended);
}

} // namespace

CGraphicValue::CGraphicValue(const ovuImage::ImagePtr& picture, const GraphicKey& graphicKey)
    : CGraphicValue(picture, Transparency(), graphicKey)
{
}

CGraphicValue::CGraphicValue(const ovuImage::ImagePtr& picture, DWORD color, const GraphicKey& graphicKey)
    : CGraphicValue(picture, Transparency{color, nullptr}, graphicKey)
{
}

CGraphicValue::CGraphicValue(const ovuImage::ImagePtr& picture, const ovuImage::ImagePtr& maskPicture,
                             const GraphicKey& graphicKey)
    : CGraphicValue(picture, Transparency{ovuImage::NO_COLOR, maskPicture}, graphicKey)
{
}

CGraphicValue::CGraphicValue(const ovuImage::ImagePtr& picture, const Transparency& transparency,
                             const GraphicKey& graphicKey)
    : kind(Bitmap),
      drawObject(MakeDrawObject(&ovuImage::CreateBitmapDrawObject, picture, &ovuImage::IBitmapDrawObject::SetImage,
                                ovuImage::IID_IBitmapDrawObject)),
      bitmap(picture),
      transparencyColor(transparency.color),
      mask(transparency.mask),
      key(graphicKey)
{
}

CGraphicValue::CGraphicValue(const ovuImage::VectorImagePtr& vector, const GraphicKey& graphicKey)
    : kind(Vector),
      drawObject(MakeDrawObject(&ovuImage::CreateVectorDrawObject, vector, &ovuImage::IVectorDrawObject::SetVector,
                                ovuImage::IID_IVectorDrawObject)),
      vectorImage(vector),
      key(graphicKey)
{
}

// Kind 1: the bitmap as a JPEG file of quality 2, the colour (4 bytes, little-endian, -1
// too), then the mask as a PNG file. Kind 2: the vector picture's saved form. The pictures
// are taken back from the drawing object: that is what consumers draw.
const GraphicKey& CGraphicValue::GetKey()
{
    if (std::any_of(key.begin(), key.end(), [](BYTE b) { return b != 0; }) || !drawObject)
        return key;
    CMD5_IStream stream;
    if (kind == Bitmap) {
        ovuImage::ImagePtr picture;
        if (!TakePicture(drawObject, &ovuImage::IBitmapDrawObject::GetImage, ovuImage::IID_IBitmapDrawObject, picture))
            return key;
        Encode(picture, stream, ovuImage::FILETYPE_JPEG, 2);
        const BYTE color[4] = {BYTE(transparencyColor), BYTE(transparencyColor >> 8), BYTE(transparencyColor >> 16),
                               BYTE(transparencyColor >> 24)};
        if (const HRESULT hr = stream.Write(color, sizeof color, nullptr); FAILED(hr))
            ThrowComError(hr);
        if (mask)
            Encode(mask, stream, ovuImage::FILETYPE_PNG, -1);
    } else if (kind == Vector) {
        ovuImage::VectorImagePtr vector;
        if (!TakePicture(drawObject, &ovuImage::IVectorDrawObject::GetVector, ovuImage::IID_IVectorDrawObject, vector))
            return key;
        std::shared_ptr<ovuImage::IVectorPersist> persist;
        if (FAILED(ovuImage::QueryInterface(vector, &persist)))
            return key;
        if (const HRESULT hr = persist->Save(&stream, 0); FAILED(hr))
            ThrowComError(hr, ovuImage::IID_IVectorPersist);
    } else {
        return key;
    }
    const QByteArray digest = stream.GetDigest();
    std::memcpy(key.data(), digest.constData(), key.size());
    return key;
}
