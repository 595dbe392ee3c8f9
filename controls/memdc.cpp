/*
 * Draws off screen and moves pixels between painters, images and pixmaps. CMemDC maps its
 * rectangle to device pixels, gives callers a painter on a buffer of that size and puts the buffer
 * on the target when flushed. CBitmapDC owns raw 24-bit rows, wraps them in a QImage without
 * copying and starts a flipped painter on first use. Because painter, image and bytes depend on
 * one another, they must be torn down in that order. The two free functions save a rectangle of
 * pixels and put it back.
 */
#include "controls/memdc.h"

#include <QPaintDevice>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <limits>
#include <new>

namespace {

// The pixels of a device a painter or a caller can read back; null when there are none.
const QImage* ImageOf(const QPaintDevice* device)
{
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

const QPixmap* PixmapOf(const QPaintDevice* device)
{
    return device && device->devType() == QInternal::Pixmap ? static_cast<const QPixmap*>(device) : nullptr;
}

// Dots per inch to pixels per metre, rounded as the platform's MulDiv(dpi, 1000, 254).
int32_t PelsPerMeter(int dotsPerInch)
{
    return int32_t(std::lround(double(dotsPerInch) * 1000.0 / 254.0));
}

} // namespace

CMemDC::CMemDC(QPainter& target, const QRect& rectangle, bool copy) : m_target(target)
{
    if (!target.isActive() || rectangle.isEmpty())
        return;
    const QTransform toDevice = target.combinedTransform();
    // The buffer is sized in device pixels, so a scaled target loses no detail; under a rotation
    // this is the bounding box of the turned rectangle.
    m_deviceRect = toDevice.mapRect(rectangle);
    if (m_deviceRect.isEmpty())
        return;

    auto buffer = std::make_unique<QImage>(m_deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    if (buffer->isNull())
        return;
    const QPaintDevice* device = target.device();
    if (copy && ImageOf(device)) {
        *buffer = ImageOf(device)->copy(m_deviceRect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_copied = true;
    } else if (copy && PixmapOf(device)) {
        *buffer = PixmapOf(device)->copy(m_deviceRect).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_copied = true;
    } else {
        buffer->fill(Qt::transparent);
    }
    m_buffer = std::move(buffer);

    m_painter.begin(m_buffer.get());
    // The target's logical coordinates, moved so that the rectangle's place is the buffer's origin.
    m_painter.setTransform(toDevice * QTransform::fromTranslate(-m_deviceRect.x(), -m_deviceRect.y()));
    // A newly begun painter has default settings, so the target's are carried over to make drawing
    // look the same with or without the buffer.
    m_painter.setFont(target.font());
    m_painter.setPen(target.pen());
    m_painter.setBrush(target.brush());
    m_painter.setRenderHints(target.renderHints());
}

// Members are destroyed in reverse order of declaration: m_painter goes before m_buffer, so the
// painter ends while its image still exists. Keep that order in the class.
CMemDC::~CMemDC() = default;

bool CMemDC::Flush()
{
    if (!m_buffer)
        return true;
    m_target.save();
    // m_deviceRect is already in device pixels; with the target's transforms left on, the position
    // would be transformed a second time.
    m_target.setViewTransformEnabled(false);
    m_target.setWorldMatrixEnabled(false);
    // A copied buffer already contains the old pixels, so it replaces them; a transparent one is
    // blended. The buffer is not cleared afterwards, so a second Flush blends translucent pixels
    // again.
    m_target.setCompositionMode(m_copied ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
    m_target.drawImage(m_deviceRect.topLeft(), *m_buffer);
    m_target.restore();
    return true;
}

CBitmapDC::~CBitmapDC()
{
    Release();
}

void CBitmapDC::Release()
{
    if (m_painter.isActive())
        m_painter.end();
    // The image only wraps m_bits, so it goes before the bytes do, and the painter on it has ended
    // before that.
    m_surface.reset();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_bits);
    m_header = BitmapInfoHeader();
    m_resolutionX = 0;
    m_resolutionY = 0;
}

int CBitmapDC::Stride() const
{
    // Rounds the row up to a multiple of 4: a width of 5 takes 15 bytes, and (15 + 3) / 4 * 4 =
    // 16.
    return (m_header.width * 3 + 3) / 4 * 4;
}

bool CBitmapDC::Create(int resolutionX, int resolutionY, int width, int height)
{
    Release();
    if (width <= 0 || height <= 0)
        return false;
    // Computed in 64 bits so that a huge width cannot overflow before the check below, which also
    // keeps the int arithmetic of Stride() in range.
    const int64_t stride = (int64_t(width) * 3 + 3) / 4 * 4;
    if (stride * height > std::numeric_limits<int>::max())
        return false;
    try {
        m_bits.resize(size_t(stride * height));
    } catch (const std::bad_alloc&) {
        return false; // Reported as a failed creation, as the platform's section allocation.
    }

    m_header.width = width;
    m_header.height = height;
    m_header.xPelsPerMeter = PelsPerMeter(resolutionX);
    m_header.yPelsPerMeter = PelsPerMeter(resolutionY);
    // Qt's BGR888 keeps blue, green, red in memory: the DIB's byte order.
    m_surface = std::make_unique<QImage>(m_bits.data(), width, height, int(stride), QImage::Format_BGR888);
    m_resolutionX = resolutionX;
    m_resolutionY = resolutionY;
    return true;
}

QPainter& CBitmapDC::Painter()
{
    // Without a buffer the painter is returned inactive. The flip maps y to height - y: at height
    // 10 the picture's top row, y 0 to 1, lands on 10 to 9, the last stored row. It is set only at
    // begin, so a caller that replaces the transform loses it.
    if (!m_painter.isActive() && m_surface) {
        m_painter.begin(m_surface.get());
        // y down in the picture is up in the stored rows.
        m_painter.setTransform(QTransform(1, 0, 0, -1, 0, m_header.height));
    }
    return m_painter;
}

QImage CBitmapDC::Picture() const
{
    return m_surface ? m_surface->mirrored(false, true) : QImage();
}

void CBitmapDC::DetachBitmap(QImage* receiver)
{
    if (m_painter.isActive())
        m_painter.end();
    // The picture has to be taken before Release, which drops the surface it is made from.
    if (receiver)
        *receiver = Picture();
    Release();
}

bool CopyDCToBitmap(QImage& bitmap, const QPaintDevice* source, const QRect& rectangle)
{
    bitmap = QImage();
    if (!source || rectangle.isEmpty())
        return false;
    if (const QImage* image = ImageOf(source))
        bitmap = image->copy(rectangle);
    else if (const QPixmap* pixmap = PixmapOf(source))
        bitmap = pixmap->copy(rectangle).toImage();
    else if (source->devType() == QInternal::Widget)
        // Not from inside the widget's own paint event: grabbing paints it again.
        bitmap = const_cast<QWidget*>(static_cast<const QWidget*>(source))->grab(rectangle).toImage();
    return !bitmap.isNull();
}

bool DrawBitmapToDC(const QImage* bitmap, QPainter& target, const QRect& rectangle)
{
    if (!target.isActive())
        return false;
    if (!bitmap || bitmap->isNull() || rectangle.isEmpty())
        return true;
    target.save();
    target.setCompositionMode(QPainter::CompositionMode_Source);
    // The source rectangle cuts a larger bitmap down to the rectangle's size; nothing is scaled.
    target.drawImage(rectangle.topLeft(), *bitmap, QRect(QPoint(0, 0), rectangle.size()));
    target.restore();
    return true;
}
