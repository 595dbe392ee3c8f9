#include "document/store/graphictypes.h"

#include "foundation/comerror.h"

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

const GraphicKey& CGraphicValue::GetKey()
{
    return key;
}
