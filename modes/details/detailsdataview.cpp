/*
 * Builds the details pane and ties its parts together: a search field, three tabbed pages and a
 * panel for the current customer. Scope, selection, search text and customer go to all pages,
 * hidden ones included, while only the current tab's page is activated, and only while the view
 * itself is active. Commands try the current page, then the others, then the view's own table. The
 * current customer is held as an id here, repeated in the pages and drawn by the panel, and it
 * changes through buttons, scanned order numbers and document events. Below a minimum size the
 * contents give way to a short message.
 */
#include "modes/details/detailsdataview.h"
#include "modes/details/detailscommands.h"
#include "modes/common/panecommands.h"

#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "document/orders/ordersfilter.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/documentruntime.h"
#include "document/ui/customerdlg.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/dialogtemplateinfo.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The template is loaded only for its size, which sets the limit below which the view hides its
// contents.
constexpr int kFormTemplate = 516;
// Joined with an order number this forms the customer's username, and UseCustomerOrderNumber
// searches by the same string. With a different prefix, customers already stored under this one
// would no longer be found.
const QString kOrderUserPrefix = QStringLiteral("Order#");

QSize FormPixels()
{
    CDialogTemplateInfo info;
    info.Load(kFormTemplate);
    return info.GetSizeInPixels();
}

// Everything but the id, password, e-mail and phone empty.
bool IsBlankCustomer(const CCustomerRecord& record)
{
    // The four fields left out of this list do not count, so a record holding just a phone number
    // is still blank and AddNewCustomer drops it.
    for (const CStringW* text : {&record.CustomerKey, &record.Username, &record.Lastname, &record.Firstname,
                                 &record.Address, &record.City, &record.State, &record.Postal, &record.Country,
                                 &record.CountryCode, &record.Notes})
        if (!text->empty())
            return false;
    return true;
}

// Accepts exactly eight characters from A-Z and 0-9: "AB12CD34" passes, while "ab12cd34" and the
// seven-character "AB12CD3" fail. The explicit ranges also keep out accented letters and non-Latin
// digits.
bool IsOrderNumber(const QString& text)
{
    if (text.size() != 8)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}

} // namespace

// The customer panel
// ------------------

CDetailsDataView::CCustomerCtl::CCustomerCtl(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(DialogUnitsToPixelsY(15));
}

// An empty order number stands for "no customer": paintEvent then draws only the frame, whatever
// the record holds.
void CDetailsDataView::CCustomerCtl::SetCustomer(const QString& orderNumber, const CCustomerRecord& record)
{
    m_orderNumber = orderNumber;
    m_record = record;
    update();
}

void CDetailsDataView::CCustomerCtl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, m_orderNumber.isEmpty() ? palette().button() : palette().base());
    // Dark lines at the top and left with light ones at the bottom and right give the panel a
    // sunken edge.
    painter.setPen(palette().dark().color());
    painter.drawLine(client.topLeft(), client.topRight());
    painter.drawLine(client.topLeft(), client.bottomLeft());
    painter.setPen(palette().light().color());
    painter.drawLine(client.bottomLeft(), client.bottomRight());
    painter.drawLine(client.topRight(), client.bottomRight());
    if (m_orderNumber.isEmpty())
        return;
    const DialogBaseUnits units = GetDialogBaseUnits();
    const int margin = units.ToPixelsX(4);
    const int gap = units.ToPixelsX(2);
    const int y = client.top() + client.height() / 2;
    // x is the running left edge: the number's box is placed from it, then it moves on to where
    // the name line starts.
    int x = client.left() + margin;
    QFont bold = font();
    bold.setPixelSize(units.ToPixelsY(6.5));
    bold.setWeight(QFont::Bold);
    QFont normal = bold;
    normal.setWeight(QFont::Normal);

    painter.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    const int w = boldMetrics.horizontalAdvance(m_orderNumber);
    const int h = boldMetrics.height();
    painter.setPen(QColor(32, 32, 32));
    painter.setBrush(QColor(96, 96, 96));
    // The box reaches 3 pixels beyond the text on both sides, which the 6 in the later step of x
    // makes up for. With x = 10, w = 50 and gap = 4 the box spans 7 to 63 and x moves on to 70.
    painter.drawRoundedRect(QRect(QPoint(x - 3, y - h / 2 - 2), QPoint(x + w + 3, y + h / 2 + 2)), 1.5, 1.5);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(x - 2, y - h / 2 - 2), QPoint(x + w + 3, y + h / 2 + 2)), Qt::AlignCenter, m_orderNumber);
    x += w + 6 + gap;

    QStringList parts;
    // Empty fields are skipped before joining, so no stray commas appear: a first name "Ann" with
    // only the phone "555" gives "Ann, 555".
    for (const CStringW* text : {&m_record.Firstname, &m_record.Lastname, &m_record.Email, &m_record.Phone})
        if (!text->empty())
            parts << AsQString(*text);
    painter.setFont(normal);
    painter.setPen(Qt::black);
    const QString line = parts.join(QStringLiteral(", "));
    const QFontMetrics metrics(normal);
    painter.drawText(QRect(QPoint(x - 2, y - metrics.height() / 2 - 2), QPoint(x + metrics.horizontalAdvance(line) + 3,
                                                                             y + metrics.height() / 2 + 2)),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
}

// The view
// --------

CDetailsDataView::CDetailsDataView(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_clearSearch = new QToolButton(this);
    m_clearSearch->setText(QStringLiteral("x"));
    m_clearSearch->setAutoRaise(true);
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral(" Subjects "));
    m_tabs->addTab(QStringLiteral(" Families "));
    m_tabs->addTab(QStringLiteral(" Folders "));
    m_pageArea = new QWidget(this);
    auto* stack = new QStackedLayout(m_pageArea);
    // In this mode the layout does not hide the pages that aren't current, so
    // UpdateContentsVisibility has to choose which page is seen.
    stack->setStackingMode(QStackedLayout::StackAll);

    m_items = new CDetailsDataItemsPage(document, this, m_pageArea);
    m_families = new CDetailsDataFamiliesPage(document, this, m_pageArea);
    m_folders = new CDetailsDataFoldersPage(document, this, m_pageArea);
    // The order must match the tabs added above, because GetCurrentPage uses the tab index
    // directly as an index into this list. It also sets the order in which pages are offered
    // commands.
    m_pages = {m_items, m_families, m_folders};
    // The pages get the ids 1, 2 and 3 in list order.
    int id = 1;
    for (CPage* page : m_pages) {
        page->Create(id++, appEvents);
        page->hide();
        stack->addWidget(page);
    }

    m_customerBox = new QGroupBox(QStringLiteral("Customer (for subsequent orders)"), this);
    m_newCustomer = new QPushButton(QStringLiteral("New"), m_customerBox);
    m_customerCtl = new CCustomerCtl(m_customerBox);
    m_editCustomer = new QPushButton(QStringLiteral("Edit"), m_customerBox);
    m_clearCustomer = new QPushButton(QStringLiteral("Clear"), m_customerBox);
    auto* customerRow = new QHBoxLayout(m_customerBox);
    customerRow->addWidget(m_newCustomer);
    customerRow->addWidget(m_customerCtl, 1);
    customerRow->addWidget(m_editCustomer);
    customerRow->addWidget(m_clearCustomer);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search:"), this));
    searchRow->addWidget(m_search);
    searchRow->addWidget(m_clearSearch);
    searchRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(searchRow);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pageArea, 1);
    layout->addWidget(m_customerBox);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (CPage* page : m_pages)
            page->SetFilterText(text);
    });
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { SetSearchText(QString()); });
    // Connected after the tabs are added, since adding the first one already emits currentChanged,
    // at a time when no pages exist yet.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { RunCommand([this] { OnTabChanged(); }); });
    // The buttons go through OnCommand like other commands, so a page that handles the id takes it
    // before the view's own table does.
    connect(m_newCustomer, &QPushButton::clicked, this, [this] { OnCommand(DetailsCommand::NewCustomer); });
    connect(m_editCustomer, &QPushButton::clicked, this, [this] { OnCommand(OrderCommand::EditCustomer); });
    connect(m_clearCustomer, &QPushButton::clicked, this, [this] { OnCommand(DetailsCommand::ClearCustomer); });

    // The application's event source may be null; the document is subscribed to in either case.
    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);
    // Tab 0 became current when it was added, so this call emits no signal. OnTabChanged is
    // therefore called by hand to set the first activation and visibility.
    m_tabs->setCurrentIndex(0);
    OnTabChanged();
    UpdateCustomerButtons();
}

CDetailsDataView::~CDetailsDataView() = default;

// Hidden pages are given the scope too, so changing tabs needs no further Show call.
void CDetailsDataView::Show(CDetailsDataPage::Scope scope, const CObjectID& id)
{
    for (CPage* page : m_pages)
        page->Show(scope, id);
}

void CDetailsDataView::SelectObject(const CObjectID& subject)
{
    for (CPage* page : m_pages)
        page->SelectObject(subject);
}

CDetailsDataView::CPage* CDetailsDataView::GetCurrentPage() const
{
    const int index = m_tabs->currentIndex();
    // QTabBar reports -1 when no tab is current, which gives null here; callers check for it.
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

void CDetailsDataView::SetCurrentTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

void CDetailsDataView::OnTabChanged()
{
    // Every page is switched off before one is switched on, so two pages are not left active
    // together. If the view is inactive, all stay off until OnActiveChange turns the current one
    // on.
    for (CPage* page : m_pages)
        page->SetActive(false);
    if (CPage* current = GetCurrentPage(); current && IsActive())
        current->SetActive(true);
    UpdateContentsVisibility();
}

void CDetailsDataView::OnActiveChange(bool active)
{
    if (active) {
        // Only the current page is activated, and it is made active before its pending refresh is
        // applied.
        if (CPage* current = GetCurrentPage()) {
            current->SetActive(true);
            current->ApplyPendingRefresh(0);
        }
        return;
    }
    for (CPage* page : m_pages)
        page->SetActive(false);
    // Pending pre-orders are handled as the view is left, after the pages are inactive, and only
    // with a document open.
    if (m_document.IsOpen())
        m_document.ProcessPendingPreOrders(false);
}

void CDetailsDataView::SetSearchText(const QString& text)
{
    // Without the blocker, setText would emit textChanged and the pages would be filtered twice.
    // The loop below does the work instead, and it runs even when the text is unchanged.
    const QSignalBlocker blocker(m_search);
    m_search->setText(text);
    for (CPage* page : m_pages)
        page->SetFilterText(text);
}

void CDetailsDataView::UpdateContentsVisibility()
{
    const QSize form = FormPixels();
    // The full form width but only three quarters of its height is required. For a form of 400 x
    // 200 pixels the contents are hidden below 400 wide or below 150 high.
    m_contentsHidden = width() < form.width() || height() < int(form.height() * 0.75);
    // Direct children are enough, because nested widgets disappear with their parent. The pages
    // sit inside m_pageArea and are handled by the next loop.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isEnabled())
            control->setVisible(!m_contentsHidden);
    for (CPage* page : m_pages)
        page->setVisible(!m_contentsHidden && page == GetCurrentPage());
    update();
}

void CDetailsDataView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateContentsVisibility();
}

void CDetailsDataView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // With the contents showing, the child widgets draw everything; the message is only for the
    // view that is too small.
    if (!m_contentsHidden)
        return;
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(DialogUnitsToPixelsY(7));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Enlarge to view contents."));
}

// Commands
// --------

std::optional<bool> CDetailsDataView::OnUpdateCommand(int id)
{
    // The test is whether the optional holds a value, not whether that value is true. A page
    // answering false therefore ends the search, and the command is reported as disabled even if
    // another page would enable it.
    CPage* current = GetCurrentPage();
    if (current)
        if (std::optional<bool> answer = current->OnUpdateCommand(id))
            return answer;
    for (CPage* page : m_pages)
        if (page != current)
            if (std::optional<bool> answer = page->OnUpdateCommand(id))
                return answer;
    return m_commands.Update(id);
}

bool CDetailsDataView::OnCommand(int id)
{
    // Uses the same order as OnUpdateCommand, so that the page asked first about a command is also
    // the first to run it. A page returning false passes the command on.
    CPage* current = GetCurrentPage();
    if (current && current->OnCommand(id))
        return true;
    for (CPage* page : m_pages)
        if (page != current && page->OnCommand(id))
            return true;
    return m_commands.Run(id);
}

std::vector<const CommandHandlers*> CDetailsDataView::Rows() const
{
    // Follows the fixed page order, not the current page, so the list doesn't depend on the
    // selected tab. The pointers refer to tables owned by the pages and the view.
    std::vector<const CommandHandlers*> rows;
    for (const CPage* page : m_pages) {
        for (const CommandHandlers* each : page->Rows())
            rows.push_back(each);
    }
    rows.push_back(&m_commands);
    return rows;
}

// Runs as the initializer of m_commands, before the constructor body has created any widget. The
// lambdas may capture this, but nothing here may use the widgets or pages directly.
CommandHandlers CDetailsDataView::ViewCommands()
{
    const auto open = [this] { return m_document.IsOpen(); };
    const auto customerShown = [this] { return m_document.IsOpen() && !m_customer.IsEmpty(); };
    const auto sqlJob = [this] { return m_document.IsOpen() && m_document.IsSqlJob(); };
    return CommandHandlers({
        {DetailsCommand::NewCustomer,
         [this] {
             // With no scanned number at hand, a random key serves as the order number.
             AddNewCustomer(AsQString(MakeRandomKey()));
             UpdateCustomerButtons();
         },
         open},
        {OrderCommand::EditCustomer, [this] { EditCustomer(); }, customerShown},
        {DetailsCommand::ClearCustomer, [this] { ClearCustomer(); }, customerShown},
        {DetailsCommand::OpenCustomerEdit,
         [this] {
             // Flips the option that AddNewCustomer reads to decide whether the dialog opens
             // before a customer is stored.
             GetOptions().OrdersOrdersOpenCustomerEdit = !GetOptions().OrdersOrdersOpenCustomerEdit;
             UpdateCustomerButtons();
         },
         nullptr},
        CommandHandler{OrderCommand::ProcessRawOrders, "Process any raw orders",
                       [this] {
                           // Repeats the sqlJob condition, so the handler does nothing without an
                           // open SQL job even if it is run without its enabling being asked
                           // first.
                           if (m_document.IsOpen() && m_document.IsSqlJob())
                               m_document.ProcessPreOrders(CStringW());
                       },
                       sqlJob}
            .Picture(":/icons/16/order"),
        {OrderCommand::UnprocessRawOrders, [this] { UnprocessRawOrders(); }, sqlJob},
    });
}

void CDetailsDataView::UnprocessRawOrders()
{
    if (!m_document.IsOpen() || !m_document.IsSqlJob())
        return;
    if (AfxMessageBox(QStringLiteral("Are you really sure you want to unprocess raw orders?"), MB_YESNO) != IDYES)
        return;
    // The order filter in force decides the extent: two modes pass "*", a chosen set passes its
    // own text, and with any other mode nothing is unprocessed.
    const int mode = GetOptions().OrdersFilter;
    if (mode == OrdersFilter::Every || mode == OrdersFilter::FromPreOrders)
        m_document.UnprocessPreOrders(u"*");
    else if (mode == OrdersFilter::FromChosenSet)
        m_document.UnprocessPreOrders(OrdersFilter::GetChosenSet().text());
}

// Customers
// ---------

void CDetailsDataView::SetCurrentCustomer(const CObjectID& customer, const QString& orderNumber,
                                          const CCustomerRecord& record)
{
    // Keeps the view's id, the pages and the panel in step, so a change of customer should go
    // through here. The buttons are not touched; callers finish with UpdateCustomerButtons.
    m_customer = customer;
    for (CPage* page : m_pages)
        page->SetCustomer(customer);
    m_customerCtl->SetCustomer(orderNumber, record);
}

// Stores a new customer and makes it current. When the dialog is cancelled or left blank it
// returns early, with nothing added and the previous customer still current.
void CDetailsDataView::AddNewCustomer(const QString& orderNumber)
{
    CCustomerRecord record;
    if (GetOptions().OrdersOrdersOpenCustomerEdit) {
        CCustomerDlg dialog(record, this);
        if (dialog.exec() != QDialog::Accepted || IsBlankCustomer(dialog.Record()))
            return;
        record = dialog.Record();
    }
    // Key and username are filled in only after the blank test, since either one would make an
    // empty record count as filled. They also replace whatever the dialog returned in those
    // fields.
    record.CustomerKey = MakeRandomKey();
    record.Username = (kOrderUserPrefix + orderNumber).toStdU16String();
    const CObjectID customer = m_document.AddCustomer(record, true);
    SetCurrentCustomer(customer, orderNumber, record);
}

void CDetailsDataView::EditCustomer()
{
    if (m_customer.IsEmpty())
        return;
    // The dialog starts from the document's record rather than the panel's copy, which may be
    // older.
    CCustomerDlg dialog(m_document.GetCustomer(m_customer), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_document.SetCustomer(m_customer, dialog.Record());
    // Only the record is replaced; the order number is handed back unchanged, as the panel would
    // otherwise lose it. The id stays the same, so the pages need no call.
    m_customerCtl->SetCustomer(m_customerCtl->OrderNumber(), dialog.Record());
    UpdateCustomerButtons();
}

// Drops the selection only: the customer's record stays in the document.
void CDetailsDataView::ClearCustomer()
{
    SetCurrentCustomer(CObjectID(), QString(), CCustomerRecord());
    UpdateCustomerButtons();
}

void CDetailsDataView::UpdateCustomerButtons()
{
    const bool open = m_document.IsOpen();
    m_newCustomer->setEnabled(open);
    // Edit and Clear follow the same condition as customerShown in ViewCommands; change the two
    // together.
    m_editCustomer->setEnabled(open && !m_customer.IsEmpty());
    m_clearCustomer->setEnabled(open && !m_customer.IsEmpty());
}

// Turns a scanned order number into the current customer, finding an existing one or adding a new
// one. Scans are ignored while the view is inactive, and an empty text just clears the search.
void CDetailsDataView::UseCustomerOrderNumber(const QString& text)
{
    if (!IsActive())
        return;
    if (text.isEmpty()) {
        SetSearchText(QString());
        return;
    }
    if (!IsOrderNumber(text)) {
        AfxMessageBox(QStringLiteral("Invalid customer order number: ") + text +
                      QStringLiteral("\n\nIt must be 8 characters long, capital letters or numbers only."));
        return;
    }
    const QList<CObjectID> found = m_document.FindCustomersByUsername((kOrderUserPrefix + text).toStdU16String());
    // With several matches there is no telling which one is meant, so the current customer is left
    // as it was.
    if (found.size() > 1) {
        AfxMessageBox(QStringLiteral("Customer order number ") + text + QStringLiteral(" exists for multiple customers!"));
        return;
    }
    if (found.size() == 1) {
        const CCustomerRecord record = m_document.GetCustomer(found.first());
        const QString user = AsQString(record.Username);
        // Takes what follows the first '#': in "Order#AB12CD34" that sign is at index 5, so mid(6)
        // yields "AB12CD34". A username without the prefix gives an empty number, which the panel
        // draws as no customer.
        const QString number = user.startsWith(kOrderUserPrefix) ? user.mid(user.indexOf(QLatin1Char('#')) + 1) : QString();
        SetCurrentCustomer(found.first(), number, record);
    } else {
        // An unknown number creates a customer, through the dialog if the option is set. After a
        // cancel there, the earlier customer remains.
        AddNewCustomer(text);
    }
    UpdateCustomerButtons();
}

long CDetailsDataView::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        // A scan selects a customer, while a new, opened or closing document clears the selection,
        // so that an id from one document isn't carried into the next. Clearing happens whether or
        // not the view is active.
        if (auto* scan = EventCast<BCCustomerEvent>(event))
            UseCustomerOrderNumber(AsQString(scan->text));
        else if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event) || IsEvent<FileClosingEvent>(event))
            ClearCustomer();
    });
    return 0;
}
