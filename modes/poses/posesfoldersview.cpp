/*
 * Shows the document's folders as a tree of ticks and reports the chosen ones to the owner. The
 * choice is held twice, as ticks on the items and as ids in m_chosen, and the two must change
 * together; the empty id stands for the root, All. Clicks go from the inner tree to ToggleFolder
 * or ChooseOnly, which update both and then call NotifyOwner. Opening or creating a file builds
 * the tree with All chosen, while folder changes set m_stale and wait for SetActive to rebuild it.
 */
#include "modes/poses/posesfoldersview.h"

#include "controls/collatedtreeitem.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "platform/widetext.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace {

const char* const kAll = "All"; // 1376

} // namespace

// A click on a check box toggles that folder and goes no further; a click on a name (or to
// its right) chooses that folder alone and also selects it. The space key never toggles.
class CPosesFoldersView::CTree : public QTreeWidget {
public:
    CTree(CPosesFoldersView& view) : QTreeWidget(&view), m_view(view) {}

    // Asks the style where it puts the box, for an item with the same tick and text. The result is
    // in viewport coordinates, as are mouse positions.
    QRect CheckBoxRect(QTreeWidgetItem* item) const
    {
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.rect = visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text(0);
        return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->pos());
        if (event->button() == Qt::LeftButton && item) {
            const QRect row = visualItemRect(item);
            if (CheckBoxRect(item).contains(event->pos())) {
                // Returning before the base class sees the click keeps the current row and the
                // selection as they were.
                m_view.ToggleFolder(item, true);
                return;
            }
            // Clicks left of the box, on the indent or the expand arrow, fail this test and reach
            // only the base class.
            if (event->pos().x() >= CheckBoxRect(item).right() && event->pos().y() >= row.top() &&
                event->pos().y() <= row.bottom()) {
                m_view.ChooseOnly(item);
            }
        }
        QTreeWidget::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space && currentItem())
            return;
        QTreeWidget::keyPressEvent(event);
    }

private:
    CPosesFoldersView& m_view;
};

CPosesFoldersView::CPosesFoldersView(CTheDocument& document, EventSource* appEvents, CPosesFoldersViewOwner* owner,
                                     QWidget* parent)
    : QWidget(parent), m_document(document), m_owner(owner), m_tree(new CTree(*this))
{
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    QFont font = m_tree->font();
    font.setFamily(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSize(8);
    m_tree->setFont(font);
    // The tree stays empty, with m_root null, until a new or opened file is announced.
    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);
}

CPosesFoldersView::~CPosesFoldersView() = default;

QTreeWidget& CPosesFoldersView::Tree() const
{
    return *m_tree;
}

void CPosesFoldersView::resizeEvent(QResizeEvent*)
{
    m_tree->setGeometry(rect());
}

// The empty id finds the root; a folder not in the tree gives null.
QTreeWidgetItem* CPosesFoldersView::ItemOf(const CObjectID& folder) const
{
    const auto found = m_items.find(folder);
    return found == m_items.end() ? nullptr : found->second;
}

// An unknown item gives the empty id, which also means All, so pass only items of this tree.
CObjectID CPosesFoldersView::IdOf(QTreeWidgetItem* item) const
{
    const auto found = m_ids.find(item);
    return found == m_ids.end() ? CObjectID() : found->second;
}

bool CPosesFoldersView::IsChosen(QTreeWidgetItem* item) const
{
    return item && item->checkState(0) == Qt::Checked;
}

bool CPosesFoldersView::IsAllChosen() const
{
    return IsChosen(m_root);
}

void CPosesFoldersView::InsertRoot()
{
    m_root = new QTreeWidgetItem(m_tree, QStringList(QString::fromUtf8(kAll)));
    // Without the user-checkable flag Qt draws the box but never toggles it, so ticks change only
    // through this class and m_chosen stays in step.
    m_root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_root->setCheckState(0, Qt::Unchecked);
    m_items[CObjectID()] = m_root;
    m_ids[m_root] = CObjectID();
    InsertChildren(m_root, CObjectID());
    m_root->setExpanded(true);
}

void CPosesFoldersView::InsertChildren(QTreeWidgetItem* parent, const CObjectID& parentId)
{
    for (const CObjectID& folder : m_document.GetChildFolders(parentId)) {
        auto* item = new CCollatedTreeItem(parent, QStringList(AsQString(m_document.GetFolderName(folder))));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(0, Qt::Unchecked);
        m_items[folder] = item;
        m_ids[item] = folder;
        InsertChildren(item, folder);
        // Sorting moves the items but keeps their addresses, so the pointers in both maps stay
        // good.
        parent->sortChildren(0, Qt::AscendingOrder);
    }
}

void CPosesFoldersView::SetItemChosen(QTreeWidgetItem* item, bool chosen)
{
    item->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
}

// Covers all levels below the item but not the item itself, which callers set on their own.
void CPosesFoldersView::SetSubtreeChosen(QTreeWidgetItem* item, bool chosen)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        SetItemChosen(child, chosen);
        const CObjectID id = IdOf(child);
        if (chosen)
            m_chosen.insert(id);
        else
            m_chosen.erase(id);
        SetSubtreeChosen(child, chosen);
    }
}

// Ticking takes in the whole subtree, unticking only the one folder. With A over A1 and A2,
// ticking A chooses all three, and unticking it leaves A1 and A2. Ticking the folders one by one
// never brings All back.
void CPosesFoldersView::ToggleFolder(QTreeWidgetItem* item, bool report)
{
    const CObjectID id = IdOf(item);
    if (IsChosen(item)) {
        SetItemChosen(item, false);
        m_chosen.erase(id);
        // Taking a folder out of All ends All; its subfolders keep their ticks.
        if (!id.IsEmpty() && m_chosen.count(CObjectID())) {
            SetItemChosen(m_root, false);
            m_chosen.erase(CObjectID());
        }
    } else {
        SetItemChosen(item, true);
        m_chosen.insert(id);
        SetSubtreeChosen(item, true);
    }
    if (report)
        NotifyOwner();
}

void CPosesFoldersView::ChooseOnly(QTreeWidgetItem* item)
{
    if (!m_root || !item)
        return;
    // Everything is cleared before the item is ticked, so this also works when the item is the
    // root.
    SetItemChosen(m_root, false);
    m_chosen.erase(CObjectID());
    SetSubtreeChosen(m_root, false);
    SetItemChosen(item, true);
    m_chosen.insert(IdOf(item));
    SetSubtreeChosen(item, true);
    NotifyOwner();
}

void CPosesFoldersView::ChooseAll()
{
    if (!m_root)
        return;
    m_tree->setCurrentItem(m_root);
    ChooseOnly(m_root);
}

void CPosesFoldersView::ChooseFolder(const CObjectID& folder)
{
    // A folder added since the tree was last built has no item yet, and the choice then stays as
    // it is.
    QTreeWidgetItem* item = ItemOf(folder);
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    ChooseOnly(item);
}

void CPosesFoldersView::NotifyOwner()
{
    if (!m_owner)
        return;
    // All is reported by its own call, so the empty id never appears in the list. The list itself
    // is empty once the last tick is removed.
    if (IsAllChosen())
        m_owner->OnAllFolders();
    else
        m_owner->OnFoldersChosen(Chosen());
}

void CPosesFoldersView::Clear()
{
    // The maps are emptied along with the items they point to. m_chosen is left alone because
    // Rebuild still needs it; the file events clear it themselves.
    m_items.clear();
    m_ids.clear();
    m_root = nullptr;
    m_tree->clear();
}

// The old choice comes back as it was, less the folders that went: each item's tick is set
// directly, since choosing a parent again would also choose subfolders the user had left out.
void CPosesFoldersView::Rebuild()
{
    Clear();
    // Read before m_chosen is moved from below.
    const bool all = m_chosen.count(CObjectID()) > 0;
    InsertRoot();
    const std::set<CObjectID> old = std::move(m_chosen);
    m_chosen.clear();
    if (all) {
        // The new root is unticked, so this toggle ticks it and every folder, including ones added
        // since.
        ToggleFolder(m_root, false);
    } else {
        for (const CObjectID& id : old) {
            // Folders that are gone have no item and drop out, and new ones start unticked even
            // under a ticked parent: from A, A1 and B, with B removed and A2 added, A and A1
            // remain.
            if (QTreeWidgetItem* item = ItemOf(id)) {
                SetItemChosen(item, true);
                m_chosen.insert(id);
            }
        }
    }
    NotifyOwner();
    m_stale = false;
}

void CPosesFoldersView::SetActive(bool active)
{
    // Only showing a stale tree costs a rebuild, which also tells the owner the choice again;
    // hiding does nothing.
    if (active && m_stale) {
        m_tree->setUpdatesEnabled(false);
        Rebuild();
        m_tree->setUpdatesEnabled(true);
    }
}

long CPosesFoldersView::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
        // The old file's choice is dropped before the new root is toggled on, and the owner hears
        // that All is chosen.
        Clear();
        m_chosen.clear();
        InsertRoot();
        ToggleFolder(m_root, true);
    } else if (IsEvent<FileClosingEvent>(event)) {
        // The owner is not told here; it gets the next choice when another file is opened or
        // created.
        Clear();
        m_chosen.clear();
    } else if (IsEvent<AddFolderEvent>(event) || IsEvent<RemoveFolderEvent>(event) ||
               IsEvent<RenameFolderEvent>(event) || IsEvent<MoveFolderEvent>(event)) {
        m_stale = true;
    }
    return 0;
}
