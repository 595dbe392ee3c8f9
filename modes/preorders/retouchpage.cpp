#include "modes/preorders/retouchpage.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/selectevents.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "platform/prompt.h"

// The filter bits of the store's request list.
#include "document/orders/retouchessql.h"

#include <climits>

namespace {

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

int CompareNoCase(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

bool CRetouchPage::NoCaseLess::operator()(const CStringW& a, const CStringW& b) const
{
    return CompareNoCase(Q(a), Q(b)) < 0;
}

CRetouchPage::CRetouchPage(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : QWidget(parent), m_document(document), m_appEvents(appEvents), m_grid(new CGridCtrl(this, IdGrid))
{
    CGridCtrl& grid = *m_grid;
    grid.setObjectName(QString::number(IdGrid));
    grid.m_editable = false;
    grid.m_listMode = true;
    grid.m_singleRowSelection = false;
    grid.m_headerSort = false;
    QFont font = grid.font();
    font.setPointSize(8);
    grid.SetGridFont(font);
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetRowHeight(0, DialogUnitsToPixelsY(9));
    grid.SetColumnWidth(0, DialogUnitsToPixelsX(7.5));
    grid.SetColumnWidth(1, DialogUnitsToPixelsX(128));
    grid.SetItemText(0, 1, QStringLiteral("Order/Retouching"));
    grid.SetItemText(0, 2, QStringLiteral("Customer/Target"));
    grid.SetFillColumn(2);

    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
    if (m_document.HasStore() && m_document.IsOpen()) {
        m_loaded = true;
        RunCommand([&] { Rebuild(); });
    }
}

CRetouchPage::~CRetouchPage()
{
    m_document.Unsubscribe(this);
    if (m_appEvents)
        m_appEvents->Unsubscribe(this);
}

void CRetouchPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_grid->setGeometry(rect());
}

std::pair<CStringW, CStringW> CRetouchPage::RowKey(int row) const
{
    CStringW rest = m_grid->GetRowData(row).toString().toStdU16String();
    CStringW key = ExtractToken(rest, u':');
    return {key, rest};
}

// ---- texts -------------------------------------------------------------------------------

QString CRetouchPage::GetOrderTitle(const COrder& order) const
{
    if (order.OrderKey.empty())
        return QStringLiteral("/%R+");
    QString date;
    if (order.OrderDate.isValid())
        date = FormatShortDate(COleDateTime(QDateTime(order.OrderDate, QTime())));
    return date + QStringLiteral(" #") + Q(order.OrderKey);
}

QString CRetouchPage::GetOrderCustomerText(const COrder& order)
{
    if (order.OrderKey.empty())
        return QString();
    QString text;
    if (!order.CustomerKey.empty()) {
        const CObjectID id = m_document.FindCustomerByKey(order.CustomerKey);
        if (!id.IsEmpty()) {
            const CCustomerRecord customer = m_document.GetCustomer(id);
            text = Q(customer.CustomerKey) + QStringLiteral(": ") + Q(customer.Lastname) + QStringLiteral(", ") +
                   Q(customer.Firstname);
        }
    }
    if (order.GetSourceGroup() == 0) {
        if (!text.isEmpty())
            text += QStringLiteral(" / ");
        text += Q(m_document.GetObjectDisplayName(order.Object));
        if (order.Object.kind == COrderObject::Subject) {
            const CObjectID folder = m_document.GetItemFolder(order.Object.key);
            if (!folder.IsEmpty())
                text += QStringLiteral(" (") + Q(m_document.GetFolderName(folder)) + QLatin1Char(')');
        }
    }
    if (!order.PreOrderSetID.IsEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char('[') + Q(m_document.GetOrderSetName(order.PreOrderSetID)) + QLatin1Char(']');
    }
    return text;
}

QString CRetouchPage::GetProductText(const CStringW& productKey)
{
    const CProduct product = m_document.GetProduct(productKey);
    QString text = Q(product.Code);
    if (!product.Description.empty())
        text += QStringLiteral(": ") + Q(product.Description);
    if (!product.SubType.empty())
        text += QStringLiteral(" [") + Q(product.SubType) + QLatin1Char(']');
    return text;
}

// ---- rows --------------------------------------------------------------------------------

void CRetouchPage::AddOrderRow(const CStringW& key, const COrder& order)
{
    const int row = m_grid->InsertRow(QString(), -1);
    m_grid->SetRowHeight(row, DialogUnitsToPixelsY(10));
    m_grid->SetRowData(row, Q(key) + QLatin1Char(':'));
    m_grid->SetItemText(row, 1, GetOrderTitle(order));
    m_grid->SetItemText(row, 2, GetOrderCustomerText(order));
    for (int column = 1; column <= 2; ++column) {
        m_grid->SetItemBkColour(row, column, 0xDCDCDC);
        QFont bold = m_grid->GetItemFont(row, 0);
        bold.setWeight(QFont::Bold);
        m_grid->SetItemFont(row, column, bold);
    }
}

void CRetouchPage::AddRetouchRow(const CRetouch& retouch)
{
    const int row = m_grid->InsertRow(QString(), -1);
    m_grid->SetRowHeight(row, DialogUnitsToPixelsY(10.5));
    m_grid->SetRowData(row, Q(retouch.OrderKey) + QLatin1Char(':') + Q(retouch.RetouchID));
    m_grid->SetItemText(row, 1, retouch.OrderKey.empty() ? QStringLiteral("..") : GetProductText(retouch.ProductKey));
    m_grid->SetItemText(row, 2, Q(m_document.GetObjectDisplayName(retouch.Object)));
}

void CRetouchPage::ColourRows()
{
    std::map<CStringW, LONG> status;
    for (const auto& [key, group] : m_groups) {
        for (const auto& [id, retouch] : group.retouches)
            status[id.text()] = retouch.Status;
    }
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        const CStringW id = RowKey(row).second;
        if (id.empty())
            continue;
        const auto found = status.find(id);
        const bool completed = found != status.end() && found->second == -1;
        for (int column = 1; column < m_grid->GetColumnCount(); ++column)
            m_grid->SetItemFgColour(row, column, completed ? kCompletedColour : 0);
    }
}

CRetouch CRetouchPage::FindRetouch(const CStringW& key, const CStringW& id) const
{
    CRetouch none;
    none.Status = -1;
    const auto group = m_groups.find(key);
    if (id.empty() || group == m_groups.end())
        return none;
    const auto found = group->second.retouches.find(CObjectID(id));
    return found == group->second.retouches.end() ? none : found->second;
}

int CRetouchPage::CompareRows(int a, int b)
{
    const auto [ka, ida] = RowKey(a);
    const auto [kb, idb] = RowKey(b);
    if (ka.empty() != kb.empty())
        return ka.empty() ? -1 : 1;
    if (!ka.empty() && ka != kb) {
        const COptions& options = GetOptions();
        const int reverse = options.OrdersSortDescending ? -1 : 1;
        const COrder oa = m_document.GetOrder(ka);
        const COrder ob = m_document.GetOrder(kb);
        if (options.OrdersSort == 2) {
            const bool paperA = oa.GetSourceGroup() == 0;
            const bool paperB = ob.GetSourceGroup() == 0;
            if (paperA != paperB)
                return paperA ? -1 : 1;
            if (const int c = CompareNoCase(GetOrderCustomerText(oa), GetOrderCustomerText(ob)))
                return c * reverse;
        }
        if (options.OrdersSort != 1) {
            // An order without date counts as the earliest.
            const qint64 da = oa.OrderDate.isValid() ? oa.OrderDate.toJulianDay() : LLONG_MIN;
            const qint64 db = ob.OrderDate.isValid() ? ob.OrderDate.toJulianDay() : LLONG_MIN;
            if (da != db)
                return (da < db ? -1 : 1) * reverse;
        }
        if (oa.OrderKey != ob.OrderKey)
            return (oa.OrderKey < ob.OrderKey ? -1 : 1) * reverse;
        const QString sa = oa.PreOrderSetID.IsEmpty() ? QString() : Q(m_document.GetOrderSetName(oa.PreOrderSetID));
        const QString sb = ob.PreOrderSetID.IsEmpty() ? QString() : Q(m_document.GetOrderSetName(ob.PreOrderSetID));
        if (const int c = CompareNoCase(sa, sb))
            return c;
    }
    const CRetouch ra = FindRetouch(ka, ida);
    const CRetouch rb = FindRetouch(kb, idb);
    const QString na = ida.empty() ? QString() : Q(m_document.GetObjectDisplayName(ra.Object));
    const QString nb = idb.empty() ? QString() : Q(m_document.GetObjectDisplayName(rb.Object));
    if (const int c = CompareNoCase(na, nb))
        return c;
    return ida == idb ? 0 : ida < idb ? -1 : 1;
}

void CRetouchPage::Resort()
{
    m_grid->SortRows([this](int64_t, int a, int b) { return CompareRows(a, b); }, true, 0);
    m_grid->viewport()->update();
}

void CRetouchPage::Rebuild()
{
    if (!m_loaded)
        return;
    const COptions& options = GetOptions();
    std::set<CStringW> filtered;
    for (const CStringW& key : m_document.GetFilteredOrders())
        filtered.insert(key);
    const int flags = RetouchListPending | (options.OrdersShowCompleted ? RetouchListCompleted : 0);
    // Locked requests are another workstation's: never listed.
    std::map<CStringW, COrderGroup> model;
    std::set<CStringW> untargeted;
    for (const auto& [job, retouch] : m_document.GetRetouchList(flags)) {
        Q_UNUSED(job);
        if (retouch.Status == 1)
            continue;
        const CStringW& key = retouch.OrderKey;
        const bool taken = filtered.count(key) > 0 ||
                           (key.empty() && (options.OrdersFilter == OrdersFilter::Every ||
                                            options.OrdersFilter == OrdersFilter::FromPreOrders));
        if (taken) {
            model[key].retouchIds.insert(retouch.RetouchID);
            model[key].retouches[CObjectID(retouch.RetouchID)] = retouch;
        }
        // An order with a line not yet identified waits until all of its requests have targets.
        if (retouch.Object.kind == COrderObject::None || retouch.Object.key.IsEmpty())
            untargeted.insert(key);
    }
    for (const CStringW& key : untargeted)
        model.erase(key);

    for (int row = m_grid->GetRowCount() - 1; row >= 1; --row) {
        const auto [key, id] = RowKey(row);
        const auto group = model.find(key);
        if (group == model.end() || (!id.empty() && !group->second.retouchIds.count(id)))
            m_grid->DeleteRow(row);
    }
    for (const auto& [key, group] : model) {
        const auto current = m_groups.find(key);
        if (current == m_groups.end())
            AddOrderRow(key, key.empty() ? COrder() : m_document.GetOrder(key));
        for (const auto& [id, retouch] : group.retouches) {
            if (current == m_groups.end() || !current->second.retouchIds.count(id.text()))
                AddRetouchRow(retouch);
        }
    }
    if (model == m_groups) {
        m_grid->viewport()->update();
        return;
    }
    m_groups = std::move(model);
    ColourRows();
    Resort();
    m_found.clear();
    m_position = -1;
    ClearFindIndex();
}

void CRetouchPage::Clear()
{
    m_groups.clear();
    m_grid->DeleteNonFixedRows();
    m_found.clear();
    m_position = -1;
    ClearFindIndex();
}

// ---- finds -------------------------------------------------------------------------------

void CRetouchPage::ClearFindIndex()
{
    m_subjectRows.clear();
    m_familyRows.clear();
    m_customerRows.clear();
    m_textRows.clear();
    m_indexOutOfDate = true;
}

void CRetouchPage::BuildFindIndex()
{
    ClearFindIndex();
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        const auto [key, id] = RowKey(row);
        if (key.empty() || !id.empty())
            continue;
        const COrder order = m_document.GetOrder(key);
        m_textRows.emplace(order.OrderKey, row);
        if (!order.CustomerKey.empty())
            m_customerRows[m_document.FindCustomerByKey(order.CustomerKey)].insert(row);
        for (const COrderItem& item : order.Items) {
            if (item.TargetKind == COrderItem::TargetSubject)
                m_subjectRows[m_document.FindItemByKey(item.TargetKey)].insert(row);
            else if (item.TargetKind == COrderItem::TargetFamily)
                m_familyRows[m_document.FindFamilyByKey(item.TargetKey)].insert(row);
        }
    }
    m_indexOutOfDate = false;
}

std::set<int> CRetouchPage::FindRowsByText(const CStringW& text)
{
    if (m_indexOutOfDate)
        BuildFindIndex();
    std::set<int> rows;
    const size_t n = text.size();
    for (auto it = m_textRows.lower_bound(text); it != m_textRows.end(); ++it) {
        if (it->first.compare(0, n, text) != 0)
            break;
        rows.insert(it->second);
    }
    return rows;
}

bool CRetouchPage::SelectFoundRows(const std::set<int>& rows)
{
    m_found.assign(rows.begin(), rows.end());
    m_position = m_found.empty() ? -1 : 0;
    m_grid->SelectAll(false);
    if (!m_found.empty()) {
        m_grid->SetRowSelected(m_found.front(), true);
        m_grid->EnsureVisible(m_found.front(), 0);
    }
    m_grid->viewport()->update();
    return !m_found.empty();
}

bool CRetouchPage::FindItem(const CObjectID& subject)
{
    if (m_indexOutOfDate)
        BuildFindIndex();
    const auto found = m_subjectRows.find(subject);
    return SelectFoundRows(found == m_subjectRows.end() ? std::set<int>() : found->second);
}

bool CRetouchPage::FindFamily(const CObjectID& family)
{
    if (m_indexOutOfDate)
        BuildFindIndex();
    const auto found = m_familyRows.find(family);
    return SelectFoundRows(found == m_familyRows.end() ? std::set<int>() : found->second);
}

bool CRetouchPage::FindCustomer(const CObjectID& customer)
{
    if (m_indexOutOfDate)
        BuildFindIndex();
    const auto found = m_customerRows.find(customer);
    return SelectFoundRows(found == m_customerRows.end() ? std::set<int>() : found->second);
}

bool CRetouchPage::FindOrder(const CStringW& text)
{
    return SelectFoundRows(FindRowsByText(text));
}

void CRetouchPage::StepTo(int position)
{
    m_position = position;
    m_grid->SelectAll(false);
    m_grid->SetRowSelected(m_found[size_t(position)], true);
    m_grid->EnsureVisible(m_found[size_t(position)], 0);
    m_grid->viewport()->update();
}

void CRetouchPage::FindNext()
{
    if (CanFindNext())
        StepTo(m_position + 1);
}

void CRetouchPage::FindPrevious()
{
    if (CanFindPrevious())
        StepTo(m_position - 1);
}

// ---- commands ----------------------------------------------------------------------------

std::optional<bool> CRetouchPage::OnUpdateCommand(int id)
{
    switch (id) {
    case CmdRetouchingCompleted:
        return m_active && m_loaded && !m_document.IsReadOnly() && m_grid->GetNextSelectedRow(-1) >= 0;
    case CmdSelectAll:
        if (!m_active)
            return std::nullopt;
        return true;
    default:
        return std::nullopt;
    }
}

bool CRetouchPage::OnCommand(int id)
{
    const std::optional<bool> enabled = OnUpdateCommand(id);
    if (!enabled)
        return false;
    if (*enabled) {
        RunCommand([&] {
            if (id == CmdRetouchingCompleted)
                OnRetouchingCompleted();
            else {
                m_grid->SelectAll(true);
                m_grid->viewport()->update();
            }
        });
    }
    return true;
}

void CRetouchPage::OnRetouchingCompleted()
{
    std::set<CStringW> ids;
    for (int row = m_grid->GetNextSelectedRow(-1); row >= 0; row = m_grid->GetNextSelectedRow(row)) {
        const auto [key, id] = RowKey(row);
        if (!id.empty()) {
            ids.insert(id);
        } else if (const auto group = m_groups.find(key); group != m_groups.end()) {
            ids.insert(group->second.retouchIds.begin(), group->second.retouchIds.end());
        }
    }
    const CStringW user = GetUserAtComputer().toStdU16String();
    int held = 0;
    for (const CStringW& id : ids) {
        const CRetouch retouch = [&] {
            for (const auto& [key, group] : m_groups) {
                if (group.retouchIds.count(id))
                    return group.retouches.at(CObjectID(id));
            }
            return CRetouch();
        }();
        if (retouch.Status == -1)
            continue; // completed already
        // A request another workstation has locked is its to finish: take only open ones.
        const CStringW code = m_document.LockRetouch(id, user, false);
        if (code.empty() || !m_document.UnlockRetouch(id, code, true))
            ++held;
    }
    m_grid->SelectAll(false);
    Rebuild();
    if (held > 0)
        AfxMessageBox(QStringLiteral("%1 of the requests are being worked on at another workstation and were left "
                                     "as they are.")
                          .arg(held),
                      MB_OK);
}

// ---- events ------------------------------------------------------------------------------

long CRetouchPage::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
            m_loaded = true;
            Rebuild();
        } else if (IsEvent<FileCloseEvent>(event)) {
            m_loaded = false;
            Clear();
        } else if (IsEvent<ProcessOrdersEndEvent>(event) || IsEvent<UnprocessOrdersEndEvent>(event) ||
                   IsEvent<ObjectRetouchChangeEvent>(event) || IsEvent<OrderItemIdentifiedEvent>(event)) {
            Rebuild();
        } else if (auto* key = EventCast<BCKeyEvent>(event)) {
            SelectFoundRows(FindRowsByText(key->text));
            if (m_active)
                key->answer = 1;
        } else if (const auto* selected = EventCast<OrderSelectEvent>(event)) {
            SelectFoundRows(FindRowsByText(selected->id.text()));
        }
    });
    return 0;
}
