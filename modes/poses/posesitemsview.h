#pragma once

// The subjects view of the Poses mode: three tabbed tables (subjects, families, folders),
// each listing the objects of its kind that pass the folder filter, sorted by label. The
// focus row of the current table is the object whose images the strip shows. The view also
// runs Get next, Auto assign poses, the two remove-poses commands and Select All on the
// current table.

#include "document/store/orderobject.h"
#include "foundation/event.h"
#include "foundation/objectidset.h"
#include "modes/common/commandtable.h"

#include <QList>
#include <QSharedPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class CTheDocument;
class Faces;
struct PoseFindRequirements;
class QTabBar;
class QTableWidget;

class CPosesItemsViewOwner {
public:
    virtual ~CPosesItemsViewOwner() = default;
    virtual void OnNoCurrentObject() = 0;
    virtual void OnCurrentObject(const CObjectRef& object) = 0;
};

class CPosesItemsView : public QWidget, public EventSink {
public:
    enum Filter { FilterNone = 0, FilterAll = 1, FilterFolders = 2 };

    CPosesItemsView(CTheDocument& document, EventSource* appEvents, CPosesItemsViewOwner* owner,
                    QWidget* parent = nullptr);
    ~CPosesItemsView() override;

    void SetActive(bool active);
    void ShowAll();
    void ShowFolders(const QList<CObjectID>& folders);
    // Selects the object's row and its tab; with notify the owner hears of it, row or not.
    void SelectObject(const CObjectRef& object, bool notify);
    CObjectRef GetCurrentObject() const;

    // Get next: the next row of the current table that needs attention; false when none.
    bool FindNext();
    void OnAutoAssignPoses();
    void RemoveObjectPoses(const CObjectRef& object);

    std::optional<bool> OnUpdateCommand(int id);
    bool OnCommand(int id);
    // The subjects' commands; the menus take their texts and keys from them.
    const CommandHandlers& Rows() const { return m_commands; }

    long OnEvent(EventSource* source, Event& event) override;

    // The kind of a tab: 0 subjects (2), 1 families (4), 2 folders (1).
    static int KindOfTab(int tab);
    int CurrentKind() const;
    QTabBar& Tabs() const { return *m_tabs; }
    QTableWidget& Table(int kind) const;
    std::vector<CObjectRef> Rows(int kind) const;
    int LastSelectedRow(int kind) const;
    int GetFilter() const { return m_filter; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TableState {
        QTableWidget* grid = nullptr;
        std::vector<CObjectRef> refs;
        std::map<CObjectRef, int> index;
        int lastSelected = -1;
    };

    TableState& TableOf(int kind);
    QList<CObjectID> ListOf(int kind) const;
    void RebuildTable(int kind);
    void RelabelAndSort(int kind);
    void RebuildAll();
    void PurgeAndRelabel(int kind);
    void AddRow(const CObjectRef& object);
    void AddObject(const CObjectRef& object);
    void RemoveObject(const CObjectRef& object);
    void SelectRow(int kind, int row);
    void OnTabChanged(int tab);
    void OnRowSelected(int kind, int row);
    void EnableTables(bool enable);
    // The view's commands with their enabling.
    CommandHandlers ItemsCommands();
    void ReportCurrent();
    bool MeetsFindRequirements(const CObjectRef& object, const QStringList& required, const PoseFindRequirements& find,
                               const QSharedPointer<Faces>& faces);

    CTheDocument& m_document;
    CPosesItemsViewOwner* m_owner;
    QTabBar* m_tabs;
    std::map<int, TableState> m_tables;
    int m_filter = FilterAll;
    CObjectIDSet m_folders;
    bool m_modeShown = false;
    bool m_rebuildPending = false;
    bool m_relabelPending = false;
    bool m_suppressOwner = false;
    const CommandHandlers m_commands = ItemsCommands();
};
