#pragma once

// A tree item whose siblings sort as every list a user sees does: by the user's collation
// without regard to case (foundation/collation.h), not by character code. A tree sorts its
// items through their own comparison, so the items of a sorted tree are made of this class.

#include <QTreeWidgetItem>

class CCollatedTreeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override;
};
