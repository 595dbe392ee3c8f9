/*
 * Runs the bar that finds images by folder, subject or family and matches the selected image with
 * one of them. Typing in an edit offers candidates in a pop-up; Enter or a click on an entry takes
 * the pick and goes to Match or Find. The bar does not hold the selected image: it fires a request
 * through the document and matches once that is answered. Edits start disabled and come on as
 * their kind's lookup is rebuilt, the match edits also following the lock of the match table.
 * Barcode events match subjects without the edits.
 */
#include "modes/match/findandmatchdlg.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "controls/ownerctl.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/matchevents.h"
#include "document/store/peopleevents.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "modes/match/matchevents.h"
#include "modes/match/matchview.h"
#include "modes/match/matchwithmiscdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kMonitorMismatched = 4332;
constexpr int kSelectSubjectMode = 3;

// Where each kind's controls stand in the bar (template 544, dialog units): the label and
// lookup list, the match edit and the find edit, by their tops.
struct KindPlace {
    const char* lookupLabel;
    int lookupLabelTop;
    int lookupTop;
    const char* name;
    int matchTop;
    int findTop;
};

// Indexed by Kind, so the rows must stand in that order and not in the order seen on the bar,
// where subjects come first (top 16), then folders (42) and families (68).
constexpr KindPlace kPlaces[CFindAndMatchDlg::KindCount] = {
    {"for folders", 42, 53, "folder", 132, 251},
    {"for subjects", 16, 27, "subject", 115, 234},
    {"for families", 68, 79, "family", 149, 268},
};

} // namespace

CFindAndMatchDlg::CFindAndMatchDlg(CTheDocument& document, QWidget* parent)
    : CModeFindPane(parent, {FindCommand::Previous, FindCommand::Next}, CObjectLookup::KeepField::ByName, true),
      m_document(document)
{
    SetUpPane(QStringLiteral("Find & Match"), 104, 328);
    const DialogUnits units(font());
    const auto place = [&](QWidget* widget, int left, int top, int width, int height) {
        return Place(widget, left, top, width, height);
    };
    const auto label = [&](const char* text, int left, int top, int width) {
        QWidget* shown = place(new QLabel(QString::fromLatin1(text), this), left, top, width, 8);
        // Widened to the text's own need, so a larger font does not cut the label.
        shown->resize(std::max(shown->width(), shown->sizeHint().width()), shown->height());
    };
    place(new QGroupBox(QStringLiteral("Lookup-via Fields"), this), 5, 5, 93, 94);
    place(new QGroupBox(QStringLiteral("Match image with"), this), 5, 103, 93, 65);
    place(new QGroupBox(QStringLiteral("Find image"), this), 5, 172, 93, 45);
    place(new QGroupBox(QStringLiteral("Find object"), this), 5, 221, 93, 85);

    for (int k = 0; k < KindCount; ++k) {
        KindState& state = m_kinds[size_t(k)];
        const KindPlace& where = kPlaces[k];
        const Kind kind = Kind(k);
        label(where.lookupLabel, 11, where.lookupLabelTop, 43);
        auto* via = new CMenuList(this);
        place(via, 13, where.lookupTop, 78, 12);
        AddLookup(m_document, kind, via);
        label(where.name, 11, where.matchTop + 1, 28);
        state.matchEdit = new QLineEdit(this);
        place(state.matchEdit, 41, where.matchTop, 50, 12);
        label(where.name, 11, where.findTop + 2, 28);
        state.findEdit = new QLineEdit(this);
        place(state.findEdit, 41, where.findTop, 50, 12);
        for (QLineEdit* edit : {state.matchEdit, state.findEdit}) {
            edit->installEventFilter(this);
            // textEdited comes from typing and not from setText, so text set by the program opens
            // no pop-up.
            connect(edit, &QLineEdit::textEdited, this, [this, kind, edit](const QString& text) {
                RunCommand([&] { UpdatePicks(kind, text); });
                Q_UNUSED(edit)
            });
        }
        state.popup = AddPopup();
        // One pop-up serves both edits of a kind, so the focus at the time of the click tells
        // whether to match or to find. With neither edit focused the click does nothing.
        connect(state.popup, &CObjectPickPopup::entryClicked, this, [this, kind] {
            RunCommand([&] {
                KindState& s = m_kinds[size_t(kind)];
                if (s.matchEdit->hasFocus())
                    Match(kind);
                else if (s.findEdit->hasFocus())
                    Find(kind);
            });
        });
        connect(via, &CMenuList::picked, this, [this, kind] { RunCommand([&] { OnLookupChanged(kind); }); });
    }

    label("with", 11, 184, 14);
    m_withNumber = new QRadioButton(QStringLiteral("number"), this);
    place(m_withNumber, 28, 183, 39, 10);
    m_withTag = new QRadioButton(QStringLiteral("tag"), this);
    place(m_withTag, 68, 183, 26, 10);
    // Where this style's radio buttons need more room than the template gave, the two move
    // apart and the bar with its boxes grows by what they need.
    m_withNumber->resize(std::max(m_withNumber->width(), m_withNumber->sizeHint().width()), m_withNumber->height());
    m_withTag->move(std::max(m_withTag->x(), m_withNumber->x() + m_withNumber->width() + 2), m_withTag->y());
    m_withTag->resize(std::max(m_withTag->width(), m_withTag->sizeHint().width()), m_withTag->height());
    // The boxes end at 98 units (left 5 plus width 93). If the tag button ends 12 pixels beyond
    // that, the boxes and the bar all become 12 pixels wider; if it fits, nothing changes.
    const int grow = std::max(0, m_withTag->x() + m_withTag->width() - units.x(98));
    if (grow > 0) {
        for (QGroupBox* box : findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
            box->resize(box->width() + grow, box->height());
        setFixedWidth(width() + grow);
    }
    m_withNumber->setChecked(true);
    label("of", 11, 199, 11);
    m_imageEdit = new QLineEdit(this);
    place(m_imageEdit, 41, 197, 50, 12);
    m_imageEdit->installEventFilter(this);

    AddStepButtons(62, 78, 286);

    // Hidden: the document keeps the monitoring of mismatched faces off.
    m_monitor = new QCheckBox(QStringLiteral("Monitor mismatched"), this);
    place(m_monitor, 7, 312, 79, 10);
    m_monitor->hide();
    connect(m_monitor, &QCheckBox::clicked, this, [this] {
        RunCommand([&] {
            // The click has already flipped the box, so the document is toggled from its own value
            // and the box then set from what the document reports, which keeps the two from
            // drifting apart.
            m_document.SetMonitorMismatched(!m_document.GetMonitorMismatched());
            m_monitor->setChecked(m_document.GetMonitorMismatched());
        });
    });

    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Subscribe(this);
    m_document.Subscribe(this);
    // Comes last because it touches controls made throughout the constructor, the hidden check box
    // included.
    DisableAll();
}

CFindAndMatchDlg::~CFindAndMatchDlg() = default;

void CFindAndMatchDlg::DisableAll()
{
    m_jobOpen = false;
    ForgetFound();
    CloseLookups();
    for (KindState& state : m_kinds) {
        state.matchEdit->setEnabled(false);
        state.findEdit->setEnabled(false);
    }
    m_withNumber->setEnabled(false);
    m_withTag->setEnabled(false);
    m_imageEdit->setEnabled(false);
    m_monitor->setEnabled(false);
    UpdateButtons();
}

// The match and find edits are left out here: they are enabled kind by kind in OnLookupRebuilt,
// once there is a lookup to pick from.
void CFindAndMatchDlg::OnJobOpened()
{
    m_withNumber->setEnabled(true);
    m_withTag->setEnabled(true);
    m_imageEdit->setEnabled(true);
    m_monitor->setEnabled(true);
    OpenLookups();
    m_monitor->setChecked(m_document.GetMonitorMismatched());
    m_jobOpen = true;
}

// Another workstation may have changed the field lists and every kind's objects; the lookups
// chosen stay where their fields do.
void CFindAndMatchDlg::OnJobReread()
{
    for (int k = 0; k < KindCount; ++k) {
        RefillFields(Kind(k));
        LookupOf(Kind(k)).MarkStale();
    }
    m_monitor->setChecked(m_document.GetMonitorMismatched());
}

// Finding needs just the lookup, while matching also needs the match table unlocked. A lookup
// rebuilt during a lock therefore enables the find edit alone, and the lock event brings the match
// edit back later.
void CFindAndMatchDlg::OnLookupRebuilt(Kind kind)
{
    KindState& state = m_kinds[size_t(kind)];
    state.findEdit->setEnabled(true);
    state.matchEdit->setEnabled(!m_document.IsMatchTableLocked());
}

// Families are the fall-through here and in the switch of Match, so a new kind would be taken for
// a family until both are extended.
QList<CObjectID> CFindAndMatchDlg::MatchesOf(Kind kind, const CObjectID& object)
{
    return kind == Subjects  ? m_document.GetItemMatches(object)
           : kind == Folders ? m_document.GetFolderMatches(object)
                             : m_document.GetFamilyMatches(object);
}

void CFindAndMatchDlg::UpdatePicks(Kind kind, const QString& text)
{
    KindState& state = m_kinds[size_t(kind)];
    // With neither edit focused the pop-up goes under the match edit.
    QLineEdit* under = state.findEdit->hasFocus() ? state.findEdit : state.matchEdit;
    ShowCandidates(*state.popup, LookupOf(kind), under, text);
}

// Gives nullopt when nobody answered the event. An answer can still carry an empty id, which is a
// different case: EditMiscellaneous tests for both before it changes a text. The answer is read as
// soon as FireEvent returns, so it must be given during the call.
std::optional<CObjectID> CFindAndMatchDlg::RequestSelection()
{
    MatchSelectionRequestEvent request;
    m_document.FireEvent(request);
    if (!request.answered)
        return std::nullopt;
    return request.entry;
}

void CFindAndMatchDlg::Find(Kind kind)
{
    KindState& state = m_kinds[size_t(kind)];
    const CObjectID picked = TakePick(*state.popup, false);
    if (picked.IsEmpty()) {
        // The pop-up says nothing has it; the text stays selected for the next one.
        Focus(state.findEdit);
        return;
    }
    ShowFound(m_document, MatchesOf(kind, picked));
    Focus(state.findEdit);
    UpdateButtons();
}

// Takes the pick first and asks for the selected image second, so a text that fits nothing ends
// here without a request being sent. With a pick but no answer nothing is matched and the focus is
// not moved.
void CFindAndMatchDlg::Match(Kind kind)
{
    KindState& state = m_kinds[size_t(kind)];
    const CObjectID picked = TakePick(*state.popup, true);
    if (picked.IsEmpty()) {
        // The pop-up says nothing has it; the text stays selected so that the next scan or
        // typing replaces it rather than running on from it.
        Focus(state.matchEdit);
        return;
    }
    const std::optional<CObjectID> entry = RequestSelection();
    if (!entry)
        return;
    switch (kind) {
    case Subjects: m_document.MatchWithItem(*entry, picked); break;
    case Folders: m_document.MatchWithFolder(*entry, picked); break;
    default: m_document.MatchWithFamily(*entry, picked); break;
    }
    Focus(state.matchEdit);
    // After a subject match the subject is selected as well; folders and families cause no
    // selection event.
    if (kind == Subjects) {
        ItemSelectEvent follow(0, picked, {}, kSelectSubjectMode);
        m_document.FireEvent(follow);
    }
}

void CFindAndMatchDlg::FindImage()
{
    FindImageOf(m_document, m_imageEdit, m_withNumber->isChecked());
}

// The barcode counterpart of Match for subjects: the subject is already known, so no pop-up is
// read and the focus stays where it is.
void CFindAndMatchDlg::MatchItemById(const CObjectID& subject)
{
    const std::optional<CObjectID> entry = RequestSelection();
    if (!entry)
        return;
    m_document.MatchWithItem(*entry, subject);
    ItemSelectEvent follow(0, subject, {}, kSelectSubjectMode);
    m_document.FireEvent(follow);
}

// With change set, edits the text of an image already matched to miscellaneous; otherwise matches
// the selected image with a newly entered text. Cancel in the dialog changes nothing in either
// case.
void CFindAndMatchDlg::EditMiscellaneous(bool change)
{
    CObjectID entry;
    QString text;
    if (change) {
        const std::optional<CObjectID> answer = RequestSelection();
        if (!answer || answer->IsEmpty() || !m_document.IsMatchedToMiscellaneous(*answer))
            return;
        entry = *answer;
        text = QString::fromStdU16String(m_document.GetMatchText(entry));
    }
    // A QPointer, because the focused widget could be deleted while the dialog runs its own event
    // loop; it then reads as null and the focus is left alone.
    QPointer<QWidget> focused = QApplication::focusWidget();
    CMatchWithMiscDlg dialog(text, window());
    const int answer = dialog.exec();
    if (focused)
        focused->setFocus();
    if (answer != QDialog::Accepted)
        return;
    // A changed text goes to the entry taken before the dialog opened, whose old text was shown. A
    // new match asks for the selection after OK, so it applies to the image selected then.
    if (change) {
        m_document.SetMatchText(entry, dialog.GetText().toStdU16String());
        return;
    }
    if (const std::optional<CObjectID> selected = RequestSelection())
        m_document.MatchWithMiscellaneous(*selected, dialog.GetText().toStdU16String());
}

// Commands

std::vector<CommandHandler> CFindAndMatchDlg::PaneCommands()
{
    // An edit's command puts the focus in it and offers its candidates again.
    const auto picks = [this](Kind kind, QLineEdit* edit) { return [this, kind, edit] { UpdatePicks(kind, edit->text()); }; };
    const auto find = [&](int id, Kind kind) { return FindFieldRow(id, kind, FindEdit(kind), picks(kind, FindEdit(kind))); };
    const auto match = [&](Kind kind) {
        // The edit and the inner function are captured by value, since the handlers outlive the
        // local helpers of this method.
        return [edit = MatchEdit(kind), show = picks(kind, MatchEdit(kind))] {
            // The focus has to move first: UpdatePicks looks at it to decide which edit the pop-up
            // goes under, and would choose the find edit if that still had it.
            edit->setFocus();
            show();
        };
    };
    // Folder and family matching also need this mode to be the active one, unlike the subject
    // command below.
    const auto matchable = [this](Kind kind) { return [this, kind] { return IsActive() && MatchEdit(kind)->isEnabled(); }; };
    const auto miscellaneous = [this] { return m_jobOpen && !m_document.IsMatchTableLocked(); };
    return {
        find(FindCommand::Subject, Subjects),
        find(FindCommand::Folder, Folders),
        find(FindCommand::Family, Families),
        // Enabled as its edit is, whether or not the mode is current.
        CommandHandler{MatchCommand::MatchSubject, "Match with &subject\tCtrl+Enter", match(Subjects),
                       [this] { return MatchEdit(Subjects)->isEnabled(); }}
            .Keys("Ctrl+Return|Ctrl+Enter"),
        {MatchCommand::MatchFolder, "Match with &folder\tCtrl+F", match(Folders), matchable(Folders)},
        {MatchCommand::MatchFamily, "Match with famil&y\tCtrl+G", match(Families), matchable(Families)},
        {MatchCommand::MatchMiscellaneous, "Match with &miscellaneous\tCtrl+M", [this] { EditMiscellaneous(false); },
         miscellaneous},
        {MatchCommand::ChangeMiscellaneous, "&Change miscellaneous text\tShift+Ctrl+M",
         [this] { EditMiscellaneous(true); },
         [this, miscellaneous] {
             // Tested first so that no selection request is fired without an open job or while the
             // match table is locked.
             if (!miscellaneous())
                 return false;
             const std::optional<CObjectID> entry = RequestSelection();
             return entry && !entry->IsEmpty() && m_document.IsMatchedToMiscellaneous(*entry);
         }},
        {kMonitorMismatched, [this] { m_document.SetMonitorMismatched(!m_document.GetMonitorMismatched()); },
         [this] { return m_jobOpen; }},
    };
}

bool CFindAndMatchDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter with Ctrl or Alt is not taken here, which leaves Ctrl+Enter to the command that
        // matches a subject. Shift+Enter counts as plain Enter, and so does the keypad's key.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (watched == m_imageEdit && enter) {
            RunCommand([&] { FindImage(); });
            return true;
        }
        for (int k = 0; k < KindCount; ++k) {
            KindState& state = m_kinds[size_t(k)];
            if (watched != state.matchEdit && watched != state.findEdit)
                continue;
            if (enter) {
                RunCommand([&] { watched == state.matchEdit ? Match(Kind(k)) : Find(Kind(k)); });
                return true;
            }
            // Other keys are offered to the pop-up before the edit sees them; one it does not use
            // goes on to the edit as usual.
            if (state.popup->OnKey(key->key()))
                return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        for (int k = 0; k < KindCount; ++k) {
            const KindState& state = m_kinds[size_t(k)];
            // Leaving either edit closes the pop-up they share. The event is not consumed, so the
            // edit still handles its loss of focus.
            if (watched == state.matchEdit || watched == state.findEdit)
                state.popup->Hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFindAndMatchDlg::OnOtherEvent(Event& event)
{
    if (EventCast<FileRefreshEvent>(event)) {
        if (m_jobOpen)
            OnJobReread();
    } else if (EventCast<MatchTableLockEvent>(event)) {
        // The find edits are left alone, since finding does not change the match table.
        const bool locked = m_document.IsMatchTableLocked();
        for (KindState& state : m_kinds)
            state.matchEdit->setEnabled(!locked);
    } else if (auto* subject = EventCast<BCSubjectEvent>(event)) {
        if (IsActive() && m_jobOpen) {
            // The text has to fit exactly one subject: with none or with two, the bar beeps and
            // matches nothing rather than choosing.
            const QList<CObjectID> found = m_document.FindItemByIdText(subject->text);
            if (found.size() == 1)
                MatchItemById(found.first());
            else
                Beep(true);
        }
    } else if (auto* key = EventCast<BCKeyEvent>(event)) {
        // While this mode is active the event gets its answer even if no job is open or the key
        // fits no subject; an inactive bar leaves the answer as it was.
        if (IsActive()) {
            if (m_jobOpen) {
                const CObjectID found = m_document.FindItemByKey(key->text);
                if (found.IsEmpty())
                    Beep(true);
                else
                    MatchItemById(found);
            }
            key->answer = 1;
        }
    } else if (EventCast<MonitorMismatchedChanged>(event)) {
        // The setting can be changed by the command as well as by the box, so the box is set again
        // from the document.
        m_monitor->setChecked(m_document.GetMonitorMismatched());
    }
}
