/*
 * Turns pictures and designs into images and lists the objects of a design. PoseImage cuts the
 * crop into a new picture, whereas MakeBitmapFrame keeps the picture whole and hands the crop to
 * the frame through SetFramePicture. RenderDesignToImage sizes a white image and lets
 * DrawDesignFitted paint into it. For walking a design, CollectDesignItems makes the parse,
 * ParseItemList turns it into a vector, and ObjectAndContainer resolves an item and its parent to
 * image objects.
 */
#include "render/designrender.h"

#include "render/comcheck.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "imaging/imagetools.h"
#include "imaging/objects/kinds.h"
#include "render/designdraw.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <algorithm>

using namespace ovuImage;

namespace {

// The comparison is exact, and a trim counts as a change even when nothing is moved or scaled.
bool IsIdentity(const CCropScale& crop)
{
    return crop.CropX == 0 && crop.CropY == 0 && crop.Scale == 1 && !crop.HasTrim;
}

} // namespace

// The order in which the two terms are stored does not matter: 2 and 3 give 3 by 2 for landscape
// and 2 by 3 otherwise.
QSize OrientedAspect(const CCropScale& crop, bool landscape)
{
    const int larger = int(std::max(crop.TrimX, crop.TrimY));
    const int smaller = int(std::min(crop.TrimX, crop.TrimY));
    return landscape ? QSize(larger, smaller) : QSize(smaller, larger);
}

ImagePtr PoseImage(const ImagePtr& image, const CCropScale& crop, LONG flags)
{
    if (!image || IsIdentity(crop))
        return image;
    LONG width = 0;
    LONG height = 0;
    CheckCom(image->GetWidth(&width));
    CheckCom(image->GetHeight(&height));
    // The products below multiply two pixel lengths and can pass 32 bits: 50000 times 50000 is 2.5
    // billion.
    const qint64 w = width;
    const qint64 h = height;
    // The visible area in the picture's pixels: moved by the crop, then grown (scale above 1)
    // or shrunk (below 1) about its centre.
    const qint64 dx = qint64(double(w) * crop.CropX);
    const qint64 dy = qint64(double(h) * crop.CropY);
    qint64 left = dx, top = dy, right = w + dx, bottom = h + dy;
    // Left minus right is negative, so a scale above 1 gives a positive growth. For a width of 100
    // without crop, scale 2 gives 50 and an area from -50 to 150; scale 0.5 gives -25 and an area
    // from 25 to 75.
    const qint64 growX = qint64(double(left - right) * (1 - crop.Scale) * 0.5);
    const qint64 growY = qint64(double(top - bottom) * (1 - crop.Scale) * 0.5);
    left -= growX;
    right += growX;
    top -= growY;
    bottom += growY;
    const qint64 rw = right - left;
    const qint64 rh = bottom - top;
    // Both lengths are divisors below, so an area shrunk to nothing must end here.
    if (rw <= 0 || rh <= 0)
        return nullptr;
    // Where the whole picture lies in an output of its size that the visible area fills.
    const qint64 pLeft = -(w * left / rw);
    // Continuing the width of 100: the area 25 to 75 puts the picture at -50 to 150, enlarged
    // twice, and the area -50 to 150 puts it at 25 to 75, with a margin on both sides.
    const qint64 pRight = w * (w - left) / rw;
    const qint64 pTop = -(h * top / rh);
    const qint64 pBottom = (h - top) * h / rh;
    QRect placement(int(pLeft), int(pTop), int(pRight - pLeft), int(pBottom - pTop));
    if (crop.HasTrim) {
        const QSize aspect = OrientedAspect(crop, width > height);
        placement = ScaleToFit(placement, aspect.width(), aspect.height());
    }
    if (placement.width() <= 0 || placement.height() <= 0)
        return nullptr;
    auto tools = std::dynamic_pointer_cast<IImageTools>(image);
    if (!tools)
        return nullptr;
    ImagePtr posed;
    CheckCom(tools->ExtractRegion(placement, flags, &posed));
    return posed;
}

void SetFramePicture(const ImageObjectPtr& frame, const ImagePtr& image, const ImagePtr& mask,
                     const ImagePtr& background, const CCropScale& crop)
{
    // A frame need not support every setting; one it has no interface for is skipped without an
    // error.
    if (auto cropScale = std::dynamic_pointer_cast<IBitmapCropScale>(frame)) {
        CheckCom(cropScale->SetCropX(crop.CropX));
        CheckCom(cropScale->SetCropY(crop.CropY));
        CheckCom(cropScale->SetScale(crop.Scale));
    }
    // Without a picture the terms cannot be oriented, so the aspect is left untouched.
    if (crop.HasTrim && image)
        if (auto aspect = std::dynamic_pointer_cast<IBitmapAspectRatio>(frame)) {
            LONG width = 0;
            LONG height = 0;
            CheckCom(image->GetWidth(&width));
            CheckCom(image->GetHeight(&height));
            const QSize terms = OrientedAspect(crop, height < width);
            CheckCom(aspect->SetAspectWidth(terms.width()));
            CheckCom(aspect->SetAspectHeight(terms.height()));
            CheckCom(aspect->SetEnabled(1));
        }
    // A null mask or background means no call at all, so whatever the frame already holds stays.
    if (mask)
        if (auto masked = std::dynamic_pointer_cast<IObjectMask>(frame))
            CheckCom(masked->SetMask(mask));
    if (background)
        if (auto withBackground = std::dynamic_pointer_cast<IBitmapBackground>(frame))
            CheckCom(withBackground->SetBackground(background));
}

ImageObjectPtr MakeBitmapFrame(const ImagePtr& image, const ImagePtr& mask, const ImagePtr& background,
                               const CCropScale& crop)
{
    ImageObjectPtr frame;
    if (FAILED(CreateImageObject(KIND_BITMAP_FRAME, &frame)) || !frame)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    CheckCom(std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(image));
    SetFramePicture(frame, image, mask, background, crop);
    return frame;
}

ImagePtr RenderDesignToImage(CTheDocument* document, const ImageObjectPtr& design, int maxWidth, int maxHeight)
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
    // A very flat design can round to zero pixels: 4000 by 1 fitted into 100 by 100 gives a height
    // of 0, raised to 1 here so that the image can exist.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    if (image.isNull())
        return nullptr;
    image.fill(Qt::white);
    if (design) {
        // The painter lives in this block so that it has finished with the image before the pixels
        // are handed to CreateImageFromPixels.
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
    }
    ImagePtr result;
    if (FAILED(CreateImageFromPixels(image, &result)))
        return nullptr;
    return result;
}

std::vector<ParseItemPtr> ParseItemList(const ParseItemsPtr& items)
{
    LONG count = 0;
    CheckCom(items->GetCount(&count));
    std::vector<ParseItemPtr> list;
    for (LONG i = 0; i < count; ++i) {
        std::shared_ptr<IUnknown> unknown;
        // Items are fetched by a zero-based index wrapped in a variant.
        CheckCom(items->GetItem(VariantFromI4(i), &unknown));
        if (auto item = std::dynamic_pointer_cast<IImageParseItem>(unknown))
            list.push_back(std::move(item));
    }
    return list;
}

// Either half can be null, and the container can be any image object, so a caller that wants a
// composite has to test for it, as FillComposite does.
std::pair<ImageObjectPtr, ImageObjectPtr> ObjectAndContainer(IImageParseItem& item, IImageParseItem& parent)
{
    std::shared_ptr<IUnknown> objectUnknown;
    std::shared_ptr<IUnknown> containerUnknown;
    CheckCom(item.GetObject(&objectUnknown));
    CheckCom(parent.GetObject(&containerUnknown));
    return {std::dynamic_pointer_cast<IImageObject>(objectUnknown),
            std::dynamic_pointer_cast<IImageObject>(containerUnknown)};
}

ParseItemsPtr CollectDesignItems(const ImageObjectPtr& design, const QRect& rect)
{
    TOvuSize e;
    CheckCom(design->GetFrame(&e));
    const OvuFrame frame{e.units, e.width / 2, e.height / 2, e.width, e.height, 0};
    TOvuMapping mapping = InitMapping(rect);
    // The rectangle is used as given; unlike DrawDesignFitted, nothing here fits it to the
    // design's proportions first.
    SetFrameMapping(&mapping, frame, FrameFromRect(rect, 0));
    ParseItemsPtr items;
    if (FAILED(CreateParseItems(&items)) || !items)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    CheckCom(design->Parse(items.get(), nullptr, mapping, frame, ObjectAttributes{1, frame}, PARSE_NESTED));
    return items;
}
