/*
 * Draws a button with a colour swatch and runs the colour chooser on a click. The chosen colour
 * goes through Choose, which ignores one equal to the current colour and otherwise stores it with
 * SetColour before emitting colourChanged.
 */
#include "controls/colourpicker.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

// Red is the low byte: 0x000080FF gives red 255, green 128, blue 0.
QColor ToQColor(DWORD colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

DWORD FromQColor(const QColor& colour)
{
    return DWORD(colour.red()) | (DWORD(colour.green()) << 8) | (DWORD(colour.blue()) << 16);
}

} // namespace

CColourPicker::CColourPicker(QWidget* parent) : QToolButton(parent)
{
    setMinimumSize(40, 22);
    connect(this, &QToolButton::clicked, this, &CColourPicker::OnClicked);
}

void CColourPicker::SetColour(DWORD colour)
{
    m_colour = colour & 0x00FFFFFF;
    update();
}

void CColourPicker::Choose(DWORD colour)
{
    // Masked before the comparison because m_colour has no top byte; 0xFF000000 would otherwise
    // count as a change from black.
    colour &= 0x00FFFFFF;
    if (colour == m_colour)
        return;
    SetColour(colour);
    emit colourChanged(m_colour);
}

void CColourPicker::OnClicked()
{
    const QColor chosen = QColorDialog::getColor(ToQColor(m_colour), this);
    // Cancelling the chooser yields an invalid colour, which changes nothing.
    if (chosen.isValid())
        Choose(FromQColor(chosen));
}

void CColourPicker::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    painter.fillRect(swatch, isEnabled() ? ToQColor(m_colour) : palette().color(QPalette::Disabled, QPalette::Button));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
