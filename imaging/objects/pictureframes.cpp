/*
 * Draws, copies, saves and loads two kinds of object: one showing a bitmap picture, the other a
 * vector picture. A bitmap frame holds its picture directly or by file name, and a named file is
 * read only when drawing first asks Picture() for it. The picture, the file name and the failure
 * mark describe one source, so whatever changes the source sets all three. Drawing fits the
 * visible part of the picture into the frame's rectangle and passes pixels through the paint's
 * colour hook. Loading reads into locals and changes the frame only once everything has been
 * accepted.
 */
#include "imaging/objects/kindclasses.h"
#include "imaging/answer.h"
#include "imaging/objects/objectstream.h"
#include "imaging/objects/objectsupport.h"
#include "imaging/picturereader.h"
#include "platform/storage/bytestreams.h"

#include <QDataStream>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace ovuImage {

namespace {

// Gives null both for no picture and for a failed copy, so a copied frame never falls back to
// holding the original's picture object.
ImagePtr CopyImage(const ImagePtr& image)
{
    if (!image)
        return nullptr;
    ImagePtr copy;
    if (FAILED(CreateImage(&copy)) || FAILED(copy->CopyFrom(image.get())))
        return nullptr;
    return copy;
}

// FitRect treats FIT_NONE as fitting, but a frame without a mode of its own is to fill its
// rectangle, hence the change to FIT_STRETCH.
LONG FrameFitMode(LONG mode)
{
    return mode == FIT_NONE ? FIT_STRETCH : mode;
}

void DrawEmpty(const ObjectPaint& paint)
{
    if (paint.flags & DRAW_NO_PLACEHOLDERS)
        return;
    paint.painter->save();
    // A pen of width 0 is cosmetic: the outline stays one pixel wide whatever the painter's scale.
    paint.painter->setPen(QPen(paint.Color(QColor(160, 160, 160)), 0, Qt::DashLine));
    paint.painter->setBrush(Qt::NoBrush);
    paint.painter->drawRect(paint.rect);
    paint.painter->restore();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Bitmap frame

BitmapFrame::BitmapFrame() : CopiedKind(KIND_BITMAP_FRAME) {}

// The failure mark is copied too, so the copy does not try an unreadable file again. The reduced
// picture is left out; the copy builds its own when it needs one.
BitmapFrame::BitmapFrame(const BitmapFrame& other)
    : CopiedKind(other), IBitmapFrame(), IBitmapCropScale(), IBitmapAspectRatio(), IBitmapBackground(),
      m_image(CopyImage(other.m_image)), m_file(other.m_file), m_fileFailed(other.m_fileFailed),
      m_view(other.m_view),
      m_background(CopyImage(other.m_background))
{
}

HRESULT BitmapFrame::GetImage(ImagePtr* image)
{
    return Answer(image, m_image);
}

HRESULT BitmapFrame::SetImage(const ImagePtr& image)
{
    m_image = image;
    // The name must go, because SaveContent writes the picture itself only when there is no file
    // name.
    m_file.clear();
    m_fileFailed = false;
    // The size is set before Changed(), so anything that call sets off already finds the new size.
    AssignPictureSize(image);
    Changed();
    return S_OK;
}

HRESULT BitmapFrame::GetImageFile(QString* path)
{
    return Answer(path, m_file);
}

HRESULT BitmapFrame::SetImageFile(const QString& path)
{
    // Picture() answers m_image whenever it is set, so the old picture must go or the new file
    // would never be read. Setting the same path again therefore also forces a fresh read.
    m_image.reset();
    m_file = path;
    m_fileFailed = false;
    // The size is known from the file's header, so holders fit the frame before it is read.
    const QSize size = BoundedImageReader(path)->size();
    // An unreadable header leaves the size as it was and is not reported here; the failure shows
    // up when Picture() loads the file.
    if (size.isValid() && !size.isEmpty())
        AssignSize(TOvuSize{UNITS_DEVICE, double(size.width()), double(size.height()), 0.0});
    Changed();
    return S_OK;
}

ImagePtr BitmapFrame::Picture()
{
    // A failed file is not tried again at every repaint; SetImage, SetImageFile and LoadContent
    // clear the mark.
    if (m_image || m_file.isEmpty() || m_fileFailed)
        return m_image;
    ImagePtr image;
    HRESULT hr = CreateImage(&image);
    if (SUCCEEDED(hr))
        hr = image->LoadFile(m_file, 0);
    if (FAILED(hr)) {
        m_fileFailed = true;
        ReportPictureFailure(m_file, QStringLiteral("The picture \"%1\" cannot be read (error 0x%2); a placeholder "
                                                    "is drawn in its place.")
                                         .arg(m_file)
                                         .arg(quint32(hr), 8, 16, QLatin1Char('0')));
        return nullptr;
    }
    // The file name is kept beside the loaded picture, so the frame is still saved by name.
    m_image = image;
    return m_image;
}

// Works in picture pixels, and the result may reach outside the picture. For 200 x 100 pixels,
// cropX 0.1, cropY 0 and scale 0.5, the rectangle starts as (20, 0, 200, 100); gx is -50 and gy
// -25, which shrinks it around its centre to (70, 25, 100, 50). A scale above 1 widens it instead.
QRectF BitmapFrame::VisibleRect(const QSizeF& picture) const
{
    const double w = picture.width(), h = picture.height();
    QRectF r(w * m_view.cropX, h * m_view.cropY, w, h);
    const double gx = w * (m_view.scale - 1) * 0.5, gy = h * (m_view.scale - 1) * 0.5;
    r.adjust(-gx, -gy, gx, gy);
    if (m_view.aspectEnabled && m_view.aspectWidth > 0 && m_view.aspectHeight > 0 && r.width() > 0 &&
        r.height() > 0) {
        // Cuts the largest rectangle of the wanted proportions around the same centre. For 1:1 on
        // (70, 25, 100, 50), k is 50 and the result is (95, 25, 50, 50). The tests above keep zero
        // out of the divisions.
        const double k = std::min(r.width() / m_view.aspectWidth, r.height() / m_view.aspectHeight);
        QRectF cut(0, 0, m_view.aspectWidth * k, m_view.aspectHeight * k);
        cut.moveCenter(r.center());
        r = cut;
    }
    return r;
}

HRESULT BitmapFrame::DrawContent(const ObjectPaint& paint)
{
    QPainter* painter = paint.painter;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps a clip the caller has already set. Each way out below must call
    // restore(), or this clip would stay on the caller's painter.
    painter->setClipRect(paint.rect, Qt::IntersectClip);
    // The background fills the whole rectangle, whatever the crop and fit mode, and shows through
    // where the picture is transparent or does not reach.
    if (m_background) {
        const QImage pixels = DrawablePixels(m_background.get());
        if (!pixels.isNull())
            painter->drawImage(paint.rect, paint.Image(pixels));
    }
    const ImagePtr picture = Picture();
    if (!picture) {
        // A named file that could not be read gets the crossed box; a frame that simply has no
        // picture gets the dashed outline.
        if (m_fileFailed)
            DrawPlaceholder(painter, paint.rect);
        else
            DrawEmpty(paint);
        painter->restore();
        return S_OK;
    }
    const QImage pixels = DrawablePixels(picture.get());
    if (pixels.isNull()) {
        DrawEmpty(paint);
        painter->restore();
        return S_OK;
    }
    const QRectF visible = VisibleRect(pixels.size());
    if (visible.width() > 0 && visible.height() > 0) {
        const QRectF target = FitRect(visible.size(), paint.rect, FrameFitMode([this] {
                                          LONG mode = FIT_NONE;
                                          const_cast<BitmapFrame*>(this)->GetFitMode(&mode);
                                          return mode;
                                      }()));
        // Only the part of the visible rectangle inside the picture is drawn; the rest stays
        // empty (or shows the background).
        const QRectF inside = visible.intersected(QRectF(QPointF(0, 0), QSizeF(pixels.size())));
        if (!inside.isEmpty()) {
            // Places the inner part by its share of the visible rectangle. If 200 pixels are seen
            // through a rectangle from -20 to 220 on a target 120 wide, kx is 0.5, so the picture
            // starts 10 from the target's left edge and is 100 wide.
            const double kx = target.width() / visible.width(), ky = target.height() / visible.height();
            const QRectF to(target.left() + (inside.left() - visible.left()) * kx,
                            target.top() + (inside.top() - visible.top()) * ky, inside.width() * kx,
                            inside.height() * ky);
            // A picture much larger than its place is reduced by averaging first: the
            // painter's sampling would alias it, and the colour hook then has less to do.
            const QSizeF onDevice = painter->transform().mapRect(to).size();
            // Both directions must shrink to less than half: 4000 x 3000 pixels shown on 1000 x
            // 750 are reduced first, while a reduction to exactly half is left to the painter.
            if (onDevice.width() * 2 < inside.width() && onDevice.height() * 2 < inside.height()) {
                // Rounding up with a minimum of 1 keeps a very thin picture from being scaled to
                // an empty image.
                const QSize reduced(std::max(1, int(std::ceil(onDevice.width()))),
                                    std::max(1, int(std::ceil(onDevice.height()))));
                const QRect source = inside.toAlignedRect();
                // The reduced picture is reused until the pixels, the part shown or the size on
                // the device changes; cacheKey() stands for the pixel content.
                if (m_reducedKey != pixels.cacheKey() || m_reducedSource != source || m_reduced.size() != reduced) {
                    m_reduced = pixels.copy(source).scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    m_reducedKey = pixels.cacheKey();
                    m_reducedSource = source;
                }
                // The colour hook runs on the kept picture at each drawing, so m_reduced itself
                // stays free of any one paint's colours.
                painter->drawImage(to, paint.Image(m_reduced));
            } else {
                painter->drawImage(to, paint.Image(pixels), inside);
            }
        }
    }
    painter->restore();
    return S_OK;
}

#define OVU_GET(Type, Name, field)                                                                                     \
    HRESULT BitmapFrame::Get##Name(Type* value) { return Answer(value, field); }
// The check is pasted into the setter's body, so it has to name its argument `value`. A refused
// value leaves the field unchanged.
#define OVU_SET(Type, Name, field, check)                                                                              \
    HRESULT BitmapFrame::Set##Name(Type value) { return (check) ? Set(field, value) : E_INVALIDARG; }
// The limits match those in LoadContent, so a view that was set can also be loaded again. An
// aspect side of 0 is accepted and makes VisibleRect skip the aspect cut.
OVU_GET(double, CropX, m_view.cropX)
OVU_SET(double, CropX, m_view.cropX, std::isfinite(value))
OVU_GET(double, CropY, m_view.cropY)
OVU_SET(double, CropY, m_view.cropY, std::isfinite(value))
OVU_GET(double, Scale, m_view.scale)
OVU_SET(double, Scale, m_view.scale, std::isfinite(value) && value > 0)
OVU_GET(LONG, AspectWidth, m_view.aspectWidth)
OVU_SET(LONG, AspectWidth, m_view.aspectWidth, value >= 0)
OVU_GET(LONG, AspectHeight, m_view.aspectHeight)
OVU_SET(LONG, AspectHeight, m_view.aspectHeight, value >= 0)
OVU_GET(LONG, Enabled, m_view.aspectEnabled)
OVU_SET(LONG, Enabled, m_view.aspectEnabled, true)
#undef OVU_GET
#undef OVU_SET

HRESULT BitmapFrame::GetBackground(ImagePtr* image)
{
    return Answer(image, m_background);
}

HRESULT BitmapFrame::SetBackground(const ImagePtr& image)
{
    return Replace(m_background, image);
}

// Fields: picture (image or none), file name, crop x, crop y, scale (double), aspect width,
// height, enabled (int32), background (image or none). A named file that was read is kept
// by name only.
HRESULT BitmapFrame::SaveContent(QDataStream& stream) const
{
    HRESULT hr = objectstream::WriteImage(stream, m_file.isEmpty() ? m_image : ImagePtr());
    if (FAILED(hr))
        return hr;
    objectstream::WriteString(stream, m_file);
    stream << m_view.cropX << m_view.cropY << m_view.scale << qint32(m_view.aspectWidth)
           << qint32(m_view.aspectHeight) << qint32(m_view.aspectEnabled);
    return objectstream::WriteImage(stream, m_background);
}

HRESULT BitmapFrame::LoadContent(QDataStream& stream)
{
    // Everything is read into locals, so a damaged stream leaves the frame as it was.
    ImagePtr image, background;
    QString file;
    View view;
    if (!objectstream::ReadImage(stream, &image) || !objectstream::ReadString(stream, &file))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    stream >> view.cropX >> view.cropY >> view.scale >> view.aspectWidth >> view.aspectHeight
        >> view.aspectEnabled;
    // The finite tests are needed beside the range tests, since NaN <= 0 is false and would pass.
    // The background is read last in the condition because it follows these fields in the stream.
    if (stream.status() != QDataStream::Ok || !std::isfinite(view.cropX) || !std::isfinite(view.cropY) ||
        !std::isfinite(view.scale) || view.scale <= 0 || view.aspectWidth < 0 || view.aspectHeight < 0 ||
        !objectstream::ReadImage(stream, &background))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    m_image = image;
    m_file = file;
    // Gives the named file a new chance; it is read at the next drawing, not here.
    m_fileFailed = false;
    m_view = view;
    m_background = background;
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Vector frame

VectorFrame::VectorFrame() : CopiedKind(KIND_VECTOR_FRAME) {}

VectorFrame::VectorFrame(const VectorFrame& other) : CopiedKind(other), IVectorFrame()
{
    // When the copy fails, m_image stays null and the new frame draws as an empty one.
    if (other.m_image) {
        VectorImagePtr copy;
        if (SUCCEEDED(CreateVectorImage(&copy)) && SUCCEEDED(copy->CopyFrom(other.m_image.get())))
            m_image = copy;
    }
}

HRESULT VectorFrame::GetImage(VectorImagePtr* image)
{
    return Answer(image, m_image);
}

HRESULT VectorFrame::SetImage(const VectorImagePtr& image)
{
    m_image = image;
    AssignPictureSize(image);
    Changed();
    return S_OK;
}

HRESULT VectorFrame::DrawContent(const ObjectPaint& paint)
{
    LONG w = 0, h = 0;
    // A picture without a positive width and height is treated like none, so FitRect is not given
    // an empty size.
    if (!m_image || FAILED(m_image->GetWidth(&w)) || FAILED(m_image->GetHeight(&h)) || w <= 0 || h <= 0) {
        DrawEmpty(paint);
        return S_OK;
    }
    LONG mode = FIT_NONE;
    GetFitMode(&mode);
    const QRectF target = FitRect(QSizeF(w, h), paint.rect, FrameFitMode(mode));
    QPainter* painter = paint.painter;
    painter->save();
    painter->setClipRect(paint.rect, Qt::IntersectClip);
    HRESULT hr;
    if (!paint.icm) {
        hr = m_image->Draw(painter, target);
    } else {
        // Colour management works on pixels: the drawing goes through a picture of its own.
        const QRect box = painter->transform().mapRect(target).toAlignedRect();
        // The limit is 33554432 pixels, about 134 MB at four bytes each. A box of 5000 x 5000 gets
        // a layer; one of 8000 x 5000 is drawn directly, without the colour hook. The 64-bit
        // product cannot wrap for large boxes.
        if (box.isEmpty() || qint64(box.width()) * box.height() > (qint64(1) << 25)) {
            hr = m_image->Draw(painter, target);
        } else {
            QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels; starting transparent lets what lies below show
            // wherever the drawing leaves gaps.
            layer.fill(Qt::transparent);
            {
                // The inner block ends this painter before the layer's pixels are read below.
                QPainter layerPainter(&layer);
                layerPainter.setRenderHints(painter->renderHints());
                // The shift comes after the painter's own transform, so a box whose corner is at
                // device pixel (300, 200) lands at (0, 0) of the layer.
                layerPainter.setTransform(painter->transform() *
                                          QTransform::fromTranslate(-box.left(), -box.top()));
                hr = m_image->Draw(&layerPainter, target);
            }
            // The layer is already in device pixels, so the transform must not apply a second
            // time; the clip set above still holds, and restore() brings the transform back.
            painter->resetTransform();
            painter->drawImage(box.topLeft(), paint.Image(layer));
        }
    }
    painter->restore();
    return hr;
}

// Fields: present u8, then the vector picture's saved form as bytes.
HRESULT VectorFrame::SaveContent(QDataStream& stream) const
{
    // A null m_image gives a null cast, so a frame without a picture is stored as the single byte
    // 0.
    auto persist = std::dynamic_pointer_cast<IVectorPersist>(m_image);
    if (!persist) {
        stream << quint8(0);
        return S_OK;
    }
    // Saved into memory first, since the length precedes the bytes and a failed Save must leave
    // nothing in the stream.
    QByteArray bytes;
    CBytes_IStream out(&bytes);
    const HRESULT hr = persist->Save(&out, 0);
    if (FAILED(hr))
        return hr;
    stream << quint8(1);
    objectstream::WriteBytes(stream, bytes);
    return S_OK;
}

HRESULT VectorFrame::LoadContent(QDataStream& stream)
{
    quint8 present = 0;
    stream >> present;
    if (stream.status() != QDataStream::Ok || present > 1)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // Stays null when the lead byte is 0, so loading such a stream also clears a picture the frame
    // held before.
    VectorImagePtr image;
    if (present) {
        QByteArray bytes;
        if (!objectstream::ReadBytes(stream, &bytes) || FAILED(CreateVectorImage(&image)))
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        auto persist = std::dynamic_pointer_cast<IVectorPersist>(image);
        CBytes_IStream in(&bytes);
        if (!persist || FAILED(persist->Load(&in, 0)))
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    m_image = image;
    return S_OK;
}

} // namespace ovuImage
