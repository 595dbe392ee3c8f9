/*
 * Implements the two drawing objects, one for pictures and one for vector pictures, as layers:
 * KeyedObject keeps the key, HeldDrawObject keeps the content and guards drawing, and the final
 * classes add the typed getter and setter. Which routine draws is fixed at compile time by a
 * template argument. Content must be set before Draw can succeed, while the key has no influence
 * on drawing.
 */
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
    // Forgets the key only; content held by a derived object stays and can still be drawn.
    HRESULT Reset(LONG reserved) override
    {
        if (reserved != 0)
            return E_INVALIDARG;
        m_key.fill(0);
        m_keyed = false;
        return S_OK;
    }
    // Reads 16 bytes from the pointer, as GetKey writes 16, so the caller's buffer must hold that
    // many.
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
        // Without a key the buffer still receives 16 zero bytes; S_FALSE is what tells this from a
        // set key of zeros.
        std::copy(m_key.begin(), m_key.end(), key);
        return m_keyed ? S_OK : S_FALSE;
    }

private:
    std::array<BYTE, 16> m_key = {};
    bool m_keyed = false;
};

HRESULT DrawPicture(const ImagePtr& image, QPainter* painter, const QRectF& target)
{
    // The cast yields null for an empty pointer as well as for another implementation of the
    // image, so both are refused as E_INVALIDARG.
    const auto* picture = dynamic_cast<const Picture*>(image.get());
    if (!picture)
        return E_INVALIDARG;
    return OutOfMemoryAsError([&] {
        const QImage pixels = picture->DrawablePixels();
        if (pixels.isNull())
            return E_FAIL;
        // An empty target is no error, but it is reported as S_FALSE only after the picture has
        // proved to have pixels.
        if (!target.isValid())
            return S_FALSE;
        // The smoothing hint is confined between save and restore, so the caller's painter keeps
        // its own settings.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, pixels, QRectF(pixels.rect()));
        painter->restore();
        return S_OK;
    });
}

HRESULT DrawVector(const VectorImagePtr& vector, QPainter* painter, const QRectF& target)
{
    return vector->Draw(painter, target);
}

// A drawing object over one held content (a picture or a vector picture) that `DrawHeld`
// draws: both kinds refuse to draw without a painter or a content, and hand the content out
// and take it in alike.
template <class Content, HRESULT (*DrawHeld)(const Content&, QPainter*, const QRectF&)>
class HeldDrawObject : public KeyedObject {
public:
    HRESULT Draw(QPainter* painter, const QRectF& target) override
    {
        if (!painter)
            return E_POINTER;
        if (!m_content)
            return E_FAIL;
        return DrawHeld(m_content, painter, target);
    }

protected:
    HRESULT GetContent(Content* content) const { return Answer(content, m_content); }
    // An empty pointer is accepted and clears the object; the next Draw then answers E_FAIL.
    HRESULT SetContent(const Content& content)
    {
        m_content = content;
        return S_OK;
    }

private:
    Content m_content;
};

class BitmapDrawObject final : public HeldDrawObject<ImagePtr, DrawPicture>, public IBitmapDrawObject {
public:
    HRESULT GetImage(ImagePtr* image) override { return GetContent(image); }
    HRESULT SetImage(const ImagePtr& image) override { return SetContent(image); }
};

class VectorDrawObject final : public HeldDrawObject<VectorImagePtr, DrawVector>, public IVectorDrawObject {
public:
    HRESULT GetVector(VectorImagePtr* vector) override { return GetContent(vector); }
    HRESULT SetVector(const VectorImagePtr& vector) override { return SetContent(vector); }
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
