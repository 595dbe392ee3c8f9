#pragma once

// The page "View/change paper orders": the job's pre-order sets in a flat tree on the left,
// and on the right one row for each subject, family and folder holding pre-orders in the
// chosen set, with its key, name, order summary, price with the paid mark, and payment
// comment. Here sets are made, renamed and removed, pre-orders are removed or scanned in,
// payments are marked and an SQL job's raw pre-orders are processed.
//
// The page is a plain widget: the orders view hosts it on one of its tabs, passes on its
// activation, the tools pane's picks and the commands.

#include "document/store/orderobject.h"
#include "foundation/event.h"
#include "modes/common/commandtable.h"
#include "modes/common/commandids.h"
#include "modes/preorders/panelayout.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CGridCtrl;
class CTheDocument;
class QTreeWidget;
class QTreeWidgetItem;

Q_DECLARE_METATYPE(COrderObject)

class CPreOrdersPage : public CPanedPage, public EventSink {
    Q_OBJECT

public:
    enum : int { IdTree = 3405, IdBar = 3624, IdGrid = 3406 };
    enum : int { ColumnKey = 1, ColumnName = 2, ColumnOrder = 3, ColumnPaid = 4, ColumnComment = 5 };
    // The name the application's tests click the new set by.
    static constexpr int CmdNewSet = OrderCommand::NewOrderSet;

    CPreOrdersPage(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~CPreOrdersPage() override;


    // Selects the row of a subject, family or folder; the page lists no customers.
    bool FindObject(const COrderObject& object)
    {
        return object.kind != COrderObject::Customer && SelectObjectRow(object);
    }
    // The tools pane's picks: a row is added for an object that has none.
    void ShowObject(const COrderObject& object);

    bool OnCommand(int id);
    // Enabled or not; none passes the command on. The radio mark of 34402 and 34403 in
    // checked.
    std::optional<bool> OnUpdateCommand(int id, bool* checked = nullptr);
    // The page's rows, which the mode's menus and buttons are named from.
    const CommandHandlers& Rows() const { return m_commands; }

    CGridCtrl& Grid() const { return *m_grid; }
    QTreeWidget& Tree() const { return *m_tree; }
    CPaneLayout& Layout() override { return m_layout; }
    const CObjectID& CurrentSet() const { return m_currentSet; }
    QTreeWidgetItem* DefaultItem() const { return m_defaultItem; }
    QTreeWidgetItem* SetItem(const CObjectID& set) const;
    int FindRow(const COrderObject& object);
    QList<COrderObject> GetSelectedObjects() const;

    // The tree's label edit ended with the text; none when it was cancelled.
    void OnTreeEndLabelEdit(QTreeWidgetItem* item, const std::optional<QString>& text);
    void ConfirmRemoveSet(QTreeWidgetItem* item);
    void OnScannedOrder(const CStringW& code);

    long OnEvent(EventSource* source, Event& event) override;

signals:
    // The grid's selection changed: the enabled commands may differ.
    void commandsChanged();

protected:
    // Leaving the page processes the pre-orders entered on it.
    void OnActiveChange(bool active) override;

private:
    // The page's commands with their enabling.
    CommandHandlers PageCommands();
    void OnJobEvent(Event& event);
    void RemoveSelectedPreOrders();
    void NewSet();
    // Selects the focus cell's row and edits its comment.
    void EnterComment();
    void SelectAllRows();
    void CreateGrid();
    void BuildTree();
    void ClearTree();
    // The job read afresh: the sets and the set shown, as the job now holds them.
    void ReloadTree();
    QTreeWidgetItem* InsertDefaultSetItem();
    QTreeWidgetItem* InsertSetItem(const CObjectID& set);
    bool CanRemoveSetItem(QTreeWidgetItem* item) const { return item && item != m_defaultItem; }
    void EditLabel(QTreeWidgetItem* item);
    void OnTreeSelChanged();
    void LoadSet(const CObjectID& set);
    void ClearSet();
    void ClearRows();
    int AddRow(const COrderObject& object);
    bool SelectObjectRow(const COrderObject& object);
    COrderObject RowObject(int row) const;
    // The selected rows that stand for an object, in order.
    std::vector<int> SelectedObjectRows() const;
    void RefreshName(int row);
    void RefreshOrder(int row);
    void RefreshCostPaid(int row);
    void RefreshComment(int row);
    // The order and cost/paid cells of every row, after a change that reaches them all.
    void RefreshAllRows(bool orders);
    void OnGridEndEdit(int row, int column);
    void OnGridSelChanged();
    void MarkPaid(bool paid);
    // F3: the order-code dialog, whose code becomes a pre-order of every selected row.
    void OnAddOrder();
    void OnScannedKey(Event& event, const CStringW& key);
    void OnScannedSubject(const CStringW& text);
    bool IsJobOpen();

    QTreeWidget* m_tree;
    QWidget* m_bar;
    CGridCtrl* m_grid;
    CPaneLayout m_layout;
    bool m_creatingSet = false;
    bool m_namingDefault = false;
    bool m_clearing = false;
    QTreeWidgetItem* m_defaultItem = nullptr;
    CObjectID m_currentSet;
    COrderObject m_pendingSelection;
    std::map<CObjectID, QTreeWidgetItem*> m_itemBySet;
    std::map<QTreeWidgetItem*, CObjectID> m_setByItem;
    std::map<COrderObject, int> m_rowIndex;
    bool m_rowIndexStale = false;
    const CommandHandlers m_commands = PageCommands();
};
