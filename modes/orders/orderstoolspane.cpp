/*
 * Builds the find pane from a table of places and turns typing and keys into finds. Text edited in
 * a lookup or customer field fills that field's popup with candidates; Enter, caught in the event
 * filter, takes the current candidate and hands it to the page as an object. The three lookup
 * kinds share one path indexed by Kind, while customers and orders have their own. Opening a job
 * enables the customer and order fields at once, and each lookup field once its lookup is rebuilt.
 * The page's actions are a pointer that may be null, so a pick tests it first.
 */
#include "modes/orders/orderstoolspane.h"

#include "controls/menulist.h"
#include "controls/ownerctl.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/orders/customer.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "modes/common/commandtable.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

namespace {

// Where each kind's box stands in the pane (template 817, dialog units), and its texts.
struct KindPlace {
    const char* box;
    const char* name;
    // The rest of the box is placed from this value: for the subject's 5, the "via" label stands
    // at 17, its list at 27, the name label at 45 and the field at 55.
    int top;
    int viaId;
    int editId;
};

// The constructor reads row k for Kind(k), so the rows must keep the order of the Kind values; a
// row moved alone would join one kind's lookup to another's labels and ids.
constexpr KindPlace kPlaces[COrdersToolsDlg::KindCount] = {
    {"Find folder", "folder", 152, COrdersToolsDlg::IDC_FOLDER_VIA, COrdersToolsDlg::IDC_FOLDER},
    {"Find subject", "subject", 5, COrdersToolsDlg::IDC_SUBJECT_VIA, COrdersToolsDlg::IDC_SUBJECT},
    {"Find family", "family", 78, COrdersToolsDlg::IDC_FAMILY_VIA, COrdersToolsDlg::IDC_FAMILY},
};

// Order keys are typed in upper case.
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // A validator may change the text in place, so "ab12" becomes "AB12" as it is typed. No
        // input is rejected.
        input = input.toUpper();
        return Acceptable;
    }
};

// True for either Enter key, also with Shift held; with Ctrl or Alt the key is left to other
// handling.
bool IsEnter(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

COrdersToolsDlg::COrdersToolsDlg(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : CModeFindPane(parent, {OrderCommand::FindPrevious, OrderCommand::FindNext}, CObjectLookup::KeepField::ById),
      m_document(document), m_appEvents(appEvents ? appEvents : COwnerCtl::GetAppEventSource())
{
    SetUpPane(QStringLiteral("Orders Tools"), 104, 322);
    const auto label = [&](const char* text, int left, int top) {
        auto* shown = new QLabel(QString::fromLatin1(text), this);
        Place(shown, left, top, 80, 8);
    };
    const auto edit = [&](int id, int top) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::number(id));
        Place(field, 11, top, 80, 12);
        // Without the filter, Enter would not pick and the popup would stay open when the focus
        // leaves.
        field->installEventFilter(this);
        return field;
    };

    for (int k = 0; k < KindCount; ++k) {
        const KindPlace& where = kPlaces[k];
        KindState& state = m_kinds[size_t(k)];
        // The slots run after the loop has ended, so they capture this constant by value.
        const Kind kind = Kind(k);
        Place(new QGroupBox(QString::fromLatin1(where.box), this), 5, where.top, 93, 69);
        label("via", 11, where.top + 12);
        auto* via = new CMenuList(this);
        via->setObjectName(QString::number(where.viaId));
        Place(via, 11, where.top + 22, 78, 12);
        AddLookup(m_document, kind, via);
        label(where.name, 11, where.top + 40);
        state.edit = edit(where.editId, where.top + 50);
        state.picks = AddPopup();
        // textEdited reports only the user's edits, so text set by the program opens no popup.
        connect(state.edit, &QLineEdit::textEdited, this,
                [this, kind](const QString& text) { RunCommand([&] { Search(kind, text); }); });
        connect(via, &CMenuList::picked, this, [this, kind] { RunCommand([&] { OnLookupChanged(kind); }); });
        // A click picks only while the field still has the focus, as Enter would.
        connect(state.picks, &CObjectPickPopup::entryClicked, this, [this, kind] {
            RunCommand([&] {
                if (m_kinds[size_t(kind)].edit->hasFocus())
                    Pick(kind);
            });
        });
    }

    Place(new QGroupBox(QStringLiteral("Find customer"), this), 5, 226, 93, 33);
    m_customerEdit = edit(IDC_CUSTOMER, 240);
    m_customerPicks = AddPopup();
    connect(m_customerEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { RunCommand([&] { SearchCustomers(text); }); });

    Place(new QGroupBox(QStringLiteral("Find order"), this), 5, 263, 93, 33);
    m_orderEdit = edit(IDC_ORDER, 277);
    m_orderEdit->setValidator(new UpperCase(m_orderEdit));

    AddStepButtons(68, 84, 303);
    PreviousButton()->setObjectName(QString::number(IDC_PREVIOUS));
    NextButton()->setObjectName(QString::number(IDC_NEXT));

    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
    // Must follow the creation of all fields, which it disables; a job already open then enables
    // them again.
    DisableAll();
    // A pane made while a job is open serves it at once.
    if (m_document.IsOpen())
        OnJobOpened();
}

COrdersToolsDlg::~COrdersToolsDlg() = default;

void COrdersToolsDlg::SetActions(COrdersActions& actions)
{
    // Only the address is kept, so the actions must outlive their use here or be withdrawn with
    // ClearActions.
    m_actions = &actions;
    UpdateButtons();
}

void COrdersToolsDlg::ClearActions()
{
    m_actions = nullptr;
    UpdateButtons();
}

// The job

void COrdersToolsDlg::DisableAll()
{
    m_jobOpen = false;
    CloseLookups();
    for (KindState& state : m_kinds)
        state.edit->setEnabled(false);
    m_customerEdit->setEnabled(false);
    m_orderEdit->setEnabled(false);
}

void COrdersToolsDlg::OnJobOpened()
{
    // Neither field depends on a lookup, so both are usable before OpenLookups has done its work.
    m_customerEdit->setEnabled(true);
    m_orderEdit->setEnabled(true);
    OpenLookups();
    m_jobOpen = true;
}

void COrdersToolsDlg::OnLookupRebuilt(Kind kind)
{
    m_kinds[size_t(kind)].edit->setEnabled(true);
}

void COrdersToolsDlg::Search(Kind kind, const QString& typed)
{
    KindState& state = m_kinds[size_t(kind)];
    ShowCandidates(*state.picks, LookupOf(kind), state.edit, typed);
}

void COrdersToolsDlg::SearchCustomers(const QString& typed)
{
    // Upper-casing first makes "smith" and "SMITH" give the same candidates.
    const QString text = typed.toUpper();
    std::vector<CObjectID> found;
    // Empty text asks the document nothing and fills the popup with an empty list.
    if (!text.isEmpty()) {
        for (const CObjectID& id : m_document.SearchCustomers(AsCString(text)))
            found.push_back(id);
    }
    // A row shows the key before the name, for example "K12: Smith, Ann".
    m_customerPicks->Fill(m_customerEdit, text, found, [&](const CObjectID& id) {
        const CCustomerRecord record = m_document.GetCustomer(id);
        return AsQString(record.CustomerKey + u": " + record.Lastname + u", " + record.Firstname);
    });
}

void COrdersToolsDlg::Pick(Kind kind)
{
    KindState& state = m_kinds[size_t(kind)];
    // An empty id means there was nothing to take; no event is fired and the focus stays where it
    // is.
    const CObjectID picked = TakePick(*state.picks);
    if (picked.IsEmpty())
        return;
    const COrderObject object(kind == Subjects   ? COrderObject::Subject
                              : kind == Families ? COrderObject::Family
                                                 : COrderObject::Folder,
                              picked);
    // Fired before the page is asked to find, and also when no page has given its actions.
    m_document.FireEvent(SelectOrderObjectEvent(object));
    // The pre-orders page shows a folder's row by the event; the other pages list no folders.
    if (m_actions && object.kind != COrderObject::Folder)
        m_actions->FindObject(object);
    Focus(state.edit);
    // The find may have changed what CanStep answers, so the step buttons are refreshed after it.
    UpdateButtons();
}

// Unlike Pick, this fires no event: the customer reaches the page only through FindObject.
void COrdersToolsDlg::PickCustomer()
{
    const CObjectID picked = TakePick(*m_customerPicks);
    if (picked.IsEmpty())
        return;
    if (m_actions)
        m_actions->FindObject({COrderObject::Customer, picked});
    Focus(m_customerEdit);
    UpdateButtons();
}

void COrdersToolsDlg::FindOrderByKey()
{
    const QString text = m_orderEdit->text();
    if (!text.isEmpty()) {
        Focus(m_orderEdit);
        // With no page the test succeeds at once, so the beep is left for empty text and for a
        // page that found nothing.
        if (!m_actions || m_actions->FindOrder(AsCString(text))) {
            UpdateButtons();
            return;
        }
    }
    // Nothing to find or nothing found: the text stays selected for correction.
    Beep();
    UpdateButtons();
}

// Commands

std::optional<bool> COrdersToolsDlg::OnUpdateCommand(int id)
{
    return IsActive() ? CModeFindPane::OnUpdateCommand(id) : std::nullopt;
}

std::vector<CommandHandler> COrdersToolsDlg::PaneCommands()
{
    // Each of these commands searches again with the text already in the field, so earlier
    // candidates return without typing.
    const auto find = [this](int id, Kind kind) {
        return FindFieldRow(id, kind, Edit(kind), [this, kind] { Search(kind, Edit(kind)->text()); });
    };
    return {
        find(OrderCommand::FindSubject, Subjects),
        find(FindCommand::Family, Families),
        find(OrderCommand::FindFolder, Folders),
        {OrderCommand::FindCustomer, "&Customer\tCtrl+Shift+C",
         [this] {
             // The focus moves first: the field that loses it hides its own popup before this one
             // is filled.
             m_customerEdit->setFocus();
             SearchCustomers(m_customerEdit->text());
         },
         [this] { return m_customerEdit->isEnabled(); }},
        {OrderCommand::FindOrder, "&Order\tCtrl+Shift+O", [this] { m_orderEdit->setFocus(); },
         [this] { return m_orderEdit->isEnabled(); }},
    };
}

// Requires that CanStep answered true for the same step, which includes that actions are set.
void COrdersToolsDlg::Step(int by)
{
    m_actions->FindStep(by);
}

bool COrdersToolsDlg::CanStep(int by)
{
    return m_actions && m_actions->CanFindStep(by);
}

// Keys and focus

bool COrdersToolsDlg::eventFilter(QObject* watched, QEvent* event)
{
    CObjectPickPopup* picks = nullptr;
    std::optional<Kind> kind;
    for (int k = 0; k < KindCount; ++k) {
        if (watched == m_kinds[size_t(k)].edit) {
            picks = m_kinds[size_t(k)].picks;
            kind = Kind(k);
        }
    }
    if (watched == m_customerEdit)
        picks = m_customerPicks;
    // The order field has no popup but still needs Enter, so it passes this test beside the four
    // fields with one.
    if (!picks && watched != m_orderEdit)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (IsEnter(key)) {
            RunCommand([&] {
                if (kind)
                    Pick(*kind);
                else if (watched == m_customerEdit)
                    PickCustomer();
                else
                    FindOrderByKey();
            });
            // Enter ends here, so the line edit does not see it and emits no returnPressed.
            return true;
        }
        // The popup is offered the key first; one it does not use goes on to the field as ordinary
        // typing.
        if (picks && picks->OnKey(key.key()))
            return true;
    } else if (event->type() == QEvent::FocusOut && picks) {
        // The event is still passed on below, so the field does its own work on losing the focus.
        picks->Hide();
    }
    return QWidget::eventFilter(watched, event);
}
