#include "imaging/ovuimage.h"

#include <new>

namespace ovuImage {

namespace {

class BitmapDrawObject final : public IDrawObject, public IBitmapDrawObject {
public:
    HRESULT Draw(QPainter*, const QRectF&) override { return E_NOTIMPL; }
    HRESULT GetImage(ImagePtr* image) override
    {
        if (!image)
            return E_POINTER;
        *image = m_image;
        return S_OK;
    }
    HRESULT SetImage(const ImagePtr& image) override
    {
        m_image = image;
        return S_OK;
    }

private:
    ImagePtr m_image;
};

class VectorDrawObject final : public IDrawObject, public IVectorDrawObject {
public:
    HRESULT Draw(QPainter*, const QRectF&) override { return E_NOTIMPL; }
    HRESULT GetVector(VectorImagePtr* vector) override
    {
        if (!vector)
            return E_POINTER;
        *vector = m_vector;
        return S_OK;
    }
    HRESULT SetVector(const VectorImagePtr& vector) override
    {
        m_vector = vector;
        return S_OK;
    }

private:
    VectorImagePtr m_vector;
};

template <class Object, class Interface>
HRESULT Create(std::shared_ptr<Interface>* object)
{
    if (!object)
        return E_POINTER;
    try {
        *object = std::make_shared<Object>();
    } catch (const std::bad_alloc&) {
        object->reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

HRESULT CreateBitmapDrawObject(std::shared_ptr<IBitmapDrawObject>* object)
{
    return Create<BitmapDrawObject>(object);
}

HRESULT CreateVectorDrawObject(std::shared_ptr<IVectorDrawObject>* object)
{
    return Create<VectorDrawObject>(object);
}

} // namespace ovuImage
