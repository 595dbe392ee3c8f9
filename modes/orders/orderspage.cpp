/*
 * Shows each order as a heading row with one row per item, and takes in a new order at the end of
 * the grid. BeginEntry adds a heading for a picked or scanned subject, AddPendingLine adds a row
 * for each order code, and CommitPendingOrder removes these rows and hands the codes to the
 * document, from which the stored order comes back through Refill. The entry's object, code,
 * customer, placeholder and row count belong together and are reset together in DropPendingOrder.
 * Commands run from a table that pairs each action with the test that enables it.
 */
#include "modes/orders/orderspage.h"

#include "platform/widetext.h"

#include "document/core/document.h"
#include "document/orders/customer.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/orders/packages.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopletypes.h"
#include "document/store/selectevents.h"
#include "document/ui/customerdlg.h"
#include "document/ui/ordercodeentry.h"
#include "document/ui/ordersetdlgs.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/common/panecommands.h"
#include "modes/orders/orderidentifydlg.h"
#include "modes/orders/ordersevents.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <set>

namespace {

// A scan that names nothing or too much: a short pause, then the beep.
void BeepLater()
{
    QTimer::singleShot(200, [] { QApplication::beep(); });
}

} // namespace

COrdersPage::COrdersPage(COrdersView& view)
    : COrdersGridPage(view, OrdersPage + 1, false, QStringLiteral("Order/Package"),
                      QStringLiteral("Customer/Products"))
{
    // A double click on an item row has no effect, because OnEditCustomer checks the selected row
    // itself.
    connect(&Grid(), &CGridCtrl::Notify, this, [this](const GridNotify& notify) {
        if (notify.code == GVN_DBLCLK && notify.column == 2)
            RunCommand([&] { OnEditCustomer(); });
    });
    // Called here and not in the base constructor, since it needs this class's AppendOrderRows.
    Refill();
}

// Counts back from the end of the grid, so it holds just while the entry rows are the last ones:
// 12 rows with 3 under entry give row 9.
int COrdersPage::EntryRow() const
{
    return m_entryRows > 0 ? Grid().GetRowCount() - m_entryRows : -1;
}

// ---- texts -------------------------------------------------------------------------------

QString COrdersPage::ItemDescription(const COrderItem& item)
{
    return PackageText(item);
}

// Says whom or what the item is for. When the order is made from pre-orders and has no real
// customer, its heading already names the object and the item shows "..". Otherwise the item names
// its own target, as in "Name (Folder) { identification }", or "? identification" when the target
// is of no known kind. The image and background follow after " - ".
QString COrdersPage::ItemTarget(const COrder& order, const COrderItem& item)
{
    CTheDocument& document = Document();
    bool ownTarget = order.GetSourceGroup() != 0;
    if (!order.CustomerKey.empty()) {
        const CObjectID id = document.FindCustomerByKey(order.CustomerKey);
        CCustomerRecord customer;
        if (!id.IsEmpty())
            customer = document.GetCustomer(id);
        // A paper order of a real customer may hold items for different subjects, so its items
        // name their targets; one placed under a name such as "Subject#" does not need it.
        ownTarget = ownTarget || GetOrderNumberKind(customer, false) == 0;
    }
    QString text;
    if (ownTarget) {
        const COrderItemIdentifiyObject& identification = item.GetIdentification();
        const QString identified = identification.HasData() ? AsQString(identification.GetDisplayText()) : QString();
        auto withFolder = [&](const CObjectID& folder) {
            if (!folder.IsEmpty())
                text += QStringLiteral(" (") + AsQString(document.GetFolderName(folder)) + QLatin1Char(')');
        };
        switch (item.TargetKind) {
        case COrderItem::TargetSubject:
        case COrderItem::TargetFamily: {
            const bool subject = item.TargetKind == COrderItem::TargetSubject;
            const CObjectID id = subject ? document.FindItemByKey(item.TargetKey) : document.FindFamilyByKey(item.TargetKey);
            // A key the job does not know adds no name, but the identification below is still
            // shown.
            if (!id.IsEmpty()) {
                text = AsQString(subject ? document.GetItemDisplayName(id) : document.GetFamilyDisplayName(id));
                withFolder(subject ? document.GetItemFolder(id) : document.GetFamilyFolder(id));
            }
            if (identification.HasData())
                text += QStringLiteral(" { ") + identified + QStringLiteral(" }");
            break;
        }
        case COrderItem::TargetFolder: {
            const CObjectID id = document.FindFolderByKey(item.TargetKey);
            if (!id.IsEmpty())
                text = AsQString(document.GetFolderDisplayName(id));
            break;
        }
        default:
            if (identification.HasData())
                text = QStringLiteral("? ") + identified;
            break;
        }
    } else {
        text = QStringLiteral("..");
    }

    const QList<COrderComponentImage> images = item.GetDistinctImages();
    // One text can describe one image only; an item with none or with several different ones ends
    // here.
    if (images.size() != 1)
        return text;
    const CObjectID image = document.FindImageByKey(images.first().ImageKey);
    const CObjectID background = document.FindBackgroundByKey(images.first().BackgroundKey);
    // Leaves before the dash is added, so the text does not end in " - " with nothing after it.
    if (image.IsEmpty() && background.IsEmpty())
        return text;
    text += QStringLiteral(" - ");
    if (!image.IsEmpty()) {
        QStringList poses;
        // Pose names are preferred and the image number is used without them; the number 0 shows
        // nothing. An image with poses A and B on background X gives "A · B / X", and image 12
        // without poses gives "#12 / X".
        for (const CStringW& pose : document.GetImagePoses(image))
            poses << AsQString(pose);
        if (!poses.isEmpty()) {
            text += poses.join(QStringLiteral(" \u00B7 "));
        } else if (const int number = document.GetImageNumber(image)) {
            text += QLatin1Char('#') + QString::number(number);
        }
    }
    if (!image.IsEmpty() && !background.IsEmpty())
        text += QStringLiteral(" / ");
    if (!background.IsEmpty())
        text += AsQString(document.GetBackgroundCode(background));
    return text;
}

// ---- rows --------------------------------------------------------------------------------

void COrdersPage::AppendOrderRows(const COrder& order)
{
    AppendHeadingRow(order, OrderHeading(order), OrderDescription(order));
    for (int index = 0; index < order.Items.size(); ++index) {
        const COrderItem& item = order.Items.at(index);
        // The position in Items goes into the row key, and IndexItemRow uses it to get back to the
        // item.
        const int row = AppendRow({order.OrderKey, index, CStringW()}, false);
        Grid().SetItemText(row, 1, ItemDescription(item));
        Grid().SetItemText(row, 2, ItemTarget(order, item));
    }
}

void COrdersPage::IndexItemRow(int row, const COrder& order, int index)
{
    // The order may be the default one, which has no items, when the row's key is not among the
    // shown orders; the test keeps the access in range.
    if (index < order.Items.size())
        m_itemRows.emplace(order.Items.at(index).OrderItemKey, row);
}

// ---- the order under entry ---------------------------------------------------------------

void COrdersPage::BeginEntry(const COrderObject& object)
{
    // Stores the order entered before, so picking or scanning the next subject finishes the last
    // one. It has to come first because it resets the very fields that are set below.
    CommitPendingOrder();
    m_entryObject = object;
    m_placeholder = COrder();
    m_placeholder.Source = 0;
    m_placeholder.Object = object;
    m_entryCode = COrderCode();
    // No refill need have run since the offer was last asked for, so the titles of the new lines
    // ask again.
    ForgetOffer();
    // The placeholder has no order key, so the row is marked as belonging to the entry and the
    // sort keeps it at the end.
    AppendHeadingRow(m_placeholder, OrderHeading(m_placeholder), OrderDescription(m_placeholder));
    m_entryRows = 1;
    Grid().EnsureVisible(Grid().GetRowCount() - 1, 0);
}

// Turns one typed or scanned text into one more row of the entry. It returns false, with the entry
// unchanged, when there is no entry or the text adds no line.
bool COrdersPage::AddPendingLine(const CStringW& text)
{
    if (m_entryRows == 0)
        return false;
    CTheDocument& document = Document();
    // The count before parsing is also the position of the line the text will add: with two lines
    // present the new one is at 2.
    const int n = m_entryCode.GetCount();
    // Parsed into a copy: a text that fails, or that only amends the lines before or defines
    // defaults, leaves the order as it was and counts as failed.
    COrderCode code = m_entryCode;
    if (!code.Parse(text, document.UsesStrictOrderCodes()) || code.GetCount() <= n)
        return false;
    m_entryCode = code;
    const COrderCodeLine& line = m_entryCode.GetAt(n);

    COffer offer = document.GetOffer();
    COfferPackage package = offer.GetPackage(line.packageCode);
    if (package.Code.empty() && !offer.Present) {
        // A job file prices by its own package list, not by an offer.
        package.Code = line.packageCode;
        const CPackages& packages = document.GetPackages();
        if (packages.HasPackage(line.packageCode))
            package.Name = packages.GetPackageDescription(line.packageCode);
    }
    // This item serves the display alone: its key is just the line number, and target and price
    // stay blank. CommitPendingOrder stores m_entryCode, so whatever must reach the document has
    // to be in the code.
    COrderItem item(CStringW(QString::number(n).toStdU16String()), m_placeholder.OrderKey, COrderItem::TargetSubject,
                    CStringW(), package.Key, package.Code, package.Name, CStringW(), CStringW(), line.copies,
                    COleCurrency(), CObjectID());
    item.OfferKey = offer.Key;
    m_placeholder.Items.append(item);

    // An empty order key with the line number as index: the third line gets ":2" and sorts below
    // the heading and the two lines before it.
    const int row = AppendRow({CStringW(), n, CStringW()}, false);
    Grid().SetItemText(row, 1, ItemDescription(item));
    Grid().SetItemText(row, 2, QStringLiteral(".."));
    // Has to rise with each row added, because EntryRow and DropPendingOrder find the entry by
    // counting from the end.
    ++m_entryRows;
    Grid().EnsureVisible(row, 0);
    return true;
}

// Deletes as many rows from the end as the entry has and resets its fields, storing nothing. It
// relies on the entry rows being the last ones; the count falls with each deletion and so agrees
// with the grid at each step.
void COrdersPage::DropPendingOrder()
{
    for (; m_entryRows > 0; --m_entryRows)
        Grid().DeleteRow(Grid().GetRowCount() - 1);
    m_entryObject = COrderObject();
    m_placeholder = COrder();
    m_entryCode = COrderCode();
    m_entryCustomer = CObjectID();
}

// Stores the entry in the chosen order set and has the document process that set at once. Without
// an entry it does nothing, so callers need not check first.
void COrdersPage::CommitPendingOrder()
{
    if (m_entryRows == 0 && m_entryObject.kind == COrderObject::None)
        return;
    // Copies are taken because DropPendingOrder clears the fields before they are used.
    const COrderObject object = m_entryObject;
    const COrderCode code = m_entryCode;
    const CObjectID customer = m_entryCustomer;
    // Reset first: storing fires the events whose refill must not see the entry any more.
    DropPendingOrder();
    // A heading without any line is dropped and nothing is stored.
    if (code.GetCount() == 0)
        return;
    CTheDocument& document = Document();
    const CObjectID set = OrdersFilter::GetChosenSet();
    document.AddPreOrderItem(object, code, customer.text(), set);
    m_processing = true;
    try {
        document.ProcessPreOrders(set.text());
    } catch (...) {
        // The flag must not stay set when processing fails; the exception then goes on to the
        // caller.
        m_processing = false;
        throw;
    }
    m_processing = false;
}

void COrdersPage::OnScannedOrder(const CStringW& code)
{
    if (m_entryRows == 0) {
        QApplication::beep();
        return;
    }
    // A code that is accepted as such but adds no line to the entry is refused here too.
    if (AcceptOrderCode(Document(), code) && !AddPendingLine(code))
        RefuseOrderCode(code);
}

void COrdersPage::OnScannedSubject(const CStringW& text)
{
    if (!IsJobOpen())
        return;
    const QList<CObjectID> subjects = Document().FindItemByIdText(text);
    // Just a single match starts an entry; with none or several the entry before stays as it is.
    if (subjects.size() == 1)
        BeginEntry(COrderObject(COrderObject::Subject, subjects.first()));
    else
        BeepLater();
}

// ---- events ------------------------------------------------------------------------------

void COrdersPage::RefreshCustomerRows(const CObjectID& customer)
{
    // OrderDescription takes the names from the customer record, so these headings must be written
    // anew when the record changes, even if the orders themselves did not. The rows stay where
    // they are.
    for (int row : RowsOfCustomer(customer)) {
        const RowKey key = ParseRowKey(row);
        if (key.orderKey.empty())
            continue;
        const COrder order = Document().GetOrder(key.orderKey);
        Grid().SetItemText(row, 1, OrderHeading(order));
        Grid().SetItemText(row, 2, OrderDescription(order));
    }
    Grid().viewport()->update();
}

void COrdersPage::OnItemIdentified(const CStringW& orderKey, const CStringW& itemKey)
{
    // The row is looked up by item key in m_itemRows, which may be empty or out of date until the
    // index is built.
    BuildIndex();
    const auto found = m_itemRows.find(itemKey);
    if (found == m_itemRows.end())
        return;
    const int row = found->second;
    // Read from the document and not from the shown copies, so that the text has the new
    // identification.
    const COrder order = Document().GetOrder(orderKey);
    for (const COrderItem& item : order.Items) {
        if (item.OrderItemKey == itemKey) {
            Grid().SetItemText(row, 2, ItemTarget(order, item));
            Grid().viewport()->update();
            return;
        }
    }
}

// Receives what the base does not handle, and the changes of tags and fields after the base has
// refilled. Scans of subjects and order codes act on the active page alone, whereas a selected
// order or a scanned key sets the find result on an inactive page as well.
void COrdersPage::OnPageEvent(Event& event)
{
    if (const auto* scanned = EventCast<BCSubjectEvent>(event)) {
        if (IsActive())
            OnScannedSubject(scanned->text);
    } else if (const auto* order = EventCast<BCOrderEvent>(event)) {
        if (IsActive())
            OnScannedOrder(order->text);
    } else if (const auto* customer = EventCast<CustomerChangeEvent>(event)) {
        RefreshCustomerRows(customer->id);
    } else if (const auto* identified = EventCast<OrderItemIdentifiedEvent>(event)) {
        OnItemIdentified(identified->orderKey, identified->itemKey);
    } else if (const auto* selected = EventCast<OrderSelectEvent>(event)) {
        ShowFindResult(FindOrderRows(selected->id.text()));
    } else if (auto* key = EventCast<BCKeyEvent>(event)) {
        ShowFindResult(FindOrderRows(key->text));
        // The active page answers whether or not the find had any rows.
        if (IsActive())
            key->answer = 1;
    } else if (EventCast<DetailTagsChangedEvent>(event) || EventCast<DetailFieldsChangedEvent>(event)) {
        // The order under entry is not among the shown orders and a refill passes over its rows,
        // so its heading is renamed here.
        if (m_entryRows > 0)
            Grid().SetItemText(EntryRow(), 2, OrderDescription(m_placeholder));
    }
}

// ---- commands ----------------------------------------------------------------------------

bool COrdersPage::CanDeleteSelection()
{
    // Judges by the first selected row alone, which is enough to enable the command; OnEditDelete
    // tests the source of each order again.
    const int row = Grid().GetNextSelectedRow(-1);
    if (row < 0)
        return false;
    const RowKey key = ParseRowKey(row);
    if (key.orderKey.empty())
        return m_entryRows > 0;
    const auto shown = ShownOrders().find(key.orderKey);
    return shown != ShownOrders().end() && shown->second.GetSourceVariant() == 1;
}

// True for exactly one selected heading row whose order has a real customer. customerId may be
// null and is written on success only.
bool COrdersPage::CanEditCustomer(CObjectID* customerId)
{
    if (!IsActive() || !IsJobOpen())
        return false;
    const int row = Grid().GetNextSelectedRow(-1);
    // The second call looks for another selected row after the first; finding one means the
    // selection is not single.
    if (row < 0 || Grid().GetNextSelectedRow(row) >= 0)
        return false;
    const RowKey key = ParseRowKey(row);
    if (key.orderKey.empty() || key.index != -1)
        return false;
    const auto shown = ShownOrders().find(key.orderKey);
    if (shown == ShownOrders().end() || shown->second.CustomerKey.empty())
        return false;
    const CObjectID id = Document().FindCustomerByKey(shown->second.CustomerKey);
    // A record named for a subject, family or folder is not a customer to edit.
    if (id.IsEmpty() || GetOrderNumberKind(Document().GetCustomer(id), false) != 0)
        return false;
    if (customerId)
        *customerId = id;
    return true;
}

CommandHandlers COrdersPage::PageCommands()
{
    const auto jobOpen = [this] { return IsActive() && IsJobOpen(); };
    const auto unprocess = [this] {
        return GetOptions().OrdersFilter <= 2 && IsActive() && IsJobOpen() && Document().IsSqlJob();
    };
    return CommandHandlers({
        SharedLook({OrderCommand::AddOrder, [this] { OnAddOrder(); }, [this] { return m_entryRows > 0; }}),
        SharedLook({EditCommand::Delete, [this] { OnEditDelete(); }, [this] { return CanDeleteSelection(); }}),
        {OrderCommand::EditCustomer, "&Edit customer", [this] { OnEditCustomer(); }, [this] { return CanEditCustomer(); }},
        {OrderCommand::OrderSets, "&Order sets ...", [this] { OnOrderSets(); }, jobOpen},
        {OrderCommand::Identify, "&Identify order entities ...\tCtrl+I", [this] { OnIdentifyOrderEntities(); }, jobOpen},
        {OrderCommand::UnprocessRawOrders, "Remove any processed raw orders", [this] { OnUnprocessOrders(false); },
         unprocess},
        {OrderCommand::Reprocess, "Re-process orders", [this] { OnUnprocessOrders(true); }, unprocess},
        SharedLook({EditCommand::SelectAll, [this] { OnSelectAll(); }, nullptr}),
    });
}

// An inactive page passes on the commands that other pages have too, so that the active one gets
// them. Its other commands it still answers itself, as disabled.
bool COrdersPage::LeavesToOthers(int id) const
{
    return !IsActive() && (id == OrderCommand::AddOrder || id == EditCommand::Delete || id == EditCommand::SelectAll);
}

std::optional<bool> COrdersPage::OnUpdateCommand(int id)
{
    // An empty result means that the command is not this page's, which differs from false for a
    // command that is disabled.
    return LeavesToOthers(id) ? std::nullopt : m_commands.Update(id);
}

bool COrdersPage::OnCommand(int id)
{
    // Tests whether the page has the command, not whether it is enabled: an optional that holds
    // false passes here.
    if (LeavesToOthers(id) || !m_commands.Update(id))
        return false;
    RunCommand([&] { m_commands.Run(id); });
    return true;
}

void COrdersPage::OnAddOrder()
{
    if (!IsActive() || m_entryRows == 0)
        return;
    CTheDocument& document = Document();
    const std::optional<OrderCodeEntry> entry = RunOrderCodeDlg(document, this);
    // Leaves before the customer is added when the dialog was cancelled or the code gave no line,
    // so a refused line creates no customer.
    if (!entry || !AddPendingLine(entry->code))
        return;
    // The order is the customer's from the first line for which one was typed.
    if (m_entryCustomer.IsEmpty())
        m_entryCustomer = AddOrderCodeCustomer(document, entry->customer);
}

void COrdersPage::OnEditDelete()
{
    if (AfxMessageBox(QStringLiteral("Are you sure you want to delete these order(s)?"), MB_YESNO) != IDYES)
        return;
    if (m_entryRows > 0)
        DropPendingOrder();
    // The keys are gathered before anything is removed, since removing orders can refill the grid
    // and change its rows. Item rows are passed over, so an order is taken once, by its heading.
    QList<CStringW> keys;
    for (int row = Grid().GetNextSelectedRow(-1); row >= 0; row = Grid().GetNextSelectedRow(row)) {
        const RowKey key = ParseRowKey(row);
        if (!key.orderKey.empty() && key.index == -1)
            keys.append(key.orderKey);
    }
    CTheDocument& document = Document();
    // Pre-orders are removed by object and set, not by order key. Two selected orders of one
    // subject in one set make a single entry here and a single call below.
    std::set<std::pair<COrderObject, CObjectID>> preOrders;
    std::set<CStringW> orders;
    int kept = 0;
    for (const CStringW& key : keys) {
        const COrder order = document.GetOrder(key);
        // Orders of the even sources are the portal's to withdraw, wherever they sit in the selection.
        if (order.GetSourceVariant() != 1) {
            ++kept;
            continue;
        }
        if (order.GetSourceGroup() == 0)
            preOrders.emplace(order.Object, order.PreOrderSetID);
        else
            orders.insert(key);
    }
    for (const auto& [object, set] : preOrders)
        document.RemovePreOrders(object, set);
    for (const CStringW& key : orders)
        document.RemoveOrder(key);
    if (kept > 0)
        AfxMessageBox(QStringLiteral("%1 order(s) of a protected source were not deleted.").arg(kept), MB_OK);
}

void COrdersPage::OnEditCustomer()
{
    CObjectID customer;
    // Checked here again because a double click in the grid gets here without the command's own
    // test.
    if (!CanEditCustomer(&customer))
        return;
    CCustomerDlg dialog(Document().GetCustomer(customer), this);
    if (dialog.exec() == QDialog::Accepted)
        Document().SetCustomer(customer, dialog.Record());
}

void COrdersPage::OnOrderSets()
{
    CTheDocument& document = Document();
    if (!IsActive() || !IsJobOpen())
        return;
    const CObjectID current = OrdersFilter::GetChosenSet();
    const QString today = FormatShortDate(COleDateTime::GetCurrentTime());
    // An empty id is the default set, which has no name of its own and goes by today's date.
    const QString currentName = current.IsEmpty() ? today : AsQString(document.GetOrderSetName(current));
    COrdersMoveSetDlg dialog(document, today, currentName, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Done after the dialog was accepted, so a cancel keeps the entry, and before any move, so the
    // order is stored in the current set and moves along with the others.
    CommitPendingOrder();
    CObjectID target;
    switch (dialog.GetChoice()) {
    case COrdersMoveSetDlg::Existing:
        target = dialog.GetChosenSetId();
        break;
    case COrdersMoveSetDlg::Create:
        target = document.AddOrderSet(dialog.GetNewSetName().toStdU16String());
        break;
    case COrdersMoveSetDlg::Rename:
        // The default set has no name to change: a new set is made with the new-set name.
        // A renamed set keeps its orders, so a ticked move box moves nothing.
        if (current.IsEmpty()) {
            target = document.AddOrderSet(dialog.GetNewSetName().toStdU16String());
        } else {
            // With the target the same as the current set, the move below is skipped.
            target = current;
            if (dialog.GetRenameText() != currentName)
                document.RenameOrderSet(current, dialog.GetRenameText().toStdU16String());
        }
        break;
    default:
        break;
    }
    // A target left empty means the default set. A move onto the same set is not asked for.
    if (dialog.GetMove() && target != current)
        document.MoveOrderSet(target, current);
    Refill();
}

void COrdersPage::OnIdentifyOrderEntities()
{
    if (!IsActive() || !IsJobOpen())
        return;
    {
        // The block closes the dialog's life before the retouch requests are made.
        OrdersItemsIdentifyDlg dialog(Document(), this);
        dialog.RunModal();
    }
    // Identified items give their order's retouch requests their targets.
    Document().CreateOrderRetouches();
}

// Takes back the processed orders of the sets the filter covers; with reprocess they are then
// processed anew at once. The grid is not touched here, as the base refills on the events that end
// both steps.
void COrdersPage::OnUnprocessOrders(bool reprocess)
{
    CTheDocument& document = Document();
    if (!IsActive() || !IsJobOpen() || !document.IsSqlJob())
        return;
    const QString question = reprocess
        ? QStringLiteral("Are you really sure you want to reprocess orders against current offer?")
        : QStringLiteral("Are you really sure you want to unprocess raw orders?");
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    // The filter on screen decides the extent: all sets, or just the chosen one.
    CStringW sets;
    switch (GetOptions().OrdersFilter) {
    case OrdersFilter::Every:
    case OrdersFilter::FromPreOrders:
        sets = OrdersFilterAllText();
        break;
    case OrdersFilter::FromChosenSet:
        sets = OrdersFilter::GetChosenSet().text();
        break;
    default:
        return;
    }
    document.UnprocessPreOrders(sets);
    if (reprocess)
        document.ProcessPendingPreOrders(true);
}

void COrdersPage::OnSelectAll()
{
    Grid().SelectAll(true);
    Grid().viewport()->update();
}
