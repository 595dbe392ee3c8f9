/*
 * Turns typed text into a list of matching subjects, folders or families and shows it in a pop-up
 * under the field. CObjectLookup::Find brings its index up to date through Build, which takes the
 * objects and their texts from the document, and CObjectLookupIndex then answers the prefix.
 * CObjectPickPopup::Fill takes such ids with a function for their list texts. The index is reused
 * until MarkStale or Clear sets m_stale. CFindFieldsPane hides its pop-ups when their place under
 * the fields is lost.
 */
#include "document/ui/objectlookup.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString kName = QStringLiteral("[name]"); // 1361

// In milliseconds, counted from the last Fill with a text, since each of these restarts the timer.
constexpr int kShowDelay = 250;

// The kinds of people by the lookup's kinds, Folders, Subjects and Families.
constexpr PeopleObjectKind kPeopleKinds[CObjectLookup::KindCount] = {
    PeopleObjectKind::Folder, PeopleObjectKind::Subject, PeopleObjectKind::Family};

} // namespace

void CObjectLookupIndex::Add(const QString& text, const CObjectID& object)
{
    if (!text.isEmpty())
        m_entries.emplace(text.toUpper(), object);
}

// Entries with the same prefix lie side by side in the sorted map, so the walk stops at the first
// text that does not match. With ANNA, LEE ANN and LEE BOB stored, "lee" starts at LEE ANN and
// gives two ids.
std::vector<CObjectID> CObjectLookupIndex::Find(const QString& prefix) const
{
    std::vector<CObjectID> found;
    if (prefix.isEmpty())
        return found;
    const QString typed = prefix.toUpper();
    // QString's operator< compares UTF-16 code units: the ordinal order.
    for (auto it = m_entries.lower_bound(typed); it != m_entries.end() && it->first.startsWith(typed); ++it)
        found.push_back(it->second);
    return found;
}

CObjectLookup::CObjectLookup(CTheDocument& document, Kind kind, CMenuList* via)
    : m_document(document), m_kind(kind), m_via(via)
{
}

// The old id and name are read before m_fields is replaced, because the list's value is a position
// in the old copy. If value 3 meant a field that the new copy has at index 0, the list ends on
// value 1. The index is left alone: a caller that needs it made again has to call MarkStale.
bool CObjectLookup::RefillFields(KeepField keep)
{
    const int value = m_via->HasCurValue() ? m_via->GetCurInt() : 0;
    const bool chosen = value >= 1 && value <= m_fields.GetCount();
    const CObjectID id = chosen ? m_fields.GetAt(value - 1).Id : CObjectID();
    const QString name = chosen ? m_fields.GetAt(value - 1).Name : QString();
    m_fields = m_document.GetDetailFields(kPeopleKinds[m_kind]);
    m_via->RemoveAllItems();
    m_via->AddItem(CMenuList::IntValue(0), kName);
    for (int i = 0; i < m_fields.GetCount(); ++i)
        m_via->AddItem(CMenuList::IntValue(i + 1), m_fields.GetAt(i).Name);
    // Value 0 stands for "[name]" and for no choice at all, so no field can have gone.
    if (value == 0) {
        m_via->SelectInt(0);
        return false;
    }
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        const CDetailsField& field = m_fields.GetAt(i);
        if (keep == KeepField::ById ? field.Id == id : field.Name == name) {
            m_via->SelectInt(i + 1);
            return false;
        }
    }
    m_via->SelectInt(0);
    return true;
}

void CObjectLookup::Clear()
{
    m_via->RemoveAllItems();
    m_index.Clear();
    m_stale = true;
}

QList<CObjectID> CObjectLookup::Objects() const
{
    return m_document.GetIds(kPeopleKinds[m_kind]);
}

// An empty field id means the name. Subjects are searched last name first: last name Lee and first
// name Ann give "Lee Ann ", which typing "lee a" finds.
QString CObjectLookup::SearchText(const CObjectID& object, const CObjectID& field) const
{
    if (field.IsEmpty() && m_kind == Subjects)
        return AsQString(m_document.GetItemLastName(object) + u" " + m_document.GetItemFirstName(object) + u" " +
                         m_document.GetItemMiddleName(object));
    if (field.IsEmpty())
        return AsQString(m_document.GetName(kPeopleKinds[m_kind], object));
    return VariantToQString(m_document.GetDetailValue(kPeopleKinds[m_kind], object, field));
}

QString CObjectLookup::ListText(const CObjectID& object) const
{
    switch (m_kind) {
    case Subjects: return AsQString(m_document.GetItemListText(object, CStringW()));
    case Folders: return AsQString(m_document.GetFolderListText(object, CObjectID()));
    default: return AsQString(m_document.GetFamilyListText(object, CObjectID()));
    }
}

void CObjectLookup::Build()
{
    if (!m_stale)
        return;
    const int value = m_via->HasCurValue() ? m_via->GetCurInt() : 0;
    const CObjectID field = value >= 1 && value <= m_fields.GetCount() ? m_fields.GetAt(value - 1).Id : CObjectID();
    m_index.Clear();
    for (const CObjectID& object : Objects()) {
        try {
            m_index.Add(SearchText(object, field), object);
        } catch (const std::exception&) {
            // An object whose text cannot be read is left out; the rest are found.
            continue;
        }
    }
    // Set last, so that an exception from Objects leaves the index stale and the next Find tries
    // again.
    m_stale = false;
}

std::optional<CObjectLookup::Kind> CObjectLookup::FieldsChangedBy(const Event& event)
{
    if (EventCast<DetailFoldersFieldsChangedEvent>(event))
        return Folders;
    if (EventCast<DetailItemsFieldsChangedEvent>(event))
        return Subjects;
    if (EventCast<DetailFamiliesFieldsChangedEvent>(event))
        return Families;
    return std::nullopt;
}

// Folders and families have a rename event of their own; for subjects ChangeItemEvent counts
// whatever withChanges says.
std::optional<CObjectLookup::Kind> CObjectLookup::ObjectsChangedBy(const Event& event, bool withChanges)
{
    if (EventCast<AddFolderEvent>(event) || EventCast<RemoveFolderEvent>(event) || EventCast<RenameFolderEvent>(event) ||
        (withChanges && EventCast<ChangeFolderEvent>(event)))
        return Folders;
    if (EventCast<AddItemEvent>(event) || EventCast<RemoveItemEvent>(event) || EventCast<ChangeItemEvent>(event))
        return Subjects;
    if (EventCast<AddFamilyEvent>(event) || EventCast<RemoveFamilyEvent>(event) || EventCast<RenameFamilyEvent>(event) ||
        (withChanges && EventCast<ChangeFamilyEvent>(event)))
        return Families;
    return std::nullopt;
}

std::vector<CObjectID> CObjectLookup::Find(const QString& typed)
{
    // Returning before Build spares an empty field the reading of all objects.
    if (typed.isEmpty())
        return {};
    Build();
    return m_index.Find(typed);
}

// The list has no parent and is a window of its own, so the destructor has to delete it. The
// window flags and focus settings let it appear without taking the focus from the field being
// typed in.
CObjectPickPopup::CObjectPickPopup(QWidget* owner, int listStyle)
    : QObject(owner), m_list(new CPickList(nullptr, listStyle))
{
    m_list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFont(owner->font());
    m_list->resize(DialogUnitsToPixelsX(128), DialogUnitsToPixelsY(64));
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(kShowDelay);
    connect(m_showTimer, &QTimer::timeout, m_list, [this] { m_list->show(); });
    connect(m_list, &CPickList::entryClicked, this, [this](int) { emit entryClicked(); });
}

CObjectPickPopup::~CObjectPickPopup()
{
    delete m_list;
}

QString CObjectLookup::NothingFound(const QString& typed) const
{
    const char* kind = m_kind == Folders ? "folder" : m_kind == Families ? "family" : "subject";
    // One arg call with both texts replaces the markers in a single pass, so a typed "%1" is shown
    // as typed.
    return QStringLiteral("No %1 has \"%2\"").arg(QLatin1String(kind), typed);
}

void CObjectPickPopup::Fill(QLineEdit* under, const QString& text, const std::vector<CObjectID>& ids,
                            const std::function<QString(const CObjectID&)>& listText, const QString& nothingFound)
{
    if (text.isEmpty()) {
        Hide();
        m_list->RemoveAllItems();
        m_ids.clear();
        return;
    }
    // Restarting the timer holds back the first show until the typing pauses; a list already
    // visible stays and is refilled in place.
    m_showTimer->stop();
    m_list->move(under->mapToGlobal(QPoint(0, under->height())));
    m_showTimer->start();
    m_list->SetRedraw(false);
    m_list->RemoveAllItems();
    // Current reads m_ids by row number, so the rows are added in this same order.
    m_ids = ids;
    for (const CObjectID& id : m_ids)
        m_list->AddItem(listText(id), 0, false);
    // Dimmed, and past the ids, so that it is never taken for a pick.
    if (m_ids.empty() && !nothingFound.isEmpty())
        m_list->AddItem(nothingFound, 1, false);
    if (m_ids.size() == 1)
        m_list->SetCurSel(0);
    m_list->SetRedraw(true);
}

void CObjectPickPopup::Hide()
{
    m_showTimer->stop();
    m_list->hide();
}

CObjectID CObjectPickPopup::Current() const
{
    const int row = m_list->GetCurSel();
    // On the nothing-found line, row 0 is not below a size of 0, so the answer is an empty id.
    return row >= 0 && row < int(m_ids.size()) ? m_ids[size_t(row)] : CObjectID();
}

bool CObjectPickPopup::OnKey(int key)
{
    switch (key) {
    case Qt::Key_Escape: Hide(); return true;
    case Qt::Key_Up: m_list->SelectPrevItem(); return true;
    case Qt::Key_Down: m_list->SelectNextItem(); return true;
    default: return false;
    }
}

CObjectPickPopup* CFindFieldsPane::AddPopup(int listStyle)
{
    // The pane is the pop-up's QObject parent and deletes it; m_popups does not own it.
    m_popups.push_back(new CObjectPickPopup(this, listStyle));
    return m_popups.back();
}

void CFindFieldsPane::HidePopups()
{
    // Hide also stops a running timer, so a pop-up still waiting does not appear at the old place.
    for (CObjectPickPopup* popup : m_popups)
        popup->Hide();
}

bool CFindFieldsPane::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The popups stand where the pane stood: a move, resize or hide closes them.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Hide)
        HidePopups();
    return handled;
}
