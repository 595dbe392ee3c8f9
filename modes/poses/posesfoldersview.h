#pragma once

// The folder tree of the Poses mode: the job's folders under a root item "All", each with a
// check box. A click on a folder's name chooses that folder alone with its subfolders; a
// click on a check box adds or removes one folder. The choice goes to the owner as All or
// as the chosen folders. Folder changes made elsewhere only mark the tree stale; it is
// rebuilt, with the choice carried over, when the mode is next shown.

#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QList>
#include <QWidget>

#include <map>
#include <set>

class CTheDocument;
class QTreeWidget;
class QTreeWidgetItem;

class CPosesFoldersViewOwner {
public:
    virtual ~CPosesFoldersViewOwner() = default;
    virtual void OnAllFolders() = 0;
    virtual void OnFoldersChosen(const QList<CObjectID>& folders) = 0;
};

class CPosesFoldersView : public QWidget, public EventSink {
public:
    CPosesFoldersView(CTheDocument& document, EventSource* appEvents, CPosesFoldersViewOwner* owner,
                      QWidget* parent = nullptr);
    ~CPosesFoldersView() override;

    void SetActive(bool active);
    bool IsAllChosen() const;
    void ChooseAll();
    void ChooseFolder(const CObjectID& folder);

    // What a click on the item's check box does (report: tell the owner).
    void ToggleFolder(QTreeWidgetItem* item, bool report);
    // What a click on the item's name does.
    void ChooseOnly(QTreeWidgetItem* item);

    long OnEvent(EventSource* source, Event& event) override;

    QTreeWidget& Tree() const;
    QTreeWidgetItem* Root() const { return m_root; }
    QTreeWidgetItem* ItemOf(const CObjectID& folder) const;
    QList<CObjectID> Chosen() const { return {m_chosen.begin(), m_chosen.end()}; }
    bool IsChosen(QTreeWidgetItem* item) const;
    bool IsStale() const { return m_stale; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class CTree;

    void InsertRoot();
    void InsertChildren(QTreeWidgetItem* parent, const CObjectID& parentId);
    void SetItemChosen(QTreeWidgetItem* item, bool chosen);
    void SetSubtreeChosen(QTreeWidgetItem* item, bool chosen);
    void NotifyOwner();
    void Rebuild();
    void Clear();
    CObjectID IdOf(QTreeWidgetItem* item) const;

    CTheDocument& m_document;
    CPosesFoldersViewOwner* m_owner;
    CTree* m_tree;
    std::map<CObjectID, QTreeWidgetItem*> m_items;
    std::map<QTreeWidgetItem*, CObjectID> m_ids;
    QTreeWidgetItem* m_root = nullptr;
    std::set<CObjectID> m_chosen;
    bool m_stale = false;
};
