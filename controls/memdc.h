#pragma once

// Off-screen drawing: a double buffer for flicker-free painting, a 24-bit pixel buffer that
// callers render into directly, and keeping a once-drawn background to put back later.

#include "platform/noncopyable.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class QPaintDevice;

// A double buffer over a rectangle of a target painter. Draw through Painter() in the
// target's own logical coordinates, then call Flush(): only Flush copies the buffer to the
// target; destroying the buffer never does, so an aborted paint leaves the target as it was.
//
// When no buffer can be made (an empty rectangle, an inactive target) Painter() is the target
// itself and Flush() answers true without copying.
//
// With `copy`, the buffer starts as the target's pixels under the rectangle when the target
// paints on an image or a pixmap, and Flush replaces those pixels. Otherwise (no copy, or a
// target such as a widget whose pixels cannot be read) the buffer starts transparent and
// Flush lays it over the target, so pixels left untouched keep what the target shows.
class CMemDC : private NonCopyable {
public:
    CMemDC(QPainter& target, const QRect& rectangle, bool copy = false);
    ~CMemDC();

    QPainter& Painter() { return m_buffer ? m_painter : m_target; }
    QPainter* operator->() { return &Painter(); }
    bool IsBuffered() const { return m_buffer != nullptr; }

    bool Flush();

private:
    QPainter& m_target;
    std::unique_ptr<QImage> m_buffer;
    QPainter m_painter;
    // The buffer's place on the target's device, in device pixels.
    QRect m_deviceRect;
    bool m_copied = false;
};

// The Windows bitmap information header of a CBitmapDC's pixels (40 bytes on disk and in a
// packed DIB), kept so that the pixels can be handed on in that form.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    // Positive: the rows are stored bottom-up.
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// A drawing surface over a 24-bit device-independent pixel buffer: rows bottom-up, 3 bytes a
// pixel in blue, green, red order, each row padded to a multiple of 4 bytes. Callers write
// the pixels through Bits() or draw through Painter(), in picture coordinates (y down).
//
// Rows and QImage: Surface() wraps the same memory, so its scan line y is the picture's row
// Height() - 1 - y (the surface is the picture upside down); Painter() draws through a flip,
// so drawing needs no care. Picture() gives the picture the right way up, as a copy.
class CBitmapDC : private NonCopyable {
public:
    ~CBitmapDC();

    // Makes a buffer of the size with the resolution in dots per inch (stored as pixels per
    // metre); the pixels are not cleared. False, with no buffer, for a size that is not
    // positive or too large to allocate. Creating again replaces the buffer.
    bool Create(int resolutionX, int resolutionY, int width, int height);
    bool IsCreated() const { return m_surface != nullptr; }

    const BitmapInfoHeader& Header() const { return m_header; }
    int ResolutionX() const { return m_resolutionX; }
    int ResolutionY() const { return m_resolutionY; }
    int Width() const { return m_header.width; }
    int Height() const { return m_header.height; }
    // Bytes from one stored row to the next.
    int Stride() const;
    // The first stored row is the bottom row of the picture. Null before Create.
    uint8_t* Bits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }

    // Active until the buffer is detached or destroyed; ends any painter begun on Surface().
    QPainter& Painter();
    QImage& Surface() { return *m_surface; }
    QImage Picture() const;

    // Ends drawing; with a receiver it takes the picture (the right way up), then the buffer
    // is released either way.
    void DetachBitmap(QImage* receiver);

private:
    void Release();

    BitmapInfoHeader m_header;
    int m_resolutionX = 0;
    int m_resolutionY = 0;
    std::vector<uint8_t> m_bits;
    std::unique_ptr<QImage> m_surface;
    QPainter m_painter;
};

// Keeps the rectangle of the source's pixels in `bitmap` (at its top-left). What `bitmap`
// held is dropped first, also when the copy fails; false (`bitmap` null) when the source is
// null, cannot be read (only images, pixmaps and widgets can) or the rectangle is empty.
bool CopyDCToBitmap(QImage& bitmap, const QPaintDevice* source, const QRect& rectangle);

// Puts the bitmap's top-left part back at the rectangle's top-left, the rectangle's size,
// replacing the pixels there; a null bitmap draws nothing. False only when the target is not
// painting.
bool DrawBitmapToDC(const QImage* bitmap, QPainter& target, const QRect& rectangle);
