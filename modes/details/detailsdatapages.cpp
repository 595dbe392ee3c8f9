/*
 * Fills three grid pages, for subjects, families and folders, and keeps them in step with the
 * document. Each page works out which object ids its scope shows, how a new or duplicated object
 * is written to the document, and which marker a row gets. Edits are written to the document, and
 * the document's events come back through OnKindEvent, where the shared OnListEvent template turns
 * them into row and cell changes. OnListEvent is compiled once per kind from a list of event
 * types, so the kinds share one set of scope checks. The subjects page adds family order and
 * responsibility, relationship labels, and double entry, in which stored values stay blank until
 * they are typed again.
 */
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailscommands.h"

#include "document/core/document.h"
#include "document/core/selectobject.h"
#include "document/details/details.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "faces/detailsfromimages.h"
#include "foundation/objectidset.h"
#include "modes/details/detailscolumns.h"
#include "modes/details/detailsevents.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QApplication>

#include <type_traits>

namespace {

// %1 takes the stored text and %2 the typed text. WriteFieldValue passes both in one arg call,
// which substitutes them together, so a stored value that itself contains "%2" is left as it is.
const QString kDoubleEntryQuestion = QStringLiteral("Previous value was '%1'. Replace with '%2'?");

// The events of one kind's list, in this order: added, changed, removed, renamed, home
// folder set, added to and removed from a further folder, a bulk change begun and ended, the
// kind's fields changed; void for an event the kind does not have.
template <class AddedEvent, class ChangedEvent, class RemovedEvent, class RenamedEvent, class HomeFolderEvent,
          class AddedToFolderEvent, class RemovedFromFolderEvent, class BulkBeginEvent, class BulkEndEvent,
          class FieldsChangedEvent>
struct CListEvents {
    using Added = AddedEvent;
    using Changed = ChangedEvent;
    using Removed = RemovedEvent;
    using Renamed = RenamedEvent;
    using HomeFolder = HomeFolderEvent;
    using AddedToFolder = AddedToFolderEvent;
    using RemovedFromFolder = RemovedFromFolderEvent;
    using BulkBegin = BulkBeginEvent;
    using BulkEnd = BulkEndEvent;
    using FieldsChanged = FieldsChangedEvent;
};

// The event as the type given; none for another event or where the kind has no such event.
template <class Wanted, class Payload>
Payload* AsEvent(Event& event)
{
    // The cast sits in the discarded branch when Wanted is void, so EventCast is not instantiated
    // for void. The matching test in OnListEvent then gets null and falls through to the next one.
    if constexpr (std::is_void_v<Wanted>)
        return nullptr;
    else
        return EventCast<Wanted>(event);
}

using CItemListEvents = CListEvents<AddItemEvent, ChangeItemEvent, RemoveItemEvent, void, ItemFolderEvent,
                                    ItemAddFolderEvent, ItemRemoveFolderEvent, ItemMultipleBeginEvent,
                                    ItemMultipleEndEvent, DetailItemsFieldsChangedEvent>;
using CFamilyListEvents = CListEvents<AddFamilyEvent, ChangeFamilyEvent, RemoveFamilyEvent, RenameFamilyEvent,
                                      FamilyFolderEvent, FamilyAddFolderEvent, FamilyRemoveFolderEvent,
                                      FamilyMultipleBeginEvent, FamilyMultipleEndEvent, DetailFamiliesFieldsChangedEvent>;
using CFolderListEvents = CListEvents<AddFolderEvent, ChangeFolderEvent, RemoveFolderEvent, RenameFolderEvent, void,
                                      void, void, FolderMultipleBeginEvent, FolderMultipleEndEvent,
                                      DetailFoldersFieldsChangedEvent>;

// The initialisers are positional, so the order must match CDetailsKindOps and be the same in all
// three tables: export, create from images, populate field, field case, the plural word, the
// creating method.
const CDetailsKindOps kItemOps{DetailsCommand::ExportSubjects, DetailsCommand::SubjectsFromImages,
                               DetailsCommand::PopulateSubjectsField, DetailsCommand::SubjectsFieldCase, "subjects",
                               &DetailsFromImagesManager::CreateItemsFromImages};
const CDetailsKindOps kFamilyOps{DetailsCommand::ExportFamilies, DetailsCommand::FamiliesFromImages,
                                 DetailsCommand::PopulateFamiliesField, DetailsCommand::FamiliesFieldCase, "families",
                                 &DetailsFromImagesManager::CreateFamiliesFromImages};
const CDetailsKindOps kFolderOps{DetailsCommand::ExportFolders, DetailsCommand::FoldersFromImages,
                                 DetailsCommand::PopulateFoldersField, DetailsCommand::FoldersFieldCase, "folders",
                                 &DetailsFromImagesManager::CreateFoldersFromImages};

} // namespace

const CDetailsKindOps& DetailsKindOps(PeopleObjectKind kind)
{
    // The reference points to a constant of this namespace, so callers may keep it. The arguments
    // go in the order subjects, families, folders.
    return OfKind<const CDetailsKindOps&>(kind, kItemOps, kFamilyOps, kFolderOps);
}

// Tries the event against each entry of the kind's list and acts on the first match. True means
// the event was taken, even if no row changed; false lets OnKindEvent go on to the events special
// to its page. The order of the tests matters where one event type can match two branches, as
// RemoveFolderEvent does on the folders page.
template <class Events>
bool CDetailsDataPage::OnListEvent(Event& event)
{
    using Link = PeopleFolderLinkEvent;
    if (auto* added = AsEvent<typename Events::Added, PeopleObjectEvent>(event)) {
        const CObjectID home = m_document.GetHomeFolder(m_peopleKind, added->id);
        // A new object gets a row only if the scope would show it: scope all, scope unfiled with
        // an empty home folder, or the scope folder as its home. A family scope adds nothing here;
        // the subjects page takes new members from FamilyItemsEvent instead.
        if (!IsBusy() && (m_scope == ScopeAll || (m_scope == ScopeUnfiled && home.IsEmpty()) ||
                          (m_scope == ScopeFolder && home == m_scopeFolder)))
            AddRowIfAbsent(added->id);
    } else if (auto* changed = AsEvent<typename Events::Changed, PeopleObjectEvent>(event)) {
        // Objects outside the scope have no row, FindRow gives a negative number for them, and the
        // event is still reported as taken.
        if (const int row = FindRow(changed->id); row >= 0) {
            FillFieldCells(row);
            FillOwnCells(row);
            FillCell(row, DetailsColumnKeys::Image);
        }
    } else if (auto* folderGone = EventCast<RemoveFolderEvent>(event);
               folderGone && m_scope == ScopeFolder && folderGone->id == m_scopeFolder) {
        // This test must stand before the Removed one. On the folders page both look for
        // RemoveFolderEvent: losing the folder being shown empties the page, while losing another
        // folder falls through and drops just its row.
        ShowNone();
    } else if (auto* removed = AsEvent<typename Events::Removed, PeopleObjectEvent>(event)) {
        RemoveRowOf(removed->id);
    } else if (auto* renamed = AsEvent<typename Events::Renamed, PeopleObjectEvent>(event)) {
        if (const int row = FindRow(renamed->id); row >= 0)
            FillCell(row, DetailsColumnKeys::Name);
    } else if (auto* home = AsEvent<typename Events::HomeFolder, Link>(event)) {
        // A new home folder refills the Folder cell and leaves the set of rows alone. Rows come
        // and go with the two further-folder events below.
        if (const int row = FindRow(home->id); row >= 0)
            FillCell(row, DetailsColumnKeys::Folder);
    } else if (auto* addFolder = AsEvent<typename Events::AddedToFolder, Link>(event)) {
        if (m_scope == ScopeFolder && addFolder->folder == m_scopeFolder)
            AddRowIfAbsent(addFolder->id);
    } else if (auto* removeFolder = AsEvent<typename Events::RemovedFromFolder, Link>(event)) {
        if (m_scope == ScopeFolder && removeFolder->folder == m_scopeFolder)
            RemoveRowOf(removeFolder->id, true);
    } else if (IsEvent<typename Events::BulkBegin>(event)) {
        // Drawing stays off until the matching end event reaches EndBulkChange, so a bulk change
        // does not repaint for each object.
        Grid().SetRedraw(false);
    } else if (IsEvent<typename Events::BulkEnd>(event)) {
        EndBulkChange();
    } else if (IsEvent<typename Events::FieldsChanged>(event)) {
        // Columns come first, because Refresh fills cells into whatever columns exist at that
        // moment.
        RebuildColumns();
        Refresh();
    } else {
        return false;
    }
    return true;
}

// Subjects
// --------

CDetailsDataItemsPage::CDetailsDataItemsPage(CTheDocument& document, const CActive* viewActive, QWidget* parent)
    : CDetailsDataPage(document, COrderObject::Subject, viewActive, parent)
{
}

QList<CObjectID> CDetailsDataItemsPage::ScopeIds()
{
    // A folder's subjects include those related to it; a family shows its members.
    if (GetScope() == ScopeFolder)
        return CDetailsDataPage::ScopeIds() + m_document.GetFolderRelatedItems(GetScopeFolder());
    // The order of the members is the one the document returns.
    if (GetScope() == ScopeFamily)
        return m_document.GetFamilyItems(GetScopeFamily());
    return CDetailsDataPage::ScopeIds();
}

// The name is ignored: a subject starts with an empty string and no field values. In a family
// scope it is also made a member of that family, since otherwise it would not belong to the scope
// in which it was created.
CObjectID CDetailsDataItemsPage::CreateObject(const QString&)
{
    const CObjectID subject = m_document.AddItemWithValues(GetScopeFolder(), CStringW(), CDetailsValues());
    if (GetScope() == ScopeFamily && !GetScopeFamily().IsEmpty())
        m_document.AddFamilyItem(GetScopeFamily(), subject);
    return subject;
}

// The copy takes over the home folder and the field values. Label, family membership, further
// folders and relationships are not passed on here.
CObjectID CDetailsDataItemsPage::DuplicateObject(const CObjectID& id)
{
    return m_document.AddItemWithValues(m_document.GetItemFolder(id), CStringW(), m_document.GetItemDetailValues(id));
}

// Tells how a subject belongs to the folder shown: 0 when the scope is not a folder, 1 when it is
// the home folder, 2 when it is a further folder, and 3 when the subject is in neither way filed
// there. ScopeIds also lists subjects that are merely related to the folder, and those give 3. The
// home test comes first, so a home folder gives 1 whatever IsItemInFolder says.
int CDetailsDataItemsPage::Relation(const CObjectID& id)
{
    if (GetScope() != ScopeFolder)
        return 0;
    if (m_document.GetItemFolder(id) == GetScopeFolder())
        return 1;
    return m_document.IsItemInFolder(id, GetScopeFolder()) ? 2 : 3;
}

int CDetailsDataItemsPage::FolderMarker(const CObjectID& id)
{
    const int relation = Relation(id);
    // Relations 1, 2 and 3 become markers 0, 1 and 2; outside a folder scope the result is -1.
    return relation == 0 ? -1 : relation - 1;
}

void CDetailsDataItemsPage::FillOwnCells(int row)
{
    const CObjectID id = RowId(row);
    // A row without an object has nothing to look up in the document.
    if (id.IsEmpty())
        return;
    if (const int column = ColumnOf(DetailsColumnKeys::Label); column >= 0) {
        // Starting from the grid's own font on each fill removes the italics left by an earlier
        // fill.
        QFont font = Grid().GetFont();
        QString text;
        // A related subject shows its relationship to this folder in the Label column. If that
        // text is empty, the subject's own label stands in, in italics to tell it apart.
        if (Relation(id) == 3) {
            text = AsQString(m_document.GetItemRelationship(id, GetScopeFolder()));
            if (text.isEmpty()) {
                text = AsQString(m_document.GetItemLabel(id));
                font.setItalic(true);
            }
        } else {
            text = AsQString(m_document.GetItemLabel(id));
        }
        Grid().SetItemText(row, column, text);
        Grid().SetItemFont(row, column, font);
        // The text came from the document, so the cell must not stay marked as an edit waiting to
        // be written.
        ClearModified(row, column);
    }
    if (const int column = ColumnOf(DetailsColumnKeys::SortOrder); column >= 0) {
        if (GetScope() == ScopeFamily) {
            const CFamilyMemberInfo info = m_document.GetFamilyMemberInfo(GetScopeFamily(), id);
            Grid().SetItemText(row, column, AsQString(info.SortOrder));
            // Image 0 marks the responsible member and 7 the others. Outside a family both text
            // and image are reset, so nothing remains from a family shown before.
            Grid().SetItemImage(row, column, info.Responsible ? 0 : 7);
        } else {
            Grid().SetItemText(row, column, QString());
            Grid().SetItemImage(row, column, -1);
        }
        ClearModified(row, column);
    }
}

// Writes an edited cell of one of this page's own columns. True means the key belongs to this
// page, even when nothing was stored, as with a sort order typed outside a family; false leaves
// the column to the caller.
bool CDetailsDataItemsPage::WriteOwnColumn(int row, const QString& key)
{
    const CObjectID id = RowId(row);
    const int column = ColumnOf(key);
    if (key == DetailsColumnKeys::SortOrder) {
        if (GetScope() == ScopeFamily) {
            // The whole record is read, changed in one member and written back, so the Responsible
            // flag survives an edit of the order.
            CFamilyMemberInfo info = m_document.GetFamilyMemberInfo(GetScopeFamily(), id);
            info.SortOrder = Grid().GetItemText(row, column).toStdU16String();
            m_document.SetFamilyMemberInfo(GetScopeFamily(), id, info);
        }
        return true;
    }
    if (key == DetailsColumnKeys::Label) {
        const CStringW text = Grid().GetItemText(row, column).toStdU16String();
        // The same test as in FillOwnCells decides the target. Typing over an italic label
        // therefore sets the relationship to this folder and leaves the subject's own label
        // unchanged.
        if (Relation(id) == 3)
            m_document.SetItemRelationship(id, GetScopeFolder(), text);
        else
            m_document.SetItemLabel(id, text);
        // Refilling brings the fallback back: when a relationship text is cleared, the cell shows
        // the label in italics again instead of staying blank.
        FillOwnCells(row);
        return true;
    }
    return false;
}

// In double entry a field yields an empty variant until WriteFieldValue has recorded it for this
// subject in m_reentered, so the user types without seeing the stored value. Outside double entry
// the stored value passes through.
VARIANT CDetailsDataItemsPage::ShownFieldValue(const CObjectID& id, const CObjectID& field, const VARIANT& stored)
{
    if (!m_doubleEntry)
        return stored;
    const auto found = m_reentered.find(id);
    return found != m_reentered.end() && found->second.count(field) ? stored : VARIANT();
}

// In double entry the typed value is compared with the stored one before anything is written. With
// "12" stored and "13" typed, Yes stores 13, No puts 12 back in the cell, and both count the field
// as re-entered. Cancel blanks the cell and returns early, so the field still has to be typed.
// Equal texts count as re-entered without a question or a write.
void CDetailsDataItemsPage::WriteFieldValue(int row, int column, const CObjectID& id, const CObjectID& field,
                                            const VARIANT& value)
{
    if (!m_doubleEntry) {
        m_document.SetDetailValue(m_peopleKind, id, field, value);
        return;
    }
    const VARIANT storedValue = m_document.GetDetailValue(m_peopleKind, id, field);
    const QString stored = VariantToDisplayText(storedValue);
    // The typed value is converted to the field's type before it is turned into text, so a mere
    // difference in notation does not raise the question. If the converted value has no text, the
    // raw input is compared and shown instead.
    const QString typed = VariantToDisplayText(ConvertDetailValue(value, Fields().GetById(field).Type));
    const QString typedText = typed.isEmpty() ? VariantToDisplayText(value) : typed;
    if (stored != typedText) {
        // The third button, Cancel, is the default, so a stray Enter does not overwrite the stored
        // value.
        const int answer = AfxMessageBox(kDoubleEntryQuestion.arg(stored, typedText), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        if (answer == IDCANCEL) {
            Grid().SetItemText(row, column, QString());
            return;
        }
        if (answer == IDYES)
            m_document.SetDetailValue(m_peopleKind, id, field, value);
        else
            Grid().SetItemText(row, column, stored);
    }
    // The field must be recorded before the row is refilled, or ShownFieldValue would still give a
    // blank for it.
    m_reentered[id].insert(field);
    FillFieldCells(row);
}

// Switches double entry on or off. What has been re-entered is kept across switches and is cleared
// when the file closes, so a user can leave the mode and resume it later.
void CDetailsDataItemsPage::ToggleDoubleEntry()
{
    // An open edit has to end before the flag flips, so that it is handled under the mode in which
    // it was typed.
    Grid().EndEditing();
    m_doubleEntry = !m_doubleEntry;
    // Double entry checks existing subjects, so the row for new ones is taken away and sorting by
    // header is turned off. Leaving the mode brings the new-entry row back unless the scope is
    // none.
    Grid().SetNewEntryRow(!m_doubleEntry && GetScope() != ScopeNone);
    Grid().m_headerSort = !m_doubleEntry;
    if (m_doubleEntry && ColumnOf(DetailsColumnKeys::Image) >= 0) {
        Grid().SortByColumn(ColumnOf(DetailsColumnKeys::Image), true);
        // Sorting has moved the rows, so the index of ids to rows is out of date.
        InvalidateIndex();
    }
    FillFieldCellsOfEveryRow();
}

// Makes the folder shown the home of each selected subject and keeps the old home as a further
// folder. For a subject with home A that is only related to B, with B shown: the relationship to B
// is removed, the subject is added to B, B becomes its home, and it is added to A. The method does
// not check the scope itself; its command runs it only in a folder scope.
void CDetailsDataItemsPage::SetHomeFolder()
{
    const CObjectID scope = GetScopeFolder();
    for (const CObjectID& id : GetSelectedIds()) {
        const CObjectID previous = m_document.GetItemFolder(id);
        if (previous == scope)
            continue;
        if (m_document.HasItemRelationship(id, scope)) {
            m_document.RemoveItemRelationship(id, scope);
            m_document.AddItemToFolder(id, scope);
        }
        m_document.SetItemFolder(id, scope);
        // A subject that had no home folder has no old one to keep.
        if (!previous.IsEmpty())
            m_document.AddItemToFolder(id, previous);
    }
}

void CDetailsDataItemsPage::BeforeRefresh()
{
    // The family order column has room only inside a family.
    const int column = ColumnOf(DetailsColumnKeys::SortOrder);
    if (column < 0)
        return;
    if (GetScope() != ScopeFamily) {
        // The width is remembered only while the column is visible. A second refresh outside a
        // family finds 0 and must not overwrite it: a width of 80 is stored once, the column goes
        // to 0, and the next family gets 80 back.
        if (Grid().GetColumnWidth(column) != 0)
            m_sortOrderWidth = Grid().GetColumnWidth(column);
        Grid().SetColumnWidth(column, 0);
    } else if (Grid().GetColumnWidth(column) == 0) {
        Grid().SetColumnWidth(column, m_sortOrderWidth);
    }
}

void CDetailsDataItemsPage::SetResponsible()
{
    const QList<CObjectID> ids = GetSelectedIds();
    if (GetScope() != ScopeFamily || ids.size() != 1)
        return;
    CFamilyMemberInfo info = m_document.GetFamilyMemberInfo(GetScopeFamily(), ids.first());
    info.Responsible = true;
    m_document.SetFamilyMemberInfo(GetScopeFamily(), ids.first(), info);
    // Every row is filled again, not just the selected one, so a change to another member's mark
    // shows as well. Object rows start at 1.
    for (int row = 1; row < Grid().GetRowCount(false); ++row)
        FillOwnCells(row);
}

// Brings the rows in line with the family's members without a full refresh. With rows A, B, C and
// members B, C, D, row A is deleted, D is added, and B and C keep their rows.
void CDetailsDataItemsPage::SyncFamilyMembers()
{
    const QList<CObjectID> members = m_document.GetFamilyItems(GetScopeFamily());
    const std::set<CObjectID> wanted(members.begin(), members.end());
    const bool previous = Grid().SetRedraw(false);
    bool deleted = false;
    // Going from the bottom up keeps the numbers of the rows still to be visited valid after a
    // deletion.
    for (int row = Grid().GetRowCount(false) - 1; row >= 1; --row)
        if (!wanted.count(RowId(row))) {
            Grid().DeleteRow(row);
            deleted = true;
        }
    // The index must be dropped before AddRowIfAbsent asks which members already have a row, since
    // the deletions shifted the rows.
    if (deleted)
        InvalidateIndex();
    for (const CObjectID& member : members)
        AddRowIfAbsent(member);
    Renumber(1);
    // The earlier redraw state is restored rather than switched on, so a sync inside a bulk change
    // does not start drawing too soon.
    Grid().SetRedraw(previous, true);
}

// Tries the shared list events first, then those special to subjects. Several branches return true
// even when the scope does not match, because the event type itself is dealt with here.
bool CDetailsDataItemsPage::OnKindEvent(Event& event)
{
    if (IsEvent<FileClosingEvent>(event)) {
        m_doubleEntry = false;
        m_reentered.clear();
        // Double entry state belongs to the file being closed. False leaves the event open for
        // further handling by the caller.
        return false;
    }
    if (OnListEvent<CItemListEvents>(event))
        return true;
    if (auto* familyGone = EventCast<RemoveFamilyEvent>(event)) {
        if (GetScope() == ScopeFamily && familyGone->id == GetScopeFamily())
            ShowNone();
    } else if (auto* members = EventCast<FamilyItemsEvent>(event)) {
        if (!IsBusy() && GetScope() == ScopeFamily && members->id == GetScopeFamily())
            SyncFamilyMembers();
    } else if (auto* height = EventCast<BCHeightEvent>(event)) {
        // The empty check protects the front() call below, which needs at least one character.
        if (!ScansApply() || height->text.empty())
            return true;
        for (const CObjectID& id : GetSelectedIds()) {
            Grid().EndEditing();
            // A height scan is recognised by a leading equals sign, and the rest is stored as
            // text: "=172" sets "172" on each selected subject.
            if (height->text.front() == u'=')
                m_document.SetItemHeight(id, height->text.substr(1));
        }
    } else if (auto* request = EventCast<ItemSelectionRequestEvent>(event)) {
        const QList<CObjectID> ids = GetSelectedIds();
        request->answered = 1;
        // The kind is 0 for no selection, 1 for one subject and 2 for several. A single subject is
        // answered in id; otherwise ids is filled, with an empty list when nothing is selected.
        request->kind = ids.isEmpty() ? 0 : ids.size() == 1 ? 1 : 2;
        if (ids.size() == 1)
            request->id = ids.first();
        else
            request->ids = ids;
    } else {
        return false;
    }
    return true;
}

CommandHandlers CDetailsDataItemsPage::ItemCommands()
{
    return CommandHandlers({
        {DetailsCommand::DoubleEntry, [this] { ToggleDoubleEntry(); }, [this] { return m_document.IsOpen(); }},
        {DetailsCommand::SetResponsible, "Set &responsible for family\tCtrl+M", [this] { SetResponsible(); },
         [this] { return GetScope() == ScopeFamily && GetSelectedIds().size() == 1; }},
        CommandHandler{DetailsCommand::SetHomeFolder, "Set &home folder\tCtrl+H",
                       [this] {
                           // The scope is tested again when the command runs, as SetHomeFolder
                           // relies on a folder being shown.
                           if (IsActive() && GetScope() == ScopeFolder)
                               SetHomeFolder();
                       },
                       [this] { return IsActive() && GetScope() == ScopeFolder && !GetSelectedIds().isEmpty(); }}
            .Button("Set home folder")
            .Picture(":/icons/24/folder_configure"),
    });
}

std::optional<bool> CDetailsDataItemsPage::UpdateKindCommand(int id)
{
    // An empty optional means the id is not one of the subject commands, and the base page is
    // asked. A value of false is still an answer and stops here.
    if (std::optional<bool> own = m_itemCommands.Update(id))
        return own;
    return CDetailsDataPage::UpdateKindCommand(id);
}

bool CDetailsDataItemsPage::RunKindCommand(int id)
{
    return m_itemCommands.Run(id) || CDetailsDataPage::RunKindCommand(id);
}

// Families
// --------

CDetailsDataFamiliesPage::CDetailsDataFamiliesPage(CTheDocument& document, const CActive* viewActive, QWidget* parent)
    : CDetailsDataPage(document, COrderObject::Family, viewActive, parent)
{
}

QList<CObjectID> CDetailsDataFamiliesPage::ScopeIds()
{
    if (GetScope() == ScopeFamily)
        return {GetScopeFamily()};
    return CDetailsDataPage::ScopeIds();
}

CObjectID CDetailsDataFamiliesPage::CreateObject(const QString& name)
{
    // The folder is passed only in a folder scope; in other scopes the family starts unfiled. The
    // first argument, the family set, is left empty.
    return m_document.AddFamily(CObjectID(), GetScope() == ScopeFolder ? GetScopeFolder() : CObjectID(),
                                name.toStdU16String(), CDetailsValues());
}

CObjectID CDetailsDataFamiliesPage::DuplicateObject(const CObjectID& id)
{
    return m_document.AddFamily(m_document.GetFamilySetOfFamily(id), m_document.GetFamilyFolder(id), CStringW(),
                                m_document.GetFamilyDetailValues(id));
}

// Gives 0 for the home folder and 1 for a further one, the same numbers as on the subjects page,
// and -1 where neither applies.
int CDetailsDataFamiliesPage::FolderMarker(const CObjectID& id)
{
    if (GetScope() != ScopeFolder)
        return -1;
    if (m_document.GetFamilyFolder(id) == GetScopeFolder())
        return 0;
    return m_document.IsFamilyInFolder(id, GetScopeFolder()) ? 1 : -1;
}

bool CDetailsDataFamiliesPage::OnKindEvent(Event& event)
{
    return OnListEvent<CFamilyListEvents>(event);
}

// Folders
// -------

CDetailsDataFoldersPage::CDetailsDataFoldersPage(CTheDocument& document, const CActive* viewActive, QWidget* parent)
    : CDetailsDataPage(document, COrderObject::Folder, viewActive, parent)
{
}

// Lists the direct children first, then the subtree of each child in turn: if F holds A and B, and
// A holds A1, the result is A, B, A1. The folder itself is not included. The recursion ends only
// because folders form a tree without cycles.
QList<CObjectID> CDetailsDataFoldersPage::Descendants(const CObjectID& folder)
{
    const QList<CObjectID> children = m_document.GetChildFolders(folder);
    // The result is a separate copy, since it grows while the loop walks over the children.
    QList<CObjectID> result = children;
    for (const CObjectID& child : children)
        result += Descendants(child);
    return result;
}

QList<CObjectID> CDetailsDataFoldersPage::ScopeIds()
{
    // A folder shows every folder below it, not only its children.
    if (GetScope() == ScopeFolder)
        return Descendants(GetScopeFolder());
    return CDetailsDataPage::ScopeIds();
}

CObjectID CDetailsDataFoldersPage::CreateObject(const QString& name)
{
    return m_document.AddFolder(GetScope() == ScopeFolder ? GetScopeFolder() : CObjectID(), name.toStdU16String(),
                                CDetailsValues());
}

CObjectID CDetailsDataFoldersPage::DuplicateObject(const CObjectID& id)
{
    return m_document.AddFolder(m_document.GetParentFolder(id), CStringW(), m_document.GetFolderDetailValues(id));
}

int CDetailsDataFoldersPage::FolderMarker(const CObjectID& id)
{
    // The children of the folder shown carry the diamond, deeper folders the dot.
    return m_document.GetParentFolder(id) == GetScopeFolder() ? 0 : 7;
}

// Announces the folder first and then its primary image, if it has one. A folder without an image
// sends no image event.
void CDetailsDataFoldersPage::FireSelection(const CObjectID& id)
{
    m_document.FireEvent(FolderSelectEvent(id, 0));
    const CObjectID image = m_document.GetFolderPrimaryImage(id);
    if (!image.IsEmpty())
        m_document.FireEvent(ImageSelectEvent(image, 2));
}

bool CDetailsDataFoldersPage::OnKindEvent(Event& event)
{
    if (OnListEvent<CFolderListEvents>(event))
        return true;
    // A move has no entry in CFolderListEvents, so it is handled here after the shared events have
    // been ruled out.
    auto* moved = EventCast<MoveFolderEvent>(event);
    if (!moved)
        return false;
    if (GetScope() == ScopeFolder) {
        if (moved->previous == GetScopeFolder())
            RemoveRowOf(moved->id, true);
        if (moved->next == GetScopeFolder())
            AddRowIfAbsent(moved->id);
    }
    return true;
}
