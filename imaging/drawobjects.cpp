#include "imaging/picture.h"

#include <QPainter>

#include <new>

namespace ovuImage {

namespace {

class BitmapDrawObject final : public IDrawObject, public IBitmapDrawObject {
public:
    HRESULT Draw(QPainter* painter, const QRectF& target) override
    {
        if (!painter)
            return E_POINTER;
        if (!m_image)
            return E_FAIL;
        const auto* picture = dynamic_cast<const Picture*>(m_image.get());
        if (!picture)
            return E_INVALIDARG;
        try {
            const QImage pixels = picture->DrawablePixels();
            if (pixels.isNull())
                return E_FAIL;
            if (!target.isValid())
                return S_FALSE;
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, pixels, QRectF(pixels.rect()));
            painter->restore();
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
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
    HRESULT Draw(QPainter* painter, const QRectF& target) override
    {
        if (!painter)
            return E_POINTER;
        if (!m_vector)
            return E_FAIL;
        return m_vector->Draw(painter, target);
    }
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
