#include "controls/collatedtreeitem.h"

#include "foundation/collation.h"

#include <QTreeWidget>

bool CCollatedTreeItem::operator<(const QTreeWidgetItem& other) const
{
    // The column the tree sorts by, as the base class takes it.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return CollatesBefore(text(column), other.text(column));
}
