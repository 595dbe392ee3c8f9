/*
 * Shows a picture with its classic greys replaced by palette colours. The unmapped picture stays
 * in m_source and Refresh maps it afresh each time; mapping the shown copy again would fail,
 * because its greys are already gone.
 */
#include "controls/bitmapstatic.h"

#include <QEvent>
#include <QPalette>
#include <QPixmap>

namespace {

// The three classic shades and the palette roles that stand for them now.
struct Shade {
    QRgb grey;
    QPalette::ColorRole role;
};
constexpr Shade kShades[] = {
    {0x808080, QPalette::Dark},
    {0xC0C0C0, QPalette::Button},
    {0xDFDFDF, QPalette::Midlight},
};

// Compares the colour without its alpha, then puts the pixel's own alpha back. The first matching
// shade returns, so a mapped colour is not mapped a second time.
QRgb mapped(QRgb pixel, const QPalette& palette)
{
    for (const Shade& s : kShades)
        if ((pixel & 0xFFFFFF) == s.grey)
            return (pixel & 0xFF000000) | (palette.color(s.role).rgb() & 0xFFFFFF);
    return pixel;
}

} // namespace

QImage MapTo3DColors(const QImage& image, const QPalette& palette)
{
    if (image.isNull())
        return image;
    // Palette pictures need only their colour table changed; the pixel indexes stay.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB) {
        QImage out = image;
        QVector<QRgb> table = out.colorTable();
        for (QRgb& c : table)
            c = mapped(c, palette);
        out.setColorTable(table);
        return out;
    }
    // Other formats become 32-bit, so that a row can be read as QRgb values.
    QImage out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = mapped(line[x], palette);
    }
    return out;
}

CBitmapStatic::CBitmapStatic(QWidget* parent) : QLabel(parent) {}

void CBitmapStatic::SetBitmap(const QImage& image)
{
    m_source = image;
    Refresh();
}

// A failed load also takes away the picture shown before.
bool CBitmapStatic::LoadBitmap(const QString& path)
{
    const QImage image(path);
    SetBitmap(image);
    return !image.isNull();
}

void CBitmapStatic::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        Refresh();
}

void CBitmapStatic::Refresh()
{
    if (m_source.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(MapTo3DColors(m_source, palette())));
}
