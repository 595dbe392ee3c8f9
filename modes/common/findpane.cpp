/*
 * Gives a find pane its lookups, its result list and its commands. Job events refill the lookups
 * or mark them stale; a search hands its matches to ShowFound, and the step commands then move
 * through them, each move firing a select event at the document. Keys and buttons alike go through
 * OnCommand, which checks the enabling and refreshes the step buttons afterwards. A lookup of each
 * kind must be added before OpenLookups runs.
 */
#include "modes/common/findpane.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/store/selectevents.h"
#include "foundation/texthelpers.h"
#include "modes/common/jobevents.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// The individual image of a number (as far as the text starts with one) or of a tag.
CObjectID ImageOf(CTheDocument& document, const QString& text, bool byNumber)
{
    if (text.isEmpty())
        return {};
    if (byNumber)
        return document.GetImageByNumber(ReadLeadingInteger(text), ImageTypeIndividual);
    // Several images may match the name; the first one found is taken.
    const QList<CObjectID> found = document.FindImageByFileName(text.toStdU16String(), ImageTypeIndividual);
    return found.isEmpty() ? CObjectID() : found.first();
}

} // namespace

CModeFindPane::CModeFindPane(QWidget* parent, StepCommands steps, CObjectLookup::KeepField keep, bool staleOnChanges)
    : CFindFieldsPane(parent), m_keep(keep), m_staleOnChanges(staleOnChanges), m_steps(steps)
{
}

CModeFindPane::~CModeFindPane() = default;

long CModeFindPane::OnEvent(EventSource*, Event& event)
{
    return FollowJob(event, [this] { OnJobOpened(); }, [this] { OnJobClosed(); }, [this](Event& other) {
        // Each event goes to the first branch that claims it, so OnOtherEvent sees only what
        // concerns neither fields nor objects. Changed fields may rebuild a lookup at once, while
        // changed objects only mark it stale.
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

void CModeFindPane::ShowFound(CTheDocument& document, QList<CObjectID> entries)
{
    m_found = std::move(entries);
    // The document is remembered without being owned, for later steps. It must live as long as the
    // entries do, so they have to be dropped with ForgetFound before it goes.
    m_foundIn = &document;
    if (m_found.isEmpty()) {
        m_shown = -1;
        Beep();
    } else {
        ShowFoundAt(0);
    }
}

void CModeFindPane::ForgetFound()
{
    // With no entries and the place at -1, CanStep answers false both ways, so the remembered
    // document is no longer used for stepping.
    m_found.clear();
    m_shown = -1;
}

void CModeFindPane::ShowFoundAt(int place)
{
    // The place is set before the event is fired, so anything that asks during the event sees the
    // new one. `place` must lie within m_found.
    m_shown = place;
    MatchSelectEvent select(m_found.at(place));
    m_foundIn->FireEvent(select);
    UpdateButtons();
}

void CModeFindPane::Step(int by)
{
    // There is no range check here; the step rows rely on CanStep having been asked first.
    ShowFoundAt(m_shown + by);
}

bool CModeFindPane::CanStep(int by)
{
    // With three entries and the last shown (place 2), next needs 3 < 3 and is off, while previous
    // needs 2 > 0 and is on. At -1 both are off.
    return IsActive() && (by > 0 ? m_shown >= 0 && m_shown + 1 < m_found.size() : m_shown > 0);
}

void CModeFindPane::SetActive(bool active)
{
    m_modeCurrent = active;
    if (!active)
        HidePopups();
    UpdateButtons();
}

const CommandHandlers& CModeFindPane::Rows()
{
    // The rows are made at first use and then kept. m_rows is set only at the end, so PaneCommands
    // must not ask for the rows itself, or the calls would never end. Its rows come first and win
    // over a step row with the same id.
    if (!m_rows) {
        std::vector<CommandHandler> rows = PaneCommands();
        const auto step = [&](int id, const char* text, int by) {
            rows.push_back({id, text, [this, by] { Step(by); }, [this, by] { return CanStep(by); }});
        };
        step(m_steps.next, "&Next\tCtrl+]", +1);
        step(m_steps.previous, "&Previous\tCtrl+[", -1);
        m_rows.emplace(std::move(rows));
    }
    return *m_rows;
}

std::optional<bool> CModeFindPane::OnUpdateCommand(int id)
{
    return Rows().Update(id);
}

bool CModeFindPane::OnCommand(int id)
{
    // A disabled command still returns true, as taken. The buttons are refreshed after the run
    // because a command can change the entries; ShowFound leaves them alone when nothing was
    // found.
    return RunIfEnabled(OnUpdateCommand(id), [&] {
        Rows().Run(id);
        UpdateButtons();
    });
}

void CModeFindPane::UpdateButtons()
{
    // The pane may ask before it has made its buttons.
    if (m_next)
        m_next->setEnabled(OnUpdateCommand(m_steps.next).value_or(false));
    if (m_previous)
        m_previous->setEnabled(OnUpdateCommand(m_steps.previous).value_or(false));
}

CommandHandler CModeFindPane::FindFieldRow(int id, Kind kind, QLineEdit* edit, std::function<void()> search)
{
    // A kind other than Folders and Families gets the subject text.
    const char* text = kind == Folders    ? "&Folder\tCtrl+Shift+F"
                       : kind == Families ? "F&amily\tCtrl+Shift+G"
                                          : "&Subject\tCtrl+Shift+S";
    return {id, text,
            [edit, search] {
                edit->setFocus();
                search();
            },
            [this, edit] { return IsActive() && edit->isEnabled(); }};
}

void CModeFindPane::SetUpPane(const QString& title, int width, int minimumHeight)
{
    setWindowTitle(title);
    // Sizes are in dialog units of the pane's current font, so the font has to be settled before
    // this and Place are called.
    const DialogUnits units(font());
    setFixedWidth(units.x(width));
    setMinimumHeight(units.y(minimumHeight));
}

QWidget* CModeFindPane::Place(QWidget* child, int left, int top, int width, int height) const
{
    child->setGeometry(DialogUnits(font()).rect(left, top, width, height));
    return child;
}

void CModeFindPane::MakeStepButtons()
{
    const auto add = [&](Qt::ArrowType arrow, const QString& tip, int command) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        // A click takes the same way as the key, so both obey the same enabling.
        connect(button, &QToolButton::clicked, this, [this, command] { RunCommand([&] { OnCommand(command); }); });
        return button;
    };
    m_previous = add(Qt::LeftArrow, QStringLiteral("Previous"), m_steps.previous);
    m_next = add(Qt::RightArrow, QStringLiteral("Next"), m_steps.next);
    UpdateButtons();
}

void CModeFindPane::AddStepButtons(int previousLeft, int nextLeft, int top)
{
    MakeStepButtons();
    Place(m_previous, previousLeft, top, 13, 12);
    Place(m_next, nextLeft, top, 13, 12);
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

void CModeFindPane::FindImageOf(CTheDocument& document, QLineEdit* edit, bool byNumber)
{
    const CObjectID image = ImageOf(document, edit->text(), byNumber);
    if (image.IsEmpty()) {
        Beep();
        return;
    }
    // The event names the image's match entry, not the image. The entries of an earlier search
    // stay, so next and previous still step through those.
    MatchSelectEvent select(document.GetImageMatchEntry(image));
    document.FireEvent(select);
    // Done after the event, so the focus ends in the field with its text selected, ready to be
    // typed over.
    Focus(edit);
}

CObjectID CModeFindPane::TakePick(CObjectPickPopup& popup, bool delayedBeep)
{
    const CObjectID picked = popup.Current();
    // Without a current choice the pop-up stays open and the caller gets an empty id.
    if (picked.IsEmpty())
        Beep(delayedBeep);
    else
        popup.Hide();
    return picked;
}

void CModeFindPane::ShowCandidates(CObjectPickPopup& popup, CObjectLookup& lookup, QLineEdit* under,
                                   const QString& text, bool sayNothingFound)
{
    // An empty last text means that the caller wants no message when nothing matches.
    popup.Fill(under, text, lookup.Find(text), [&](const CObjectID& id) { return lookup.ListText(id); },
               sayNothingFound ? lookup.NothingFound(text) : QString());
}

void CModeFindPane::AddLookup(CTheDocument& document, Kind kind, CMenuList* via)
{
    // A lookup already held for this kind is destroyed, so references to it must not be kept.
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
    // Every kind is rebuilt once more after the selections are set, because RefillFields rebuilds
    // only where the refill reports a change.
    for (int k = 0; k < KindCount; ++k)
        OnLookupChanged(Kind(k));
}

void CModeFindPane::CloseLookups()
{
    // The pop-ups go first, before the lookups whose objects they list are cleared.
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
    // Called last, so the pane finds the lookup already built.
    OnLookupRebuilt(kind);
}
