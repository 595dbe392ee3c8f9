#pragma once

// Dialog units of a dialog's font: a quarter of the average character width across, an
// eighth of the character height down. Dialog layouts are given in these units, so that
// they grow with the font.

#include <QFont>
#include <QFontMetrics>
#include <QRect>

struct DialogUnits {
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        baseX = metrics.averageCharWidth();
        baseY = metrics.height();
    }
    int x(double units) const { return int(baseX * units / 4 + 0.5); }
    int y(double units) const { return int(baseY * units / 8 + 0.5); }
    QRect rect(int left, int top, int width, int height) const { return QRect(x(left), y(top), x(width), y(height)); }

    int baseX = 0;
    int baseY = 0;
};
