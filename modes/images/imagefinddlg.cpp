#include "modes/images/imagefinddlg.h"

#include "controls/menulist.h"
#include "controls/ownerctl.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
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
        state.via->RemoveAllItems();
        state.via->setEnabled(false);
        state.edit->setEnabled(false);
        state.index.clear();
        state.stale = true;
    }
    m_withNumber->setEnabled(false);
    m_withTag->setEnabled(false);
    m_numberEdit->setEnabled(false);
    SetActive(m_active);
}

void CImageFindDlg::RefreshVia(Kind kind)
{
    KindState& state = m_kinds[kind];
    const CObjectID remembered = state.via->HasCurValue() && state.via->GetCurInt() > 0 ? state.field : CObjectID();
    state.fields = kind == Subjects  ? m_document.GetItemDetailFields()
                   : kind == Folders ? m_document.GetFolderDetailFields()
                                     : m_document.GetFamilyDetailFields();
    state.via->RemoveAllItems();
    state.via->AddItem(CMenuList::IntValue(0), QStringLiteral("[name]"), true);
    int reselect = 0;
    for (int i = 0; i < state.fields.GetCount(); ++i) {
        const CDetailsField& field = state.fields.GetAt(i);
        state.via->AddItem(CMenuList::IntValue(i + 1), field.Name);
        if (!remembered.IsEmpty() && field.Id == remembered)
            reselect = i + 1;
    }
    state.via->SelectInt(reselect);
    if (reselect == 0) {
        state.field = CObjectID();
        state.stale = true;
        RebuildIndex(kind);
        state.edit->setEnabled(true);
    }
}

void CImageFindDlg::OnViaChosen(Kind kind)
{
    KindState& state = m_kinds[kind];
    if (!state.via->HasCurValue()) {
        state.field = CObjectID();
        state.index.clear();
        state.edit->setEnabled(false);
        return;
    }
    const int value = state.via->GetCurInt();
    state.field = value > 0 && value <= state.fields.GetCount() ? state.fields.GetAt(value - 1).Id : CObjectID();
    state.stale = true;
    RebuildIndex(kind);
    state.edit->setEnabled(true);
}

QString CImageFindDlg::SearchText(Kind kind, const CObjectID& object)
{
    const CObjectID& field = m_kinds[kind].field;
    if (kind == Subjects && field.IsEmpty()) {
        return QString::fromStdU16String(m_document.GetItemLastName(object) + u" " + m_document.GetItemFirstName(object) +
                                         u" " + m_document.GetItemMiddleName(object))
            .toUpper();
    }
    if (field.IsEmpty()) {
        const CStringW name = kind == Folders ? m_document.GetFolderName(object) : m_document.GetFamilyName(object);
        return QString::fromStdU16String(name).toUpper();
    }
    const VARIANT value = kind == Subjects  ? m_document.GetItemDetailValue(object, field)
                          : kind == Folders ? m_document.GetFolderDetailValue(object, field)
                                            : m_document.GetFamilyDetailValue(object, field);
    return VariantToQString(value).toUpper();
}

QString CImageFindDlg::ListText(Kind kind, const CObjectID& object)
{
    switch (kind) {
    case Subjects: return QString::fromStdU16String(m_document.GetItemListText(object, CStringW()));
    case Folders: return QString::fromStdU16String(m_document.GetFolderListText(object, CObjectID()));
    default: return QString::fromStdU16String(m_document.GetFamilyListText(object, CObjectID()));
    }
}

void CImageFindDlg::RebuildIndex(Kind kind)
{
    KindState& state = m_kinds[kind];
    state.index.clear();
    const QList<CObjectID> objects = kind == Subjects  ? m_document.GetItems()
                                     : kind == Folders ? m_document.GetFolders()
                                                       : m_document.GetFamilies();
    for (const CObjectID& object : objects) {
        QString text;
        try {
            text = SearchText(kind, object);
        } catch (const CMyException&) {
            // A value that cannot be read leaves the object out of the index.
            continue;
        }
        if (!text.isEmpty())
            state.index.emplace(text, object);
    }
    state.stale = false;
}

void CImageFindDlg::Search(Kind kind)
{
    KindState& state = m_kinds[kind];
    const QString text = state.edit->text().toUpper();
    state.popupIds.clear();
    if (text.isEmpty()) {
        state.showTimer->stop();
        state.popup->hide();
        state.popup->RemoveAllItems();
        return;
    }
    if (state.stale)
        RebuildIndex(kind);
    state.popup->SetRedraw(false);
    state.popup->RemoveAllItems();
    for (auto it = state.index.lower_bound(text); it != state.index.end() && it->first.startsWith(text); ++it) {
        state.popup->AddItem(ListText(kind, it->second), 0, false);
        state.popupIds.push_back(it->second);
    }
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
    state.popup->AddItem(ListText(Subjects, subjects.first()), 0, true);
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
        } else if (EventCast<DetailItemsFieldsChangedEvent>(event)) {
            RefreshVia(Subjects);
        } else if (EventCast<DetailFoldersFieldsChangedEvent>(event)) {
            RefreshVia(Folders);
        } else if (EventCast<DetailFamiliesFieldsChangedEvent>(event)) {
            RefreshVia(Families);
        } else if (EventCast<AddItemEvent>(event) || EventCast<RemoveItemEvent>(event) || EventCast<ChangeItemEvent>(event)) {
            m_kinds[Subjects].stale = true;
        } else if (EventCast<AddFolderEvent>(event) || EventCast<RemoveFolderEvent>(event) ||
                   EventCast<RenameFolderEvent>(event)) {
            m_kinds[Folders].stale = true;
        } else if (EventCast<AddFamilyEvent>(event) || EventCast<RemoveFamilyEvent>(event) ||
                   EventCast<ChangeFamilyEvent>(event)) {
            m_kinds[Families].stale = true;
        } else if (auto* scan = EventCast<BCSubjectEvent>(event)) {
            if (m_active && m_jobOpen)
                OnScannedSubject(QString::fromStdU16String(scan->text));
        }
    });
    return 0;
}
