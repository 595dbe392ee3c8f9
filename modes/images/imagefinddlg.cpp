/*
 * Builds the pane that finds images by subject, folder, family, or image number or tag. Typing in
 * one of the three object fields lists candidates in that field's pop-up; Enter or a click takes
 * one, and the object's matches become the found images that the previous and next buttons step
 * through. Field and pop-up of a kind sit together in m_kinds, indexed by the kind. Reset disables
 * all input, and a job's opening enables it again in two steps. A scanned subject code is turned
 * into a pop-up entry and follows the same path as a typed one.
 */
#include "modes/images/imagefinddlg.h"

#include "controls/menulist.h"
#include "controls/ownerctl.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/store/barcodeevents.h"
#include "document/ui/objectlookup.h"
#include "foundation/myexception.h"
#include "modes/images/imagepanelevents.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The kinds as the bar lists them, with their titles.
struct KindRow {
    CFindFieldsPane::Kind kind;
    const char* title;
};

// The order here is the order on screen only; state is found by the kind's value, not by the row.
constexpr KindRow kRows[] = {
    {CFindFieldsPane::Subjects, "Subject"},
    {CFindFieldsPane::Folders, "Folder"},
    {CFindFieldsPane::Families, "Family"},
};

} // namespace

CImageFindDlg::CImageFindDlg(CTheDocument& document, QWidget* parent)
    : CModeFindPane(parent, {FindCommand::Previous, FindCommand::Next}, CObjectLookup::KeepField::ById, true),
      m_document(document)
{
    setWindowTitle(QStringLiteral("Image Find"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* box = new QGroupBox(QStringLiteral("Find"), this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 4, 4, 4);
    // Each kind takes two grid rows, its title with the "via" list and below them the field. Three
    // kinds end at row 6, where the step buttons go; the image controls follow in rows 7 to 9.
    int row = 0;
    for (const KindRow& shown : kRows) {
        const Kind kind = shown.kind;
        KindState& state = m_kinds[size_t(kind)];
        grid->addWidget(new QLabel(QString::fromLatin1(shown.title), box), row, 0);
        auto* via = new CMenuList(box);
        grid->addWidget(new QLabel(QStringLiteral("via"), box), row, 1, Qt::AlignRight);
        grid->addWidget(via, row, 2);
        AddLookup(m_document, kind, via);
        state.edit = new QLineEdit(box);
        // Enter, the pop-up's keys and the loss of focus reach the pane through this filter;
        // without it the field could be typed in but nothing picked.
        state.edit->installEventFilter(this);
        grid->addWidget(state.edit, row + 1, 0, 1, 3);
        state.popup = AddPopup(CPickList::PLS_TRACK);
        // textEdited comes only from the user's typing, so text set by the program starts no
        // search.
        connect(state.edit, &QLineEdit::textEdited, this, [this, kind] { RunCommand([&] { Search(kind); }); });
        connect(via, &CMenuList::picked, this, [this, kind] { RunCommand([&] { OnLookupChanged(kind); }); });
        // A click picks only while the field still has the focus, as Enter would.
        connect(state.popup, &CObjectPickPopup::entryClicked, this, [this, kind] {
            if (Edit(kind)->hasFocus())
                RunCommand([&] { Pick(kind); });
        });
        row += 2;
    }
    MakeStepButtons();
    auto* steps = new QHBoxLayout;
    steps->addStretch(1);
    steps->addWidget(PreviousButton());
    steps->addWidget(NextButton());
    grid->addLayout(steps, row, 0, 1, 3);
    m_withNumber = new QRadioButton(QStringLiteral("with number"), box);
    m_withTag = new QRadioButton(QStringLiteral("with tag"), box);
    m_withNumber->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Image"), box), row + 1, 0);
    grid->addWidget(m_withNumber, row + 1, 1, 1, 2);
    grid->addWidget(m_withTag, row + 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("of"), box), row + 3, 0);
    m_numberEdit = new QLineEdit(box);
    m_numberEdit->installEventFilter(this);
    grid->addWidget(m_numberEdit, row + 3, 1, 1, 2);
    layout->addWidget(box);
    layout->addStretch(1);

    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Subscribe(this);
    m_document.Subscribe(this);
    // Comes after the controls are made, since it disables them through their pointers, and before
    // the open job is served, which enables them again.
    Reset();
    // A bar made while a job is open serves it at once.
    if (m_document.HasStore() && m_document.IsOpen())
        RunCommand([&] { OnJobOpened(); });
}

CImageFindDlg::~CImageFindDlg() = default;

void CImageFindDlg::Reset()
{
    m_jobOpen = false;
    ForgetFound();
    CloseLookups();
    for (KindState& state : m_kinds)
        state.edit->setEnabled(false);
    m_withNumber->setEnabled(false);
    m_withTag->setEnabled(false);
    m_numberEdit->setEnabled(false);
    UpdateButtons();
}

// The three object fields stay disabled here; OnLookupRebuilt enables each when its lookup is
// ready. m_jobOpen is set last, so that scans stay ignored if opening the lookups throws.
void CImageFindDlg::OnJobOpened()
{
    OpenLookups();
    m_withNumber->setEnabled(true);
    m_withTag->setEnabled(true);
    m_numberEdit->setEnabled(true);
    m_jobOpen = true;
}

void CImageFindDlg::OnLookupRebuilt(Kind kind)
{
    Edit(kind)->setEnabled(true);
}

void CImageFindDlg::Search(Kind kind)
{
    // No line says that nothing was found: an empty list does.
    ShowCandidates(*m_kinds[size_t(kind)].popup, LookupOf(kind), Edit(kind), Edit(kind)->text(), false);
}

void CImageFindDlg::Pick(Kind kind)
{
    // An empty id means there was nothing to take; the images found before then stay as they are.
    const CObjectID object = TakePick(*m_kinds[size_t(kind)].popup);
    if (!object.IsEmpty())
        ShowMatchesOf(kind, object);
}

void CImageFindDlg::ShowMatchesOf(Kind kind, const CObjectID& object)
{
    ShowFound(m_document, kind == Subjects  ? m_document.GetItemMatches(object)
                          : kind == Folders ? m_document.GetFolderMatches(object)
                                            : m_document.GetFamilyMatches(object));
    // The focus goes to the kind's field even when the pick came from a scan. The buttons are
    // updated last, once the new matches are in.
    Focus(Edit(kind));
    UpdateButtons();
}

void CImageFindDlg::FindByNumberOrTag()
{
    // One flag tells both choices apart: the two radios share a parent, so Qt keeps exactly one of
    // them checked.
    FindImageOf(m_document, m_numberEdit, m_withNumber->isChecked());
}

void CImageFindDlg::OnScannedSubject(const QString& code)
{
    const QList<CObjectID> subjects = m_document.FindItemByIdText(code.toStdU16String());
    // Only a code that names exactly one subject is followed; none or several gives a beep and
    // leaves the pane unchanged.
    if (subjects.size() != 1) {
        Beep(true);
        return;
    }
    // The subject is picked as if it were the one entry of its pop-up.
    CObjectPickPopup& popup = *m_kinds[size_t(Subjects)].popup;
    popup.Fill(Edit(Subjects), code, {subjects.first()},
               [this](const CObjectID& subject) { return LookupOf(Subjects).ListText(subject); });
    Pick(Subjects);
}

// Commands

std::vector<CommandHandler> CImageFindDlg::PaneCommands()
{
    // The inner function copies `kind`, because the returned rows are used after this call has
    // ended.
    const auto find = [this](int id, Kind kind) { return FindFieldRow(id, kind, Edit(kind), [this, kind] { Search(kind); }); };
    return {
        find(FindCommand::Subject, Subjects),
        find(FindCommand::Folder, Folders),
        find(FindCommand::Family, Families),
    };
}

bool CImageFindDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_numberEdit && enter) {
            RunCommand([&] { FindByNumberOrTag(); });
            // Answering true ends the key here, so neither the field nor a parent widget acts on
            // the same Enter.
            return true;
        }
        for (int k = 0; k < KindCount; ++k) {
            KindState& state = m_kinds[size_t(k)];
            if (watched != state.edit)
                continue;
            if (enter) {
                RunCommand([&] { Pick(Kind(k)); });
                return true;
            }
            // Keys the pop-up does not take go on to the field, so ordinary typing still works.
            if (state.popup->OnKey(key->key()))
                return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The pop-up closes with its field's focus; the event itself is not consumed, since the
        // field has to handle it too.
        for (KindState& state : m_kinds) {
            if (watched == state.edit)
                state.popup->Hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CImageFindDlg::OnOtherEvent(Event& event)
{
    if (auto* scan = EventCast<BCSubjectEvent>(event)) {
        // The pane stays subscribed while hidden and between jobs, so both are checked before a
        // scan may move the focus or ask the document for a subject.
        if (IsActive() && m_jobOpen)
            OnScannedSubject(QString::fromStdU16String(scan->text));
    }
}
