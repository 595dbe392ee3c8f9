#include "modes/common/findpane.h"

#include "controls/dialogunits.h"
#include "modes/common/jobevents.h"

#include <QLineEdit>
#include <QToolButton>

CModeFindPane::CModeFindPane(QWidget* parent, bool staleOnChanges)
    : CFindFieldsPane(parent), m_staleOnChanges(staleOnChanges)
{
}

long CModeFindPane::OnEvent(EventSource*, Event& event)
{
    return FollowJob(event, [this] { OnJobOpened(); }, [this] { OnJobClosed(); }, [this](Event& other) {
        if (const std::optional<Kind> fields = CObjectLookup::FieldsChangedBy(other)) {
            OnFieldsChanged(*fields);
        } else if (const std::optional<Kind> objects = CObjectLookup::ObjectsChangedBy(other, m_staleOnChanges)) {
            // Families too: without this a family added while the job is open could not be found.
            LookupOf(*objects).MarkStale();
        } else {
            OnOtherEvent(other);
        }
    });
}

void CModeFindPane::SetActive(bool active)
{
    m_active = active;
    if (!active)
        HidePopups();
    UpdateButtons();
}

void CModeFindPane::SetUpPane(const QString& title, int width, int minimumHeight)
{
    setWindowTitle(title);
    const DialogUnits units(font());
    setFixedWidth(units.x(width));
    setMinimumHeight(units.y(minimumHeight));
}

QWidget* CModeFindPane::Place(QWidget* child, int left, int top, int width, int height) const
{
    child->setGeometry(DialogUnits(font()).rect(left, top, width, height));
    return child;
}

void CModeFindPane::AddStepButtons(int previousLeft, int nextLeft, int top, int previousCommand, int nextCommand)
{
    const auto add = [&](int left, Qt::ArrowType arrow, const QString& tip, int command) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        Place(button, left, top, 13, 12);
        connect(button, &QToolButton::clicked, this, [this, command] { RunCommand([&] { OnCommand(command); }); });
        return button;
    };
    m_previous = add(previousLeft, Qt::LeftArrow, QStringLiteral("Previous"), previousCommand);
    m_next = add(nextLeft, Qt::RightArrow, QStringLiteral("Next"), nextCommand);
}

void CModeFindPane::Beep(bool delayed)
{
    m_beeper.Beep(delayed);
}

void CModeFindPane::Focus(QLineEdit* edit)
{
    edit->selectAll();
    edit->setFocus();
}

CObjectID CModeFindPane::TakePick(CObjectPickPopup& popup, bool delayedBeep)
{
    const CObjectID picked = popup.Current();
    if (picked.IsEmpty())
        Beep(delayedBeep);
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
