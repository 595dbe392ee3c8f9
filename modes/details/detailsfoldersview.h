#pragma once

// The folder tree of the details window: "All", the folders under "Folders", the families
// under "Families" and their family sets. Selecting an item tells the owner (the details
// frame) what the pages are to list; the tree also creates, renames, deletes and moves
// folders, creates families and family sets, and files the subjects and families dragged
// onto it from the pages.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "modes/common/panecommands.h"

#include <QTreeWidget>
#include <QWidget>

#include <map>
#include <optional>

class CTheDocument;
class QMimeData;

class CDetailsFoldersViewOwner {
public:
    virtual ~CDetailsFoldersViewOwner() = default;
    // The item of the kind (CDetailsFoldersView::ItemKind) and object was selected; the
    // roots have no object.
    virtual void OnItemSelected(int kind, const CObjectID& id) = 0;
};

class CDetailsFoldersView : public QWidget, public EventSink {
    Q_OBJECT

public:
    enum ItemKind : int { KindAll = 1, KindFoldersRoot, KindFolder, KindFamiliesRoot, KindFamilySet, KindFamily };

    CDetailsFoldersView(CTheDocument& document, CDetailsFoldersViewOwner* owner, EventSource* appEvents,
                        QWidget* parent = nullptr);
    ~CDetailsFoldersView() override;

    QTreeWidget& Tree() const;
    QTreeWidgetItem* AllItem() const { return m_all; }
    QTreeWidgetItem* FoldersItem() const { return m_folders; }
    QTreeWidgetItem* FamiliesItem() const { return m_families; }
    // The item of a folder, family or family set (by ItemKind); null when the tree has none.
    QTreeWidgetItem* Item(int kind, const CObjectID& id) const;
    QTreeWidgetItem* FolderItem(const CObjectID& folder) const { return Item(KindFolder, folder); }
    QTreeWidgetItem* FamilyItem(const CObjectID& family) const { return Item(KindFamily, family); }
    QTreeWidgetItem* FamilySetItem(const CObjectID& set) const { return Item(KindFamilySet, set); }
    static int KindOf(const QTreeWidgetItem* item);
    static CObjectID IdOf(const QTreeWidgetItem* item);

    // The effect a drag of the data would have over the item; IgnoreAction when none.
    Qt::DropAction DragEffect(const QMimeData* data, const QTreeWidgetItem* item, Qt::KeyboardModifiers keys) const;
    // Files the subjects or families of the data as the effect says; false when refused or
    // when it failed (the failure is reported after the drop is cleaned up).
    bool Drop(const QMimeData* data, QTreeWidgetItem* item, Qt::DropAction effect);
    // Moves a folder under the target (empty: top level); beeps when the document refuses.
    void MoveFolderTo(const CObjectID& folder, const CObjectID& target);

    // The tree's commands: new folders, families and family sets, rename and delete.
    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);
    // The commands' rows; the mode's menus take their texts from them.
    const CommandHandlers& Rows() const { return m_commands.Rows(); }

    long OnEvent(EventSource* source, Event& event) override;

private:
    class CMyTreeCtrl;

    void Build();
    void Clear();
    // The object's item under the parent item; a family set's at the top.
    QTreeWidgetItem* Insert(int kind, const CObjectID& id, QTreeWidgetItem* parent);
    void InsertFolderTree(const CObjectID& parentFolder, QTreeWidgetItem* parent);
    QString NameOf(int kind, const CObjectID& id) const;
    // A folder or family that came: its item under its parent's, or under the kind's root.
    void AddItem(int kind, const CObjectID& id, const CObjectID& parent);
    void RenameItem(int kind, const CObjectID& id);
    void RemoveItem(QTreeWidgetItem* item);
    void AfterInsert(QTreeWidgetItem* item, QTreeWidgetItem* parent);
    void OnSelectionChanged();
    void OnItemChanged(QTreeWidgetItem* item);
    // Selects the item remembered before a new object's label was opened for editing.
    void ReselectAfterEdit();
    void ShowAllAfterBuild();
    void Rebuild();
    void NewFolder(bool root);
    void NewFamily();
    void NewFamilySet();
    PaneCommands TreeCommands();
    void DeleteSelected();
    QTreeWidgetItem* Selected() const;

    CTheDocument& m_document;
    CDetailsFoldersViewOwner* m_owner;
    CMyTreeCtrl* m_tree;
    QTreeWidgetItem* m_all = nullptr;
    QTreeWidgetItem* m_folders = nullptr;
    QTreeWidgetItem* m_families = nullptr;
    std::map<std::pair<int, CObjectID>, QTreeWidgetItem*> m_items;
    bool m_creating = false;
    bool m_clearing = false;
    bool m_filling = false;
    QTreeWidgetItem* m_reselect = nullptr;
    const PaneCommands m_commands = TreeCommands();
};
