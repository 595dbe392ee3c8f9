/*
 * Lets the user pick one folder from a tree of the document's folders. The constructor fills the
 * tree through the recursive AddChildren, and m_ids records the folder id behind each item. That
 * hash is read in both directions: by value to find the item to start on, and by item in accept to
 * turn the selection into the resulting id. Selection changes run UpdateOk, so OK can be pressed
 * only while something is selected.
 */
#include "document/ui/folderselectdlg.h"

#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "controls/okcancel.h"
#include "foundation/collation.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNoneText = QStringLiteral("[none]");

} // namespace

CFolderSelectDlg::CFolderSelectDlg(CTheDocument& document, const CObjectID& folder, QWidget* parent, bool allowNone)
    : QDialog(parent), m_document(document), m_folder(folder)
{
    setWindowTitle(QStringLiteral("Select Folder"));
    auto* layout = new QHBoxLayout(this);
    auto* treeColumn = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Folders"), this);
    m_tree = Named(new QTreeWidget(this), IdTree);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setMinimumSize(240, 260);
    label->setBuddy(m_tree);
    treeColumn->addWidget(label);
    treeColumn->addWidget(m_tree);
    layout->addLayout(treeColumn);

    auto* buttons = MakeOkCancel(this, &m_ok, Qt::Vertical);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    buttonColumn->addWidget(buttons);
    layout->addLayout(buttonColumn);

    // Added before the folders, so it stands first at the top level; its empty id is what accept
    // then returns.
    if (allowNone) {
        auto* none = new QTreeWidgetItem(m_tree, QStringList(kNoneText));
        m_ids.insert(none, CObjectID());
    }
    AddChildren(m_tree->invisibleRootItem(), CObjectID());

    // The hash has no lookup by value, so its entries are walked. An id without an item leaves
    // start null, and the focus goes to Cancel instead.
    QTreeWidgetItem* start = nullptr;
    for (auto it = m_ids.constBegin(); it != m_ids.constEnd() && !start; ++it) {
        if (it.value() == m_folder)
            start = it.key();
    }
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CFolderSelectDlg::UpdateOk);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CFolderSelectDlg::accept);
    if (start) {
        m_tree->setCurrentItem(start);
        m_tree->setFocus();
    } else {
        m_cancel->setFocus();
    }
    // Without a starting item no selection signal need arrive, so the first state of OK is set
    // here.
    UpdateOk();
}

void CFolderSelectDlg::AddChildren(QTreeWidgetItem* parentItem, const CObjectID& parent)
{
    struct Child {
        QString name;
        CObjectID id;
    };
    QList<Child> children;
    for (const CObjectID& id : m_document.GetChildFolders(parent))
        children.append({QString::fromStdU16String(m_document.GetFolderName(id)), id});
    // Stable, so folders whose names collate equal keep the order the document gave them.
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return CollatesBefore(a.name, b.name); });
    static const QIcon icon(QStringLiteral(":/icons/16/folder"));
    for (const Child& child : children) {
        auto* item = new QTreeWidgetItem(parentItem, QStringList(child.name));
        item->setIcon(0, icon);
        m_ids.insert(item, child.id);
        // The recursion ends at folders without children.
        AddChildren(item, child.id);
    }
}

void CFolderSelectDlg::UpdateOk()
{
    m_ok->setEnabled(!m_tree->selectedItems().isEmpty());
}

void CFolderSelectDlg::accept()
{
    // A double click comes here directly, past the state of OK, hence the check. m_folder changes
    // nowhere else after construction, so Cancel leaves the folder passed in.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    m_folder = m_ids.value(selected.first());
    QDialog::accept();
}
