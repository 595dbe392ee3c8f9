/*
 * Turns a dialog template's size from dialog units into pixels. Load picks or takes the template
 * and decides whether it is usable; GetSizeInPixels then scales its width and height by the base
 * units measured from its font.
 */
#include "modes/details/dialogtemplateinfo.h"

#include "controls/dialogunits.h"

#include <QFont>
#include <QFontMetrics>

namespace {

const DialogTemplate kTemplates[] = {
    // The details data view's form.
    {516, false, 1, 259, 213, true, 8, QStringLiteral("MS Shell Dlg"), 400, false},
};

} // namespace

bool CDialogTemplateInfo::Load(int number, int)
{
    for (const DialogTemplate& each : kTemplates)
        if (each.number == number)
            return Load(each);
    m_loaded = false;
    return false;
}

bool CDialogTemplateInfo::Load(const DialogTemplate& dialogTemplate)
{
    // The version counts only for extended templates; a plain one loads whatever its version says.
    m_loaded = !(dialogTemplate.extended && dialogTemplate.version != 1);
    m_template = dialogTemplate;
    return m_loaded;
}

QSize CDialogTemplateInfo::GetBaseUnits() const
{
    if (!m_template.setFont) {
        const DialogBaseUnits units = GetDialogBaseUnits();
        return QSize(units.x, units.y);
    }
    QFont font(m_template.face);
    font.setPointSize(m_template.pointSize);
    font.setWeight(m_template.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(m_template.italic);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages the 52 letters, rounded to the nearest pixel: 338 pixels give 13, then 14 / 2 = 7,
    // where the exact average is 6.5.
    return QSize((width / 26 + 1) / 2, metrics.height());
}

QSize CDialogTemplateInfo::GetSizeInPixels() const
{
    if (!m_loaded)
        return QSize(0, 0);
    const QSize base = GetBaseUnits();
    // A base unit is four horizontal or eight vertical dialog units. With base units of 6 x 13, a
    // 259 x 213 template gives 388 x 346, fractions dropped; multiplying first keeps the loss
    // below one pixel.
    return QSize(m_template.width * base.width() / 4, m_template.height * base.height() / 8);
}
