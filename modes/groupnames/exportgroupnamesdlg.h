#pragma once

// "Export": the folders whose group names are exported, ticked in the job's folder tree
// under "All", and the extra exported items, one per line. OK stores the items in the
// export state's "Extra".

#include "document/ui/foldertickstree.h"
#include "foundation/objectid.h"

#include <QDialog>

#include <set>

class CTheDocument;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CExportGroupNamesDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IdTree = 3143,
        IdExtra = 3352,
    };

    CExportGroupNamesDlg(CTheDocument& document, QWidget* parent = nullptr);

    // The ticked folders.
    const std::set<CObjectID>& GetFolders() const { return m_folders->Ticked(); }
    QTreeWidget& Tree() const { return *m_tree; }
    QTreeWidgetItem* RootItem() const { return m_folders->Root(); }
    QTreeWidgetItem* FolderItem(const CObjectID& folder) const { return m_folders->FolderItem(folder); }
    QPlainTextEdit& ExtraEdit() const { return *m_extra; }
    QPushButton& OkButton() const { return *m_ok; }

public slots:
    void accept() override;

private:

    CTheDocument& m_document;
    QTreeWidget* m_tree;
    QPlainTextEdit* m_extra;
    QPushButton* m_ok;
    CFolderTicksTree* m_folders;
};
