#pragma once

// The export wizard's subjects page: folders ticked in a tree, then single subjects
// included or excluded by hand; left, it stores the choice in the export object's items set.

#include "export/exportwizard.h"

#include <map>

class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CExportItemsSetPpg : public CExportWizard::PAGE {
    Q_OBJECT

public:
    // A subject's state: not in a ticked folder, in one, added or removed by hand.
    enum State : int { NotTicked = 0, Ticked = 1, Added = 2, Removed = 3 };

    explicit CExportItemsSetPpg(CExportWizard& wizard);

    void OnKillActive() override;

    QTreeWidget* Tree() const { return m_tree; }
    QTabWidget* Tabs() const { return m_tabs; }
    // 0 the subjects of the ticked folders, 1 those of the folder selected in the tree.
    QListWidget* Grid(int index) const { return m_grids[index]; }
    // Ticks or unticks the folder's item as a click on its box does.
    void ToggleFolder(QTreeWidgetItem* item);
    State StateOf(const CObjectID& subject) const;

private:
    void AddChildren(QTreeWidgetItem* parent, const CObjectID& folder);
    void RebuildTicked();
    void FillGrid(int index, const QList<CObjectID>& subjects);
    void RefreshChecks();
    QList<CObjectID> SubjectsOf(const CObjectID& folder);
    QString DisplayName(const CObjectID& subject);
    void OnGridChanged(int index, QListWidgetItem* item);

    QTreeWidget* m_tree;
    QTabWidget* m_tabs;
    QListWidget* m_grids[2];
    std::map<CObjectID, State> m_states;
    std::map<CObjectID, QString> m_names;
    bool m_filling = false;
};
