#pragma once

// A strip showing a band of hues with a marker at the chosen hue, which the mouse drags.
// The band spans 400 degrees, 20 of wrap-around at each end; it is pale and bright at the
// top and stronger and darker at the bottom. Every change made with the mouse is emitted as
// hueChanged; setting the hue by program emits nothing.

#include "controls/ownerctl.h"

#include <QImage>

// The band of W x H pixels, in its enabled or its grey disabled look.
QImage RenderSepiaHueBand(QSize size, bool disabled);
// The hue at a client x of a strip whose band is bandWidth pixels wide: 0 ... 359.
int SepiaHueAt(int x, int bandWidth);

class CSepiaHueSwatchCtl : public COwnerCtl {
    Q_OBJECT

public:
    explicit CSepiaHueSwatchCtl(EventSource* events = GetAppEventSource());

    int GetHue() const { return m_hue; }
    // 0 ... 359; call Redraw to show it.
    void SetHue(int hue) { m_hue = hue; }

    // Whether the band of a look has been rendered and kept.
    bool HasCachedBand(bool disabled) const { return !m_band[disabled ? 1 : 0].isNull(); }

    void OnCtlPaint(QPainter& dc, const QRect& client, const QRect& update) override;
    void OnCtlLButtonDown(UINT flags, int x, int y) override;
    void OnCtlLButtonUp(UINT flags, int x, int y) override;
    void OnCtlMouseMove(UINT flags, int x, int y) override;

signals:
    void hueChanged(int hue);

private:
    void Apply(int x);

    int m_hue = 0;
    bool m_tracking = false;
    // The enabled and the disabled look.
    QImage m_band[2];
};
