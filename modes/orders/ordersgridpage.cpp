/*
 * Keeps a grid of orders in step with the document. Refill compares the orders of the filter with
 * the copies in m_shown, deletes and appends rows for the differences, then has SortRows put the
 * rows in order. The row key stored with each row is the link back: sorting, indexing and
 * refilling parse it and look the order up in m_shown. Finds go through an index of row numbers
 * that is built at the first find after it was cleared. OnEvent drives all this, and derived pages
 * supply the rows and the entry through virtual methods.
 */
#include "modes/orders/ordersgridpage.h"

#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/orderevents.h"
#include "document/store/documentevents.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/texthelpers.h"
#include "modes/orders/ordersevents.h"
#include "modes/preorders/orderlistgrid.h"
#include "platform/widetext.h"

#include <QPainter>

#include <algorithm>

namespace {

// Stands in for a row whose order key is not in m_shown. It is one static object, so the reference
// stays valid and such rows share one address, which SortRows uses to compare orders.
const COrder& DefaultOrder()
{
    static const COrder order;
    return order;
}

// Four 10 x 12 marks: a paper order, the two kinds of online order, the front end's orders.
QVector<QPixmap> SourceIcons()
{
    const QColor colours[] = {QColor(0x80, 0x80, 0x80), QColor(0x20, 0x70, 0xD0), QColor(0x20, 0xA0, 0x40),
                              QColor(0xD0, 0x80, 0x10)};
    // The order of the marks is fixed by SourceIcon, which returns positions in this list: 0 for
    // paper, 1 and 2 for the online kinds, 3 for the last.
    const char* letters[] = {"P", "W", "W", "Z"};
    QVector<QPixmap> icons;
    for (int i = 0; i < 4; ++i) {
        QPixmap icon(10, 12);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[i]);
        painter.drawRoundedRect(QRectF(0, 1, 10, 10), 2, 2);
        QFont font = painter.font();
        font.setPixelSize(8);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 1, 10, 10), Qt::AlignCenter, QString::fromLatin1(letters[i]));
        icons << icon;
    }
    return icons;
}

// Compares exactly, case included. The size test comes first because std::equal would otherwise
// read past the end of a shorter text.
bool StartsWith(const CStringW& text, const CStringW& prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

} // namespace

// The prefixes are matched with their case, so "Family#12" gives 4 and "family#12" gives 0.
// "Order#7" gives 9 when orderAllowed is set and 0 otherwise. Callers that pass false use a result
// of 0 to mean that the record names a real customer.
int GetOrderNumberKind(const CCustomerRecord& customer, bool orderAllowed)
{
    if (StartsWith(customer.Username, u"Subject#"))
        return 2;
    if (StartsWith(customer.Username, u"Family#"))
        return 4;
    if (StartsWith(customer.Username, u"Folder#"))
        return 1;
    if (orderAllowed && StartsWith(customer.Username, u"Order#"))
        return 9;
    return 0;
}

bool COrdersGridPage::NoCaseLess::operator()(const CStringW& a, const CStringW& b) const
{
    return QString::compare(AsQString(a), AsQString(b), Qt::CaseInsensitive) < 0;
}

// The rows are not filled here: Refill calls AppendOrderRows, which is pure virtual and cannot be
// reached while the base is under construction. The derived constructor has to call Refill itself.
COrdersGridPage::COrdersGridPage(COrdersView& view, int id, bool withTextNames, const QString& firstHeading,
                                 const QString& secondHeading)
    : COrdersViewPage(view, id), m_withTextNames(withTextNames)
{
    m_grid = new CGridCtrl(this, IdGrid);
    SetUpOrderListGrid(*m_grid, IdGrid, firstHeading, secondHeading);
    m_grid->SetImageList(SourceIcons());

    if (EventSource* app = AppEvents())
        app->Subscribe(this);
    Document().Subscribe(this);
    // A view made while a job is open starts with it, as one made before would have.
    m_jobOpen = Document().HasStore() && Document().IsOpen();
}

COrdersGridPage::~COrdersGridPage()
{
    // Undoes both subscriptions of the constructor, so that neither source sends events to a
    // destroyed page.
    Document().Unsubscribe(this);
    if (EventSource* app = AppEvents())
        app->Unsubscribe(this);
}

void COrdersGridPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_grid->setGeometry(rect());
}

// Order 1042 gives "1042:-1" for its heading and "1042:0" for its first item; with text names a
// third part follows, as in "1042:0:Title". ParseRowKey reads the parts in this order, so the two
// must change together.
QString COrdersGridPage::MakeRowKey(const RowKey& key) const
{
    QString text = AsQString(key.orderKey) + QLatin1Char(':') + QString::number(key.index);
    if (m_withTextNames)
        text += QLatin1Char(':') + AsQString(key.textName);
    return text;
}

COrdersGridPage::RowKey COrdersGridPage::ParseRowKey(int row) const
{
    RowKey key;
    QString text = m_grid->GetRowData(row).toString();
    key.orderKey = ExtractToken(text, QLatin1Char(':')).toStdU16String();
    // Counts the characters of the index, taking a minus sign just in first place. From "-1:Title"
    // it counts 2 and the index becomes -1; without any digits toInt gives 0.
    int digits = 0;
    while (digits < text.size() && (text.at(digits).isDigit() || (digits == 0 && text.at(0) == QLatin1Char('-'))))
        ++digits;
    key.index = text.left(digits).toInt();
    if (m_withTextNames) {
        // The text still begins with the index here, so the first colon is the one that ends it.
        // What follows is taken whole, and a text name may contain colons itself.
        const int colon = text.indexOf(QLatin1Char(':'));
        key.textName = colon >= 0 ? text.mid(colon + 1).toStdU16String() : CStringW();
    }
    return key;
}

int COrdersGridPage::AppendRow(const RowKey& key, bool heading)
{
    const int row = m_grid->InsertRow(QString(), -1);
    m_grid->SetRowHeight(row, DialogUnitsToPixelsY(heading ? 10 : 10.5));
    m_grid->SetRowData(row, MakeRowKey(key));
    return row;
}

// The index -1 marks the row as a heading. An order without a key, such as the placeholder of an
// order under entry, gets the row key ":-1", and the empty first part is what sets the entry rows
// apart elsewhere.
int COrdersGridPage::AppendHeadingRow(const COrder& order, const QString& heading, const QString& description)
{
    const int row = AppendRow({order.OrderKey, -1, CStringW()}, true);
    m_grid->SetItemText(row, 1, heading);
    m_grid->SetItemText(row, 2, description);
    for (int column = 1; column <= 2; ++column) {
        m_grid->SetItemBkColour(row, column, kHeadingBackground);
        QFont bold = m_grid->GetItemFont(row, column);
        bold.setWeight(QFont::Bold);
        m_grid->SetItemFont(row, column, bold);
        m_grid->SetItemReadOnly(row, column, true);
    }
    m_grid->SetItemImage(row, 1, SourceIcon(order));
    return row;
}

QString COrdersGridPage::OrderHeading(const COrder& order)
{
    QString date;
    // An order without a valid date shows its number alone, as in " #1042".
    if (order.OrderDate.isValid())
        date = FormatShortDate(COleDateTime(QDateTime(order.OrderDate, QTime())));
    return date + QStringLiteral(" #") + AsQString(order.OrderKey);
}

// A customer whose user name is a kind such as "Subject#" counts as no customer. An order made
// from pre-orders then shows its object and the object's folder, and an order from another source
// shows nothing at this place. A real customer shows as "Lastname, Firstname", with "17: " in
// front for customer key 17 when the order came from another source. The order set follows in
// square brackets.
QString COrdersGridPage::OrderDescription(const COrder& order)
{
    CTheDocument& document = Document();
    CCustomerRecord customer;
    const bool hasCustomer = !order.CustomerKey.empty();
    if (hasCustomer) {
        const CObjectID id = document.FindCustomerByKey(order.CustomerKey);
        if (!id.IsEmpty())
            customer = document.GetCustomer(id);
    }
    const bool madeFromPreOrders = order.GetSourceGroup() == 0;
    QString text;
    if (!hasCustomer || GetOrderNumberKind(customer, false) != 0) {
        const int kind = order.Object.kind;
        if (madeFromPreOrders && (kind == COrderObject::Folder || kind == COrderObject::Subject ||
                                  kind == COrderObject::Family) && !order.Object.key.IsEmpty()) {
            text = AsQString(document.GetObjectDisplayName(order.Object));
            const CObjectID folder = document.GetObjectFolder(order.Object);
            if (!folder.IsEmpty())
                text += QStringLiteral(" (") + AsQString(document.GetFolderName(folder)) + QLatin1Char(')');
        }
    } else if (madeFromPreOrders) {
        text = AsQString(customer.Lastname) + QStringLiteral(", ") + AsQString(customer.Firstname);
    } else {
        text = AsQString(order.CustomerKey) + QStringLiteral(": ") + AsQString(customer.Lastname) + QStringLiteral(", ") +
               AsQString(customer.Firstname);
    }
    if (!order.PreOrderSetID.IsEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char('[') + AsQString(document.GetOrderSetName(order.PreOrderSetID)) + QLatin1Char(']');
    }
    return text;
}

QString OrderItemPackageTitle(CTheDocument& document, const COrderItem& item, bool hasOffer)
{
    // A package the offer does not know would show as its bare key, or as nothing.
    if (hasOffer && !document.GetPackageCode(item.PackageKey).empty())
        return AsQString(document.GetPackageTitle(item.PackageKey));
    // Both texts go in with one arg call, so that a "%2" inside the package code is not taken for
    // the second place.
    return QStringLiteral("%1: %2").arg(AsQString(item.PackageCode), AsQString(item.PackageName));
}

QString COrdersGridPage::PackageText(const COrderItem& item, const QString& between)
{
    QString text = OrderItemPackageTitle(Document(), item, HasOffer()) + between;
    if (item.Copies > 1)
        text += QStringLiteral(" x%1").arg(item.Copies);
    return text;
}

// The answer is kept until Refill or ForgetOffer empties it; a changed offer shows in rows made
// after that.
bool COrdersGridPage::HasOffer()
{
    if (!m_hasOffer)
        m_hasOffer = Document().GetOffer().Present;
    return *m_hasOffer;
}

// The group picks the mark, and within group 1 variant 2 has its own. The results are positions in
// the list SourceIcons returns.
int COrdersGridPage::SourceIcon(const COrder& order)
{
    switch (order.GetSourceGroup()) {
    case 0:
        return 0;
    case 1:
        return order.GetSourceVariant() == 2 ? 2 : 1;
    case 2:
        return 3;
    default:
        return -1;
    }
}

// Works in three passes: collect the orders to show, delete the rows of those that went or
// changed, append the rows of those that came or changed. An order that changed therefore loses
// its old rows and gets new ones, while unchanged orders keep theirs.
void COrdersGridPage::Refill()
{
    // Without an open job there is nothing to read, and during a merge the work is left to the
    // single refill when the merge ends.
    if (!m_jobOpen || m_merging)
        return;
    m_hasOffer.reset();
    CTheDocument& document = Document();
    std::map<CStringW, COrder> fresh;
    for (const CStringW& key : document.GetFilteredOrders()) {
        // A key the filter gives twice must not read its order again.
        if (fresh.count(key))
            continue;
        COrder order = document.GetOrder(key);
        if (Lists(order))
            fresh.emplace(key, std::move(order));
    }

    // The grid lays itself out once at the end rather than after every row.
    const bool redraw = m_grid->SetRedraw(false);
    // Restores the state found, not simply true, on each way out: the early return when nothing
    // changed and an exception from the document included.
    struct RedrawAgain {
        CGridCtrl* grid;
        bool redraw;
        ~RedrawAgain() { grid->SetRedraw(redraw); }
    } again{m_grid, redraw};
    bool changed = false;
    const int entry = EntryRow();
    // Goes upwards because a deletion moves the rows below it. Row 0 is the grid's own heading,
    // and the rows under entry are left out: with 10 rows of which the last 2 are the entry, the
    // loop runs from 7 to 1.
    for (int row = (entry >= 0 ? entry : m_grid->GetRowCount()) - 1; row >= 1; --row) {
        const CStringW key = ParseRowKey(row).orderKey;
        const auto now = fresh.find(key);
        const auto shown = m_shown.find(key);
        const COrder& before = shown != m_shown.end() ? shown->second : DefaultOrder();
        // Each row is judged by itself, so the heading and the items of one order go by the same
        // test. After m_shown was cleared, before is the default order, which differs from the
        // real ones; this is how clearing m_shown forces the rows to be made again.
        if (now == fresh.end() || now->second != before) {
            m_grid->DeleteRow(row);
            changed = true;
        }
    }
    // Uses the same comparison as the deletion, so an order does not appear twice. The new rows
    // land below the rows under entry until SortRows brings those back to the end.
    for (const auto& [key, order] : fresh) {
        const auto shown = m_shown.find(key);
        if (shown == m_shown.end() || shown->second != order) {
            AppendOrderRows(order);
            changed = true;
        }
    }
    // With no row touched, the find result and the index still hold and are kept.
    if (!changed)
        return;
    // Must come before SortRows, which looks the orders of the new rows up in m_shown.
    m_shown = std::move(fresh);
    if (!KeepsRowOrder())
        SortRows();
    // Both hold row numbers, which the deleted, added and sorted rows have made out of date.
    m_found.Clear();
    ClearIndex();
}

// Parses the row keys once into a table, since the comparison runs many times for each row. The
// table points into m_shown, which must not change until the sort is done.
void COrdersGridPage::SortRows()
{
    struct SortRow {
        const COrder* order = nullptr;
        int index = -1;
        bool entry = false;
    };
    const int count = m_grid->GetRowCount();
    // Indexed by grid row number, as compare receives it; the place for row 0 stays unused.
    std::vector<SortRow> rows(size_t(std::max(count, 1)));
    for (int row = 1; row < count; ++row) {
        const RowKey key = ParseRowKey(row);
        SortRow& sortRow = rows[size_t(row)];
        sortRow.index = key.index;
        sortRow.entry = key.orderKey.empty();
        const auto shown = m_shown.find(key.orderKey);
        sortRow.order = shown != m_shown.end() ? &shown->second : &DefaultOrder();
    }
    const int sort = GetOptions().OrdersSort;
    const bool descending = GetOptions().OrdersSortDescending;
    // Descriptions and set names need several questions to the document, so each is asked once a
    // sort. The caches are std::map because compare holds references to two entries at once, and
    // adding the second must not invalidate the first.
    std::map<const COrder*, QString> descriptions;
    std::map<CObjectID, QString> setNames;
    auto description = [&](const COrder* order) -> const QString& {
        auto found = descriptions.find(order);
        if (found == descriptions.end())
            found = descriptions.emplace(order, OrderDescription(*order)).first;
        return found->second;
    };
    auto setName = [&](const CObjectID& set) -> const QString& {
        auto found = setNames.find(set);
        if (found == setNames.end())
            found = setNames.emplace(set, set.IsEmpty() ? QString() : AsQString(Document().GetOrderSetName(set))).first;
        return found->second;
    };

    // Sort 0 goes by date and then order key, sort 1 by order key, sort 2 by paper orders first,
    // then description, date and order key. Rows still equal after that go by set name and item
    // index.
    auto compare = [&](int64_t, int rowA, int rowB) -> int {
        const SortRow& a = rows[size_t(rowA)];
        const SortRow& b = rows[size_t(rowB)];
        // The rows of the order under entry stay at the end, its heading first.
        if (a.entry != b.entry)
            return a.entry ? 1 : -1;
        if (a.entry)
            return a.index - b.index;
        const COrder& orderA = *a.order;
        const COrder& orderB = *b.order;
        int difference = 0;
        if (sort == 2) {
            const bool paperA = orderA.GetSourceGroup() == 0;
            const bool paperB = orderB.GetSourceGroup() == 0;
            // Returned at once, before the direction is applied, so paper orders stay on top in a
            // descending sort too.
            if (paperA != paperB)
                return paperA ? -1 : 1;
            if (&orderA != &orderB)
                difference = QString::compare(description(&orderA), description(&orderB), Qt::CaseInsensitive);
        }
        if (difference == 0 && (sort == 0 || sort == 2)) {
            const QDate& dateA = orderA.OrderDate;
            const QDate& dateB = orderB.OrderDate;
            // An order without a date counts as older than one with a date.
            if (dateA.isValid() != dateB.isValid())
                difference = dateA.isValid() ? 1 : -1;
            else if (dateA != dateB)
                difference = dateA < dateB ? -1 : 1;
        }
        // Keys are compared as text, not as numbers: "10" comes before "9".
        if (difference == 0 && sort >= 0 && sort <= 2 && orderA.OrderKey != orderB.OrderKey)
            difference = orderA.OrderKey < orderB.OrderKey ? -1 : 1;
        // The direction turns the differences between orders only; what follows is not reversed,
        // so an order's heading stays above its items.
        if (difference != 0)
            return descending ? -difference : difference;
        if (orderA.PreOrderSetID != orderB.PreOrderSetID) {
            if (const int sets = QString::compare(setName(orderA.PreOrderSetID), setName(orderB.PreOrderSetID),
                                                  Qt::CaseInsensitive))
                return sets;
        }
        // The heading has index -1 and so comes before items 0, 1 and 2.
        return a.index - b.index;
    };
    m_grid->SortRows(compare, true, 0);
}

void COrdersGridPage::ClearIndex()
{
    m_objectRows.clear();
    m_orderRows.clear();
    m_itemRows.clear();
    m_indexOutOfDate = true;
}

// One pass over the grid. A heading row is entered under its order key, its customer and the
// subjects and families its items are for, so an order with items for two subjects is found by
// either. Item rows are left to the derived page.
void COrdersGridPage::BuildIndex()
{
    if (!m_indexOutOfDate)
        return;
    ClearIndex();
    CTheDocument& document = Document();
    // Remembers the lookups of this pass, empty answers too, since many orders may name the same
    // subject or family.
    std::map<std::pair<LONG, CStringW>, CObjectID> targets;
    auto target = [&](LONG kind, const CStringW& key) {
        const auto known = targets.find({kind, key});
        if (known != targets.end())
            return known->second;
        CObjectID id;
        if (kind == COrderItem::TargetSubject)
            id = document.FindItemByKey(key);
        else if (kind == COrderItem::TargetFamily)
            id = document.FindFamilyByKey(key);
        targets.emplace(std::make_pair(kind, key), id);
        return id;
    };
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        const RowKey key = ParseRowKey(row);
        // Rows under entry have no order in the document and stay out of the finds.
        if (key.orderKey.empty())
            continue;
        const auto shown = m_shown.find(key.orderKey);
        const COrder& order = shown != m_shown.end() ? shown->second : DefaultOrder();
        if (key.index >= 0) {
            IndexItemRow(row, order, key.index);
            continue;
        }
        m_orderRows.emplace(key.orderKey, row);
        if (!order.CustomerKey.empty())
            m_objectRows[{COrderObject::Customer, document.FindCustomerByKey(order.CustomerKey)}].insert(row);
        for (const COrderItem& item : order.Items) {
            if (item.TargetKind != COrderItem::TargetSubject && item.TargetKind != COrderItem::TargetFamily)
                continue;
            const CObjectID id = target(item.TargetKind, item.TargetKey);
            if (id.IsEmpty())
                continue;
            const int kind = item.TargetKind == COrderItem::TargetSubject ? COrderObject::Subject : COrderObject::Family;
            m_objectRows[{kind, id}].insert(row);
        }
    }
    // Set last: if a lookup throws, the index still counts as out of date and the next find builds
    // it anew.
    m_indexOutOfDate = false;
}

std::set<int> COrdersGridPage::RowsOfCustomer(const CObjectID& customer)
{
    BuildIndex();
    const auto rows = m_objectRows.find({COrderObject::Customer, customer});
    return rows != m_objectRows.end() ? rows->second : std::set<int>();
}

bool COrdersGridPage::ShowFindResult(std::vector<int> rows)
{
    return m_found.Show(*m_grid, std::move(rows));
}

std::vector<int> COrdersGridPage::FindOrderRows(const CStringW& text)
{
    BuildIndex();
    std::vector<int> rows;
    // Keys with a common beginning lie together in the sorted map. The text "104" takes in 104,
    // 1040 and 1041 and stops at 105.
    for (auto it = m_orderRows.lower_bound(text); it != m_orderRows.end() && StartsWith(it->first, text); ++it)
        rows.push_back(it->second);
    return rows;
}

bool COrdersGridPage::FindObject(const COrderObject& object)
{
    // Folders are not indexed: a folder find leaves the result as it is.
    if (object.kind == COrderObject::Folder)
        return false;
    BuildIndex();
    const auto rows = m_objectRows.find(object);
    // An object without orders still sets a result, an empty one, in place of the rows of the find
    // before.
    if (rows == m_objectRows.end())
        return ShowFindResult({});
    return ShowFindResult(std::vector<int>(rows->second.begin(), rows->second.end()));
}

bool COrdersGridPage::FindOrder(const CStringW& text)
{
    return ShowFindResult(FindOrderRows(text));
}

void COrdersGridPage::OnActiveChange(bool active)
{
    if (active)
        return;
    RunCommand([&] {
        // Ended first, so that an order it stores is there when the pending pre-orders are
        // processed.
        EndEntry();
        if (Document().HasStore() && Document().IsOpen())
            Document().ProcessPendingPreOrders(false);
    });
}

// Shared events are handled in this chain, and what no branch takes goes to OnPageEvent. A new
// branch here would keep its event from the derived pages unless it passes the event on, as the
// one for changed tags and fields does.
long COrdersGridPage::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
        // Set before the refill, which returns at once while it is false.
        m_jobOpen = true;
        Refill();
    } else if (IsEvent<FileCloseEvent>(event)) {
        // The entry is ended and processed while the job still counts as open. The active page
        // alone does it.
        if (IsActive()) {
            EndEntry();
            Document().ProcessPendingPreOrders(false);
        }
        // From here Refill does nothing, so the rows, the copies and the find data are emptied by
        // hand.
        m_jobOpen = false;
        m_shown.clear();
        m_grid->DeleteNonFixedRows();
        m_found.Clear();
        ClearIndex();
    } else if (IsEvent<FileClosingEvent>(event) || IsEvent<FileFreezeEvent>(event)) {
        EndEntry();
    } else if (IsEvent<OrdersFilterEvent>(event) || (m_jobOpen && IsEvent<FileRefreshEvent>(event))) {
        // A filter chosen, or the job read afresh with what other workstations changed.
        EndEntry();
        Refill();
    } else if (IsEvent<ProcessOrdersEndEvent>(event) || IsEvent<UnprocessOrdersEndEvent>(event)) {
        Refill();
    } else if (IsEvent<DetailTagsChangedEvent>(event) || IsEvent<DetailFieldsChangedEvent>(event)) {
        // The rows name their subjects, families and folders by the job's name templates: every
        // order's rows are made again, and the page names the order under entry anew.
        m_shown.clear();
        Refill();
        OnPageEvent(event);
    } else if (IsEvent<OrdersSortEvent>(event)) {
        SortRows();
    } else if (IsEvent<MergeBeginEvent>(event)) {
        // Refills asked for in the meantime return without effect; the one at the end of the merge
        // covers them.
        m_merging = true;
    } else if (IsEvent<MergeEndEvent>(event)) {
        m_merging = false;
        Refill();
    } else if (const auto* picked = EventCast<SelectOrderObjectEvent>(event)) {
        // Just the active page takes the pick, so one pick does not start an entry on both pages.
        if (IsActive() && picked->object.kind != COrderObject::Folder)
            BeginEntry(picked->object);
    } else {
        OnPageEvent(event);
    }
    return 0;
}
