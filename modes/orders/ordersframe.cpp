#include "modes/orders/ordersframe.h"

#include "controls/alphatoolbar.h"
#include "document/core/document.h"
#include "document/core/selectobject.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "modes/orders/orderscommands.h"
#include "modes/orders/orderstoolspane.h"
#include "modes/orders/ordersview.h"
#include "platform/prompt.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Menu 821 without its File popup, which the main window carries; the pages' rows name their
// commands. Commands whose handlers are not in this mode yet stay grey: nobody answers their
// update.
const CommandTable& Menus()
{
    // The payment assumptions are a choice of two.
    const auto radio = [](int id) { return CommandItem{id, nullptr, {}, nullptr, true}; };
    static const CommandTable menus = {
        {"&Edit",
         {EditCommand::Delete,
          CommandSeparator(),
          OrderCommand::NewOrderSet, OrderCommand::RenameOrderSet, OrderCommand::RemoveOrderSet}},
        {"&Orders",
         {EditCommand::SelectAll,
          CommandSeparator(),
          OrderCommand::AddOrder, OrderCommand::RemoveOrder,
          CommandSeparator(),
          OrderCommand::MarkPaid, OrderCommand::MarkUnpaid, OrderCommand::EnterComment,
          CommandSeparator(),
          radio(OrderCommand::AssumePaid),
          radio(OrderCommand::AssumeUnpaid),
          CommandSeparator(),
          OrderCommand::EditCustomer, OrderCommand::OrderSets, OrderCommand::Identify,
          CommandSeparator(),
          OrderCommand::UnprocessRawOrders, OrderCommand::Reprocess,
          CommandSeparator(),
          {DocumentCommand::DownloadOnlineOrders, "&Download online orders"},
          {DocumentCommand::DownloadOnlinePoses, "Download online &poses"}}},
        {"F&ind",
         // The tools pane's rows.
         {OrderCommand::FindSubject, OrderCommand::FindCustomer, OrderCommand::FindOrder,
          CommandSeparator(),
          OrderCommand::FindNext, OrderCommand::FindPrevious}},
    };
    return menus;
}

// The two payment assumptions exclude each other and show which one holds.
bool IsRadioCommand(int id)
{
    return id == OrderCommand::AssumePaid || id == OrderCommand::AssumeUnpaid;
}

// The mode's tool bar, named from the rows of the frame and of the view's pages.
std::vector<CommandItem> ToolButtons()
{
    return {
        EditCommand::Delete,
        CommandSeparator(),
        DocumentCommand::ExportImages, ImagesCommand::EditImage, OrderCommand::RetouchingCompleted,
        CommandSeparator(),
        // The document's own command; the main window's menus never carry it.
        DocumentCommand::ExportDownloadedOrders,
    };
}

} // namespace


const ModeDescription& OrdersMode()
{
    static const ModeDescription mode = DescribeMode<COrdersFrame>(2, OrderCommand::ShowMode, "&Orders\tShift+F4", 2);
    return mode;
}

COrdersFrame::COrdersFrame(const ModeContext& context, QWidget* parent)
    : CModeFrame(parent, context.router), m_document(context.document), m_appEvents(context.appEvents)
{
    // The view's pages carry the rows its buttons are named from; it joins the frame after the
    // tool bar, where the frame's order of bars and focus has it.
    auto view = std::make_unique<COrdersView>(m_document, context.appEvents, nullptr);
    for (const CommandHandlers* rows : view->PageRows())
        NameCommandsFrom(*rows);
    MakeToolBar(ToolButtons());
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_view = view.release();
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(0, 1);
    connect(m_view, &COrdersView::commandsChanged, this, [this] { RunCommand([&] { UpdateToolBar(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(GetToolBar());
    layout->addWidget(m_splitter, 1);

    m_tools = new COrdersToolsDlg(m_document, context.appEvents, this);
    m_tools->setWindowTitle(QStringLiteral("Orders Tools"));
    NameCommandsFrom(m_tools->Rows());
    // The pane asks its finds of the view, which hands them to the active page.
    m_tools->SetActions(*m_view);
    SetToolsPane(m_tools, [this](bool active) { m_tools->SetActive(active); });
    // The menu's Ctrl+Num keys (mark paid, unpaid, comment).
    RouteKeypadKeys(KeypadKeysOf(TakeTexts(Commands())));

    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
    UpdateToolBar();
}

COrdersFrame::~COrdersFrame()
{
    // The view may go before the pane.
    m_tools->ClearActions();
    m_document.Unsubscribe(this);
    if (m_appEvents)
        m_appEvents->Unsubscribe(this);
}

void COrdersFrame::SetToolsPane(QWidget* pane, std::function<void(bool)> setActive)
{
    m_pane = pane;
    m_paneActive = std::move(setActive);
    m_splitter->insertWidget(0, pane);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    if (m_paneActive && IsActive())
        m_paneActive(true);
}

void COrdersFrame::OnModeActivate()
{
    // Other workstations take orders too, and this one reads them only when asked: entering
    // the mode reads an SQL job afresh, as choosing the mode again does, so that the lists
    // shown are the server's.
    if (m_document.HasStore() && m_document.IsOpen() && m_document.GetStoreType() == CTheDocument::StoreSql)
        RunCommand([&] { m_document.Impl().Refresh(); });
    if (QWidget* mainWindow = window(); mainWindow && mainWindow != this) {
        QString caption = ApplicationTitle();
        const QString title = m_document.HasStore() ? QString::fromStdU16String(m_document.GetTitle()) : QString();
        if (!title.isEmpty())
            caption += QStringLiteral(" - ") + title;
        mainWindow->setWindowTitle(caption);
    }
    if (m_paneActive)
        m_paneActive(true);
    m_view->setFocus();
    m_view->SetActive(true);
    if (!m_pendingSubject.IsEmpty()) {
        const CObjectID subject = m_pendingSubject;
        m_view->FindObject({COrderObject::Subject, subject});
        m_pendingSubject = CObjectID();
    }
    FollowCommands(true);
}

void COrdersFrame::OnModeDeactivate()
{
    FollowCommands(false);
    if (m_paneActive)
        m_paneActive(false);
    m_view->SetActive(false);
}

void COrdersFrame::OnSelectedAgain()
{
    m_view->setFocus();
}

CommandTable COrdersFrame::Commands() const
{
    return Menus();
}

MenuRules COrdersFrame::CommandRules()
{
    MenuRules rules;
    rules.checked = [this](int id) { return IsRadioCommand(id) ? std::optional<bool>(IsCommandChecked(id)) : std::nullopt; };
    return rules;
}

bool COrdersFrame::IsCommandChecked(int id)
{
    return m_view->IsCommandChecked(id);
}

std::vector<CommandHandler> COrdersFrame::OwnCommands()
{
    const int exportDownloaded = DocumentCommand::ExportDownloadedOrders;
    return {CommandHandler{exportDownloaded, "Export downloaded orders to file",
                           [this, exportDownloaded] { m_document.OnCommand(exportDownloaded, this); },
                           [this, exportDownloaded] { return m_document.CanRunCommand(exportDownloaded); }}
                .Picture(":/icons/24/upload")};
}

std::vector<CModeFrame::CommandPane> COrdersFrame::CommandPanes()
{
    return {PaneOf(*m_tools), PaneOf(*m_view)};
}

void COrdersFrame::UpdateToolBar()
{
    CModeFrame::UpdateToolBar();
    m_tools->UpdateButtons();
}

void COrdersFrame::OnBarcodeSubject(const CStringW& code)
{
    if (!IsActive() || !m_document.HasStore() || !m_document.IsOpen())
        return;
    const QList<CObjectID> subjects = m_document.FindItemByIdText(code);
    if (subjects.size() != 1) {
        QTimer::singleShot(200, [] { QApplication::beep(); });
        return;
    }
    const CObjectID subject = subjects.first();
    m_view->FindObject({COrderObject::Subject, subject});
    m_tools->UpdateButtons();
    if (subject.IsEmpty())
        return;
    FireSelectionWithImage(m_document, {COrderObject::Subject, subject}, 3);
}

long COrdersFrame::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<FileClosingEvent>(event)) {
        m_pendingSubject = CObjectID();
    } else if (const auto* scanned = EventCast<BCSubjectEvent>(event)) {
        RunCommand([&] { OnBarcodeSubject(scanned->text); });
    } else if (const auto* selected = EventCast<ItemSelectEvent>(event)) {
        if (selected->flag != 0 || selected->mode == 1)
            return 0;
        if (IsActive()) {
            m_view->FindObject({COrderObject::Subject, selected->id});
            m_tools->UpdateButtons();
        } else {
            m_pendingSubject = selected->id;
        }
    } else if (const auto* removed = EventCast<RemoveItemEvent>(event)) {
        if (removed->id == m_pendingSubject)
            m_pendingSubject = CObjectID();
    }
    return 0;
}
