/*
 * Wraps the picture in a draw object made for this one call, fetches that object's drawing
 * interface and paints into the target, raising a COM error at the first failed step.
 */
#include "document/ui/bitmapdraw.h"

#include "foundation/comerror.h"

#include <QRectF>

void DrawBitmap(QPainter& painter, const ovuImage::ImagePtr& bitmap, const QRect& target)
{
    const auto check = [](HRESULT hr) {
        if (FAILED(hr))
            ThrowComError(hr, ovuImage::IID_IImage);
    };
    std::shared_ptr<ovuImage::IBitmapDrawObject> object;
    check(ovuImage::CreateBitmapDrawObject(&object));
    check(object->SetImage(bitmap));
    std::shared_ptr<ovuImage::IDrawObject> draw;
    check(ovuImage::QueryInterface(object, &draw));
    check(draw->Draw(&painter, QRectF(target)));
}
