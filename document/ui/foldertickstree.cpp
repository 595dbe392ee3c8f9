/*
 * Fills a tree widget with the folders and keeps m_ticked in step with their boxes. AddChildren
 * builds the items and the two lookup tables, from id to item and from item to id. After that each
 * box the user changes passes through OnItemChanged, which updates the set and then reports once
 * through m_changed.
 */
#include "document/ui/foldertickstree.h"

#include "controls/collatedtreeitem.h"
#include "document/core/document.h"

#include <QTreeWidget>

CFolderTicksTree::CFolderTicksTree(QTreeWidget& tree, CTheDocument& document, const Dress& dress,
                                   const std::function<void()>& changed)
    : QObject(&tree), m_document(document), m_dress(dress), m_changed(changed)
{
    m_changing = true;
    m_root = new QTreeWidgetItem(&tree, {QStringLiteral("All")});
    m_root->setFlags(m_root->flags() | Qt::ItemIsUserCheckable);
    m_root->setCheckState(0, Qt::Unchecked);
    m_dress(m_root, CObjectID());
    AddChildren(m_root, CObjectID());
    m_root->setExpanded(true);
    m_changing = false;
    // Connected after the filling, so the box states set above do not reach OnItemChanged.
    connect(&tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
}

void CFolderTicksTree::AddChildren(QTreeWidgetItem* parentItem, const CObjectID& parent)
{
    for (const CObjectID& folder : m_document.GetChildFolders(parent)) {
        auto* item = new CCollatedTreeItem(parentItem, {QString::fromStdU16String(m_document.GetFolderName(folder))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        m_dress(item, folder);
        m_items.insert(folder.toQString(), item);
        m_ids.insert(item, folder);
        AddChildren(item, folder);
    }
    parentItem->sortChildren(0, Qt::AscendingOrder);
}

void CFolderTicksTree::TickBelow(QTreeWidgetItem* item)
{
    item->setCheckState(0, Qt::Checked);
    // The root has no entry in m_ids, so its empty id never enters the ticked set.
    if (m_ids.contains(item))
        m_ticked.insert(m_ids.value(item));
    for (int i = 0; i < item->childCount(); ++i)
        TickBelow(item->child(i));
}

void CFolderTicksTree::OnItemChanged(QTreeWidgetItem* item)
{
    // Setting a box emits itemChanged again. The flag stops those nested calls, so ticking a
    // folder with ten below it still reports a single change.
    if (m_changing)
        return;
    m_changing = true;
    if (item->checkState(0) == Qt::Checked) {
        TickBelow(item);
    } else {
        if (m_ids.contains(item))
            m_ticked.erase(m_ids.value(item));
        // Only the root's own box follows; the other folders keep theirs.
        if (item != m_root && m_root->checkState(0) == Qt::Checked)
            m_root->setCheckState(0, Qt::Unchecked);
    }
    m_changing = false;
    m_changed();
}
