#include "modes/common/findpane.h"

#include "foundation/myexception.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

void CModeFindPane::SetActive(bool active)
{
    m_active = active;
    if (!active)
        HidePopups();
    UpdateButtons();
}

void CModeFindPane::AddStepButtons(const QRect& previous, const QRect& next, int previousCommand, int nextCommand)
{
    const auto add = [this](const QRect& place, Qt::ArrowType arrow, const QString& tip, int command) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        button->setGeometry(place);
        connect(button, &QToolButton::clicked, this, [this, command] { RunCommand([&] { OnCommand(command); }); });
        return button;
    };
    m_previous = add(previous, Qt::LeftArrow, QStringLiteral("Previous"), previousCommand);
    m_next = add(next, Qt::RightArrow, QStringLiteral("Next"), nextCommand);
}

void CModeFindPane::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

void CModeFindPane::Focus(QLineEdit* edit)
{
    edit->selectAll();
    edit->setFocus();
}

CObjectID CModeFindPane::TakePick(CObjectPickPopup& popup)
{
    const CObjectID picked = popup.Current();
    if (picked.IsEmpty())
        Beep();
    else
        popup.Hide();
    return picked;
}

void CModeFindPane::ShowCandidates(CObjectPickPopup& popup, CObjectLookup& lookup, QLineEdit* under,
                                   const QString& text)
{
    popup.Fill(under, text, lookup.Find(text), [&](const CObjectID& id) { return lookup.ListText(id); });
}

void CModeFindPane::Rebuild(CObjectLookup& lookup)
{
    lookup.MarkStale();
    lookup.Build();
}
