#include "modes/common/findpane.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "modes/common/jobevents.h"

#include <QLineEdit>
#include <QToolButton>

CModeFindPane::CModeFindPane(QWidget* parent, CObjectLookup::KeepField keep, bool staleOnChanges)
    : CFindFieldsPane(parent), m_keep(keep), m_staleOnChanges(staleOnChanges)
{
}

CModeFindPane::~CModeFindPane() = default;

long CModeFindPane::OnEvent(EventSource*, Event& event)
{
    return FollowJob(event, [this] { OnJobOpened(); }, [this] { OnJobClosed(); }, [this](Event& other) {
        if (const std::optional<Kind> fields = CObjectLookup::FieldsChangedBy(other)) {
            RefillFields(*fields);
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
    popup.Fill(under, text, lookup.Find(text), [&](const CObjectID& id) { return lookup.ListText(id); },
               lookup.NothingFound(text));
}

void CModeFindPane::AddLookup(CTheDocument& document, Kind kind, CMenuList* via)
{
    m_lookups[size_t(kind)] = std::make_unique<CObjectLookup>(document, kind, via);
}

void CModeFindPane::OpenLookups()
{
    for (int k = 0; k < KindCount; ++k)
        RefillFields(Kind(k));
    for (const auto& lookup : m_lookups) {
        lookup->Via()->setEnabled(true);
        lookup->Via()->SelectInt(0);
    }
    for (int k = 0; k < KindCount; ++k)
        OnLookupChanged(Kind(k));
}

void CModeFindPane::CloseLookups()
{
    HidePopups();
    for (const auto& lookup : m_lookups) {
        lookup->Clear();
        lookup->Via()->setEnabled(false);
    }
}

void CModeFindPane::RefillFields(Kind kind)
{
    if (LookupOf(kind).RefillFields(m_keep))
        OnLookupChanged(kind);
}

void CModeFindPane::OnLookupChanged(Kind kind)
{
    CObjectLookup& lookup = LookupOf(kind);
    lookup.MarkStale();
    lookup.Build();
    OnLookupRebuilt(kind);
}
