#include "modes/images/imagefinddlg.h"

#include "controls/menulist.h"
#include "controls/ownerctl.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/ui/objectlookup.h"
#include "foundation/myexception.h"
#include "foundation/texthelpers.h"
#include "modes/images/imagepanelevents.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kKindTitles[] = {"Subject", "Folder", "Family"};

CObjectLookup::Kind LookupKind(CImageFindDlg::Kind kind)
{
    switch (kind) {
    case CImageFindDlg::Subjects: return CObjectLookup::Subjects;
    case CImageFindDlg::Folders: return CObjectLookup::Folders;
    default: return CObjectLookup::Families;
    }
}

std::optional<CImageFindDlg::Kind> FindKind(std::optional<CObjectLookup::Kind> kind)
{
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case CObjectLookup::Subjects: return CImageFindDlg::Subjects;
    case CObjectLookup::Folders: return CImageFindDlg::Folders;
    default: return CImageFindDlg::Families;
    }
}

} // namespace

CImageFindDlg::CImageFindDlg(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Image Find"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* box = new QGroupBox(QStringLiteral("Find"), this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int k = 0; k < KindCount; ++k) {
        KindState& state = m_kinds[k];
        grid->addWidget(new QLabel(QString::fromLatin1(kKindTitles[k]), box), k * 2, 0);
        state.via = new CMenuList(box);
        grid->addWidget(new QLabel(QStringLiteral("via"), box), k * 2, 1, Qt::AlignRight);
        grid->addWidget(state.via, k * 2, 2);
        state.lookup = std::make_unique<CObjectLookup>(m_document, LookupKind(Kind(k)), state.via);
        state.edit = new QLineEdit(box);
        state.edit->installEventFilter(this);
        grid->addWidget(state.edit, k * 2 + 1, 0, 1, 3);
        state.popup = new CPickList(nullptr, CPickList::PLS_TRACK);
        state.popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        state.popup->setAttribute(Qt::WA_ShowWithoutActivating);
        state.popup->setFocusPolicy(Qt::NoFocus);
        state.showTimer = new QTimer(this);
        state.showTimer->setSingleShot(true);
        state.showTimer->setInterval(250);
        const Kind kind = Kind(k);
        connect(state.showTimer, &QTimer::timeout, this, [this, kind] {
            KindState& s = m_kinds[kind];
            const QPoint below = s.edit->mapToGlobal(QPoint(0, s.edit->height()));
            s.popup->setGeometry(below.x(), below.y(), std::max(s.edit->width(), 200), 160);
            s.popup->show();
        });
        connect(state.edit, &QLineEdit::textEdited, this, [this, kind] { RunCommand([&] { Search(kind); }); });
        connect(state.via, &CMenuList::picked, this, [this, kind] { RunCommand([&] { OnViaChosen(kind); }); });
        connect(state.popup, &CPickList::entryClicked, this, [this, kind](int) {
            if (m_kinds[kind].edit->hasFocus())
                RunCommand([&] { Pick(kind); });
        });
    }
    auto* steps = new QHBoxLayout;
    m_previous = new QToolButton(box);
    m_previous->setText(QStringLiteral("◀"));
    m_previous->setToolTip(QStringLiteral("Previous"));
    m_next = new QToolButton(box);
    m_next->setText(QStringLiteral("▶"));
    m_next->setToolTip(QStringLiteral("Next"));
    connect(m_previous, &QToolButton::clicked, this, [this] { RunCommand([&] { OnCommand(FindCommand::Previous); }); });
    connect(m_next, &QToolButton::clicked, this, [this] { RunCommand([&] { OnCommand(FindCommand::Next); }); });
    steps->addStretch(1);
    steps->addWidget(m_previous);
    steps->addWidget(m_next);
    grid->addLayout(steps, KindCount * 2, 0, 1, 3);
    m_withNumber = new QRadioButton(QStringLiteral("with number"), box);
    m_withTag = new QRadioButton(QStringLiteral("with tag"), box);
    m_withNumber->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Image"), box), KindCount * 2 + 1, 0);
    grid->addWidget(m_withNumber, KindCount * 2 + 1, 1, 1, 2);
    grid->addWidget(m_withTag, KindCount * 2 + 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("of"), box), KindCount * 2 + 3, 0);
    m_numberEdit = new QLineEdit(box);
    m_numberEdit->installEventFilter(this);
    grid->addWidget(m_numberEdit, KindCount * 2 + 3, 1, 1, 2);
    layout->addWidget(box);
    layout->addStretch(1);

    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Subscribe(this);
    m_document.Subscribe(this);
    Reset();
    if (m_document.HasStore() && m_document.IsOpen()) {
        FileOpenEvent open;
        OnEvent(nullptr, open);
    }
}

CImageFindDlg::~CImageFindDlg()
{
    for (KindState& state : m_kinds)
        delete state.popup;
}

void CImageFindDlg::SetActive(bool active)
{
    m_active = active;
    if (!active)
        HidePopups();
    m_next->setEnabled(OnUpdateCommand(FindCommand::Next).value_or(false));
    m_previous->setEnabled(OnUpdateCommand(FindCommand::Previous).value_or(false));
}

void CImageFindDlg::HidePopups()
{
    for (KindState& state : m_kinds) {
        state.showTimer->stop();
        state.popup->hide();
    }
}

void CImageFindDlg::Reset()
{
    m_jobOpen = false;
    m_matches.clear();
    m_position = -1;
    for (KindState& state : m_kinds) {
        state.lookup->Clear();
        state.via->setEnabled(false);
        state.edit->setEnabled(false);
    }
    m_withNumber->setEnabled(false);
    m_withTag->setEnabled(false);
    m_numberEdit->setEnabled(false);
    SetActive(m_active);
}

void CImageFindDlg::RefreshVia(Kind kind)
{
    KindState& state = m_kinds[kind];
    state.lookup->RefillFields(CObjectLookup::KeepField::ById);
    // A field still there stays chosen with its index; the name is looked up afresh.
    if (state.via->GetCurInt() == 0)
        RebuildIndex(kind);
}

void CImageFindDlg::OnViaChosen(Kind kind)
{
    KindState& state = m_kinds[kind];
    if (!state.via->HasCurValue()) {
        state.lookup->MarkStale();
        state.edit->setEnabled(false);
        return;
    }
    RebuildIndex(kind);
}

void CImageFindDlg::RebuildIndex(Kind kind)
{
    KindState& state = m_kinds[kind];
    state.lookup->MarkStale();
    state.lookup->Build();
    state.edit->setEnabled(true);
}

void CImageFindDlg::Search(Kind kind)
{
    KindState& state = m_kinds[kind];
    const QString text = state.edit->text();
    state.popupIds.clear();
    if (text.isEmpty()) {
        state.showTimer->stop();
        state.popup->hide();
        state.popup->RemoveAllItems();
        return;
    }
    state.popupIds = state.lookup->Find(text);
    state.popup->SetRedraw(false);
    state.popup->RemoveAllItems();
    for (const CObjectID& object : state.popupIds)
        state.popup->AddItem(state.lookup->ListText(object), 0, false);
    if (state.popupIds.size() == 1)
        state.popup->SetCurSel(0);
    state.popup->SetRedraw(true);
    state.showTimer->start();
}

void CImageFindDlg::Pick(Kind kind)
{
    KindState& state = m_kinds[kind];
    const int current = state.popup->GetCurSel();
    if (current < 0 || current >= int(state.popupIds.size())) {
        m_beeper.Beep();
        return;
    }
    const CObjectID object = state.popupIds[size_t(current)];
    state.showTimer->stop();
    state.popup->hide();
    m_matches = kind == Subjects  ? m_document.GetItemMatches(object)
                : kind == Folders ? m_document.GetFolderMatches(object)
                                  : m_document.GetFamilyMatches(object);
    if (m_matches.isEmpty()) {
        m_position = -1;
        m_beeper.Beep();
    } else {
        SelectPosition(0);
    }
    state.edit->selectAll();
    state.edit->setFocus();
    SetActive(m_active);
}

void CImageFindDlg::SelectPosition(int position)
{
    m_position = position;
    MatchSelectEvent select(m_matches.at(position));
    m_document.FireEvent(select);
    SetActive(m_active);
}

void CImageFindDlg::FindByNumberOrTag()
{
    const QString text = m_numberEdit->text();
    if (text.isEmpty()) {
        m_beeper.Beep();
        return;
    }
    CObjectID image;
    if (m_withNumber->isChecked()) {
        image = m_document.GetImageByNumber(ReadLeadingInteger(text), ImageTypeIndividual);
    } else {
        const QList<CObjectID> found = m_document.FindImageByFileName(text.toStdU16String(), ImageTypeIndividual);
        if (!found.isEmpty())
            image = found.first();
    }
    if (image.IsEmpty()) {
        m_beeper.Beep();
        return;
    }
    MatchSelectEvent select(m_document.GetImageMatchEntry(image));
    m_document.FireEvent(select);
    m_numberEdit->selectAll();
    m_numberEdit->setFocus();
}

void CImageFindDlg::OnScannedSubject(const QString& code)
{
    const QList<CObjectID> subjects = m_document.FindItemByIdText(code.toStdU16String());
    if (subjects.size() != 1) {
        m_beeper.Beep(true);
        return;
    }
    KindState& state = m_kinds[Subjects];
    state.popup->RemoveAllItems();
    state.popupIds.assign(1, subjects.first());
    state.popup->AddItem(state.lookup->ListText(subjects.first()), 0, true);
    Pick(Subjects);
}

std::optional<bool> CImageFindDlg::OnUpdateCommand(int id) const
{
    switch (id) {
    case FindCommand::Subject: return m_active && m_kinds[Subjects].edit->isEnabled();
    case FindCommand::Folder: return m_active && m_kinds[Folders].edit->isEnabled();
    case FindCommand::Family: return m_active && m_kinds[Families].edit->isEnabled();
    case FindCommand::Next: return m_active && m_position + 1 < m_matches.size() && m_position >= 0;
    case FindCommand::Previous: return m_active && m_position > 0;
    default: return std::nullopt;
    }
}

bool CImageFindDlg::OnCommand(int id)
{
    if (!OnUpdateCommand(id).has_value())
        return false;
    if (!OnUpdateCommand(id).value())
        return true;
    switch (id) {
    case FindCommand::Subject:
    case FindCommand::Folder:
    case FindCommand::Family: {
        const Kind kind = id == FindCommand::Subject ? Subjects : id == FindCommand::Folder ? Folders : Families;
        m_kinds[kind].edit->setFocus();
        Search(kind);
        return true;
    }
    case FindCommand::Next: SelectPosition(m_position + 1); return true;
    case FindCommand::Previous: SelectPosition(m_position - 1); return true;
    default: return false;
    }
}

bool CImageFindDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_numberEdit && enter) {
            RunCommand([&] { FindByNumberOrTag(); });
            return true;
        }
        for (int k = 0; k < KindCount; ++k) {
            KindState& state = m_kinds[k];
            if (watched != state.edit)
                continue;
            if (enter) {
                RunCommand([&] { Pick(Kind(k)); });
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                state.showTimer->stop();
                state.popup->hide();
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                state.popup->SelectPrevItem();
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                state.popup->SelectNextItem();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        for (KindState& state : m_kinds) {
            if (watched == state.edit) {
                state.showTimer->stop();
                state.popup->hide();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

long CImageFindDlg::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (EventCast<FileNewEvent>(event) || EventCast<FileOpenEvent>(event)) {
            for (int k = 0; k < KindCount; ++k) {
                m_kinds[k].via->setEnabled(true);
                m_kinds[k].via->RemoveAllItems();
                RefreshVia(Kind(k));
            }
            m_withNumber->setEnabled(true);
            m_withTag->setEnabled(true);
            m_numberEdit->setEnabled(true);
            m_jobOpen = true;
        } else if (EventCast<FileCloseEvent>(event)) {
            Reset();
        } else if (const std::optional<Kind> fields = FindKind(CObjectLookup::FieldsChangedBy(event))) {
            RefreshVia(*fields);
        } else if (const std::optional<Kind> objects = FindKind(CObjectLookup::ObjectsChangedBy(event, true))) {
            // A renamed family too: its index holds the name it had.
            m_kinds[*objects].lookup->MarkStale();
        } else if (auto* scan = EventCast<BCSubjectEvent>(event)) {
            if (m_active && m_jobOpen)
                OnScannedSubject(QString::fromStdU16String(scan->text));
        }
    });
    return 0;
}
