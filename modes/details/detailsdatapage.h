#pragma once

// The grid pages of the details data view: one row per subject, family or folder of the
// page's scope, one column per chosen attribute or detail field. Cells edited in place are
// written straight back through the document, and the page follows the document's events,
// so the grid always shows the stored state.
//
// CDetailsDataPage holds what the three pages share; CDetailsDataItemsPage,
// CDetailsDataFamiliesPage and CDetailsDataFoldersPage give it their kind's document
// operations and their own columns and commands.

#include "controls/active.h"
#include "controls/gridctrl.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/people/createdstamp.h"
#include "document/people/objectssort.h"
#include "document/store/matchtypes.h"
#include "document/store/orderobject.h"
#include "document/store/peopleobjectkind.h"
#include "foundation/event.h"
#include "modes/common/panecommands.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>

class CTheDocument;
class DetailsFromImagesManager;
struct DetailsExportOutcome;
class QMimeData;

// What differs between the kinds' pages beyond their document operations, which take the
// kind: the ids of the list commands every kind's page carries, the word the delete
// questions name the objects by, and the maker of objects for the unmatched images.
struct CDetailsKindOps {
    int exportCommand;
    int fromImagesCommand;
    int populateCommand;
    int fieldCaseCommand;
    const char* plural;
    // Makes objects for the unmatched images, in a folder.
    void (DetailsFromImagesManager::*createFromImages)(const CObjectID& folder, const QList<CObjectID>& images);
};

const CDetailsKindOps& DetailsKindOps(PeopleObjectKind kind);

class CDetailsDataPage : public QWidget, public CActive, public EventSink {
    Q_OBJECT

public:
    enum Scope : int { ScopeNone = 0, ScopeAll = 1, ScopeUnfiled = 2, ScopeFolder = 3, ScopeFamily = 4 };

    // The grid: its sort text of the creation column is the time stamp, not the shown date.
    class CTableCtl : public CGridCtrl {
    public:
        CTableCtl(CDetailsDataPage& page, QWidget* parent);
        QString GetItemSortText(int row, int column) const override;
        // A row's cells are filled when first read or drawn (or later, when the window is idle).
        QString GetItemText(int row, int column) const override;
        bool DrawCell(QPainter& painter, int row, int column, QRect rect, bool erase = true) override;

    protected:
        // A graphic cell opens the graphic dialog instead of an editor.
        void OnEditCell(int row, int column, int firstChar) override;

    private:
        CDetailsDataPage& m_page;
    };

    // kind: the COrderObject kind of the page's objects (Folder, Subject or Family), whose
    // document operations the page calls. viewActive tells whether the details view is the
    // active mode's.
    CDetailsDataPage(CTheDocument& document, int kind, const CActive* viewActive, QWidget* parent);
    ~CDetailsDataPage() override;

    // The page operations of the details data view.
    virtual void Create(int id, EventSource* appEvents);
    virtual void ApplyPendingRefresh(int ignored);
    // Lists the scope: the folder's or the family's objects by its id, the others without one.
    virtual void Show(Scope scope, const CObjectID& id = CObjectID());
    void ShowNone() { Show(ScopeNone); }
    virtual void SelectObject(const CObjectID& id);
    virtual void SetFilterText(const QString& text);
    virtual void SetCustomer(const CObjectID& customer);

    long OnEvent(EventSource* source, Event& event) override;

    // The page's commands; false or none for a command it does not handle.
    virtual bool OnCommand(int id);
    virtual std::optional<bool> OnUpdateCommand(int id);
    // The page's rows, which the mode's menus and buttons are named from.
    virtual std::vector<const CommandHandlers*> Rows() const { return {&m_commands.Rows()}; }

    int Kind() const { return m_kind; }
    CTableCtl& Grid() { return *m_table; }
    int GetScope() const { return m_scope; }
    const CObjectID& GetScopeFolder() const { return m_scopeFolder; }
    const CObjectID& GetScopeFamily() const { return m_scopeFamily; }
    const CObjectID& GetCustomer() const { return m_customer; }
    // The row of the object; -1 when the page does not list it.
    int FindRow(const CObjectID& id);
    CObjectID RowId(int row) const;
    // The objects of the selected rows in ascending row order.
    QList<CObjectID> GetSelectedIds() const;
    // The column of a built-in key or a field id's text; -1 when not shown.
    int ColumnOf(const QString& key) const;
    // True while rows wait for the filter.
    bool IsFiltering() const { return m_filterNext >= 0; }
    // True while rows out of view wait to be filled.
    bool IsFilling() const { return m_fillPending; }
    // What a drag of the selected rows carries; null without a selected row.
    QMimeData* CreateDragData() const;

    void RebuildColumns();
    void Refresh();

protected:
    // The objects of the scope: the kind's lists for all and unfiled, the objects in the
    // scope's folder; none in a family's scope.
    virtual QList<CObjectID> ScopeIds();
    // The object made by typing into the new-entry row.
    virtual CObjectID CreateObject(const QString& name) = 0;
    // A copy of the object in its own place, without name, label or key.
    virtual CObjectID DuplicateObject(const CObjectID& id) = 0;
    // Whether the page shows a column of the kind: tags where the kind has them; the label and
    // family order columns are the subjects page's own.
    virtual bool SupportsColumnKind(int kind) const;
    virtual bool HasNameColumn() const { return true; }
    // The marker of the folder cell in the current scope; -1 for none.
    virtual int FolderMarker(const CObjectID& id);
    virtual QString FolderHeading() const { return QStringLiteral("Folder"); }
    // Whether a delete in a folder's scope takes the objects out of the folder (subjects and
    // families; folders stay), in a family's scope out of the family (subjects).
    bool InFolders() const { return m_peopleKind != PeopleObjectKind::Folder; }
    bool InFamilies() const { return m_peopleKind == PeopleObjectKind::Subject; }
    // The question before a delete in the scope; none where the rows only leave the grid.
    QString DeleteQuestion(int scope) const;
    // Whether the scope shows the new-entry row.
    virtual bool WantsNewEntryRow() const { return m_scope != ScopeFamily && !m_doubleEntry; }
    // Runs first in every refill.
    virtual void BeforeRefresh() {}
    // The page's delete in the scope (after the question).
    void DeleteInScope(const QList<CObjectID>& ids);
    // Fires the kind's selection event of the row's object, then its primary image's.
    virtual void FireSelection(const CObjectID& id);
    // The pages' own columns and cells beyond the shared ones.
    virtual void FillOwnCells(int /*row*/) {}
    // Writes a built-in column of the page's own; false for the others.
    virtual bool WriteOwnColumn(int /*row*/, const QString& /*key*/) { return false; }
    // The value a field cell shows; the stored value by default.
    virtual VARIANT ShownFieldValue(const CObjectID&, const CObjectID&, const VARIANT& stored) { return stored; }
    // Writes a field cell's value; a cell to show again answers true.
    virtual void WriteFieldValue(int row, int column, const CObjectID& id, const CObjectID& field, const VARIANT& value);
    // The document's events of the kind; false for an event the page leaves to the shared handling.
    virtual bool OnKindEvent(Event& event) = 0;
    // The events of the kind's list, by which its rows come, change and go; false for another.
    template <class Events>
    bool OnListEvent(Event& event);
    // The commands of a kind of page beside the page's own rows (which hold the list commands
    // of the kind's ops: export, from images, populate, field case); none for another.
    virtual std::optional<bool> UpdateKindCommand(int id);
    virtual bool RunKindCommand(int id);

    // Helpers of the kinds.
    CTheDocument& Document() { return m_document; }
    int AddRow(const CObjectID& id);
    void AddRowIfAbsent(const CObjectID& id);
    void RemoveRowOf(const CObjectID& id, bool evenWhenBusy = false);
    void FillRow(int row);
    // Fills the row unless it was filled already.
    void EnsureFilled(int row);
    void FillFieldCells(int row);
    void FillCell(int row, const QString& key);
    void FillColumnOfEveryRow(const QString& key);
    // The paper order, pre-order and fulfilment cells: all follow the job's pre-order sets.
    void FillOrderColumnsOfEveryRow();
    void FillFieldCellsOfEveryRow();
    void Renumber(int start);
    void RemoveSelectedRows();
    void InvalidateIndex() { m_indexValid = false; }
    // Clears the cell's modified mark (the grid's own clearing walks every cell).
    void ClearModified(int row, int column);
    // After a write that failed: the cell shows what the job holds (with no server, what was
    // last read), never the value that was not saved.
    void ShowStoredValue(int row, int column);
    bool IsBusy() const { return m_busy; }
    // Scans act on the selected rows only while the details view and the page are active.
    bool ScansApply() const { return IsActive() && m_viewActive && m_viewActive->IsActive(); }
    void SetBusy(bool busy) { m_busy = busy; }
    // Runs step on each of the ids with the page busy, and removes them so.
    void WhileBusy(const QList<CObjectID>& ids, const std::function<void(const CObjectID&)>& step);
    void RemoveWhileBusy(const QList<CObjectID>& ids);
    void RunExport(const QList<CObjectID>& ids);
    void RunCreateFromImages();
    // The column key of a grid column ("" for the marker column).
    QString KeyOf(int column) const;
    bool IsFieldColumn(int column) const;
    bool IsGraphicColumn(int column) const;
    const CDetailsFields& Fields() const { return m_fields; }
    COrderObject OrderObject(const CObjectID& id) const;
    void ResortRows();
    // Fills and resorts every row after a bulk change, then redraws.
    void EndBulkChange();
    // The grid's sort keys as a sort of the document's lists (at most four): the folder
    // column a folder key, the image and label columns and field columns keys by name, other
    // columns keys not in use.
    CObjectsSort GridSort() const;

    CTheDocument& m_document;
    // The COrderObject kind, as the settings, dialogs and order events take it, and the same
    // kind as the document's operations take it.
    const int m_kind;
    const PeopleObjectKind m_peopleKind;
    const CDetailsKindOps& m_ops;
    bool m_doubleEntry = false;

private:
    static constexpr int kVirtualKeyDelete = 0x2E;
    // The marker cell's param: the row's cells are filled.
    static constexpr int64_t kRowFilled = 1;
    // The order set of the price and payment columns.
    static inline const CStringW kDefaultOrderSet;

    // Holds the table's redrawing off for a scope, then redraws once.
    class RedrawOff {
    public:
        explicit RedrawOff(CGridCtrl& grid) : m_grid(grid), m_previous(grid.SetRedraw(false)) {}
        ~RedrawOff() { m_grid.SetRedraw(m_previous, true); }

    private:
        CGridCtrl& m_grid;
        bool m_previous;
    };

    // Every object of the kind in its list order.
    QList<CObjectID> AllInListOrder();
    // The page's own commands with their enabling.
    PaneCommands PageCommands();
    // The populate dialog, then the kind's field filled in the objects it chose.
    void Populate();
    bool GridHasFocus() const;
    void OnGridNotify(const GridNotify& notify);
    void OnEndEdit(int row, int column);
    // The graphic dialog on a graphic cell; OK stores the graphic chosen (or removes the one
    // the cell held) and writes the cell.
    void EditGraphic(int row, int column);
    void WriteCell(int row, int column);
    void Delete();
    void DeleteWithImages();
    // A copy of each selected object; with its images, copies of its matched images matched to
    // the copy, with the primary image and the poses kept.
    void Duplicate(bool withImages);
    void SetKeys();
    void RefillOrderCells(const CObjectID& id);
    // F3: the order-code dialog, then one pre-order of the dialog's code for each selected object.
    void AddOrder();
    // Selects the focus cell's row and edits its comment.
    void EnterComment();
    // A scanned order for the selected objects: a definition text is applied, an empty text
    // removes their pre-orders of the default set, another is booked for the page's customer.
    void ApplyScannedOrder(const CStringW& text);
    void ToggleRetouch();
    void StartDrag();
    bool PassesFilter(int row) const;
    void FilterStep(int generation);
    void ApplyRowHeight(int row);
    void FillStep(int generation);
    // Appends the column of a built-in key unless present, then puts it at `position`.
    void PlaceColumn(const QString& key, const QString& heading, bool italic, bool readOnly, int type, int position,
                     int typeArg = 0);
    void PlaceField(const CDetailsField& field, int position);
    void SwapColumns(int a, int b);
    void OnFileOpened();
    void OnFileClosing();

    const CActive* m_viewActive;
    CTableCtl* m_table = nullptr;
    CDetailsFields m_fields;
    int m_scope = ScopeNone;
    CObjectID m_scopeFolder;
    CObjectID m_scopeFamily;
    bool m_busy = false;
    bool m_matchMoving = false;
    CObjectID m_unmatched;
    bool m_dragging = false;
    std::set<int> m_rowsToRemove;
    std::map<QString, int> m_columnMap;
    std::map<CObjectID, int> m_rowIndex;
    bool m_indexValid = false;
    int m_pendingRefresh = 0;
    QString m_filter;
    int m_filterNext = -1;
    int m_filterGeneration = 0;
    int m_fillGeneration = 0;
    bool m_filling = false;
    bool m_fillPending = false;
    CObjectID m_customer;
    const PaneCommands m_commands = PageCommands();
};
