#pragma once

// "Subjects to Include": which subjects a print covers. Whole folders are checked in a folder
// tree, single subjects ticked or unticked in the grids, and a printed label typed per
// subject. It edits a copy of an items set and a description, handed back on OK. In the
// print wizard its OK button reads "Next >".

#include "foundation/itemsset.h"
#include "foundation/objectid.h"

#include <QDialog>

#include <map>
#include <set>

class CTheDocument;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

class CItemsSetDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IdDescription = 3185, IdTree = 3186, IdCheckedGrid = 3187, IdTabs = 3189, IdSelectedGrid = 3190,
        IdLabelsGrid = 3191,
    };
    // How a subject is included: 0 not, 1 by a checked folder, 2 by hand; 3 excluded by hand.
    enum State : int { NotIncluded = 0, ByFolder = 1, ByHand = 2, Excluded = 3 };

    CItemsSetDlg(CTheDocument* document, const QString& description, const CItemsSet& items, bool wizard,
                 QWidget* parent = nullptr);

    QString Description() const { return m_description; }
    const CItemsSet& Items() const { return m_items; }

    int SubjectState(const CObjectID& subject) const;
    const std::set<CObjectID>& CheckedFolders() const { return m_checked; }
    // The description the checked folders give.
    QString BuiltDescription() const;
    // The italic proposal of a subject without a typed label.
    QString ProposedLabel(const CObjectID& subject);

    QTreeWidgetItem* TreeItemOf(const CObjectID& folder) const;
    void SetFolderChecked(const CObjectID& folder, bool checked);


public slots:
    void accept() override;

private:
    void BuildTree();
    void InsertChildren(QTreeWidgetItem* parent, const CObjectID& folder);
    void SetupSubjectGrid(QTableWidget* grid);
    QList<CObjectID> SubjectsOf(const CObjectID& folder);
    QString DisplayName(const CObjectID& subject);
    QList<CObjectID> SortedByName(QList<CObjectID> ids);
    void FillSubjectGrid(QTableWidget* grid, const QList<CObjectID>& ids, std::map<CObjectID, int>& rows);
    void FillSelectedGrids();
    void FillLabelCell(int row);
    void UpdateSubjectStates();
    void RefreshSubjectRows(const CObjectID& subject);
    void OnTreeItemChanged(QTreeWidgetItem* item, int column);
    void CheckItem(QTreeWidgetItem* item);
    void UncheckItem(QTreeWidgetItem* item);
    void SetItemCheck(QTreeWidgetItem* item, bool checked);
    void OnGridItemChanged(QTableWidget* grid, QTableWidgetItem* cell);
    void OnLabelChanged(QTableWidgetItem* cell);
    void AppendDescription(QTreeWidgetItem* item, QString& text) const;
    CObjectID SubjectOfRow(QTableWidget* grid, int row) const;

    CTheDocument* m_document;
    QString m_description;
    bool m_wizard;
    bool m_autoDescription = false;
    CItemsSet m_items;
    std::map<CObjectID, QTreeWidgetItem*> m_itemOfFolder;
    std::map<QTreeWidgetItem*, CObjectID> m_folderOfItem;
    std::set<CObjectID> m_checked;
    std::map<CObjectID, int> m_checkedRows;
    std::map<CObjectID, int> m_selectedRows;
    std::map<CObjectID, QString> m_labels;
    std::map<CObjectID, int> m_states;
    std::set<CObjectID> m_noCopy;
    std::map<CObjectID, QString> m_names;
    int m_busy = 0; // while the dialog itself changes checks and cells

    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTableWidget* m_checkedGrid = nullptr;
    QTableWidget* m_selectedGrid = nullptr;
    QTableWidget* m_labelsGrid = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};
