#include "imaging/picture.h"

#include "imaging/answer.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <new>

namespace ovuImage {

namespace {

// The content key every drawing object keeps.
class KeyedObject : public IDrawObject, public IObjectKey {
public:
    HRESULT Reset(LONG reserved) override
    {
        if (reserved != 0)
            return E_INVALIDARG;
        m_key.fill(0);
        m_keyed = false;
        return S_OK;
    }
    HRESULT SetKey(const BYTE* key) override
    {
        if (!key)
            return E_POINTER;
        std::copy_n(key, m_key.size(), m_key.begin());
        m_keyed = true;
        return S_OK;
    }
    HRESULT GetKey(BYTE* key) override
    {
        if (!key)
            return E_POINTER;
        std::copy(m_key.begin(), m_key.end(), key);
        return m_keyed ? S_OK : S_FALSE;
    }

private:
    std::array<BYTE, 16> m_key = {};
    bool m_keyed = false;
};

class BitmapDrawObject final : public KeyedObject, public IBitmapDrawObject {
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
        return OutOfMemoryAsError([&] {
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
        });
    }
    HRESULT GetImage(ImagePtr* image) override
    {
        return Answer(image, m_image);
    }
    HRESULT SetImage(const ImagePtr& image) override
    {
        m_image = image;
        return S_OK;
    }

private:
    ImagePtr m_image;
};

class VectorDrawObject final : public KeyedObject, public IVectorDrawObject {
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
        return Answer(vector, m_vector);
    }
    HRESULT SetVector(const VectorImagePtr& vector) override
    {
        m_vector = vector;
        return S_OK;
    }

private:
    VectorImagePtr m_vector;
};

} // namespace

HRESULT CreateBitmapDrawObject(std::shared_ptr<IBitmapDrawObject>* object)
{
    return AnswerNew<BitmapDrawObject>(object);
}

HRESULT CreateVectorDrawObject(std::shared_ptr<IVectorDrawObject>* object)
{
    return AnswerNew<VectorDrawObject>(object);
}

} // namespace ovuImage
