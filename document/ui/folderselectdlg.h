#pragma once

// "Select Folder": one folder of the job's folder tree, or "[none]" where the caller allows
// it. Folders with the same parent stand in alphabetical order.

#include "foundation/objectid.h"

#include <QDialog>
#include <QHash>

class CTheDocument;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CFolderSelectDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    enum : int {
        IdOk = 1,
        IdCancel = 2,
        IdTree = 3016,
    };

    // Starts on the folder given when the tree has it (the empty id only through "[none]").
    CFolderSelectDlg(CTheDocument& document, const CObjectID& folder, QWidget* parent = nullptr,
                     bool allowNone = false);

    // After OK the chosen folder; the empty id for "[none]".
    const CObjectID& GetFolder() const { return m_folder; }

public slots:
    void accept() override;

private:
    void AddChildren(QTreeWidgetItem* parentItem, const CObjectID& parent);
    void UpdateOk();

    CTheDocument& m_document;
    CObjectID m_folder;
    QTreeWidget* m_tree;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QHash<QTreeWidgetItem*, CObjectID> m_ids;
};
