// The identify dialog: its panels, its items list with filters, navigation and settings.

#include "modes/orders/orderidentifydlg.h"
#include "modes/orders/orderidentifyrows.h"
#include "modes/orders/ordersgridpage.h"

#include "document/core/document.h"
#include "document/details/detailsvalues.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStackedLayout>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace OrderIdentify;

namespace {

// Puts the dialog's settings into one group, for example OrdersItemsIdentify/ShowVoided.
QString SettingsKey(const QString& name)
{
    return QStringLiteral("OrdersItemsIdentify/%1").arg(name);
}

const QString kSelectionStyle = QStringLiteral("selection-background-color: lightgray; selection-color: black");

// One search field of the find panel. The kind names the page it stands on and the text is its
// box's label. Both also go into the settings key, so changing either loses the stored check mark.
// Fields of one kind have to stand together, since BuildFindPanel starts a new page whenever the
// kind changes.
struct CriterionDef {
    const char* kind;
    const char* text;
};

// By number: the subject's four, the family's three, the folder's two.
const CriterionDef kCriteria[] = {
    {"Subject", "&Last name"}, {"Subject", "First &name"}, {"Subject", "&ID"}, {"Subject", "&Folder"},
    {"Family", "&Name"},       {"Family", "&ID"},          {"Family", "&Folder"},
    {"Folder", "&Name"},       {"Folder", "&ID"},
};

} // namespace

// Builds both panels first, then connects the tables, because the handlers of one table also reach
// widgets of the other panel. The settings come last, when the widgets they are applied to exist;
// the items themselves are filled only in exec.
OrdersItemsIdentifyDlg::OrdersItemsIdentifyDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Identify order entities"));
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->addWidget(BuildItemsPanel());
    m_mainSplitter->addWidget(BuildFindPanel());
    m_mainSplitter->setStretchFactor(0, 3);
    m_mainSplitter->setStretchFactor(1, 2);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::close);
    m_buttons[QStringLiteral("Done")] = done;
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mainSplitter, 1);
    layout->addLayout(bottom);

    connect(m_items, &QTableWidget::cellClicked, this, &OrdersItemsIdentifyDlg::resetState);
    connect(m_items, &QTableWidget::itemSelectionChanged, this, &OrdersItemsIdentifyDlg::resetState);
    connect(m_items, &QTableWidget::currentCellChanged, this, &OrdersItemsIdentifyDlg::itemSelected);
    connect(m_found, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { foundSelected(row); });
    LoadSettings();
    PostRefresh();
}

// The child widgets are destroyed later, by the base class, so their state can still be read here.
OrdersItemsIdentifyDlg::~OrdersItemsIdentifyDlg()
{
    SaveSettings();
}

// Creates the items side: kind and state filters, the search line, the items table, the contact
// labels and the action buttons. The group has no parent yet; the splitter it is added to takes it
// over.
QWidget* OrdersItemsIdentifyDlg::BuildItemsPanel()
{
    auto* group = new QGroupBox(QStringLiteral("Order entities"));
    // Clicking these widgets or tabbing must not take the keyboard focus away from the field the
    // user is working in.
    auto noFocus = [](QWidget* widget) { widget->setFocusPolicy(Qt::NoFocus); };

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter:")));
    m_subjectsOnly = new QCheckBox(QStringLiteral("Subjects only"));
    m_familiesOnly = new QCheckBox(QStringLiteral("Families only"));
    m_foldersOnly = new QCheckBox(QStringLiteral("Folders only"));
    for (QCheckBox* box : {m_subjectsOnly, m_familiesOnly, m_foldersOnly}) {
        noFocus(box);
        filterRow->addWidget(box);
    }
    connect(m_subjectsOnly, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::subjectItemsOnly);
    connect(m_familiesOnly, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::familyItemsOnly);
    connect(m_foldersOnly, &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::folderItemsOnly);
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"));
    m_search = new QLineEdit;
    searchLabel->setBuddy(m_search);
    filterRow->addWidget(searchLabel);
    filterRow->addWidget(m_search, 1);
    auto* clear = new QToolButton;
    clear->setAutoRaise(true);
    clear->setIcon(LoadPngIcon(QStringLiteral("CrossSmall")));
    noFocus(clear);
    filterRow->addWidget(clear);
    // textEdited comes only from the user's typing, not from clear(), so the clear button below
    // has to call searchItemsClear itself to bring the rows back.
    connect(m_search, &QLineEdit::textEdited, this, &OrdersItemsIdentifyDlg::searchItems);
    connect(clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        searchItemsClear();
    });

    auto* stateRow = new QHBoxLayout;
    // The position in this list is the box's index in m_stateBoxes, on which refilterItem,
    // kStateKeys and StateBox rely.
    const char* stateTexts[] = {"&Unidentified", "&Deferred", "&Voided", "Id&entified"};
    for (int i = 0; i < 4; ++i) {
        m_stateBoxes[i] = new QCheckBox(QString::fromLatin1(stateTexts[i]));
        // Checked before the signal is connected: refilterItems goes through m_items, which is
        // created only further down.
        m_stateBoxes[i]->setChecked(true);
        noFocus(m_stateBoxes[i]);
        stateRow->addWidget(m_stateBoxes[i]);
        connect(m_stateBoxes[i], &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::refilterItems);
    }
    stateRow->addStretch();

    m_items = new QTableWidget(0, 4);
    m_items->setHorizontalHeaderLabels(
        {QStringLiteral("Order"), QStringLiteral("Contact"), QStringLiteral("Supplied"), QStringLiteral("Identified")});
    // With sorting off a row keeps its number while its cells change, which the loops over rows
    // depend on. FillItems sorts once by itself.
    m_items->setSortingEnabled(false);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_items->setWordWrap(true);
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_items->horizontalHeader()->setStretchLastSection(true);
    m_items->horizontalHeader()->setHighlightSections(false);
    m_items->verticalHeader()->setHighlightSections(false);
    // The hidden columns still hold data: the order cell carries the sort order and the item key,
    // and the texts of both are searched and shown in the contact labels.
    m_items->setColumnHidden(ColOrder, true);
    m_items->setColumnHidden(ColContact, true);
    m_items->setColumnWidth(ColSupplied, 260);
    m_items->setStyleSheet(kSelectionStyle);
    noFocus(m_items);
    connect(m_items, &QTableWidget::cellDoubleClicked, this, [this] { confirm(); });

    auto* contact = new QGroupBox(QStringLiteral("Contact details"));
    auto* contactLayout = new QVBoxLayout(contact);
    for (QLabel*& label : m_contactLabels) {
        label = new QLabel;
        contactLayout->addWidget(label);
    }

    auto* buttonRow = new QHBoxLayout;
    // An entry without text stands for a stretch between buttons. The text is both the label and
    // the key in m_buttons, so renaming a button means changing the lookups in UpdateActions and
    // exec too.
    struct ButtonDef {
        const char* text;
        const char* tip;
        void (OrdersItemsIdentifyDlg::*slot)();
    };
    const ButtonDef buttons[] = {
        {"Next", "Go to next unidentified entity (F3)", &OrdersItemsIdentifyDlg::gotoNextUnidentifiedItem},
        {"Previous", "Go to previous unidentified entity (Shift+F3)",
         &OrdersItemsIdentifyDlg::gotoPreviousUnidentifiedItem},
        {nullptr, nullptr, nullptr},
        {"Confirm All", "Confirm all suggested entities (Shift+F5)", &OrdersItemsIdentifyDlg::confirmAll},
        {nullptr, nullptr, nullptr},
        {"Confirm", "Confirm selected entities (F5)", &OrdersItemsIdentifyDlg::confirm},
        {"Defer", "Defer identify for suggested entity (F7)", &OrdersItemsIdentifyDlg::defer},
        {"Void", "Void identify for suggested entity (F8)", &OrdersItemsIdentifyDlg::voided},
        {"Unidentify", "Unidentify selected entity (Shift+F7)", &OrdersItemsIdentifyDlg::unidentify},
    };
    for (const ButtonDef& def : buttons) {
        if (!def.text) {
            buttonRow->addStretch();
            continue;
        }
        const QString text = QString::fromLatin1(def.text);
        auto* button = new QPushButton(text);
        button->setToolTip(QString::fromLatin1(def.tip));
        // Push buttons in a dialog are auto-default, so Enter would click one of them; here Enter
        // is meant for identify, which eventFilter runs.
        button->setAutoDefault(false);
        if (text != QStringLiteral("Confirm"))
            noFocus(button);
        connect(button, &QPushButton::clicked, this, def.slot);
        buttonRow->addWidget(button);
        m_buttons[text] = button;
    }

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(filterRow);
    layout->addLayout(stateRow);
    layout->addWidget(m_items, 1);
    layout->addWidget(contact);
    layout->addLayout(buttonRow);

    // The filter sees key presses before these widgets do, so the dialog's keys work whichever of
    // them has the focus.
    m_items->installEventFilter(this);
    for (QCheckBox* box : m_stateBoxes)
        box->installEventFilter(this);
    m_search->installEventFilter(this);
    return group;
}

// Creates the find side: a stack with one page of search fields per kind, the found table, and the
// Accept and Create buttons.
QWidget* OrdersItemsIdentifyDlg::BuildFindPanel()
{
    auto* group = new QGroupBox(QStringLiteral("Find"));
    m_findPages = new QStackedLayout;
    QSplitter* page = nullptr;
    QString pageKind;
    // The array index is the field's number in m_criteria. Numbers 0 to 3 form the Subject page, 4
    // to 6 the Family page, and 7 and 8 the Folder page.
    for (int number = 0; number < int(std::size(kCriteria)); ++number) {
        const QString kind = QString::fromLatin1(kCriteria[number].kind);
        if (kind != pageKind) {
            if (page)
                page->addWidget(new QWidget); // the empty pane at the end takes what is left
            page = new QSplitter(Qt::Horizontal);
            m_findPages->addWidget(page);
            m_pageSplitters[kind] = page;
            pageKind = kind;
        }
        auto* pane = new QWidget;
        auto* paneLayout = new QVBoxLayout(pane);
        paneLayout->setContentsMargins(0, 0, 2, 0);
        auto* box = new OrdersItemsIdentifyDlgFindCheckbox(QString::fromLatin1(kCriteria[number].text));
        box->setChecked(true);
        auto* edit = new OrdersItemsIdentifyDlgFindLineEdit;
        paneLayout->addWidget(box);
        paneLayout->addWidget(edit);
        page->addWidget(pane);
        // The pane just added is the last one, so its index is count - 1. It cannot be dragged
        // shut, which would hide a search field.
        page->setCollapsible(page->count() - 1, false);
        m_criteria[number] = Criterion{kind, box, edit};
        // Switching a field on or off changes the search at once and puts the cursor into its
        // edit.
        connect(box, &QCheckBox::stateChanged, this, [this, edit] {
            findChanged();
            edit->setFocus();
        });
        // Only typing comes through here. Text set by code does not emit textEdited, so filling
        // the fields for a new row neither checks boxes nor starts a search per field.
        connect(edit, &QLineEdit::textEdited, this, [this, box] {
            box->setCheckedTrue();
            findChanged();
        });
        box->installEventFilter(this);
        edit->installEventFilter(this);
    }
    // The loop adds the closing empty pane only when the next kind begins, so the last page gets
    // its own here.
    page->addWidget(new QWidget);

    m_found = new FoundTableWidget(0, 1);
    m_found->setHorizontalHeaderLabels({QStringLiteral("Found")});
    m_found->setSortingEnabled(false);
    m_found->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_found->setSelectionMode(QAbstractItemView::SingleSelection);
    m_found->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_found->verticalHeader()->hide();
    m_found->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_found->horizontalHeader()->setStretchLastSection(true);
    m_found->horizontalHeader()->setHighlightSections(false);
    // The table is worked with the arrow keys through eventFilter, so it needs no focus and the
    // user can go on typing in the search fields.
    m_found->setFocusPolicy(Qt::NoFocus);
    m_found->setStyleSheet(kSelectionStyle);
    connect(m_found, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    m_found->installEventFilter(this);

    auto* acceptButton = new QPushButton(QStringLiteral("Accept"));
    acceptButton->setToolTip(QStringLiteral("Identify selected entity with found (F6)"));
    acceptButton->setAutoDefault(false);
    connect(acceptButton, &QPushButton::clicked, this, [this] { accept(); });
    auto* createButton = new QPushButton(QStringLiteral("Create"));
    createButton->setToolTip(QStringLiteral("Create a new entity with supplied data"));
    createButton->setAutoDefault(false);
    connect(createButton, &QPushButton::clicked, this, &OrdersItemsIdentifyDlg::create);
    m_buttons[QStringLiteral("Accept")] = acceptButton;
    m_buttons[QStringLiteral("Create")] = createButton;
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(acceptButton);
    buttonRow->addStretch();
    buttonRow->addWidget(createButton);

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(m_findPages);
    layout->addWidget(m_found, 1);
    layout->addLayout(buttonRow);
    return group;
}

// ---- running ---------------------------------------------------------------------------------

int OrdersItemsIdentifyDlg::RunModal()
{
    // Runs the dialog with its owner window disabled. The owner is enabled again afterwards only
    // if it was enabled before, so a window that something else had disabled stays that way.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const bool wasDisabled = owner && !owner->isEnabled();
    if (owner)
        owner->setEnabled(false);
    // The dialog itself stays usable: a disabled owner would disable its child dialog too.
    setEnabled(true);
    int result = QDialog::Rejected;
    // The owner has to be enabled again on an exception too, or the window would stay dead; the
    // exception is then passed on.
    try {
        result = exec();
    } catch (...) {
        if (owner && !wasDisabled)
            owner->setEnabled(true);
        throw;
    }
    if (owner && !wasDisabled)
        owner->setEnabled(true);
    return result;
}

// Fills the list from the document on each run and applies the filters before the dialog is shown,
// so hidden rows do not flash up. The suggestions asked for in FillItems come later, once the
// event loop runs.
int OrdersItemsIdentifyDlg::exec()
{
    PlaceOverOwner();
    FillItems();
    refilterItems();
    m_buttons[QStringLiteral("Confirm All")]->setFocus();
    // The base shows the dialog itself: shown before, it would not be modal.
    const int result = QDialog::exec();
    hide();
    return result;
}

void OrdersItemsIdentifyDlg::PlaceOverOwner()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    const QRect frame = owner->frameGeometry();
    // The screen is picked by the middle of the owner's frame; when that point lies on no screen,
    // the one Qt assigns to the owner is used.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = owner->screen();
    // Centred over the owner, but never past the edges of the owner's screen, even when the
    // owner itself reaches past them.
    const QRect area = screen ? screen->availableGeometry() : frame;
    // Only a dialog that was never given a size is fitted to its content. The resize below sets
    // this attribute, so a later run keeps the size the dialog has then.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // The layout's minimum wins over any size asked for once the dialog shows.
    const QSize size = this->size().expandedTo(minimumSizeHint()).boundedTo(area.size());
    resize(size);
    QRect placed(QPoint(), size);
    placed.moveCenter(frame.center());
    // QRect's right edge is left + width - 1, hence the + 1. On an area from 0 to 1919 a dialog
    // 800 wide may start at 1120 at most and then ends at 1919. The size was cut to the area
    // above, so the lower bound never exceeds the upper one.
    placed.moveLeft(qBound(area.left(), placed.left(), area.right() - size.width() + 1));
    placed.moveTop(qBound(area.top(), placed.top(), area.bottom() - size.height() + 1));
    move(placed.topLeft());
}

// Asks for UpdateActions through the event queue. The update runs after the current handler has
// returned, so it sees the final selection and focus row, and callers may post it more than once
// without harm.
void OrdersItemsIdentifyDlg::PostRefresh()
{
    QCoreApplication::postEvent(this, new QEvent(RefreshEventType()));
}

// Receives the dialog's own posted events: refreshing the buttons, a step of suggesting and a step
// of finding. Working from the event queue lets the dialog handle other events between the steps.
bool OrdersItemsIdentifyDlg::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == RefreshEventType()) {
        UpdateActions();
        return true;
    }
    if (type == SuggestEventType()) {
        RunCommand([&] { SuggestStep(); });
        return true;
    }
    if (type == FindEventType()) {
        RunCommand([&] { FindStep(); });
        return true;
    }
    return QDialog::event(event);
}

// ---- rows ------------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::FillItems()
{
    // Empties the table first, so a repeated exec shows the document's present orders instead of
    // adding to the old rows. Then each order item with an identification or a contact becomes a
    // row.
    m_items->setRowCount(0);
    const QLocale locale = UserLocale();
    const bool hasOffer = m_document.GetOffer().Present;
    for (const CStringW& key : m_document.GetOrders()) {
        const COrder order = m_document.GetOrder(key);
        const int n = order.Items.size();
        for (int i = 0; i < n; ++i) {
            const COrderItem& item = order.Items.at(i);
            // Without supplied data and without a contact there is nothing to identify the item
            // by.
            if (!item.Identification && !item.HasContact())
                continue;
            const CStringW orderId = m_document.GetOrderIDByKey(order.OrderKey);
            QString text = locale.toString(order.OrderCreated, QLocale::ShortFormat) + QLatin1Char(' ') + AsQString(orderId) +
                QStringLiteral(": ");
            // The count covers all items of the order, also those skipped above. If the first of
            // three items is skipped, the next row still reads (2 of 3), which agrees with the
            // order.
            if (n > 1)
                text += QStringLiteral("(%1 of %2) ").arg(i + 1).arg(n);
            text += OrderItemPackageTitle(m_document, item, hasOffer);
            if (item.Copies > 1)
                text += QStringLiteral(" x%1").arg(item.Copies);
            // The item key stored here is what RowItemKey hands to the document later; it moves
            // with the row when the table is sorted.
            auto* orderCell = new OrderTableWidgetItem(order.OrderCreated, orderId, item.OrderItemKey, i);
            orderCell->setText(text);
            auto* contactCell = new ContactTableWidgetItem(item.GetContact());
            // Cloned because order is a local copy that is gone after this pass, while the cell
            // needs the supplied data for as long as the dialog shows it.
            auto* suppliedCell = new ObjectTableWidgetItem(item.GetIdentification().Clone());

            auto* identified = new IdentifiedTableWidgetItem(m_document);
            // Turns the stored target into a reference of the matching kind. For other target
            // kinds the reference stays as the cell was created.
            switch (item.TargetKind) {
            case COrderItem::TargetSubject:
                identified->reference = COrderObject(COrderObject::Subject, m_document.FindItemByKey(item.TargetKey));
                break;
            case COrderItem::TargetFolder:
                identified->reference = COrderObject(COrderObject::Folder, m_document.FindFolderByKey(item.TargetKey));
                break;
            case COrderItem::TargetFamily:
                identified->reference = COrderObject(COrderObject::Family, m_document.FindFamilyByKey(item.TargetKey));
                break;
            default:
                break;
            }
            identified->state = item.IdentifyStatus;
            // Only an identified item shows the name of its entity here; deferred and voided ones
            // show just an icon, and the rest stay blank until something is suggested.
            switch (identified->state) {
            case StateIdentified:
                identified->setText(AsQString(m_document.GetObjectDisplayName(identified->reference)));
                identified->SetIcon(QStringLiteral("IdentifyCompleted"));
                break;
            case StateDeferred:
                identified->SetIcon(QStringLiteral("IdentifyDeferred"));
                break;
            case StateVoided:
                identified->SetIcon(QStringLiteral("IdentifyVoided"));
                break;
            default:
                break;
            }

            const int row = m_items->rowCount();
            m_items->insertRow(row);
            // The order has to agree with the column constants, since RowSupplied, RowItemKey and
            // IdentifiedCell fetch cells by column and take their class for granted.
            QTableWidgetItem* cells[] = {orderCell, contactCell, suppliedCell, identified};
            for (int column = 0; column < 4; ++column) {
                MakeReadOnly(cells[column]);
                m_items->setItem(row, column, cells[column]);
            }
        }
    }
    // Sorted once all rows are in. Until this point a row's number is only its place of insertion.
    m_items->sortItems(ColOrder, Qt::AscendingOrder);
    // Posted, not called: the suggestions start when the event loop runs, so a long list does not
    // hold up the showing of the dialog.
    QCoreApplication::postEvent(this, new QEvent(SuggestEventType()));
}

// This and the other row readers need a row that exists in the table; callers rule out -1 first.
int OrdersItemsIdentifyDlg::RowState(int row) const
{
    return IdentifiedCell(*m_items, row).state;
}

bool OrdersItemsIdentifyDlg::RowSuggested(int row) const
{
    return IdentifiedCell(*m_items, row).suggested;
}

COrderObject OrdersItemsIdentifyDlg::RowReference(int row) const
{
    return IdentifiedCell(*m_items, row).reference;
}

QString OrdersItemsIdentifyDlg::RowIcon(int row) const
{
    return IdentifiedCell(*m_items, row).IconName();
}

// The cast holds because FillItems puts an ObjectTableWidgetItem into this column of each row. The
// result belongs to the cell and must not be kept past it.
const COrderItemIdentifiyObject& OrdersItemsIdentifyDlg::RowSupplied(int row) const
{
    return static_cast<ObjectTableWidgetItem*>(m_items->item(row, ColSupplied))->Object();
}

CStringW OrdersItemsIdentifyDlg::RowItemKey(int row) const
{
    return static_cast<OrderTableWidgetItem*>(m_items->item(row, ColOrder))->ItemKey();
}

bool OrdersItemsIdentifyDlg::IsVisibleRow(int row) const
{
    return !m_items->isRowHidden(row);
}

// The selection lists single cells, so the set folds the cells of a row into one number and sorts
// them: selecting row 4 and then row 2 gives 2, 4. Hidden rows are dropped, so no action touches a
// selected row the user cannot see.
std::vector<int> OrdersItemsIdentifyDlg::SelectedRows() const
{
    std::set<int> rows;
    for (const QTableWidgetItem* cell : m_items->selectedItems())
        if (IsVisibleRow(cell->row()))
            rows.insert(cell->row());
    return std::vector<int>(rows.begin(), rows.end());
}

// The one row that single-row actions work on: the current row if it is selected and visible,
// otherwise the only selected row, otherwise -1. With rows 2 and 3 selected and 7 current the
// answer is -1; with just row 2 selected it is 2.
int OrdersItemsIdentifyDlg::FocusedRow() const
{
    const std::vector<int> selected = SelectedRows();
    const int current = m_items->currentRow();
    if (current >= 0 && std::find(selected.begin(), selected.end(), current) != selected.end())
        return current;
    return selected.size() == 1 ? selected.front() : -1;
}

// ---- filters and search ----------------------------------------------------------------------

void OrdersItemsIdentifyDlg::refilterItem(int row)
{
    const int s = RowState(row);
    const int t = RowSupplied(row).GetType();
    // The Unidentified box covers everything neither identified nor voided, so a deferred row
    // shows when either that box or the Deferred box is checked.
    bool visible = (m_stateBoxes[0]->isChecked() && s != StateIdentified && s != StateVoided) ||
        (m_stateBoxes[1]->isChecked() && s == StateDeferred) || (m_stateBoxes[2]->isChecked() && s == StateVoided) ||
        (m_stateBoxes[3]->isChecked() && s == StateIdentified);
    // A checked kind box hides the other kinds whatever the state boxes say. With two of them
    // checked no row could pass, which is why KindOnly leaves at most one on.
    if ((m_subjectsOnly->isChecked() && t != COrderObject::Subject) ||
        (m_familiesOnly->isChecked() && t != COrderObject::Family) ||
        (m_foldersOnly->isChecked() && t != COrderObject::Folder))
        visible = false;
    m_items->setRowHidden(row, !visible);
}

// Does nothing during a search, because the search alone then decides which rows show. searchItems
// calls it again when the text is emptied.
void OrdersItemsIdentifyDlg::refilterItems()
{
    if (m_searching)
        return;
    for (int row = 0; row < m_items->rowCount(); ++row)
        refilterItem(row);
    PostRefresh();
}

// Makes the three kind boxes exclude each other while still allowing none. Unchecking another box
// emits its own stateChanged and comes back here with an unchecked box; that nested call only
// refilters, so the recursion ends there.
void OrdersItemsIdentifyDlg::KindOnly(QCheckBox* own)
{
    if (own->isChecked()) {
        for (QCheckBox* other : {m_subjectsOnly, m_familiesOnly, m_foldersOnly})
            if (other != own)
                other->setChecked(false);
    }
    refilterItems();
}

void OrdersItemsIdentifyDlg::subjectItemsOnly()
{
    KindOnly(m_subjectsOnly);
}

void OrdersItemsIdentifyDlg::familyItemsOnly()
{
    KindOnly(m_familiesOnly);
}

void OrdersItemsIdentifyDlg::folderItemsOnly()
{
    KindOnly(m_foldersOnly);
}

// A search replaces the filters: while there is text, rows show by match alone and the state boxes
// are disabled.
void OrdersItemsIdentifyDlg::searchItems(const QString& text)
{
    const bool searching = !text.isEmpty();
    // The boxes are switched only when a search begins or ends, not at each letter.
    if (searching != m_searching) {
        for (QCheckBox* box : m_stateBoxes)
            box->setEnabled(!searching);
        m_searching = searching;
    }
    if (!searching) {
        // m_searching is already false here; were it still set, refilterItems would return at once
        // and the rows would stay as the search left them.
        refilterItems();
        return;
    }
    std::set<int> matching;
    // Matches part of a cell's text, ignoring case, in all columns. The hidden order and contact
    // columns count too, so an order can be found by its number or by its contact.
    for (const QTableWidgetItem* cell : m_items->findItems(text, Qt::MatchContains))
        matching.insert(cell->row());
    for (int row = 0; row < m_items->rowCount(); ++row)
        m_items->setRowHidden(row, matching.count(row) == 0);
    PostRefresh();
}

void OrdersItemsIdentifyDlg::searchItemsClear()
{
    searchItems(QString());
}

// ---- navigation ------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::GotoNext(bool unidentifiedOnly)
{
    // Starts below the current row, or at row 0 when there is none, as the current row is then -1.
    // It does not wrap round at the end but beeps. Deferred and voided rows count as unidentified
    // here, since only StateIdentified is passed over.
    for (int row = m_items->currentRow() + 1; row < m_items->rowCount(); ++row) {
        if (IsVisibleRow(row) && (!unidentifiedOnly || RowState(row) != StateIdentified)) {
            m_items->selectRow(row);
            return;
        }
    }
    QApplication::beep();
}

// Mirror of GotoNext. Without a current row it starts at the end, so in a table of 10 rows at row
// 9; from row 0 there is nothing above and it beeps.
void OrdersItemsIdentifyDlg::GotoPrevious(bool unidentifiedOnly)
{
    const int current = m_items->currentRow();
    for (int row = current < 0 ? m_items->rowCount() - 1 : current - 1; row >= 0; --row) {
        if (IsVisibleRow(row) && (!unidentifiedOnly || RowState(row) != StateIdentified)) {
            m_items->selectRow(row);
            return;
        }
    }
    QApplication::beep();
}

void OrdersItemsIdentifyDlg::gotoNextItem()
{
    GotoNext(false);
    PostRefresh();
}

void OrdersItemsIdentifyDlg::gotoPreviousItem()
{
    GotoPrevious(false);
    PostRefresh();
}

void OrdersItemsIdentifyDlg::gotoNextUnidentifiedItem()
{
    GotoNext(true);
    PostRefresh();
}

void OrdersItemsIdentifyDlg::gotoPreviousUnidentifiedItem()
{
    GotoPrevious(true);
    PostRefresh();
}

// Follows the current row: shows its contact and order, loads its supplied data into the find
// fields and starts a find. A move between columns of the same row changes nothing.
void OrdersItemsIdentifyDlg::itemSelected(int row, int, int previousRow, int)
{
    if (row == previousRow)
        return;
    if (row < 0) {
        for (QLabel* label : m_contactLabels)
            label->clear();
        // No row is current, for instance after the table was emptied, so the iterator kept for
        // the previous row is dropped.
        m_iterator.reset();
    } else {
        m_contactLabels[0]->setText(m_items->item(row, ColContact)->text());
        m_contactLabels[1]->setText(m_items->item(row, ColOrder)->text());
        // The fields are filled before the find starts, so that they belong to the new row by
        // then.
        FillFindFields(RowSupplied(row));
        RunCommand([&] { StartFind(); });
    }
    PostRefresh();
}

// The selection and the current row change in separate signals, so the buttons are not set here
// but by a posted refresh that sees both.
void OrdersItemsIdentifyDlg::resetState()
{
    PostRefresh();
}

// Sets the buttons and the find side from the selection. The keys in eventFilter call the slots
// without asking these states, so a slot has to check its own conditions.
void OrdersItemsIdentifyDlg::UpdateActions()
{
    const std::vector<int> selected = SelectedRows();
    const int n = int(selected.size());
    const int f = FocusedRow();
    const bool hasRows = m_items->rowCount() > 0;
    // With several rows selected Confirm is enabled without looking at each one, because confirm
    // skips those without a suggestion. A single row needs a suggestion.
    m_buttons[QStringLiteral("Confirm")]->setEnabled(n > 1 || (f != -1 && RowSuggested(f)));
    m_buttons[QStringLiteral("Unidentify")]->setEnabled(n > 1 || (f != -1 && RowState(f) == StateIdentified));
    // Accept needs exactly one row to write to and a current row in the found table to take the
    // entity from.
    m_buttons[QStringLiteral("Accept")]->setEnabled(n <= 1 && f != -1 && m_found->currentRow() >= 0);
    m_buttons[QStringLiteral("Create")]->setEnabled(n > 0);
    m_buttons[QStringLiteral("Next")]->setEnabled(hasRows);
    m_buttons[QStringLiteral("Previous")]->setEnabled(hasRows);
    m_buttons[QStringLiteral("Defer")]->setEnabled(n > 0);
    m_buttons[QStringLiteral("Void")]->setEnabled(n > 0);
    // The find fields and the found table describe a single item, so they are disabled when no row
    // or several rows are selected.
    for (int page = 0; page < m_findPages->count(); ++page)
        m_findPages->widget(page)->setEnabled(n == 1);
    m_found->setEnabled(n == 1);
    m_buttons[QStringLiteral("Confirm All")]->setEnabled(true);
}

// Maps key presses in the watched widgets to the dialog's commands. Returning true uses up the
// key; returning false hands it on to the widget.
bool OrdersItemsIdentifyDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    // Only the search fields and their boxes count as the finder; the items search line does not,
    // so Tab there steps through the items.
    bool onFinder = false;
    for (const auto& [number, criterion] : m_criteria)
        onFinder = onFinder || watched == criterion.box || watched == criterion.edit;
    // The dialog's keys, with the command a key runs while Shift is held where it has one;
    // the tab keys step through the items except in the finder, where they go on to its fields.
    using Command = void (OrdersItemsIdentifyDlg::*)();
    // A key without a shifted command runs its plain one with Shift as well: Shift+F7 is
    // unidentify, but Shift+F6 is still accept. This also makes Backtab work, which comes with
    // Shift held.
    struct KeyCommand {
        int key;
        Command plain;
        Command shifted;
        bool inFinder;
    };
    static const KeyCommand kKeys[] = {
        {Qt::Key_Tab, &OrdersItemsIdentifyDlg::gotoNextItem, nullptr, false},
        {Qt::Key_Backtab, &OrdersItemsIdentifyDlg::gotoPreviousItem, nullptr, false},
        {Qt::Key_Up, &OrdersItemsIdentifyDlg::previousFound, nullptr, true},
        {Qt::Key_Down, &OrdersItemsIdentifyDlg::nextFound, nullptr, true},
        {Qt::Key_Return, &OrdersItemsIdentifyDlg::identify, nullptr, true},
        {Qt::Key_Enter, &OrdersItemsIdentifyDlg::identify, nullptr, true},
        {Qt::Key_F3, &OrdersItemsIdentifyDlg::gotoNextUnidentifiedItem, &OrdersItemsIdentifyDlg::gotoPreviousUnidentifiedItem, true},
        {Qt::Key_F5, &OrdersItemsIdentifyDlg::confirm, &OrdersItemsIdentifyDlg::confirmAll, true},
        {Qt::Key_F6, &OrdersItemsIdentifyDlg::accept, nullptr, true},
        {Qt::Key_F7, &OrdersItemsIdentifyDlg::defer, &OrdersItemsIdentifyDlg::unidentify, true},
        {Qt::Key_F8, &OrdersItemsIdentifyDlg::voided, nullptr, true},
    };
    for (const KeyCommand& each : kKeys) {
        if (each.key != key->key())
            continue;
        // Left to the widget, so Tab and Backtab move the focus between the search fields as
        // usual.
        if (onFinder && !each.inFinder)
            return false;
        (this->*(shift && each.shifted ? each.shifted : each.plain))();
        // Enter ends here and does not reach QDialog, which would press its default button.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- settings --------------------------------------------------------------------------------

namespace {

// Makes a key part from a box's label by dropping the ampersand and the spaces. The Subject page's
// first box gives Lastname, and its whole setting is called FindSubjectLastname.
QString BoxKeyText(const QCheckBox& box)
{
    return box.text().remove(QLatin1Char('&')).remove(QLatin1Char(' '));
}

// In the order of m_stateBoxes; both are walked with the same index when loading and saving.
const char* const kStateKeys[] = {"ShowUnidentified", "ShowDeferred", "ShowVoided", "ShowIdentified"};

} // namespace

// Restores what SaveSettings wrote. The check marks act through their signals as if clicked, which
// is harmless in the constructor because the table is still empty.
void OrdersItemsIdentifyDlg::LoadSettings()
{
    QSettings settings;
    const QVariant splitter = settings.value(SettingsKey(QStringLiteral("MainSplitter")));
    // Without a stored value the splitter keeps the stretch given in the constructor; the header
    // and the page splitters below keep their built layout in the same way.
    if (splitter.isValid())
        m_mainSplitter->restoreState(splitter.toByteArray());
    const QVariant header = settings.value(SettingsKey(QStringLiteral("ItemsTableHeader")));
    // The header state holds the widths of the columns and also which of them are hidden.
    if (header.isValid())
        m_items->horizontalHeader()->restoreState(header.toByteArray());
    for (int i = 0; i < 4; ++i)
        m_stateBoxes[i]->setChecked(settings.value(SettingsKey(QString::fromLatin1(kStateKeys[i])), true).toBool());
    m_subjectsOnly->setChecked(settings.value(SettingsKey(QStringLiteral("SubjectsOnly")), true).toBool());
    m_familiesOnly->setChecked(settings.value(SettingsKey(QStringLiteral("FamiliesOnly")), true).toBool());
    m_foldersOnly->setChecked(settings.value(SettingsKey(QStringLiteral("FoldersOnly")), true).toBool());
    for (const auto& [number, criterion] : m_criteria)
        criterion.box->setChecked(
            settings.value(SettingsKey(QStringLiteral("Find") + criterion.kind + BoxKeyText(*criterion.box)), true)
                .toBool());
    for (const auto& [kind, splitter] : m_pageSplitters) {
        const QVariant state = settings.value(SettingsKey(kind + QStringLiteral("Splitter")));
        if (state.isValid())
            splitter->restoreState(state.toByteArray());
    }
}

// The keys have to stay the same as in LoadSettings, or a value would be written and never read
// back.
void OrdersItemsIdentifyDlg::SaveSettings()
{
    QSettings settings;
    settings.setValue(SettingsKey(QStringLiteral("MainSplitter")), m_mainSplitter->saveState());
    for (int i = 0; i < 4; ++i)
        settings.setValue(SettingsKey(QString::fromLatin1(kStateKeys[i])), m_stateBoxes[i]->isChecked());
    settings.setValue(SettingsKey(QStringLiteral("SubjectsOnly")), m_subjectsOnly->isChecked());
    settings.setValue(SettingsKey(QStringLiteral("FamiliesOnly")), m_familiesOnly->isChecked());
    settings.setValue(SettingsKey(QStringLiteral("FoldersOnly")), m_foldersOnly->isChecked());
    settings.setValue(SettingsKey(QStringLiteral("ItemsTableHeader")), m_items->horizontalHeader()->saveState());
    for (const auto& [number, criterion] : m_criteria)
        settings.setValue(SettingsKey(QStringLiteral("Find") + criterion.kind + BoxKeyText(*criterion.box)),
                          criterion.box->isChecked());
    for (const auto& [kind, splitter] : m_pageSplitters)
        settings.setValue(SettingsKey(kind + QStringLiteral("Splitter")), splitter->saveState());
}

// ---- access for the orders page and tests ----------------------------------------------------

QTableWidget& OrdersItemsIdentifyDlg::ItemsTable() const
{
    return *m_items;
}

QTableWidget& OrdersItemsIdentifyDlg::FoundTable() const
{
    return *m_found;
}

QCheckBox& OrdersItemsIdentifyDlg::StateBox(int state) const
{
    // The index runs from 0 to 3 in the order the boxes were created: unidentified, deferred,
    // voided, identified.
    return *m_stateBoxes[state];
}

// Any type other than Subject and Family gives the folders box.
QCheckBox& OrdersItemsIdentifyDlg::KindBox(int type) const
{
    return type == COrderObject::Subject ? *m_subjectsOnly : type == COrderObject::Family ? *m_familiesOnly : *m_foldersOnly;
}

// The number is the position in kCriteria, 0 to 8; at() throws std::out_of_range for any other.
QCheckBox& OrdersItemsIdentifyDlg::CriterionBox(int number) const
{
    return *m_criteria.at(number).box;
}

QLineEdit& OrdersItemsIdentifyDlg::CriterionEdit(int number) const
{
    return *m_criteria.at(number).edit;
}

QLineEdit& OrdersItemsIdentifyDlg::SearchEdit() const
{
    return *m_search;
}

// The text is the key the button was stored under, such as Confirm All or Done. An unknown text
// throws instead of adding an empty entry, as the [] operator would.
QPushButton& OrdersItemsIdentifyDlg::Button(const QString& text) const
{
    return *m_buttons.at(text);
}
