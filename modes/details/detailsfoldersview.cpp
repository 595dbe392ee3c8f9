/*
 * Shows the document's folders, families and family sets as a tree, and turns label edits, drops
 * and commands in it into calls on the document. Those calls do not insert or remove items
 * themselves: the document fires events, and OnEvent brings the tree into line. m_items finds the
 * item of an object by kind and id. The flags m_filling, m_clearing and m_creating tell the signal
 * handlers which changes come from code and not from the user, and m_reselect keeps the item to go
 * back to once a new object has been named.
 */
#include "modes/details/detailsfoldersview.h"
#include "controls/collatedtreeitem.h"
#include "foundation/collation.h"
#include "modes/details/detailscommands.h"

#include "document/core/document.h"
#include "document/details/detailsvalues.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "modes/details/detailsdrag.h"
#include "modes/details/detailsevents.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;
constexpr char kTreeFolderFormat[] = "application/x-quillmar-tree-folder";

// The kind and the id are stored in the item's data, the id as text, and KindOf and IdOf read them
// back. The flags decide what the user can do: the All, Folders and Families items cannot be
// renamed, and only folders can be dragged.
QTreeWidgetItem* MakeItem(int kind, const CObjectID& id, const QString& text, bool bold)
{
    auto* item = new CCollatedTreeItem;
    item->setText(0, text);
    item->setData(0, kKindRole, kind);
    item->setData(0, kIdRole, id.toQString());
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (kind == CDetailsFoldersView::KindFolder || kind == CDetailsFoldersView::KindFamily ||
        kind == CDetailsFoldersView::KindFamilySet)
        flags |= Qt::ItemIsEditable;
    if (kind == CDetailsFoldersView::KindFolder)
        flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    if (bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    return item;
}

} // namespace

// The tree control: drops from the pages and folder moves inside the tree.
class CDetailsFoldersView::CMyTreeCtrl : public QTreeWidget {
public:
    CMyTreeCtrl(CDetailsFoldersView& view, QWidget* parent) : QTreeWidget(parent), m_view(view)
    {
        setHeaderHidden(true);
        setAcceptDrops(true);
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::EditKeyPressed);
        setRootIsDecorated(true);
    }

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override
    {
        // Returning null keeps Qt from starting a drag at all, so only a single folder can leave
        // the tree.
        if (items.size() != 1 || KindOf(items.first()) != KindFolder)
            return nullptr;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kTreeFolderFormat), IdOf(items.first()).toQString().toUtf8());
        return data;
    }

    QStringList mimeTypes() const override
    {
        return {QString::fromLatin1(kTreeFolderFormat), QString::fromLatin1(kItemIdsFormat),
                QString::fromLatin1(kFamilyIdsFormat), QString::fromLatin1(kFolderIdsFormat)};
    }

    // Qt expects the enter event to be accepted before it sends moves, so entering is judged by
    // the same rules as moving.
    void dragEnterEvent(QDragEnterEvent* event) override { dragMoveEvent(event); }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->pos());
        if (event->mimeData()->hasFormat(QString::fromLatin1(kTreeFolderFormat))) {
            // A folder of this tree is accepted over any place; whether it can go there is settled
            // on the drop, in MoveFolderTo.
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return;
        }
        const Qt::DropAction effect = m_view.DragEffect(event->mimeData(), item, event->keyboardModifiers());
        if (effect == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        event->setDropAction(effect);
        event->accept();
    }

    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->pos());
        if (event->mimeData()->hasFormat(QString::fromLatin1(kTreeFolderFormat))) {
            const CObjectID folder(QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kTreeFolderFormat))));
            // A folder dropped on anything but another folder, empty space included, gets the
            // empty id as its target, which stands for the top level.
            const CObjectID target = KindOf(item) == KindFolder ? IdOf(item) : CObjectID();
            RunCommand([&] { m_view.MoveFolderTo(folder, target); });
            // After a drag that ends as a move, Qt's item view removes the dragged rows itself.
            // The document's move event has already put the item in its new place, so the action
            // is reported as ignored to keep the view from deleting it.
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            return;
        }
        // The effect is worked out again here, so the modifier keys held at the moment of the drop
        // are the ones that count.
        const Qt::DropAction effect = m_view.DragEffect(event->mimeData(), item, event->keyboardModifiers());
        if (effect != Qt::IgnoreAction && m_view.Drop(event->mimeData(), item, effect)) {
            event->setDropAction(effect);
            event->accept();
        } else {
            event->ignore();
        }
    }

    // Every end of a label edit, accepted with its text unchanged or cancelled included, gives
    // the selection back, which a rename alone would not.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTreeWidget::closeEditor(editor, hint);
        RunCommand([this] { m_view.ReselectAfterEdit(); });
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // While a label is being edited, Delete belongs to the text; otherwise it goes through the
        // same command as the menu entry, with its conditions.
        if (event->key() == Qt::Key_Delete && state() != EditingState) {
            m_view.OnCommand(EditCommand::Delete);
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

private:
    CDetailsFoldersView& m_view;
};

CDetailsFoldersView::CDetailsFoldersView(CTheDocument& document, CDetailsFoldersViewOwner* owner,
                                         EventSource* appEvents, QWidget* parent)
    : QWidget(parent), m_document(document), m_owner(owner), m_tree(new CMyTreeCtrl(*this, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { RunCommand([this] { OnSelectionChanged(); }); });
    connect(m_tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { RunCommand([this, item] { OnItemChanged(item); }); });
    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);
    // A document that is already open will not announce its opening to this new subscriber, so the
    // tree is filled at once.
    if (m_document.IsOpen()) {
        Build();
        ShowAllAfterBuild();
    }
}

// A job that opens shows all its objects, so that what the user adds or imports before
// choosing anything in the tree is listed. Queued, because the pages rebuild their columns on
// the same event after the tree has been built.
void CDetailsFoldersView::ShowAllAfterBuild()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            RunCommand([this] {
                // Tested when the queued call runs and not when it is queued: by then the tree may
                // have been cleared, which leaves m_all null, or something may have been selected,
                // which must not be overridden. If the view is destroyed first, Qt drops the call,
                // because the view is its context object.
                if (m_all && !Selected())
                    m_tree->setCurrentItem(m_all);
            });
        },
        Qt::QueuedConnection);
}

CDetailsFoldersView::~CDetailsFoldersView() = default;

QTreeWidget& CDetailsFoldersView::Tree() const
{
    return *m_tree;
}

int CDetailsFoldersView::KindOf(const QTreeWidgetItem* item)
{
    // No item gives 0, so callers can pass the result of Selected() or itemAt() without testing
    // it.
    return item ? item->data(0, kKindRole).toInt() : 0;
}

CObjectID CDetailsFoldersView::IdOf(const QTreeWidgetItem* item)
{
    return item ? CObjectID(item->data(0, kIdRole).toString()) : CObjectID();
}

// Finds only items made by Insert. The All, Folders and Families items are not in the map and are
// reached through their own pointers.
QTreeWidgetItem* CDetailsFoldersView::Item(int kind, const CObjectID& id) const
{
    const auto found = m_items.find({kind, id});
    return found == m_items.end() ? nullptr : found->second;
}

QTreeWidgetItem* CDetailsFoldersView::Selected() const
{
    const QList<QTreeWidgetItem*> items = m_tree->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Building
// --------

QString CDetailsFoldersView::NameOf(int kind, const CObjectID& id) const
{
    switch (kind) {
    case KindFolder: return AsQString(m_document.GetFolderName(id));
    case KindFamily: return AsQString(m_document.GetFamilyName(id));
    default: return AsQString(m_document.GetFamilySetName(id));
    }
}

// Adds the item to the tree, which then owns it, and registers it in m_items. It does not sort, so
// a caller that adds many items can sort once at the end.
QTreeWidgetItem* CDetailsFoldersView::Insert(int kind, const CObjectID& id, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* item = MakeItem(kind, id, NameOf(kind, id), kind == KindFamilySet);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    m_items[{kind, id}] = item;
    return item;
}

void CDetailsFoldersView::AddItem(int kind, const CObjectID& id, const CObjectID& parent)
{
    // A family set has no parent item. With an empty parent id, a folder goes under Folders and a
    // family under Families; otherwise a folder is looked for under its parent folder and a family
    // under its set.
    QTreeWidgetItem* parentItem = kind == KindFamilySet ? nullptr
                                  : parent.IsEmpty()    ? (kind == KindFolder ? m_folders : m_families)
                                                        : Item(kind == KindFolder ? KindFolder : KindFamilySet, parent);
    // An object already in the tree is not added twice, and one whose parent has no item is left
    // out.
    if ((parentItem || kind == KindFamilySet) && !Item(kind, id))
        AfterInsert(Insert(kind, id, parentItem), parentItem);
}

void CDetailsFoldersView::RenameItem(int kind, const CObjectID& id)
{
    // Setting the text emits itemChanged. OnEvent holds m_filling while this runs, so
    // OnItemChanged does not send the name back to the document as if the user had typed it.
    if (QTreeWidgetItem* item = Item(kind, id))
        item->setText(0, NameOf(kind, id));
}

// Goes down depth first: each child gets its item before its own children are read, and a level is
// sorted once it is complete. The empty id lists the top-level folders, and the parent item must
// not be null.
void CDetailsFoldersView::InsertFolderTree(const CObjectID& parentFolder, QTreeWidgetItem* parent)
{
    for (const CObjectID& child : m_document.GetChildFolders(parentFolder))
        InsertFolderTree(child, Insert(KindFolder, child, parent));
    parent->sortChildren(0, Qt::AscendingOrder);
}

void CDetailsFoldersView::Build()
{
    // Both flags are up for the whole build, so neither the items being filled in nor the
    // selection lost with the old ones reaches the document or the owner.
    m_filling = true;
    m_clearing = true;
    m_tree->clear();
    // Emptied together with the tree, since clear() has just deleted the items the map points to.
    m_items.clear();
    m_all = MakeItem(KindAll, CObjectID(), QStringLiteral("All"), true);
    m_folders = MakeItem(KindFoldersRoot, CObjectID(), QStringLiteral("Folders"), true);
    m_tree->addTopLevelItem(m_all);
    m_tree->addTopLevelItem(m_folders);
    InsertFolderTree(CObjectID(), m_folders);
    m_families = MakeItem(KindFamiliesRoot, CObjectID(), QStringLiteral("Families"), true);
    m_tree->addTopLevelItem(m_families);
    for (const CObjectID& family : m_document.GetFamiliesInSet(CObjectID()))
        Insert(KindFamily, family, m_families);
    m_families->sortChildren(0, Qt::AscendingOrder);
    QList<CObjectID> sets = m_document.GetFamilySets();
    // Sets are top-level items beside All, Folders and Families, so sorting that level in the tree
    // would mix them with these three. They are therefore put in order before they are inserted;
    // names that differ only by case keep the document's order.
    std::stable_sort(sets.begin(), sets.end(), [this](const CObjectID& a, const CObjectID& b) {
        return CollateNoCase(m_document.GetFamilySetName(a), m_document.GetFamilySetName(b)) < 0;
    });
    for (const CObjectID& set : sets) {
        QTreeWidgetItem* setItem = Insert(KindFamilySet, set, nullptr);
        for (const CObjectID& family : m_document.GetFamiliesInSet(set))
            Insert(KindFamily, family, setItem);
        setItem->sortChildren(0, Qt::AscendingOrder);
    }
    m_folders->setExpanded(true);
    m_families->setExpanded(true);
    // Nothing is selected after a build. This is done while m_clearing is still up, so the owner
    // hears nothing until Rebuild or ShowAllAfterBuild chooses an item.
    m_tree->clearSelection();
    m_clearing = false;
    m_filling = false;
}

// A job read again may have folders and families from other workstations; the item that was
// selected stays selected while its object is still there.
void CDetailsFoldersView::Rebuild()
{
    const QTreeWidgetItem* selected = Selected();
    // The kind and id are copied because Build deletes the item itself; the same object is then
    // looked up among the new items.
    const int kind = KindOf(selected);
    const CObjectID id = IdOf(selected);
    Build();
    QTreeWidgetItem* again = nullptr;
    switch (kind) {
    case KindAll: again = m_all; break;
    case KindFoldersRoot: again = m_folders; break;
    case KindFolder: again = FolderItem(id); break;
    case KindFamiliesRoot: again = m_families; break;
    case KindFamilySet: again = FamilySetItem(id); break;
    case KindFamily: again = FamilyItem(id); break;
    default: break;
    }
    // By now Build has lowered its flags, so this selection reaches OnSelectionChanged and the
    // owner is told of it again.
    if (again)
        m_tree->setCurrentItem(again);
    else
        ShowAllAfterBuild();
}

void CDetailsFoldersView::Clear()
{
    // The flag keeps the loss of the selection from reaching the owner. The pointers into the tree
    // are reset along with it, and a null m_folders is also how OnEvent knows that there is no
    // tree to update.
    m_clearing = true;
    m_items.clear();
    m_reselect = nullptr;
    m_tree->clear();
    m_all = m_folders = m_families = nullptr;
    m_clearing = false;
}

void CDetailsFoldersView::RemoveItem(QTreeWidgetItem* item)
{
    // Callers pass the result of a lookup directly, so an object without an item is simply
    // ignored.
    if (!item)
        return;
    // Children are removed one by one through this method so that each leaves m_items too;
    // deleting the parent alone would free them and leave their pointers in the map. Every call
    // takes away the first child, so with two children child(0) is removed twice before the item
    // itself goes.
    while (item->childCount() > 0)
        RemoveItem(item->child(0));
    m_items.erase({KindOf(item), IdOf(item)});
    if (m_reselect == item)
        m_reselect = nullptr;
    delete item;
}

void CDetailsFoldersView::AfterInsert(QTreeWidgetItem* item, QTreeWidgetItem* parent)
{
    // A new family set has no parent and stays where it was appended, at the end of the top level.
    if (parent)
        parent->sortChildren(0, Qt::AscendingOrder);
    // m_creating means that the object was made by a command or drop in this view, so its item
    // becomes current and its label opens for naming. An object added in any other way only has
    // its parent expanded, leaving the selection alone.
    if (m_creating) {
        m_tree->setCurrentItem(item);
        m_tree->editItem(item);
    } else if (parent) {
        parent->setExpanded(true);
    }
}

// Selection and labels
// --------------------

void CDetailsFoldersView::OnSelectionChanged()
{
    QTreeWidgetItem* item = Selected();
    // Selections made by code while an object is being created or the tree emptied are not passed
    // on, and neither is an empty selection.
    if (m_creating || m_clearing || !m_owner || !item)
        return;
    m_owner->OnItemSelected(KindOf(item), IdOf(item));
}

void CDetailsFoldersView::OnItemChanged(QTreeWidgetItem* item)
{
    // Filling the tree and renaming items from events also emit this signal; only what the user
    // typed may go on to the document.
    if (m_filling || m_clearing)
        return;
    const CStringW name = item->text(0).toStdU16String();
    const CObjectID id = IdOf(item);
    switch (KindOf(item)) {
    case KindFolder: m_document.RenameFolder(id, name); break;
    case KindFamilySet: m_document.RenameFamilySet(id, name); break;
    case KindFamily: m_document.RenameFamily(id, name); break;
    default: break;
    }
    ReselectAfterEdit();
}

void CDetailsFoldersView::ReselectAfterEdit()
{
    // Called both after a rename and when the editor closes, whichever comes first. The pointer is
    // cleared before the selection changes, so the later call finds nothing to do and cannot take
    // the selection back a second time.
    if (QTreeWidgetItem* again = m_reselect) {
        m_reselect = nullptr;
        m_tree->setCurrentItem(again);
    }
}

// Dropping
// --------

Qt::DropAction CDetailsFoldersView::DragEffect(const QMimeData* data, const QTreeWidgetItem*,
                                               Qt::KeyboardModifiers keys) const
{
    // Subjects are moved by default, copied with Ctrl and linked with Ctrl+Shift; families are
    // only moved or copied. The item under the pointer plays no part here, so a target that does
    // not suit is refused later, in Drop.
    const bool ctrl = keys & Qt::ControlModifier;
    const bool shift = keys & Qt::ShiftModifier;
    if (data->hasFormat(QString::fromLatin1(kItemIdsFormat)))
        return ctrl && shift ? Qt::LinkAction : ctrl ? Qt::CopyAction : Qt::MoveAction;
    if (data->hasFormat(QString::fromLatin1(kFamilyIdsFormat)))
        return ctrl ? Qt::CopyAction : Qt::MoveAction;
    return Qt::IgnoreAction;
}

bool CDetailsFoldersView::Drop(const QMimeData* data, QTreeWidgetItem* item, Qt::DropAction effect)
{
    const bool subjects = data->hasFormat(QString::fromLatin1(kItemIdsFormat));
    const bool families = data->hasFormat(QString::fromLatin1(kFamilyIdsFormat));
    if (!subjects && !families)
        return false;
    const int kind = KindOf(item);
    // For subjects, empty space, All and Folders mean no target folder: a move then only takes
    // them out of their source folder, and a link removes their relationships.
    const bool noTarget = !item || kind == KindAll || kind == KindFoldersRoot;
    CObjectID targetFolder;
    CObjectID targetSet;
    CObjectID targetFamily;
    bool toSet = false;
    if (subjects && !noTarget) {
        // The Families item carries an empty id, so a family made by dropping there belongs to no
        // set.
        if (kind == KindFamilySet || kind == KindFamiliesRoot) {
            toSet = true;
            targetSet = IdOf(item);
        } else if (kind == KindFolder) {
            targetFolder = IdOf(item);
        } else if (kind == KindFamily) {
            targetFamily = IdOf(item);
        } else {
            return false;
        }
    }
    if (families) {
        // Families can be dropped on folders only.
        if (kind != KindFolder)
            return false;
        targetFolder = IdOf(item);
    }

    DetailsDragPayload payload;
    std::exception_ptr failure;
    QList<CObjectID> collected;
    try {
        bool refused = false;
        bool hasSource = false;
        const auto start = [&](const DetailsDragPayload& sources) {
            // Runs before the first id is read, so the ids can be judged by their source. Subjects
            // or families dragged from a folder onto that same folder are refused; the remaining
            // ids are still read, but skipped.
            payload = sources;
            hasSource = !payload.sourceFolder.IsEmpty() || !payload.sourceFamily.IsEmpty();
            refused = payload.sourceFamily.IsEmpty() && !payload.sourceFolder.IsEmpty() &&
                      payload.sourceFolder == targetFolder;
        };
        const auto each = [&](const CObjectID& id) {
            if (refused)
                return;
            if (subjects) {
                // An object deleted since the drag began is passed over, and the rest are still
                // handled.
                if (!m_document.ItemExists(id))
                    return;
                if (toSet || !targetFamily.IsEmpty()) {
                    // Subjects meant for a family are gathered first and filed after reading,
                    // because a new family is made from the whole list in one call.
                    collected << id;
                    return;
                }
                if (effect == Qt::LinkAction) {
                    // Linking leaves the subject's own folder as it is, and no relationship is
                    // added to the folder the subject already belongs to.
                    if (targetFolder.IsEmpty())
                        m_document.RemoveItemRelationships(id);
                    else if (m_document.GetItemFolder(id) != targetFolder)
                        m_document.AddItemRelationship(id, targetFolder);
                    return;
                }
                if (!targetFolder.IsEmpty())
                    m_document.AddItemToFolder(id, targetFolder);
                if (effect == Qt::MoveAction && hasSource) {
                    // The own folder is asked for before the subject is taken out of the source,
                    // so the answer is the state before the move. A subject whose own folder is A,
                    // moved from A to B, is added to B, taken out of A and then given B as its own
                    // folder. Had its own folder been C, that would stay C.
                    const CObjectID own = m_document.GetItemFolder(id);
                    m_document.RemoveItemFromFolder(id, payload.sourceFolder);
                    m_document.RemoveItemRelationship(id, payload.sourceFolder);
                    if (own == payload.sourceFolder)
                        m_document.SetItemFolder(id, targetFolder);
                }
            } else {
                if (!m_document.FamilyExists(id))
                    return;
                m_document.AddFamilyToFolder(id, targetFolder);
                if (effect == Qt::MoveAction && hasSource) {
                    // The same steps as for a moved subject, without the relationships.
                    const CObjectID own = m_document.GetFamilyFolder(id);
                    m_document.RemoveFamilyFromFolder(id, payload.sourceFolder);
                    if (own == payload.sourceFolder)
                        m_document.SetFamilyFolder(id, targetFolder);
                }
            }
        };
        ReadDetailsDragPayload(data->data(QString::fromLatin1(subjects ? kItemIdsFormat : kFamilyIdsFormat)), true,
                               start, each);
        if (refused)
            return false;
    } catch (...) {
        // Kept and not reported yet, so that the subjects already gathered can be filed first.
        failure = std::current_exception();
    }
    // What was collected before a failure is still filed.
    try {
        if (toSet) {
            // The new family becomes current while its label is edited, so the present selection
            // is remembered and comes back when the editor closes.
            m_reselect = Selected();
            m_creating = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{m_creating};
            m_document.AddFamilyFromItems(targetSet, CObjectID(), collected, CDetailsValues());
        } else if (!targetFamily.IsEmpty()) {
            for (const CObjectID& id : collected)
                m_document.AddFamilyItem(targetFamily, id);
        }
    } catch (...) {
        // If both steps fail, the first failure is the one reported.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        try {
            // Thrown again so that ReportCurrentException runs inside a handler, where there is a
            // current exception to report.
            std::rethrow_exception(failure);
        } catch (...) {
            ReportCurrentException();
        }
        return false;
    }
    return true;
}

void CDetailsFoldersView::MoveFolderTo(const CObjectID& folder, const CObjectID& target)
{
    // Dropping a folder on itself or where it already is changes nothing and makes no sound; the
    // beep is for a move the document does not allow.
    if (m_document.GetParentFolder(folder) != target && folder != target) {
        if (m_document.CanMoveFolder(folder, target))
            m_document.MoveFolder(folder, target);
        else
            QApplication::beep();
    }
    // Looked up after the move, because the move event deletes the folder's old item and inserts a
    // new one.
    if (QTreeWidgetItem* item = FolderItem(folder))
        m_tree->setCurrentItem(item);
    m_tree->setFocus();
}

// Commands
// --------

PaneCommands CDetailsFoldersView::TreeCommands()
{
    const auto open = [this] { return m_document.IsOpen(); };
    // Rename and delete are for a folder, family or family set, not a root.
    const auto nonRoot = [this] {
        const int kind = KindOf(Selected());
        return kind == KindFolder || kind == KindFamilySet || kind == KindFamily;
    };
    return PaneCommands(
        {
            CommandHandler{DetailsCommand::NewFolder, "New &folder\tCtrl+F", [this] { NewFolder(false); }, open}
                .Button("New folder")
                .Picture(":/icons/24/folder_new"),
            CommandHandler{DetailsCommand::NewRootFolder, "New root &folder\tShift+Ctrl+F", [this] { NewFolder(true); },
                           open}
                .Button("New root folder")
                .Picture(":/icons/24/folder_add"),
            CommandHandler{DetailsCommand::NewFamily, "New famil&y\tCtrl+G", [this] { NewFamily(); }, open}
                .Button("New family")
                .Picture(":/icons/24/family_new"),
            {DetailsCommand::NewFamilySet, "New family set", [this] { NewFamilySet(); }, open},
            {EditCommand::Rename, "Re&name",
             [this] {
                 // The All, Folders and Families items lack the editable flag, so no editor opens
                 // on them.
                 if (QTreeWidgetItem* item = Selected(); item && (item->flags() & Qt::ItemIsEditable))
                     m_tree->editItem(item);
             },
             nonRoot},
            SharedLook({EditCommand::Delete,
                        [this] {
                            if (m_tree->hasFocus())
                                DeleteSelected();
                        },
                        nonRoot}),
        },
        // The tree's own delete only while it has the focus; the pages delete otherwise.
        {{EditCommand::Delete, [this] { return m_tree->hasFocus(); }}});
}

std::optional<bool> CDetailsFoldersView::OnUpdateCommand(int id)
{
    return m_commands.Update(id);
}

bool CDetailsFoldersView::OnCommand(int id)
{
    return m_commands.Run(id);
}

void CDetailsFoldersView::NewFamilySet()
{
    // The flag is up while the document adds the set, so the resulting event reaches AfterInsert,
    // which opens the new label for naming. The guard lowers it again even if the call throws.
    m_creating = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_creating};
    m_document.AddFamilySet(u"New Family Set");
}

void CDetailsFoldersView::NewFolder(bool root)
{
    QTreeWidgetItem* selected = Selected();
    CObjectID parent;
    if (!root) {
        // With a folder selected the new one goes inside it; with anything else, or nothing,
        // selected it goes to the top level. The selection is remembered and returns after naming,
        // whereas a new root folder stays selected.
        if (KindOf(selected) == KindFolder)
            parent = IdOf(selected);
        m_reselect = selected;
    }
    m_creating = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_creating};
    m_document.AddFolder(parent, CStringW(), CDetailsValues());
}

void CDetailsFoldersView::NewFamily()
{
    QTreeWidgetItem* selected = Selected();
    CObjectID set;
    bool remembered = false;
    // The selection decides the set: a set or the Families item gives its own id, empty for the
    // latter, and a family gives the set it belongs to. For any other selection the family gets no
    // set and the old selection comes back after naming.
    switch (KindOf(selected)) {
    case KindFamilySet:
    case KindFamiliesRoot: set = IdOf(selected); break;
    case KindFamily: set = m_document.GetFamilySetOfFamily(IdOf(selected)); break;
    default:
        m_reselect = selected;
        remembered = true;
        break;
    }
    CObjectID family;
    {
        m_creating = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_creating};
        // With Ctrl held, which includes the shortcut Ctrl+G, the family is made from the subjects
        // selected on the subjects page. That page fills in the request during FireEvent. One
        // subject comes in id and several in ids; without an answer the kind stays 0 and the list
        // is empty.
        if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            ItemSelectionRequestEvent request;
            m_document.FireEvent(request);
            QList<CObjectID> subjects = request.kind == 1 ? QList<CObjectID>{request.id} : request.ids;
            family = m_document.AddFamilyFromItems(set, CObjectID(), subjects, CDetailsValues());
        } else {
            family = m_document.AddFamily(set, CObjectID(), u"New Family", CDetailsValues());
        }
    }
    // OnSelectionChanged was silent while m_creating was up, so the owner is told of the new
    // family here. When the old selection is to return, this is left out.
    if (!remembered && !family.IsEmpty() && m_owner)
        m_owner->OnItemSelected(KindFamily, family);
}

void CDetailsFoldersView::DeleteSelected()
{
    QTreeWidgetItem* item = Selected();
    const CObjectID id = IdOf(item);
    QString question;
    switch (KindOf(item)) {
    case KindFolder: question = QStringLiteral("Are you sure you want to delete this folder?"); break;
    case KindFamily: question = QStringLiteral("Are you sure you want to delete this family?"); break;
    case KindFamilySet: question = QStringLiteral("Are you sure you want to delete this family set?"); break;
    default: return;
    }
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    const int kind = KindOf(item);
    // An empty selection is not passed to the owner, so clearing it here makes no page change
    // before the object is removed.
    m_tree->clearSelection();
    if (kind == KindFolder)
        m_document.RemoveFolder(id);
    else if (kind == KindFamily)
        m_document.RemoveFamily(id);
    else
        m_document.RemoveFamilySet(id);
}

// Events
// ------

long CDetailsFoldersView::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        // The earlier value is restored and not simply set to false, so an event that arrives
        // while another is being handled leaves the outer one still protected.
        const bool previous = m_filling;
        m_filling = true;
        struct Restore {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{m_filling, previous};
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
            Build();
            ShowAllAfterBuild();
        } else if (IsEvent<FileRefreshEvent>(event)) {
            Rebuild();
        } else if (IsEvent<FileCloseEvent>(event) || IsEvent<FileClosingEvent>(event)) {
            Clear();
        } else if (!m_folders) {
            // Between Clear and the next Build there is no item to insert under, so changes to
            // single objects are ignored. The events that build the tree are tested above this,
            // since they have to work without one.
            return;
        } else if (auto* added = EventCast<AddFolderEvent>(event)) {
            // The parent is asked from the document, which must therefore already hold the new
            // folder when it fires the event.
            AddItem(KindFolder, added->id, m_document.GetParentFolder(added->id));
        } else if (auto* renamed = EventCast<RenameFolderEvent>(event)) {
            RenameItem(KindFolder, renamed->id);
        } else if (auto* moved = EventCast<MoveFolderEvent>(event)) {
            if (moved->previous != moved->next) {
                // The folder's item is removed with everything below it, and the branch is then
                // read anew from the document under its new parent. An empty next id means the top
                // level, under Folders.
                RemoveItem(FolderItem(moved->id));
                QTreeWidgetItem* parentItem = moved->next.IsEmpty() ? m_folders : FolderItem(moved->next);
                if (parentItem) {
                    InsertFolderTree(moved->id, Insert(KindFolder, moved->id, parentItem));
                    parentItem->sortChildren(0, Qt::AscendingOrder);
                }
            }
        } else if (auto* removed = EventCast<RemoveFolderEvent>(event)) {
            // Takes the items of the subfolders along; events for those that come later find no
            // item and do nothing.
            RemoveItem(FolderItem(removed->id));
        } else if (auto* family = EventCast<AddFamilyEvent>(event)) {
            AddItem(KindFamily, family->id, m_document.GetFamilySetOfFamily(family->id));
        } else if (auto* renamedFamily = EventCast<RenameFamilyEvent>(event)) {
            RenameItem(KindFamily, renamedFamily->id);
        } else if (auto* removedFamily = EventCast<RemoveFamilyEvent>(event)) {
            RemoveItem(FamilyItem(removedFamily->id));
        } else if (auto* set = EventCast<AddFamilySetEvent>(event)) {
            AddItem(KindFamilySet, set->id, CObjectID());
        } else if (auto* renamedSet = EventCast<RenameFamilySetEvent>(event)) {
            RenameItem(KindFamilySet, renamedSet->id);
        } else if (auto* removedSet = EventCast<RemoveFamilySetEvent>(event)) {
            RemoveItem(FamilySetItem(removedSet->id));
        }
    });
    return 0;
}
