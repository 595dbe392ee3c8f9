#include "render/designrender.h"

#include "render/comcheck.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "render/designdraw.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QPainter>

#include <cmath>
#include <algorithm>

using namespace ovuImage;

namespace {

} // namespace

ImageObjectPtr MakeBitmapFrame(const ImagePtr& image, const ImagePtr& mask, const ImagePtr& background,
                               const CCropScale& crop)
{
    ImageObjectPtr frame;
    if (FAILED(CreateImageObject(KIND_BITMAP_FRAME, &frame)) || !frame)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    CheckCom(std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(image));
    if (auto cropScale = std::dynamic_pointer_cast<IBitmapCropScale>(frame)) {
        CheckCom(cropScale->SetCropX(crop.CropX));
        CheckCom(cropScale->SetCropY(crop.CropY));
        CheckCom(cropScale->SetScale(crop.Scale));
    }
    if (crop.HasTrim && image)
        if (auto aspect = std::dynamic_pointer_cast<IBitmapAspectRatio>(frame)) {
            LONG width = 0;
            LONG height = 0;
            CheckCom(image->GetWidth(&width));
            CheckCom(image->GetHeight(&height));
            const bool landscape = height < width;
            const LONG larger = std::max(crop.TrimX, crop.TrimY);
            const LONG smaller = std::min(crop.TrimX, crop.TrimY);
            CheckCom(aspect->SetAspectWidth(landscape ? larger : smaller));
            CheckCom(aspect->SetAspectHeight(landscape ? smaller : larger));
            CheckCom(aspect->SetEnabled(1));
        }
    if (mask)
        CheckCom(std::dynamic_pointer_cast<IObjectMask>(frame)->SetMask(mask));
    if (background)
        CheckCom(std::dynamic_pointer_cast<IBitmapBackground>(frame)->SetBackground(background));
    return frame;
}

QImage RenderDesignToImage(CTheDocument* document, const ImageObjectPtr& design, int maxWidth, int maxHeight)
{
    int width = maxWidth;
    int height = maxHeight;
    TOvuSize e;
    if (design) {
        CheckCom(design->GetFrame(&e));
        const double scale = std::min(maxWidth / e.width, maxHeight / e.height);
        width = int(std::lround(e.width * scale));
        height = int(std::lround(e.height * scale));
    }
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!design)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    sRgbDevice device;
    if (document) {
        ImageSourceSpace source(document);
        DrawDesignFitted(&painter, device, source, design, image.rect(), 0);
    } else {
        sRgbSourceSpace source;
        DrawDesignFitted(&painter, device, source, design, image.rect(), 0);
    }
    return image;
}

ParseItemsPtr CollectDesignItems(const ImageObjectPtr& design, const QRect& rect)
{
    TOvuSize e;
    CheckCom(design->GetFrame(&e));
    const OvuFrame frame{e.units, e.width / 2, e.height / 2, e.width, e.height, 0};
    TOvuMapping mapping = InitMapping(rect);
    SetFrameMapping(&mapping, frame, FrameFromRect(rect, 0));
    ParseItemsPtr items;
    if (FAILED(CreateParseItems(&items)) || !items)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    CheckCom(design->Parse(items.get(), nullptr, mapping, frame, ObjectAttributes{1, frame}, PARSE_NESTED));
    return items;
}
