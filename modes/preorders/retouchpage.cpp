// The retouching page: its rows of orders and requests, their texts, sort, finds, commands and events.

#include "modes/preorders/retouchpage.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/splitters.h"
#include "document/core/document.h"
#include "document/match/matchobjects.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/peopletypes.h"
#include "document/store/selectevents.h"
#include "document/ui/editimage.h"
#include "export/imagesexportdlg.h"
#include "foundation/geometry.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "imaging/bitmapsources.h"
#include "modes/common/commandtable.h"
#include "modes/common/panecommands.h"
#include "modes/preorders/orderlistgrid.h"
#include "platform/prompt.h"
#include "platform/widetext.h"
#include "render/icmsourcespace.h"

// The filter bits of the store's request list.
#include "document/orders/retouchessql.h"

#include <QPainter>
#include <QPolygon>

#include <climits>

namespace {

// A row's request: its id, or for a job file's request, which has none, its subject's, so that
// each marked subject keeps a row of its own.
CStringW RequestKey(const CRetouch& retouch)
{
    // The key built here names the request everywhere on the page: in the grid's row data, in a
    // group's retouchIds and as the map key of its retouches. Rows and model are matched by
    // comparing these texts, so each of them must be made through this function.
    if (!retouch.RetouchID.empty())
        return retouch.RetouchID;
    // The "~" keeps a subject's key from being taken for a request id with the same text. A mark
    // on subject 55 becomes "~55", while a stored request 55 stays "55".
    return u"~" + retouch.Object.key.text();
}

const QString kLayoutSection = QStringLiteral("Orders Frame\\Retouch");

// The text between "<tag>" and "</tag>"; empty when either is missing.
QString TaggedText(const QString& text, const QString& tag)
{
    // The tag must match exactly, including its case, and carry no attributes. In
    // "<portrait>abc</portrait>" the opening tag is 10 characters long, so from is 10, end is 13
    // and the result is the three characters "abc".
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const int start = text.indexOf(open);
    if (start < 0)
        return QString();
    const int from = start + open.size();
    const int end = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), from);
    return end < 0 ? QString() : text.mid(from, end - from);
}

// The four source icons of order rows, 10 x 12: a barcode (pre-orders), a down arrow and a
// double down arrow (downloads of the first group, by variant) and a window (the second).
QVector<QPixmap> SourceIconPictures()
{
    QVector<QPixmap> icons;
    for (int i = 0; i < 4; ++i) {
        QPixmap icon(10, 12);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setPen(QColor(0x30, 0x30, 0x30));
        switch (i) {
        case 0:
            for (int x : {0, 2, 3, 5, 7, 9})
                p.drawLine(x, 2, x, 9);
            p.drawLine(8, 2, 8, 9);
            break;
        case 1:
        case 2: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x20, 0x70, 0xD0));
            const int heads = i == 1 ? 1 : 2;
            for (int h = 0; h < heads; ++h) {
                // The single arrow's head spans y 5 to 10, which leaves room for the stem drawn
                // below at y 1 to 4. The double arrow has no stem: its heads start at 2 and 7 and
                // so reach exactly to the icon's height of 12.
                const int top = i == 1 ? 5 : 2 + 5 * h;
                p.drawPolygon(QPolygon({QPoint(0, top), QPoint(10, top), QPoint(5, top + 5)}));
            }
            if (i == 1)
                p.drawRect(3, 1, 4, 4);
            break;
        }
        default:
            p.setBrush(Qt::white);
            p.drawRect(0, 1, 9, 9);
            p.fillRect(1, 2, 8, 2, QColor(0x20, 0x70, 0xD0));
            break;
        }
        icons << icon;
    }
    return icons;
}

} // namespace

int CRetouchPage::Dx(double units)
{
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With a base width of 7, 100 units give 175 pixels; fractions are cut off, not
    // rounded.
    return int(GetDialogBaseUnits().x * units / 4);
}

int CRetouchPage::Dy(double units)
{
    return int(GetDialogBaseUnits().y * units / 8);
}

int CRetouchPage::CompareNoCase(const QString& a, const QString& b)
{
    // The result is brought to exactly -1, 0 or 1, so that CompareRows can multiply it by the sort
    // direction.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool CRetouchPage::NoCaseLess::operator()(const CStringW& a, const CStringW& b) const
{
    return CompareNoCase(AsQString(a), AsQString(b)) < 0;
}

CRetouchPage::CRetouchPage(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : CPanedPage(document, appEvents, parent), m_grid(new CGridCtrl(this, IdGrid)),
      m_marker(new QWidget(this)),
      m_cells(new COwnerCellCtl(5, 1, COwnerCellCtl::OCS_MULTISELECT, this, appEvents)),
      m_layout(*this, *m_grid, *m_marker, *m_cells, kLayoutSection, Qt::Vertical)
{
    // The starting sizes stack the grid, the 7 pixel marker and the strip without gaps, and Init
    // gets the rectangle around all three. With Dy(100) at 200, the marker starts at 200, the
    // strip at 207 and the whole is 407 high. A change to one height must be carried into the
    // others.
    const int w100 = Dx(100);
    const int h100 = Dy(100);
    m_grid->setGeometry(0, 0, w100, h100);
    m_marker->setObjectName(QString::number(IdMarker));
    m_marker->setGeometry(0, h100, w100, 7);
    m_marker->hide();
    m_cells->Create(WS_VISIBLE | WS_HSCROLL, QRect(0, h100 + 7, w100, h100), this, IdCells);
    m_cells->setObjectName(QString::number(IdCells));
    m_layout.Init(QRect(0, 0, w100, h100 + 7 + h100));
    m_layout.Splitter().Attach(this);
    connect(&m_layout.Splitter(), &CSplitter::Notify, this,
            [this](unsigned, quintptr wParam, qintptr lParam) { m_layout.OnSplitterMessage(wParam, lParam); });
    connect(m_grid, &CGridCtrl::Notify, this, [this](const GridNotify& notify) {
        if (notify.code == GVN_SELECTIONCHANGED)
            RunCommand([&] { OnGridSelChanged(); });
    });

    CGridCtrl& grid = *m_grid;
    SetUpOrderListGrid(grid, IdGrid, QStringLiteral("Order/Retouching"), QStringLiteral("Customer/Target"));
    grid.SetImageList(SourceIconPictures());

    // The page subscribes only after its controls are set up, because OnEvent fills and clears
    // them.
    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
    // A job that is already open has had its open event before this page existed, so the first
    // filling is done here. Otherwise the page stays empty until OnEvent receives FileNewEvent or
    // FileOpenEvent.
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
    // The layout refers to the grid, marker and strip, so it is saved here in the body. The page's
    // child widgets are deleted only later, by the QWidget part of the destruction.
    m_layout.Save();
}

bool CRetouchPage::IsJobWritable()
{
    return m_loaded && m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly();
}

int CRetouchPage::SourceIcon(const COrder& order)
{
    // The numbers index the list from SourceIconPictures, so the two must be changed together. In
    // group 1 each variant other than 2 gets the single arrow.
    switch (order.GetSourceGroup()) {
    case 0: return 0;
    case 1: return order.GetSourceVariant() == 2 ? 2 : 1;
    case 2: return 3;
    default: return -1;
    }
}

std::pair<CStringW, CStringW> CRetouchPage::RowKey(int row) const
{
    // Row data has the form "order:request". "1234:88" gives {"1234", "88"}, an order's heading
    // "1234:" gives {"1234", ""}, and the heading of requests without an order is just ":". An
    // order key is therefore expected to hold no colon.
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
    return date + QStringLiteral(" #") + AsQString(order.OrderKey);
}

QString CRetouchPage::GetOrderCustomerText(const COrder& order)
{
    if (order.OrderKey.empty())
        return QString();
    // The parts are joined only where present, for example "C7: Doe, Ann / Ann Doe (Class 3)
    // [Spring]" for a pre-order with all of them. The object and its folder appear for source
    // group 0 only. CompareRows also sorts by this text, so changing its form changes the order of
    // the rows.
    QString text;
    if (!order.CustomerKey.empty()) {
        const CObjectID id = m_document.FindCustomerByKey(order.CustomerKey);
        if (!id.IsEmpty()) {
            const CCustomerRecord customer = m_document.GetCustomer(id);
            text = AsQString(customer.CustomerKey) + QStringLiteral(": ") + AsQString(customer.Lastname) + QStringLiteral(", ") +
                   AsQString(customer.Firstname);
        }
    }
    if (order.GetSourceGroup() == 0) {
        if (!text.isEmpty())
            text += QStringLiteral(" / ");
        text += AsQString(m_document.GetObjectDisplayName(order.Object));
        if (order.Object.kind == COrderObject::Subject) {
            const CObjectID folder = m_document.GetItemFolder(order.Object.key);
            if (!folder.IsEmpty())
                text += QStringLiteral(" (") + AsQString(m_document.GetFolderName(folder)) + QLatin1Char(')');
        }
    }
    if (!order.PreOrderSetID.IsEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char('[') + AsQString(m_document.GetOrderSetName(order.PreOrderSetID)) + QLatin1Char(']');
    }
    return text;
}

QString CRetouchPage::GetProductText(const CStringW& productKey)
{
    const CProduct product = m_document.GetProduct(productKey);
    // With all parts present this reads like "P10: Print [matt]"; an empty description or subtype
    // drops out together with its punctuation.
    QString text = AsQString(product.Code);
    if (!product.Description.empty())
        text += QStringLiteral(": ") + AsQString(product.Description);
    if (!product.SubType.empty())
        text += QStringLiteral(" [") + AsQString(product.SubType) + QLatin1Char(']');
    return text;
}

// ---- rows --------------------------------------------------------------------------------

void CRetouchPage::AddOrderRow(const CStringW& key, const COrder& order)
{
    // The row is added at the end; its proper place under the sort comes from the Resort at the
    // end of Rebuild.
    const int row = m_grid->InsertRow(QString(), -1);
    m_grid->SetRowHeight(row, DialogUnitsToPixelsY(10));
    // The colon with nothing after it is what marks a heading: RowKey returns an empty request id
    // for it, and the other methods test for that.
    m_grid->SetRowData(row, AsQString(key) + QLatin1Char(':'));
    m_grid->SetItemText(row, 1, GetOrderTitle(order));
    m_grid->SetItemText(row, 2, GetOrderCustomerText(order));
    for (int column = 1; column <= 2; ++column) {
        m_grid->SetItemBkColour(row, column, 0xDCDCDC);
        QFont bold = m_grid->GetItemFont(row, 0);
        bold.setWeight(QFont::Bold);
        m_grid->SetItemFont(row, column, bold);
    }
    m_grid->SetItemImage(row, 1, SourceIcon(order));
}

void CRetouchPage::AddRetouchRow(const CRetouch& retouch)
{
    const int row = m_grid->InsertRow(QString(), -1);
    m_grid->SetRowHeight(row, DialogUnitsToPixelsY(10.5));
    // The second part must be the same key that Rebuild puts into retouchIds, or the next Rebuild
    // would take the row for outdated and delete it.
    m_grid->SetRowData(row, AsQString(retouch.OrderKey) + QLatin1Char(':') + AsQString(RequestKey(retouch)));
    m_grid->SetItemText(row, 1, retouch.OrderKey.empty() ? QStringLiteral("..") : GetProductText(retouch.ProductKey));
    m_grid->SetItemText(row, 2, AsQString(m_document.GetObjectDisplayName(retouch.Object)));
}

void CRetouchPage::ColourRows()
{
    // The requests of all groups are collected by key text first, so that each row needs one
    // lookup instead of a search through the groups.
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
        // Colour 0 is set explicitly rather than leaving the row alone: rows survive a Rebuild, so
        // one whose request is no longer completed has to lose its grey.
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
    // Requests without an order come first whichever way the list is sorted, since the direction
    // is not applied here.
    if (ka.empty() != kb.empty())
        return ka.empty() ? -1 : 1;
    // Two rows of the same order skip the order comparison and go straight to the requests. This
    // keeps a heading and its requests together under each sort.
    if (!ka.empty() && ka != kb) {
        const COptions& options = GetOptions();
        // The factor swaps the result of a comparison. Sorted descending, an order of 3 May
        // against one of 5 May gives -1 * -1 = 1, so the later one stands first, and orders
        // without a date go to the end.
        const int reverse = options.OrdersSortDescending ? -1 : 1;
        const COrder oa = m_document.GetOrder(ka);
        const COrder ob = m_document.GetOrder(kb);
        // Sort 2 goes by customer, with pre-orders ahead of downloads in either direction, and
        // falls back on date and then key. Sort 1 goes by key alone; other values go by date and
        // then key.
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
        // Keys are compared as text, so "10" comes before "9".
        if (oa.OrderKey != ob.OrderKey)
            return (oa.OrderKey < ob.OrderKey ? -1 : 1) * reverse;
        const QString sa = oa.PreOrderSetID.IsEmpty() ? QString() : AsQString(m_document.GetOrderSetName(oa.PreOrderSetID));
        const QString sb = ob.PreOrderSetID.IsEmpty() ? QString() : AsQString(m_document.GetOrderSetName(ob.PreOrderSetID));
        if (const int c = CompareNoCase(sa, sb))
            return c;
    }
    // From here on the rows belong to one order or both have none. A heading has an empty name and
    // an empty id, and therefore sorts ahead of its requests, even of one whose object has no
    // name. The final comparison of ids gives requests with equal names a fixed order.
    const CRetouch ra = FindRetouch(ka, ida);
    const CRetouch rb = FindRetouch(kb, idb);
    const QString na = ida.empty() ? QString() : AsQString(m_document.GetObjectDisplayName(ra.Object));
    const QString nb = idb.empty() ? QString() : AsQString(m_document.GetObjectDisplayName(rb.Object));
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
    // The wanted content is first built as a model beside the old one. Rows that are not in it are
    // then deleted and missing ones added, so that valid rows are left in place, and only at the
    // end does the model replace m_groups.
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
        // A request is listed if its order passes the filter. One without an order cannot be in
        // that set, so it is let through by the kind of filter instead.
        const bool taken = filtered.count(key) > 0 ||
                           (key.empty() && (options.OrdersFilter == OrdersFilter::Every ||
                                            options.OrdersFilter == OrdersFilter::FromPreOrders));
        if (taken) {
            // The set and the map are filled with the same key and must stay in step:
            // OnRetouchingCompleted finds an id in retouchIds and then reads the map with at(),
            // which throws if the entry is missing.
            model[key].retouchIds.insert(RequestKey(retouch));
            model[key].retouches[CObjectID(RequestKey(retouch))] = retouch;
        }
        // An order with a line not yet identified waits until all of its requests have targets.
        if (retouch.Object.kind == COrderObject::None || retouch.Object.key.IsEmpty())
            untargeted.insert(key);
    }
    // The groups are dropped after the loop because a request without a target may turn up after
    // others of its order have already been taken.
    for (const CStringW& key : untargeted)
        model.erase(key);

    // Going upwards keeps the numbers of the rows still to be checked valid after a deletion. Row
    // 0 is the grid's own heading and is left alone.
    for (int row = m_grid->GetRowCount() - 1; row >= 1; --row) {
        const auto [key, id] = RowKey(row);
        const auto group = model.find(key);
        if (group == model.end() || (!id.empty() && !group->second.retouchIds.count(id)))
            m_grid->DeleteRow(row);
    }
    for (auto& [key, group] : model) {
        const COrder order = key.empty() ? COrder() : m_document.GetOrder(key);
        // Whether a row exists is decided by the old groups, not by searching the grid. m_groups
        // must therefore describe the rows exactly until it is replaced below.
        const auto current = m_groups.find(key);
        if (current == m_groups.end())
            AddOrderRow(key, order);
        // This has to come before the comparison with m_groups, because the images and their
        // package codes are part of a group's equality. For requests without an order the order is
        // empty and adds nothing.
        AddPackageImages(order, group);
        for (const auto& [id, retouch] : group.retouches) {
            if (current == m_groups.end() || !current->second.retouchIds.count(id.text()))
                AddRetouchRow(retouch);
        }
    }
    // With equal models no row was added or removed, so the row numbers held by the finds and the
    // index still fit and can be kept.
    if (model == m_groups) {
        m_grid->viewport()->update();
        return;
    }
    // The new groups must be in place before the steps below: ColourRows, MarkTargetImages and,
    // through FindRetouch, the comparison in Resort all read m_groups.
    m_groups = std::move(model);
    ColourRows();
    Resort();
    // Sorting moves rows, so the finds and the index, which hold row numbers, are dropped after
    // it.
    m_found.Clear();
    ClearFindIndex();
    MarkTargetImages();
}

void CRetouchPage::AddPackageImages(const COrder& order, COrderGroup& group)
{
    for (const COrderItem& item : order.Items) {
        const CStringW code = m_document.GetPackageCode(item.PackageKey);
        bool found = false;
        for (const COrderComponentImage& used : item.GetDistinctImages()) {
            const CObjectID image = m_document.FindImageByKey(used.ImageKey);
            // An image key that leads to no image in the job is passed over. One image found is
            // enough to do without the substitute below; only a line with none at all gets it.
            if (image.IsEmpty())
                continue;
            group.imagePackages[image].insert(code);
            found = true;
        }
        if (found)
            continue;
        // A line whose images are not in the job: the target's image of the portrait's pose.
        const QString portrait = TaggedText(AsQString(item.PackageOptions), QStringLiteral("portrait"));
        // The wanted pose stands in the line's options inside the portrait tag. Where the tag or
        // the pose is missing, an empty pose is passed on and the choice is left to the matching.
        const CStringW pose = DecodeKeyValueList(portrait).value(QStringLiteral("pose")).toStdU16String();
        const CObjectRef target = m_document.FindObjectByKey(item.TargetKey);
        if (target.kind == 0 || target.key.IsEmpty())
            continue;
        const CObjectID image = match::GetImageForObject(m_document.Impl(), target, pose);
        if (!image.IsEmpty())
            group.imagePackages[image].insert(code);
    }
}

void CRetouchPage::MarkTargetImages()
{
    for (const auto& [key, group] : m_groups) {
        for (const auto& [id, retouch] : group.retouches) {
            const COrderObject& target = retouch.Object;
            if (target.kind == COrderObject::None || target.key.IsEmpty())
                continue;
            // A request for a single image marks that image directly, whether or not the order
            // uses it.
            if (target.kind == COrderObject::Image) {
                m_targetMarks[target.key] = true;
                continue;
            }
            if (target.kind != COrderObject::Folder && target.kind != COrderObject::Subject &&
                target.kind != COrderObject::Family)
                continue;
            // The images are sorted first because the fallback below takes the first one. If the
            // target has A, B and C in this order and the order's lines use B, only B is marked;
            // if they use none, A is.
            QList<CObjectID> images = m_document.GetObjectImages(target);
            SortImages(key, images);
            bool anyUsed = false;
            for (const CObjectID& image : images) {
                if (group.imagePackages.count(image)) {
                    m_targetMarks[image] = true;
                    anyUsed = true;
                }
            }
            // None of the order's own: the first in the strip's order stands for the target.
            if (!anyUsed && !images.isEmpty())
                m_targetMarks[images.first()] = true;
        }
    }
}

void CRetouchPage::Clear()
{
    // Groups and grid rows must go together. Rebuild adds no rows for groups it finds in m_groups,
    // so groups left here would have no rows after the next load.
    m_groups.clear();
    m_cells->DeleteAllCells();
    m_grid->DeleteNonFixedRows();
    m_found.Clear();
    ClearFindIndex();
}

// ---- finds -------------------------------------------------------------------------------

void CRetouchPage::ClearFindIndex()
{
    m_objectRows.clear();
    m_textRows.clear();
    // The index is not rebuilt at once but at the next find, so several changes in a row cost
    // nothing extra.
    m_indexOutOfDate = true;
}

void CRetouchPage::BuildFindIndex()
{
    ClearFindIndex();
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        const auto [key, id] = RowKey(row);
        // Only the headings of real orders are indexed, so a find leads to an order's heading and
        // not to its single requests.
        if (key.empty() || !id.empty())
            continue;
        const COrder order = m_document.GetOrder(key);
        m_textRows.emplace(order.OrderKey, row);
        if (!order.CustomerKey.empty())
            m_objectRows[{COrderObject::Customer, m_document.FindCustomerByKey(order.CustomerKey)}].insert(row);
        // An order can be found through each of its targets. The rows are held in a set, so two
        // lines for the same subject still give one row.
        for (const COrderItem& item : order.Items) {
            if (item.TargetKind == COrderItem::TargetSubject)
                m_objectRows[{COrderObject::Subject, m_document.FindItemByKey(item.TargetKey)}].insert(row);
            else if (item.TargetKind == COrderItem::TargetFamily)
                m_objectRows[{COrderObject::Family, m_document.FindFamilyByKey(item.TargetKey)}].insert(row);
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
    const bool found = m_found.Show(*m_grid, std::vector<int>(rows.begin(), rows.end()));
    // The strip is refilled here whatever the result, so that it matches the grid's selection
    // after each find.
    OnGridSelChanged();
    return found;
}

bool CRetouchPage::FindObject(const COrderObject& object)
{
    // A folder is refused before anything is touched, so the selection stays. Another object
    // without rows goes on to SelectFoundRows with an empty set.
    if (object.kind == COrderObject::Folder)
        return false;
    if (m_indexOutOfDate)
        BuildFindIndex();
    const auto found = m_objectRows.find(object);
    return SelectFoundRows(found == m_objectRows.end() ? std::set<int>() : found->second);
}

bool CRetouchPage::FindOrder(const CStringW& text)
{
    return SelectFoundRows(FindRowsByText(text));
}

void CRetouchPage::FindStep(int step)
{
    if (!m_found.CanStep(step))
        return;
    m_found.Step(*m_grid, step);
    OnGridSelChanged();
}

// ---- commands ----------------------------------------------------------------------------

CommandHandlers CRetouchPage::PageCommands()
{
    // The table is built while the members are being initialised, before the constructor's body
    // has run. The handlers and conditions therefore only capture the page and look at its state
    // when they are called.
    const auto imagesEditable = [this] {
        return IsActive() && IsJobWritable() && CEditImage::IsEditorSet() && m_cells->GetSelectedCount() > 0;
    };
    return CommandHandlers({
        // A button only: no menu shows it, so the button binds its keys.
        CommandHandler{OrderCommand::RetouchingCompleted, [this] { OnRetouchingCompleted(); },
                       [this] {
                           return IsActive() && m_loaded && !m_document.IsReadOnly() &&
                                  m_grid->GetNextSelectedRow(-1) >= 0;
                       }}
            .Button("Retouching completed")
            .Keys("Shift+Ctrl+R")
            .Picture(":/icons/24/uploaded"),
        SharedLook({DocumentCommand::ExportImages, [this] { OnExportImages(); }, imagesEditable}),
        SharedLook({ImagesCommand::EditImage, [this] { OnEditImage(); }, imagesEditable}),
        SharedLook({EditCommand::SelectAll, [this] { SelectAllRows(); }, nullptr}),
    });
}

std::optional<bool> CRetouchPage::OnUpdateCommand(int id)
{
    // Select all is the page's only while it is active.
    if (id == EditCommand::SelectAll && !IsActive())
        return std::nullopt;
    return m_commands.Update(id);
}

bool CRetouchPage::OnCommand(int id)
{
    // The enabling is asked again at the moment of running, so a command does not rely on the
    // state last shown by a button or menu.
    return RunIfEnabled(OnUpdateCommand(id), [&] { RunCommand([&] { m_commands.Run(id); }); });
}

void CRetouchPage::SelectAllRows()
{
    m_grid->SelectAll(true);
    m_grid->viewport()->update();
    OnGridSelChanged();
}

void CRetouchPage::OnRetouchingCompleted()
{
    // The ids are gathered before anything is changed, since a Rebuild in between would move the
    // rows. A heading stands for all listed requests of its order, and the set makes sure that a
    // request selected along with its heading is handled once.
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
        // The lambda returns a copy, so the request stays usable even if a change below leads to a
        // Rebuild that replaces m_groups.
        const CRetouch retouch = [&] {
            for (const auto& [key, group] : m_groups) {
                if (group.retouchIds.count(id))
                    return group.retouches.at(CObjectID(id));
            }
            return CRetouch();
        }();
        if (retouch.Status == -1)
            continue; // completed already
        // A job file keeps no requests of its own: its request is the subject's mark, which
        // completing clears.
        if (retouch.RetouchID.empty()) {
            if (retouch.Object.kind != COrderObject::None && !retouch.Object.key.IsEmpty())
                m_document.SetObjectRetouchPending(retouch.Object, false, true);
            continue;
        }
        // A request another workstation has locked is its to finish: take only open ones.
        const CStringW code = m_document.LockRetouch(id, user, false);
        if (code.empty() || !m_document.UnlockRetouch(id, code, true))
            ++held;
    }
    // Selection and strip are emptied before Rebuild, which then removes the completed rows or, if
    // completed requests are shown, turns them grey.
    m_grid->SelectAll(false);
    m_cells->DeleteAllCells();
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
            // The flag has to be set before Rebuild, which returns at once without it. On closing
            // it is reset before Clear, so that later events find nothing to rebuild until another
            // job is opened.
            m_loaded = true;
            Rebuild();
        } else if (IsEvent<FileCloseEvent>(event)) {
            m_loaded = false;
            Clear();
        } else if (IsEvent<ProcessOrdersEndEvent>(event) || IsEvent<UnprocessOrdersEndEvent>(event) ||
                   IsEvent<ObjectRetouchChangeEvent>(event) || IsEvent<OrderItemIdentifiedEvent>(event) ||
                   (m_loaded && IsEvent<FileRefreshEvent>(event))) {
            Rebuild();
        } else if (auto* key = EventCast<BCKeyEvent>(event)) {
            // The text is looked up even while another page is in front, so this page's selection
            // is up to date when it is shown; the event is answered only by the active page.
            SelectFoundRows(FindRowsByText(key->text));
            if (IsActive())
                key->answer = 1;
        } else if (const auto* selected = EventCast<OrderSelectEvent>(event)) {
            SelectFoundRows(FindRowsByText(selected->id.text()));
        } else if (const auto* retouched = EventCast<ImageRetouchedEvent>(event)) {
            RefreshImageCell(retouched->image);
        }
    });
    return 0;
}
