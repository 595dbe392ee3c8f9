/*
 * Paints a tool button as a swatch of its current colour and changes that colour through a menu
 * built once in the constructor. Menu picks and the colour chooser both end in Pick, which stores
 * the colour through SetColor and then emits colorChanged. A direct call of SetColor only stores
 * and repaints, so a dialog can load a value without seeing it as an edit.
 */
#include "modes/designer/designcolorbutton.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

using ovuImage::COLORREF;

namespace {

// The bytes run blue, green, red, so 0x0000FF is red and 0xFF0000 is blue.
const COLORREF kPlainColors[] = {
    0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x0000FF, 0x008080, 0x00FFFF,
    0x008000, 0x00FF00, 0x808000, 0xFFFF00, 0x800000, 0xFF0000, 0x800080, 0xFF00FF,
};

QPixmap Swatch(COLORREF color)
{
    QPixmap swatch(14, 14);
    swatch.fill(ColorFromColorRef(color));
    QPainter painter(&swatch);
    painter.setPen(Qt::gray);
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return swatch;
}

} // namespace

CDesignColorButton::CDesignColorButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->addAction(QIcon(Swatch(0)), tr("Automatic"), this, [this] { Pick(kAutomaticColor); });
    menu->addSeparator();
    for (COLORREF color : kPlainColors)
        menu->addAction(QIcon(Swatch(color)), ColorFromColorRef(color).name(), this, [this, color] { Pick(color); });
    menu->addSeparator();
    menu->addAction(tr("More Colors ..."), this, [this] { PickMore(); });
    setMenu(menu);
}

void CDesignColorButton::SetColor(COLORREF color)
{
    // Only kAutomaticColor itself may carry a top byte: 0x12345678 is stored as 0x345678.
    m_color = color == kAutomaticColor ? color : color & 0xFFFFFF;
    update();
}

void CDesignColorButton::SetAutomaticShown(COLORREF color)
{
    m_automaticShown = color;
    // Relies on the automatic entry being the first action that the constructor adds.
    menu()->actions().first()->setIcon(QIcon(Swatch(color)));
    update();
}

void CDesignColorButton::Pick(COLORREF color)
{
    SetColor(color);
    emit colorChanged(m_color);
}

void CDesignColorButton::PickMore()
{
    const QColor start = ColorFromColorRef(m_color == kAutomaticColor ? m_automaticShown : m_color);
    const QColor chosen = QColorDialog::getColor(start, this);
    // A cancelled chooser gives an invalid colour; the old one then stays and no signal goes out.
    if (chosen.isValid())
        Pick(ColorRefFromColor(chosen));
}

QSize CDesignColorButton::sizeHint() const
{
    return QSize(48, QToolButton::sizeHint().height());
}

void CDesignColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The wider right margin leaves the style's menu arrow uncovered.
    QRect swatch = rect().adjusted(5, 5, -18, -5);
    if (!isEnabled()) {
        painter.fillRect(swatch, palette().color(QPalette::Disabled, QPalette::Button));
    } else {
        painter.fillRect(swatch, ColorFromColorRef(m_color == kAutomaticColor ? m_automaticShown : m_color));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
