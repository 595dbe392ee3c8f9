/*
 * Shows an open job's pre-orders as a tree of order sets beside an editable grid with rows for
 * subjects, families and folders. Picking a set in the tree loads its rows from the document.
 * Edits and commands write to the document, and its events come back through OnEvent to refresh
 * cells, rows and tree items. Bar code scans take the same path and are acted on only while the
 * page is active. Signal blockers and the flags for creating, naming and clearing keep the page's
 * own tree changes from being handled as the user's.
 */
#include "modes/preorders/preorderspage.h"

#include "modes/common/commandtable.h"
#include "modes/common/panecommands.h"
#include "platform/widetext.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/splitters.h"
#include "document/core/document.h"
#include "document/core/selectobject.h"
#include "document/orders/orderevents.h"
#include "document/orders/packages.h"
#include "document/orders/packagesevents.h"
#include "document/orders/payments.h"
#include "document/orders/preorderevents.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "document/store/selectevents.h"
#include "document/ui/ordercodeentry.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "modes/common/jobevents.h"
#include "foundation/objectidset.h"
#include "modes/preorders/orderlistgrid.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kSection = QStringLiteral("Orders Frame\\Pre-Orders");

// A scan that names nothing or too much: a short pause, then the beep.
void BeepLater()
{
    QTimer::singleShot(200, [] { QApplication::beep(); });
}

void SetFormat(CGridCtrl& grid, int row, int column, uint32_t alignment)
{
    GridItem item;
    item.mask = GVIF_FORMAT;
    item.row = row;
    item.column = column;
    item.format = alignment | DT_VCENTER | DT_SINGLELINE;
    grid.SetItem(item);
}

// The default set gets a yellow sheet and named sets a blue one, so an item changes its icon when
// naming turns it from the one into the other.
QIcon SetIcon(bool isDefault)
{
    QPixmap icon(16, 15);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(isDefault ? QColor(0xF0, 0xD0, 0x60) : QColor(0x90, 0xC0, 0xF0));
    painter.drawRect(2, 2, 11, 10);
    painter.drawLine(4, 5, 11, 5);
    painter.drawLine(4, 8, 11, 8);
    return QIcon(icon);
}

} // namespace

CPreOrdersPage::CPreOrdersPage(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : CPanedPage(document, appEvents, parent), m_tree(new QTreeWidget(this)),
      m_bar(new QLabel(this)), m_grid(new CGridCtrl(this, IdGrid)),
      m_layout(*this, *m_tree, *m_bar, *m_grid, kSection)
{
    // The children get their starting geometry by hand because the layout's Init records it as the
    // reference for all later stretching. The rectangle given to Init spans the same two 100-unit
    // panes and the 7 pixel bar.
    const int w100 = DialogUnitsToPixelsX(100);
    const int h100 = DialogUnitsToPixelsY(100);
    m_tree->setObjectName(QString::number(IdTree));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_tree->setGeometry(0, 0, w100, h100);
    m_bar->setObjectName(QString::number(IdBar));
    m_bar->setGeometry(w100, 0, 7, h100);
    m_grid->setObjectName(QString::number(IdGrid));
    m_grid->setGeometry(w100 + 7, 0, w100, h100);
    CreateGrid();
    m_layout.Init(QRect(0, 0, 2 * w100 + 7, h100));
    m_layout.Splitter().Attach(this);
    connect(&m_layout.Splitter(), &CSplitter::Notify, this,
            [this](unsigned, quintptr wParam, qintptr lParam) { m_layout.OnSplitterMessage(wParam, lParam); });

    // Connected before BuildTree can run below, since selecting the first item there is what loads
    // the grid.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelChanged(); });
    // Qt sends itemChanged for a new icon or flag as well as for an edited text, and also for
    // changes made by code. That is why changes to items already in the tree are made under a
    // QSignalBlocker; without one they would end up here as label edits.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        RunCommand([&] { OnTreeEndLabelEdit(item, item->text(0)); });
    });
    connect(m_grid, &CGridCtrl::Notify, this, [this](const GridNotify& notify) {
        if (notify.code == GVN_ENDLABELEDIT)
            RunCommand([&] { OnGridEndEdit(notify.row, notify.column); });
        else if (notify.code == GVN_SELECTIONCHANGED) {
            OnGridSelChanged();
            emit commandsChanged();
        }
    });

    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
    // A page made while a job is open starts with it.
    if (IsJobOpen())
        BuildTree();
}

CPreOrdersPage::~CPreOrdersPage()
{
    // Both subscriptions end before the members go, so no event can reach a half-destroyed page.
    m_document.Unsubscribe(this);
    if (m_appEvents)
        m_appEvents->Unsubscribe(this);
    m_layout.Save();
}

bool CPreOrdersPage::IsJobOpen()
{
    return m_document.HasStore() && m_document.IsOpen();
}

void CPreOrdersPage::CreateGrid()
{
    CGridCtrl& grid = *m_grid;
    grid.m_editable = true;
    grid.m_columnResize = true;
    SetUpOrderGridFrame(grid, 6, 9.2, 11.5);
    const QString headings[] = {QString(), QStringLiteral("Key"), QStringLiteral("Subject/Family/Folder"),
                                QStringLiteral("Order"), QStringLiteral("Cost/Paid"), QStringLiteral("Comment")};
    for (int column = 1; column < 6; ++column) {
        grid.SetItemText(0, column, headings[column]);
        SetFormat(grid, 0, column, column == ColumnPaid ? DT_RIGHT : DT_LEFT);
    }
    grid.SetFillColumn(ColumnComment);
}

// ---- activation and layout ---------------------------------------------------------------

void CPreOrdersPage::OnActiveChange(bool active)
{
    // Leaving the page processes the pending pre-orders. ClearTree does the same for a page that
    // is still active when its content goes.
    if (!active && m_document.HasStore())
        RunCommand([&] { m_document.ProcessPendingPreOrders(false); });
}

// ---- the tree of sets --------------------------------------------------------------------

QTreeWidgetItem* CPreOrdersPage::SetItem(const CObjectID& set) const
{
    const auto found = m_itemBySet.find(set);
    return found == m_itemBySet.end() ? nullptr : found->second;
}

// The default item is kept out of both maps and stands for the empty set id. OnTreeEndLabelEdit
// recognises it by its absence from m_setByItem, so it must not be entered there.
QTreeWidgetItem* CPreOrdersPage::InsertDefaultSetItem()
{
    const QSignalBlocker quiet(m_tree);
    auto* item = new QTreeWidgetItem(QStringList(QStringLiteral("[default]")));
    item->setIcon(0, SetIcon(true));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_tree->insertTopLevelItem(0, item);
    m_defaultItem = item;
    return item;
}

QTreeWidgetItem* CPreOrdersPage::InsertSetItem(const CObjectID& set)
{
    const QSignalBlocker quiet(m_tree);
    auto* item = new QTreeWidgetItem(QStringList(AsQString(m_document.GetOrderSetName(set))));
    item->setIcon(0, SetIcon(false));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_tree->addTopLevelItem(item);
    // The two maps mirror each other: whoever adds or removes an item has to change both.
    m_itemBySet[set] = item;
    m_setByItem[item] = set;
    return item;
}

// Expects an empty tree, as items are only added: the default set first, then the sets in the
// document's order.
void CPreOrdersPage::BuildTree()
{
    m_tree->setUpdatesEnabled(false);
    InsertDefaultSetItem();
    for (const CObjectID& set : m_document.GetOrderSets())
        InsertSetItem(set);
    m_tree->setUpdatesEnabled(true);
    m_loaded = true;
    m_tree->setCurrentItem(m_defaultItem);
    // Setting the same item again tells nothing: load it all the same.
    if (m_currentSet.IsEmpty() && m_grid->GetRowCount() <= 1)
        LoadSet(CObjectID());
}

void CPreOrdersPage::ClearTree()
{
    // Comes first, while the current set and the rows are still there. An inactive page did this
    // when it was left.
    if (IsActive())
        RunCommand([&] { m_document.ProcessPendingPreOrders(false); });
    m_loaded = false;
    m_clearing = true;
    // The maps hold plain pointers to the items, so they are emptied before the tree deletes what
    // they point to.
    m_itemBySet.clear();
    m_setByItem.clear();
    {
        const QSignalBlocker quiet(m_tree);
        m_tree->clear();
    }
    m_defaultItem = nullptr;
    m_currentSet = CObjectID();
    m_pendingSelection = COrderObject();
    ClearRows();
    m_clearing = false;
}

void CPreOrdersPage::ReloadTree()
{
    if (!m_loaded)
        return;
    // A copy, because ClearTree empties m_currentSet. If the set no longer exists after the
    // rebuild, the default set chosen by BuildTree stays shown.
    const CObjectID shown = m_currentSet;
    ClearTree();
    BuildTree();
    if (QTreeWidgetItem* item = shown.IsEmpty() ? nullptr : SetItem(shown))
        m_tree->setCurrentItem(item);
}

void CPreOrdersPage::EditLabel(QTreeWidgetItem* item)
{
    // Making the item current first loads its set into the grid, so the rows shown belong to the
    // label being edited. The finished edit arrives through itemChanged.
    m_tree->setCurrentItem(item);
    m_tree->editItem(item, 0);
}

void CPreOrdersPage::OnTreeSelChanged()
{
    // While a set is being created the handler of AddOrderSetEvent loads it itself, and while the
    // tree is cleared there is nothing to load.
    if (m_creatingSet || m_clearing)
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    // No current item and the default item both leave m_currentSet empty; they differ in that only
    // the default item fills the grid.
    if (!item)
        ClearSet();
    else if (item == m_defaultItem)
        LoadSet(CObjectID());
    else {
        const auto found = m_setByItem.find(item);
        LoadSet(found == m_setByItem.end() ? CObjectID() : found->second);
    }
}

void CPreOrdersPage::OnTreeEndLabelEdit(QTreeWidgetItem* item, const std::optional<QString>& text)
{
    if (!item || !text)
        return;
    {
        // Without the blocker, writing the text could send itemChanged and enter this method
        // again.
        const QSignalBlocker quiet(m_tree);
        item->setText(0, *text);
    }
    const auto found = m_setByItem.find(item);
    if (found == m_setByItem.end()) {
        // Naming "[default]" makes a set of its pre-orders; a fresh "[default]" takes its
        // place at the top.
        m_namingDefault = true;
        CObjectID set;
        try {
            // The new set takes over what the default set held. Meanwhile m_namingDefault makes
            // the AddOrderSetEvent handler return early; otherwise it would insert a second item
            // for the set that this item is about to name. The flag is reset on an exception too,
            // or later sets would be missing from the tree.
            set = m_document.AddOrderSet(AsCString(*text));
            m_document.MoveOrderSet(set, CObjectID());
        } catch (...) {
            m_namingDefault = false;
            throw;
        }
        m_namingDefault = false;
        m_itemBySet[set] = item;
        m_setByItem[item] = set;
        {
            const QSignalBlocker quiet(m_tree);
            item->setIcon(0, SetIcon(false));
        }
        // This also points m_defaultItem at the fresh item, so the old one is from now on an
        // ordinary set.
        InsertDefaultSetItem();
        // The edited item is the caret and now names the new set: show that set, so that
        // what follows does not land in the emptied default set.
        LoadSet(set);
    } else {
        m_document.RenameOrderSet(found->second, AsCString(*text));
    }
}

void CPreOrdersPage::ConfirmRemoveSet(QTreeWidgetItem* item)
{
    if (!CanRemoveSetItem(item))
        return;
    if (AfxMessageBox(QStringLiteral("Do you want to delete this set?"), MB_YESNO) != IDYES)
        return;
    // Copied out of the map, since the event for the removal erases the entry.
    const CObjectID set = m_setByItem[item];
    {
        const QSignalBlocker quiet(m_tree);
        // Deselecting under the blocker and clearing the grid by hand means the page no longer
        // shows the set when it is removed, and the event handler finds that the item was not
        // current.
        m_tree->setCurrentItem(nullptr);
    }
    ClearSet();
    m_document.RemoveOrderSet(set);
}

// ---- rows --------------------------------------------------------------------------------

void CPreOrdersPage::ClearRows()
{
    m_grid->DeleteNonFixedRows();
    m_rowIndex.clear();
    // An empty index matches a grid without rows, so it counts as up to date and AddRow can extend
    // it.
    m_rowIndexStale = false;
}

void CPreOrdersPage::ClearSet()
{
    ClearRows();
    m_currentSet = CObjectID();
}

void CPreOrdersPage::LoadSet(const CObjectID& set)
{
    m_grid->DeleteNonFixedRows();
    m_currentSet = set;
    m_rowIndex.clear();
    // Marked stale while the rows are filled in, so AddRow does not touch the index; the first
    // FindRow then builds it in one pass over the grid.
    m_rowIndexStale = true;
    if (!m_document.HasStore())
        return;
    m_grid->SetRedraw(false);
    auto idSet = [](const QList<CObjectID>& ids) { return CObjectIDSet(ids); };
    // Rows come in three blocks, subjects, families and folders, each sorted on its own. Rows
    // added later by AddRow go to the end, whatever their kind, until the next load.
    for (const CObjectID& id :
         m_document.SortItems(idSet(m_document.GetPreOrderObjectsOfKind(COrderObject::Subject, set)), CItemsSort(),
                              nullptr))
        AddRow({COrderObject::Subject, id});
    for (const CObjectID& id :
         m_document.SortFamilies(idSet(m_document.GetPreOrderObjectsOfKind(COrderObject::Family, set)),
                                 CFamiliesSort(), nullptr))
        AddRow({COrderObject::Family, id});
    for (const CObjectID& id : m_document.SortFolders(idSet(m_document.GetPreOrderObjectsOfKind(COrderObject::Folder, set))))
        AddRow({COrderObject::Folder, id});
    m_grid->SetRedraw(true, true);
    // A selection waiting for a row of the set shown before must not fire in this one.
    m_pendingSelection.key = CObjectID();
}

int CPreOrdersPage::AddRow(const COrderObject& object)
{
    const int row = m_grid->InsertRow(QString(), -1);
    // The object has to be stored before the refresh calls below, which read it back through
    // RowObject.
    m_grid->SetRowData(row, QVariant::fromValue(object));
    m_grid->SetItemType(row, 0, GVT_INTEGER);
    SetFormat(*m_grid, row, 0, DT_CENTER);
    SetFormat(*m_grid, row, ColumnPaid, DT_RIGHT);
    SetFormat(*m_grid, row, ColumnComment, DT_LEFT);
    // Leaves the comment editable; whether the paid cell is too depends on there being a pre-order
    // and is settled by RefreshCostPaid.
    for (int column = 0; column <= ColumnOrder; ++column)
        m_grid->SetItemReadOnly(row, column, true);
    m_grid->SetItemText(row, ColumnKey, AsQString(m_document.GetObjectKey(object)));
    m_grid->SetItemState(row, ColumnComment, m_grid->GetItemState(row, ColumnComment) | GVIS_SINGLECLICKEDIT);
    if (!m_rowIndexStale)
        m_rowIndex[object] = row;
    RefreshName(row);
    RefreshOrder(row);
    RefreshCostPaid(row);
    RefreshComment(row);
    return row;
}

COrderObject CPreOrdersPage::RowObject(int row) const
{
    // A row without an object gives a default one; callers skip it by testing for the kind None.
    const QVariant data = m_grid->GetRowData(row);
    return data.canConvert<COrderObject>() ? data.value<COrderObject>() : COrderObject();
}

int CPreOrdersPage::FindRow(const COrderObject& object)
{
    // Deleting a row moves up all rows below it, so the whole index is rebuilt on demand. Row 0 is
    // the heading and is left out.
    if (m_rowIndexStale) {
        m_rowIndex.clear();
        for (int row = 1; row < m_grid->GetRowCount(); ++row)
            m_rowIndex[RowObject(row)] = row;
        m_rowIndexStale = false;
    }
    const auto found = m_rowIndex.find(object);
    return found == m_rowIndex.end() ? -1 : found->second;
}

bool CPreOrdersPage::SelectObjectRow(const COrderObject& object)
{
    const int row = FindRow(object);
    // An object without a row is remembered. When an ObjectOrderChangeEvent for the current set
    // later adds its row, the handler compares it with m_pendingSelection and selects it. The
    // answer is false only when the focus is in the object's row already.
    if (row < 0) {
        m_pendingSelection = object;
        return true;
    }
    m_pendingSelection.key = CObjectID();
    if (m_grid->GetFocusCell().row == row)
        return false;
    // Editing ends before the focus moves, so that the edit in progress is closed in the row it
    // belongs to.
    m_grid->EndEditing();
    m_grid->SelectAll(false);
    m_grid->SetFocusCell(row, ColumnKey);
    m_grid->SetRowSelected(row, true);
    m_grid->EnsureVisible(row, 0);
    m_grid->viewport()->update();
    return true;
}

void CPreOrdersPage::ShowObject(const COrderObject& object)
{
    if (!m_loaded)
        return;
    // The row is added to the grid alone and nothing is written to the document, so an order can
    // be booked on a scanned object that has none yet. The next LoadSet lists it only if the
    // document does.
    if (FindRow(object) < 0)
        AddRow(object);
    SelectObjectRow(object);
}

QList<COrderObject> CPreOrdersPage::GetSelectedObjects() const
{
    QList<COrderObject> objects;
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        if (!m_grid->IsRowSelected(row))
            continue;
        const COrderObject object = RowObject(row);
        if (object.kind != COrderObject::None)
            objects << object;
    }
    return objects;
}

void CPreOrdersPage::RefreshName(int row)
{
    const COrderObject object = RowObject(row);
    QString text = AsQString(m_document.GetObjectDisplayName(object));
    const CObjectID folder = m_document.GetObjectFolder(object);
    // An object named Team photo in the folder 3B shows as "Team photo (3B)".
    if (!folder.IsEmpty())
        text += QStringLiteral(" (") + AsQString(m_document.GetFolderName(folder)) + QLatin1Char(')');
    m_grid->SetItemText(row, ColumnName, text);
    m_grid->RedrawCell(row, ColumnName);
}

void CPreOrdersPage::RefreshOrder(int row)
{
    m_grid->SetItemText(row, ColumnOrder, AsQString(m_document.GetOrdersSummary(RowObject(row), m_currentSet.text())));
    m_grid->RedrawCell(row, ColumnOrder);
}

void CPreOrdersPage::RefreshCostPaid(int row)
{
    const COrderObject object = RowObject(row);
    const CStringW& set = m_currentSet.text();
    // The cell is a checkbox with a price only while the object has a pre-order in this set. Both
    // branches set type, text, value and read-only state, because the same row can go either way
    // as orders are added and removed.
    if (m_document.HasPreOrder(object, set)) {
        m_grid->SetItemType(row, ColumnPaid, GVT_CHECKBOX);
        m_grid->SetItemReadOnly(row, ColumnPaid, false);
        m_grid->SetItemState(row, ColumnPaid, m_grid->GetItemState(row, ColumnPaid) | GVIS_SINGLECLICKEDIT);
        m_grid->SetItemText(row, ColumnPaid, FormatCurrency(m_document.GetPreOrderPrice(object, set)));
        m_grid->SetItemValue(row, ColumnPaid, m_document.GetObjectHasPaid(object, set));
    } else {
        m_grid->SetItemType(row, ColumnPaid, GVT_TEXT);
        m_grid->SetItemReadOnly(row, ColumnPaid, true);
        m_grid->SetItemText(row, ColumnPaid, QString());
        m_grid->SetItemValue(row, ColumnPaid, QVariant());
    }
    m_grid->RedrawCell(row, ColumnPaid);
}

void CPreOrdersPage::RefreshComment(int row)
{
    m_grid->SetItemText(row, ColumnComment,
                        AsQString(m_document.GetObjectPaymentComment(RowObject(row), m_currentSet.text())));
    m_grid->RedrawCell(row, ColumnComment);
}

// Pass true when orders may have changed; false leaves the order column alone and redoes cost and
// paid only.
void CPreOrdersPage::RefreshAllRows(bool orders)
{
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        if (RowObject(row).kind == COrderObject::None)
            continue;
        if (orders)
            RefreshOrder(row);
        RefreshCostPaid(row);
    }
}

void CPreOrdersPage::OnGridEndEdit(int row, int column)
{
    const COrderObject object = RowObject(row);
    if (object.kind == COrderObject::None)
        return;
    // Only these two columns are written back. The cells need no refresh here, as the
    // ObjectPaymentChangeEvent handler redraws them.
    if (column == ColumnPaid) {
        const QVariant value = m_grid->GetItemValue(row, column);
        m_document.SetObjectHasPaid(object, value.toBool(), m_currentSet.text());
    } else if (column == ColumnComment) {
        const CStringW comment = AsCString(m_grid->GetItemText(row, column));
        m_document.SetObjectPaymentComment(object, &comment, m_currentSet.text());
    }
}

void CPreOrdersPage::OnGridSelChanged()
{
    const QList<COrderObject> selected = GetSelectedObjects();
    // With no row or several selected there is no single object to show, and the last selection
    // sent stays in force.
    if (selected.size() != 1)
        return;
    FireSelectionWithImage(m_document, selected.first(), 1);
}

// ---- commands ----------------------------------------------------------------------------

void CPreOrdersPage::MarkPaid(bool paid)
{
    // The list of objects is taken once before the loop, so events sent by the changes can refresh
    // the grid without disturbing it.
    for (const COrderObject& object : GetSelectedObjects())
        m_document.SetObjectHasPaid(object, paid, m_currentSet.text());
}

CommandHandlers CPreOrdersPage::PageCommands()
{
    const auto anySelected = [this] { return IsActive() && !GetSelectedObjects().isEmpty(); };
    const auto setsEditable = [this] { return IsActive() && IsJobOpen() && m_document.SupportsOrderSets(); };
    // The handlers built below outlive this call, so those using these local lambdas capture them
    // by value; a reference would dangle. Setting an assumption that already holds is skipped,
    // which spares the document a needless change.
    const auto assumePaid = [this](bool paid) {
        if (m_document.IsPaymentAssumed() != paid)
            m_document.SetPaymentAssumed(paid);
    };
    return CommandHandlers({
        SharedLook({OrderCommand::AddOrder, [this] { OnAddOrder(); }, anySelected}),
        SharedLook({OrderCommand::RemoveOrder, [this] { RemoveSelectedPreOrders(); }, anySelected}),
        SharedLook({EditCommand::Delete, [this] { RemoveSelectedPreOrders(); }, anySelected}),
        SharedLook({EditCommand::SelectAll, [this] { SelectAllRows(); }, nullptr}),
        {OrderCommand::NewOrderSet, "&New order set ...", [this] { NewSet(); }, setsEditable},
        {OrderCommand::RenameOrderSet, "Rena&me order set", [this] { EditLabel(m_tree->currentItem()); },
         [=] { return setsEditable() && m_tree->currentItem(); }},
        {OrderCommand::RemoveOrderSet, "Remo&ve order set", [this] { ConfirmRemoveSet(m_tree->currentItem()); },
         [this] { return IsActive() && CanRemoveSetItem(m_tree->currentItem()); }},
        {OrderCommand::AssumePaid, "Assume orders are paid", [=] { assumePaid(true); }, [this] { return IsJobOpen(); }},
        {OrderCommand::AssumeUnpaid, "Assume orders are unpaid", [=] { assumePaid(false); },
         [this] { return IsJobOpen(); }},
        SharedLook({OrderCommand::MarkPaid, [this] { MarkPaid(true); }, anySelected}),
        SharedLook({OrderCommand::MarkUnpaid, [this] { MarkPaid(false); }, anySelected}),
        SharedLook({OrderCommand::EnterComment, [this] { EnterComment(); },
                    [this] { return IsActive() && m_grid->GetFocusCell().row > 1; }}),
        {OrderCommand::ProcessRawOrders, [this] { m_document.ProcessPreOrders(m_currentSet.text()); },
         [this] { return IsActive() && IsJobOpen() && m_document.IsSqlJob(); }},
    });
}

std::optional<bool> CPreOrdersPage::OnUpdateCommand(int id, bool* checked)
{
    // The row commands are the page's only while it is active; removing a set only while the
    // tree has the focus.
    const bool rowCommand = id == OrderCommand::AddOrder || id == OrderCommand::RemoveOrder || id == EditCommand::Delete || id == EditCommand::SelectAll;
    // An empty answer differs from a disabled command: it says the command is not this page's at
    // the moment, whereas false from the table says that it is but cannot run.
    if ((rowCommand && !IsActive()) || (id == OrderCommand::RemoveOrderSet && !m_tree->hasFocus()))
        return std::nullopt;
    if (checked && (id == OrderCommand::AssumePaid || id == OrderCommand::AssumeUnpaid)) {
        // The two commands act as a pair of which one is checked. With payment assumed, AssumePaid
        // compares true with true and AssumeUnpaid false with true; without it the results swap.
        // With no job open the assumption counts as false.
        const bool assumed = IsJobOpen() && m_document.IsPaymentAssumed();
        *checked = (id == OrderCommand::AssumePaid) == assumed;
    }
    return m_commands.Update(id);
}

bool CPreOrdersPage::OnCommand(int id)
{
    // Asks OnUpdateCommand first, so a command runs under the same conditions under which it is
    // offered.
    return RunIfEnabled(OnUpdateCommand(id), [&] { RunCommand([&] { m_commands.Run(id); }); });
}

void CPreOrdersPage::RemoveSelectedPreOrders()
{
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        const COrderObject object = RowObject(row);
        if (!m_grid->IsRowSelected(row) || object.kind == COrderObject::None)
            continue;
        // The row stays in the grid, with its order and price cells refreshed, so the loop's row
        // numbers remain valid and a new order can be added to the same object.
        m_document.RemovePreOrders(object, m_currentSet);
        RefreshOrder(row);
        RefreshCostPaid(row);
    }
}

void CPreOrdersPage::NewSet()
{
    // The flag is up just for the call: the AddOrderSetEvent handler sees it and then selects the
    // new set, loads it and opens its label for editing. The set starts with an empty name, and
    // the finished edit renames it. On an exception the flag is lowered before passing it on, or
    // the tree would stop reacting to selection.
    m_creatingSet = true;
    try {
        m_document.AddOrderSet(CStringW());
    } catch (...) {
        m_creatingSet = false;
        throw;
    }
    m_creatingSet = false;
}

void CPreOrdersPage::EnterComment()
{
    const int row = m_grid->GetFocusCell().row;
    // The row is selected too, so that it is among the selected objects as well as holding the
    // focus.
    m_grid->SetRowSelected(row, true);
    m_grid->SetFocusCell(row, ColumnComment);
    m_grid->EditFocusCell();
}

void CPreOrdersPage::SelectAllRows()
{
    m_grid->SelectAll(true);
    m_grid->viewport()->update();
}

void CPreOrdersPage::OnAddOrder()
{
    if (!IsActive())
        return;
    const std::optional<OrderCodeEntry> entry = RunOrderCodeDlg(m_document, this);
    if (!entry)
        return;
    // The pre-order belongs to the row's object; a customer typed in the dialog is kept with it.
    const CObjectID customer = AddOrderCodeCustomer(m_document, entry->customer);
    // The customer is added once, ahead of the loop, so the pre-orders of all selected rows name
    // the same one. If nobody was named its id is empty.
    for (const int row : SelectedObjectRows()) {
        m_document.AddPreOrderFromCode(RowObject(row), entry->code, customer.text(), m_currentSet);
        RefreshOrder(row);
        RefreshCostPaid(row);
    }
}

std::vector<int> CPreOrdersPage::SelectedObjectRows() const
{
    std::vector<int> rows;
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        if (m_grid->IsRowSelected(row) && RowObject(row).kind != COrderObject::None)
            rows.push_back(row);
    }
    return rows;
}

// ---- scans -------------------------------------------------------------------------------

void CPreOrdersPage::OnScannedOrder(const CStringW& code)
{
    // The two lists run in parallel: rows[i] is the grid row of objects[i], which lets the
    // callback turn the index it gets into the row to refresh.
    const std::vector<int> rows = SelectedObjectRows();
    std::vector<COrderObject> objects;
    for (const int row : rows)
        objects.push_back(RowObject(row));
    BookScannedOrderCode(m_document, code, objects, CStringW(), m_currentSet, [&](size_t i) {
        RefreshOrder(rows[i]);
        RefreshCostPaid(rows[i]);
    });
}

void CPreOrdersPage::OnScannedSubject(const CStringW& text)
{
    const QList<CObjectID> found = m_document.FindItemByIdText(text);
    // An id text shared by several subjects is treated like an unknown one: guessing could book
    // orders on the wrong person.
    if (found.size() == 1)
        ShowObject({COrderObject::Subject, found.first()});
    else
        BeepLater();
}

void CPreOrdersPage::OnScannedKey(Event& event, const CStringW& key)
{
    if (m_loaded) {
        COrderObject object;
        // The key is tried as a subject, then a family, then a folder, and the first match wins.
        // If none matches, the kind stays None and the page beeps.
        if (CObjectID id = m_document.FindItemByKey(key); !id.IsEmpty())
            object = {COrderObject::Subject, id};
        else if (CObjectID id = m_document.FindFamilyByKey(key); !id.IsEmpty())
            object = {COrderObject::Family, id};
        else if (CObjectID id = m_document.FindFolderByKey(key); !id.IsEmpty())
            object = {COrderObject::Folder, id};
        if (object.kind != COrderObject::None)
            ShowObject(object);
        else
            BeepLater();
    }
    // Set for an unknown key too, and when nothing is loaded: an active page answers every key
    // scan it is given.
    static_cast<BCKeyEvent&>(event).answer = 1;
}

// ---- events ------------------------------------------------------------------------------

long CPreOrdersPage::OnEvent(EventSource*, Event& event)
{
    // BuildTree and ClearTree are handed over to follow the job as it comes and goes; other events
    // are passed on to OnJobEvent.
    return FollowJob(
        event, [this] { BuildTree(); }, [this] { ClearTree(); }, [this](Event& other) { OnJobEvent(other); });
}

// What changes in the open job and the scans the page answers while it is active.
void CPreOrdersPage::OnJobEvent(Event& event)
{
    if (IsEvent<FileRefreshEvent>(event)) {
        // What other workstations booked since shows.
        ReloadTree();
    } else if (IsEvent<PaymentAssumedChangeEvent>(event) || IsEvent<PackagesChangeEvent>(event)) {
        // Unmarked rows show the job's assumption, and prices follow the packages.
        RefreshAllRows(false);
    } else if (const auto* payment = EventCast<ObjectPaymentChangeEvent>(event)) {
        // Marked paid or given a comment here or in another mode.
        if (!m_loaded)
            return;
        // Looked up in whichever set is shown; an object without a row there needs no refresh.
        const int row = FindRow(COrderObject(payment->kind, payment->key));
        if (row >= 0) {
            RefreshCostPaid(row);
            RefreshComment(row);
        }
    } else if (IsEvent<ProcessOrdersEndEvent>(event) || IsEvent<UnprocessOrdersEndEvent>(event)) {
        RefreshAllRows(true);
    } else if (const auto* added = EventCast<AddOrderSetEvent>(event)) {
        // OnTreeEndLabelEdit reuses the edited item for this set and enters it in the maps itself.
        if (m_namingDefault)
            return;
        QTreeWidgetItem* item = InsertSetItem(added->set);
        if (m_creatingSet) {
            m_tree->setCurrentItem(item);
            // Called directly because OnTreeSelChanged ignores the new current item while
            // m_creatingSet is on.
            LoadSet(added->set);
            EditLabel(item);
        }
    } else if (const auto* renamed = EventCast<RenameOrderSetEvent>(event)) {
        if (QTreeWidgetItem* item = SetItem(renamed->set)) {
            // Without the blocker the new text would come back as a label edit and rename the set
            // again.
            const QSignalBlocker quiet(m_tree);
            item->setText(0, AsQString(m_document.GetOrderSetName(renamed->set)));
        }
    } else if (const auto* removed = EventCast<RemoveOrderSetEvent>(event)) {
        if (QTreeWidgetItem* item = SetItem(removed->set)) {
            const QSignalBlocker quiet(m_tree);
            // Has to be asked before the delete. Qt may make a neighbour current when an item
            // goes, and with signals blocked the grid would not follow, so a removed current set
            // leaves nothing selected and the grid empty.
            const bool wasCurrent = m_tree->currentItem() == item;
            delete item;
            m_itemBySet.erase(removed->set);
            // The pointer serves only as a key here; the item behind it is already deleted.
            m_setByItem.erase(item);
            if (wasCurrent) {
                m_tree->setCurrentItem(nullptr);
                ClearSet();
            }
        }
    } else if (const auto* changed = EventCast<ObjectOrderChangeEvent>(event)) {
        // The grid shows one set, so changes in the others are left for LoadSet to pick up when
        // they are chosen.
        if (changed->set != m_currentSet || changed->kind == COrderObject::None || changed->key.IsEmpty() ||
            !m_loaded)
            return;
        const COrderObject object(changed->kind, changed->key);
        const int row = FindRow(object);
        if (row >= 0) {
            RefreshOrder(row);
            RefreshCostPaid(row);
        } else {
            // The object's first order in this set, perhaps booked elsewhere, brings its row. If
            // SelectObjectRow had been asked for it earlier, it is selected now.
            AddRow(object);
            if (object == m_pendingSelection)
                SelectObjectRow(object);
        }
    } else if (IsEvent<ChangeItemEvent>(event) || IsEvent<ChangeFamilyEvent>(event)) {
        const int kind = IsEvent<ChangeItemEvent>(event) ? COrderObject::Subject : COrderObject::Family;
        const int row = FindRow({kind, static_cast<PeopleObjectEvent&>(event).id});
        if (row >= 0)
            RefreshName(row);
    } else if (IsEvent<RemoveItemEvent>(event) || IsEvent<RemoveFamilyEvent>(event)) {
        const int kind = IsEvent<RemoveItemEvent>(event) ? COrderObject::Subject : COrderObject::Family;
        const int row = FindRow({kind, static_cast<PeopleObjectEvent&>(event).id});
        if (row >= 0) {
            m_grid->DeleteRow(row);
            // The rows below have moved up by one, so their entries no longer hold.
            m_rowIndex.clear();
            m_rowIndexStale = true;
        }
    } else if (const auto* order = EventCast<BCOrderEvent>(event)) {
        if (IsActive())
            OnScannedOrder(order->text);
    } else if (const auto* retouch = EventCast<BCRetouchEvent>(event)) {
        if (!IsActive())
            return;
        // A leading minus takes the mark away: "-5" gives false and "5" gives true. An empty text
        // also gives false.
        const bool pending = !retouch->text.empty() && retouch->text.front() != u'-';
        for (const COrderObject& object : GetSelectedObjects())
            m_document.SetObjectRetouchPending(object, pending, false);
    } else if (const auto* subject = EventCast<BCSubjectEvent>(event)) {
        if (IsActive() && m_loaded)
            OnScannedSubject(subject->text);
    } else if (auto* key = EventCast<BCKeyEvent>(event)) {
        if (IsActive())
            OnScannedKey(event, key->text);
    }
}
