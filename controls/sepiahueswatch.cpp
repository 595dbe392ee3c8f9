/*
 * Paints a strip of hues and turns mouse positions on it into a hue. RenderSepiaHueBand fills the
 * pixels, OnCtlPaint keeps one rendering per look and draws the marker over it, and the mouse
 * handlers go through Apply, which stores, redraws and emits. Rendering, marker and hit test share
 * BandStart and BandDegrees, so the three stay in step.
 */
#include "controls/sepiahueswatch.h"

#include "controls/dialogunits.h"
#include "controls/frameedge.h"
#include "controls/hsv.h"

#include <QPainter>

namespace {

// The band covers hues -20 ... 380.
constexpr int BandDegrees = 400;
constexpr int BandStart = -20;

} // namespace

QImage RenderSepiaHueBand(QSize size, bool disabled)
{
    QImage band(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    for (int r = 0; r < h; ++r) {
        const float s = 0.1f + 0.4f * r / h;
        const float v = 0.9f - 0.29999995f * r / h;
        auto* line = reinterpret_cast<QRgb*>(band.scanLine(r));
        for (int c = 0; c < w; ++c) {
            // Adding 360 before the second modulo handles negative hues: column 0 gives -20, which
            // becomes 340.
            const int hue = ((c * BandDegrees / w + BandStart) % 360 + 360) % 360;
            QRgb colour = HsvToRgb(hue, s, v);
            if (disabled) {
                const int grey = int(0.3 * qRed(colour) + 0.59 * qGreen(colour) + 0.11 * qBlue(colour));
                colour = qRgb(grey, grey, grey);
            }
            line[c] = colour;
        }
    }
    return band;
}

int SepiaHueAt(int x, int bandWidth)
{
    if (bandWidth <= 0)
        return 0;
    // Clamped, not wrapped: on a 400-pixel band x 10 gives -10 and so 0, and x 390 gives 370 and
    // so 359.
    return qBound(0, x * BandDegrees / bandWidth + BandStart, 359);
}

CSepiaHueSwatchCtl::CSepiaHueSwatchCtl(EventSource* events) : COwnerCtl(nullptr, events) {}

void CSepiaHueSwatchCtl::OnCtlPaint(QPainter& dc, const QRect& client, const QRect&)
{
    const QPalette& colours = palette();
    dc.fillRect(client, colours.color(QPalette::Button));
    dc.fillRect(client.adjusted(1, 1, -1, -1), Qt::black);
    const QRect band = client.adjusted(2, 2, -2, -2);
    if (band.isEmpty())
        return;

    QImage& cached = m_band[isEnabled() ? 0 : 1];
    // A band of another size (the control was resized) is rendered again.
    if (cached.isNull() || cached.size() != band.size())
        cached = RenderSepiaHueBand(band.size(), !isEnabled());
    dc.drawImage(band.topLeft(), cached);

    const int m = GetDialogBaseUnits().x * 6 / 4;
    // Centres the marker on the hue: with a 400-pixel band starting at 2, hue 100 and m 12, the
    // left edge is 400 * 120 / 400 + 2 - 6 = 116.
    const int left = band.width() * (m_hue - BandStart) / BandDegrees + band.left() - m / 2;
    const QRect marker(left, band.top() - 2, m, band.height() + 4);
    const QColor light = colours.color(QPalette::Light);
    const QColor shadow = colours.color(QPalette::Dark);
    DrawFrameEdge(dc, marker, light, shadow);
    DrawFrameEdge(dc, marker.adjusted(1, 1, -1, -1), shadow, light);
}

void CSepiaHueSwatchCtl::Apply(int x)
{
    const int hue = SepiaHueAt(x, ClientRect().width() - 4);
    // A drag across pixels of the same hue neither redraws nor emits.
    if (hue == m_hue)
        return;
    m_hue = hue;
    Redraw();
    emit hueChanged(hue);
}

void CSepiaHueSwatchCtl::OnCtlLButtonDown(UINT, int x, int)
{
    // The press holds the mouse for the control until the release (Qt's implicit grab).
    m_tracking = true;
    Apply(x);
}

void CSepiaHueSwatchCtl::OnCtlMouseMove(UINT, int x, int)
{
    if (m_tracking)
        Apply(x);
}

void CSepiaHueSwatchCtl::OnCtlLButtonUp(UINT, int x, int)
{
    if (!m_tracking)
        return;
    // The release point is applied too, in case no move event reported it.
    Apply(x);
    m_tracking = false;
}
