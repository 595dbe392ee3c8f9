#pragma once

// The job's folders in a tree under an "All" root, each with a tick box. Ticking a folder (or
// the root) ticks every folder below it; clearing one clears it alone, and the root's box,
// which stands for all of them.

#include "foundation/objectid.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <set>

class CTheDocument;
class QTreeWidget;
class QTreeWidgetItem;

class CFolderTicksTree : public QObject {
public:
    // Dresses an item once it is made: the root with an empty folder, before its folders.
    using Dress = std::function<void(QTreeWidgetItem* item, const CObjectID& folder)>;

    // Fills the tree; `changed` runs after the user ticked or cleared a box.
    CFolderTicksTree(QTreeWidget& tree, CTheDocument& document, const Dress& dress,
                     const std::function<void()>& changed);

    const std::set<CObjectID>& Ticked() const { return m_ticked; }
    QTreeWidgetItem* Root() const { return m_root; }
    QTreeWidgetItem* FolderItem(const CObjectID& folder) const { return m_items.value(folder.toQString()); }

private:
    void AddChildren(QTreeWidgetItem* parentItem, const CObjectID& parent);
    void OnItemChanged(QTreeWidgetItem* item);
    void TickBelow(QTreeWidgetItem* item);

    CTheDocument& m_document;
    Dress m_dress;
    std::function<void()> m_changed;
    QTreeWidgetItem* m_root;
    QHash<QString, QTreeWidgetItem*> m_items;
    QHash<QTreeWidgetItem*, CObjectID> m_ids;
    std::set<CObjectID> m_ticked;
    bool m_changing = false;
};
