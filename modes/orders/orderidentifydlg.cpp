#include "modes/orders/orderidentifydlg.h"

#include "document/core/document.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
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

namespace {

CStringW Trimmed(const CStringW& text)
{
    return AsCString(AsQString(text).trimmed());
}

// The dialog's own events, registered once.
QEvent::Type RefreshEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
QEvent::Type SuggestEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
QEvent::Type FindEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The state icons, each loaded once and shared.
const QIcon& StateIcon(const QString& name)
{
    static std::map<QString, QIcon> icons;
    auto found = icons.find(name);
    if (found == icons.end())
        found = icons.emplace(name, LoadPngIcon(name)).first;
    return found->second;
}

QString SettingsKey(const QString& name)
{
    return QStringLiteral("OrdersItemsIdentify/%1").arg(name);
}

const QString kSelectionStyle = QStringLiteral("selection-background-color: lightgray; selection-color: black");

// ---- cells -----------------------------------------------------------------------------------

class OrderTableWidgetItem : public QTableWidgetItem {
public:
    OrderTableWidgetItem(const QDateTime& created, const CStringW& orderId, const CStringW& itemKey, int index)
        : m_created(created), m_orderId(orderId), m_itemKey(itemKey), m_index(index)
    {
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        const auto& o = static_cast<const OrderTableWidgetItem&>(other);
        if (m_created != o.m_created)
            return m_created < o.m_created;
        if (m_orderId != o.m_orderId)
            return m_orderId < o.m_orderId;
        return m_index < o.m_index;
    }
    const CStringW& ItemKey() const { return m_itemKey; }

private:
    QDateTime m_created;
    CStringW m_orderId;
    CStringW m_itemKey;
    int m_index;
};

class ContactTableWidgetItem : public QTableWidgetItem {
public:
    explicit ContactTableWidgetItem(const COrderItemIdentifyContact& contact) : m_contact(contact)
    {
        setText(AsQString(contact.GetDisplayText()));
    }

private:
    COrderItemIdentifyContact m_contact;
};

class ObjectTableWidgetItem : public QTableWidgetItem {
public:
    explicit ObjectTableWidgetItem(std::unique_ptr<COrderItemIdentifiyObject> object) : m_object(std::move(object))
    {
        setText(AsQString(m_object->GetDisplayText()));
    }
    const COrderItemIdentifiyObject& Object() const { return *m_object; }

private:
    std::unique_ptr<COrderItemIdentifiyObject> m_object;
};

class IdentifiedTableWidgetItem : public QTableWidgetItem {
public:
    explicit IdentifiedTableWidgetItem(CTheDocument& document) : m_document(document) {}

    void SetIcon(const QString& name)
    {
        m_icon = name;
        setIcon(name.isEmpty() ? QIcon() : StateIcon(name));
    }
    void ConfirmSuggestion()
    {
        state = OrdersItemsIdentifyDlg::StateIdentified;
        suggested = false;
        SetIcon(QStringLiteral("IdentifyIdentified"));
    }
    void SetIdentified(const COrderObject& object)
    {
        state = OrdersItemsIdentifyDlg::StateIdentified;
        reference = object;
        setText(AsQString(m_document.GetObjectDisplayName(object)));
        SetIcon(QStringLiteral("IdentifyIdentified"));
    }
    void SetSuggestion(const COrderObject& object)
    {
        state = OrdersItemsIdentifyDlg::StateUnidentified;
        reference = object;
        suggested = true;
        setText(AsQString(m_document.GetObjectDisplayName(object)));
        SetIcon(QStringLiteral("IdentifySuggested"));
    }
    const QString& IconName() const { return m_icon; }

    bool suggested = false;
    int state = OrdersItemsIdentifyDlg::StateNone;
    COrderObject reference;

private:
    CTheDocument& m_document;
    QString m_icon;
};

class FoundTableWidgetItem : public QTableWidgetItem {
public:
    FoundTableWidgetItem(const COrderObject& object, const QString& text, int sequence)
        : reference(object), sortText(text), sequence(sequence)
    {
        setText(text);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool SortsBefore(const FoundTableWidgetItem& other) const
    {
        const int order = sortText.compare(other.sortText, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : sequence < other.sequence;
    }

    COrderObject reference;
    QString sortText;
    int sequence;
};

void MakeReadOnly(QTableWidgetItem* cell)
{
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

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

// The found list merges each search's results into the rows of the one before.
class OrdersItemsIdentifyDlg::FoundTableWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    // A new search: its results are placed from the top, over the rows of the last one.
    void ResetCounters()
    {
        resultCounter = 0;
        sequenceCounter = 0;
    }

    FoundTableWidgetItem* Cell(int row) const { return static_cast<FoundTableWidgetItem*>(item(row, 0)); }

    void AddResult(COrderItemIdentifyIterator& iterator)
    {
        auto* cell = new FoundTableWidgetItem(iterator.GetCandidate(), AsQString(iterator.GetCandidateText()), sequenceCounter++);
        while (resultCounter < rowCount() && Cell(resultCounter)->SortsBefore(*cell))
            removeRow(resultCounter);
        const int n = resultCounter++;
        if (n < rowCount()) {
            const FoundTableWidgetItem* there = Cell(n);
            if (there->reference.kind == cell->reference.kind && there->reference.key.text() == cell->reference.key.text()) {
                delete cell;
                return;
            }
        }
        insertRow(n);
        setItem(n, 0, cell);
    }

    int resultCounter = 0;
    int sequenceCounter = 0;
};

// ---- construction ----------------------------------------------------------------------------

OrdersItemsIdentifyDlg::OrdersItemsIdentifyDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document)
{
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

OrdersItemsIdentifyDlg::~OrdersItemsIdentifyDlg()
{
    SaveSettings();
}

QWidget* OrdersItemsIdentifyDlg::BuildItemsPanel()
{
    auto* group = new QGroupBox(QStringLiteral("Order entities"));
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
    connect(m_search, &QLineEdit::textEdited, this, &OrdersItemsIdentifyDlg::searchItems);
    connect(clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        searchItemsClear();
    });

    auto* stateRow = new QHBoxLayout;
    const char* stateTexts[] = {"&Unidentified", "&Deferred", "&Voided", "Id&entified"};
    for (int i = 0; i < 4; ++i) {
        m_stateBoxes[i] = new QCheckBox(QString::fromLatin1(stateTexts[i]));
        m_stateBoxes[i]->setChecked(true);
        noFocus(m_stateBoxes[i]);
        stateRow->addWidget(m_stateBoxes[i]);
        connect(m_stateBoxes[i], &QCheckBox::stateChanged, this, &OrdersItemsIdentifyDlg::refilterItems);
    }
    stateRow->addStretch();

    m_items = new QTableWidget(0, 4);
    m_items->setHorizontalHeaderLabels(
        {QStringLiteral("Order"), QStringLiteral("Contact"), QStringLiteral("Supplied"), QStringLiteral("Identified")});
    m_items->setSortingEnabled(false);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_items->setWordWrap(true);
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_items->horizontalHeader()->setStretchLastSection(true);
    m_items->horizontalHeader()->setHighlightSections(false);
    m_items->verticalHeader()->setHighlightSections(false);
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

    m_items->installEventFilter(this);
    for (QCheckBox* box : m_stateBoxes)
        box->installEventFilter(this);
    m_search->installEventFilter(this);
    return group;
}

QWidget* OrdersItemsIdentifyDlg::BuildFindPanel()
{
    auto* group = new QGroupBox(QStringLiteral("Find"));
    m_findPages = new QStackedLayout;
    QSplitter* page = nullptr;
    QString pageKind;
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
        page->setCollapsible(page->count() - 1, false);
        m_criteria[number] = Criterion{kind, box, edit};
        connect(box, &QCheckBox::stateChanged, this, [this, edit] {
            findChanged();
            edit->setFocus();
        });
        connect(edit, &QLineEdit::textEdited, this, [this, box] {
            box->setCheckedTrue();
            findChanged();
        });
        box->installEventFilter(this);
        edit->installEventFilter(this);
    }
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
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const bool wasDisabled = owner && !owner->isEnabled();
    if (owner)
        owner->setEnabled(false);
    // The dialog itself stays usable: a disabled owner would disable its child dialog too.
    setEnabled(true);
    int result = QDialog::Rejected;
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

int OrdersItemsIdentifyDlg::exec()
{
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - rect().center());
    }
    FillItems();
    refilterItems();
    m_buttons[QStringLiteral("Confirm All")]->setFocus();
    // The base shows the dialog itself: shown before, it would not be modal.
    const int result = QDialog::exec();
    hide();
    return result;
}

void OrdersItemsIdentifyDlg::PostRefresh()
{
    QCoreApplication::postEvent(this, new QEvent(RefreshEventType()));
}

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
    m_items->setRowCount(0);
    const QLocale locale = UserLocale();
    for (const CStringW& key : m_document.GetOrders()) {
        const COrder order = m_document.GetOrder(key);
        const int n = order.Items.size();
        for (int i = 0; i < n; ++i) {
            const COrderItem& item = order.Items.at(i);
            if (!item.Identification && !item.HasContact())
                continue;
            const CStringW orderId = m_document.GetOrderIDByKey(order.OrderKey);
            QString text = locale.toString(order.OrderCreated, QLocale::ShortFormat) + QLatin1Char(' ') + AsQString(orderId) +
                QStringLiteral(": ");
            if (n > 1)
                text += QStringLiteral("(%1 of %2) ").arg(i + 1).arg(n);
            text += AsQString(m_document.GetPackageTitle(item.PackageKey));
            if (item.Copies > 1)
                text += QStringLiteral(" x%1").arg(item.Copies);
            auto* orderCell = new OrderTableWidgetItem(order.OrderCreated, orderId, item.OrderItemKey, i);
            orderCell->setText(text);
            auto* contactCell = new ContactTableWidgetItem(item.GetContact());
            auto* suppliedCell = new ObjectTableWidgetItem(item.GetIdentification().Clone());

            auto* identified = new IdentifiedTableWidgetItem(m_document);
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
            QTableWidgetItem* cells[] = {orderCell, contactCell, suppliedCell, identified};
            for (int column = 0; column < 4; ++column) {
                MakeReadOnly(cells[column]);
                m_items->setItem(row, column, cells[column]);
            }
        }
    }
    m_items->sortItems(ColOrder, Qt::AscendingOrder);
    QCoreApplication::postEvent(this, new QEvent(SuggestEventType()));
}

namespace {

IdentifiedTableWidgetItem& IdentifiedCell(const QTableWidget& table, int row)
{
    return *static_cast<IdentifiedTableWidgetItem*>(table.item(row, OrdersItemsIdentifyDlg::ColIdentified));
}

} // namespace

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

std::vector<int> OrdersItemsIdentifyDlg::SelectedRows() const
{
    std::set<int> rows;
    for (const QTableWidgetItem* cell : m_items->selectedItems())
        if (IsVisibleRow(cell->row()))
            rows.insert(cell->row());
    return std::vector<int>(rows.begin(), rows.end());
}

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
    bool visible = (m_stateBoxes[0]->isChecked() && s != StateIdentified && s != StateVoided) ||
        (m_stateBoxes[1]->isChecked() && s == StateDeferred) || (m_stateBoxes[2]->isChecked() && s == StateVoided) ||
        (m_stateBoxes[3]->isChecked() && s == StateIdentified);
    if ((m_subjectsOnly->isChecked() && t != COrderObject::Subject) ||
        (m_familiesOnly->isChecked() && t != COrderObject::Family) ||
        (m_foldersOnly->isChecked() && t != COrderObject::Folder))
        visible = false;
    m_items->setRowHidden(row, !visible);
}

void OrdersItemsIdentifyDlg::refilterItems()
{
    if (m_searching)
        return;
    for (int row = 0; row < m_items->rowCount(); ++row)
        refilterItem(row);
    PostRefresh();
}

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

void OrdersItemsIdentifyDlg::searchItems(const QString& text)
{
    const bool searching = !text.isEmpty();
    if (searching != m_searching) {
        for (QCheckBox* box : m_stateBoxes)
            box->setEnabled(!searching);
        m_searching = searching;
    }
    if (!searching) {
        refilterItems();
        return;
    }
    std::set<int> matching;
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
    for (int row = m_items->currentRow() + 1; row < m_items->rowCount(); ++row) {
        if (IsVisibleRow(row) && (!unidentifiedOnly || RowState(row) != StateIdentified)) {
            m_items->selectRow(row);
            return;
        }
    }
    QApplication::beep();
}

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

void OrdersItemsIdentifyDlg::itemSelected(int row, int, int previousRow, int)
{
    if (row == previousRow)
        return;
    if (row < 0) {
        for (QLabel* label : m_contactLabels)
            label->clear();
        m_iterator.reset();
    } else {
        m_contactLabels[0]->setText(m_items->item(row, ColContact)->text());
        m_contactLabels[1]->setText(m_items->item(row, ColOrder)->text());
        FillFindFields(RowSupplied(row));
        RunCommand([&] { StartFind(); });
    }
    PostRefresh();
}

void OrdersItemsIdentifyDlg::resetState()
{
    PostRefresh();
}

void OrdersItemsIdentifyDlg::UpdateActions()
{
    const std::vector<int> selected = SelectedRows();
    const int n = int(selected.size());
    const int f = FocusedRow();
    const bool hasRows = m_items->rowCount() > 0;
    m_buttons[QStringLiteral("Confirm")]->setEnabled(n > 1 || (f != -1 && RowSuggested(f)));
    m_buttons[QStringLiteral("Unidentify")]->setEnabled(n > 1 || (f != -1 && RowState(f) == StateIdentified));
    m_buttons[QStringLiteral("Accept")]->setEnabled(n <= 1 && f != -1 && m_found->currentRow() >= 0);
    m_buttons[QStringLiteral("Create")]->setEnabled(n > 0);
    m_buttons[QStringLiteral("Next")]->setEnabled(hasRows);
    m_buttons[QStringLiteral("Previous")]->setEnabled(hasRows);
    m_buttons[QStringLiteral("Defer")]->setEnabled(n > 0);
    m_buttons[QStringLiteral("Void")]->setEnabled(n > 0);
    for (int page = 0; page < m_findPages->count(); ++page)
        m_findPages->widget(page)->setEnabled(n == 1);
    m_found->setEnabled(n == 1);
    m_buttons[QStringLiteral("Confirm All")]->setEnabled(true);
}

bool OrdersItemsIdentifyDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    bool onFinder = false;
    for (const auto& [number, criterion] : m_criteria)
        onFinder = onFinder || watched == criterion.box || watched == criterion.edit;
    switch (key->key()) {
    case Qt::Key_Tab:
        if (onFinder)
            return false;
        gotoNextItem();
        return true;
    case Qt::Key_Backtab:
        if (onFinder)
            return false;
        gotoPreviousItem();
        return true;
    case Qt::Key_Up:
        previousFound();
        return true;
    case Qt::Key_Down:
        nextFound();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        identify();
        return true;
    case Qt::Key_F3:
        if (shift)
            gotoPreviousUnidentifiedItem();
        else
            gotoNextUnidentifiedItem();
        return true;
    case Qt::Key_F5:
        if (shift)
            confirmAll();
        else
            confirm();
        return true;
    case Qt::Key_F6:
        accept();
        return true;
    case Qt::Key_F7:
        if (shift)
            unidentify();
        else
            defer();
        return true;
    case Qt::Key_F8:
        voided();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// ---- settings --------------------------------------------------------------------------------

namespace {

QString BoxKeyText(const QCheckBox& box)
{
    return box.text().remove(QLatin1Char('&')).remove(QLatin1Char(' '));
}

const char* const kStateKeys[] = {"ShowUnidentified", "ShowDeferred", "ShowVoided", "ShowIdentified"};

} // namespace

void OrdersItemsIdentifyDlg::LoadSettings()
{
    QSettings settings;
    const QVariant splitter = settings.value(SettingsKey(QStringLiteral("MainSplitter")));
    if (splitter.isValid())
        m_mainSplitter->restoreState(splitter.toByteArray());
    const QVariant header = settings.value(SettingsKey(QStringLiteral("ItemsTableHeader")));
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

// ---- proposals -------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::SuggestStep()
{
    while (m_suggestCursor < m_items->rowCount() &&
           (RowState(m_suggestCursor) == StateIdentified || RowSuggested(m_suggestCursor)))
        ++m_suggestCursor;
    if (m_suggestCursor >= m_items->rowCount())
        return;
    const int row = m_suggestCursor++;
    // The next step is posted first, so that a failing row does not end the pass.
    QCoreApplication::postEvent(this, new QEvent(SuggestEventType()));
    SuggestRow(row);
}

void OrdersItemsIdentifyDlg::SuggestRow(int row)
{
    const COrderItemIdentifiyObject& supplied = RowSupplied(row);
    COrderObject found;
    switch (supplied.GetType()) {
    case COrderObject::Subject:
        found = SuggestSubject(supplied);
        break;
    case COrderObject::Family:
        found = SuggestFamily(supplied);
        break;
    case COrderObject::Folder:
        found = SuggestFolder(supplied);
        break;
    default:
        return;
    }
    if (found.kind == COrderObject::None || found.key.IsEmpty())
        return;
    IdentifiedCell(*m_items, row).SetSuggestion(found);
}

COrderObject OrdersItemsIdentifyDlg::UniqueMatch(COrderItemIdentifyIterator* iterator)
{
    if (!iterator || !iterator->Next())
        return COrderObject();
    const COrderObject first = iterator->GetCandidate();
    if (iterator->Next())
        return COrderObject();
    return first;
}

COrderObject OrdersItemsIdentifyDlg::FirstUnique(const std::vector<std::unique_ptr<COrderItemIdentifiyObject>>& patterns)
{
    for (const auto& pattern : patterns) {
        const std::unique_ptr<COrderItemIdentifyIterator> iterator = m_document.CreateOrderItemIdentifyIterator(*pattern);
        const COrderObject found = UniqueMatch(iterator.get());
        if (found.kind != COrderObject::None && !found.key.IsEmpty())
            return found;
    }
    return COrderObject();
}

COrderObject OrdersItemsIdentifyDlg::SuggestSubject(const COrderItemIdentifiyObject& supplied)
{
    const auto& subject = static_cast<const COrderItemIdentifiySubject&>(supplied);
    const CStringW l = Trimmed(subject.GetLastname()), f = Trimmed(subject.GetFirstname()),
                   i = Trimmed(subject.GetID()), d = Trimmed(subject.GetFolder());
    const CStringW none;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> patterns;
    auto add = [&](const CStringW& last, const CStringW& first, const CStringW& id, const CStringW& folder) {
        patterns.push_back(std::make_unique<COrderItemIdentifiySubject>(last, first, id, folder, none));
    };
    add(l, f, i, d);
    add(f, l, i, d);
    if (!d.empty()) {
        add(l, f, i, none);
        add(f, l, i, none);
    }
    if (!i.empty()) {
        add(l, f, none, d);
        add(f, l, none, d);
    }
    if (!d.empty() && !i.empty()) {
        add(l, f, none, none);
        add(f, l, none, none);
    }
    return FirstUnique(patterns);
}

namespace {

// The six steps that family and folder share: name and ID, swapped, then each alone in
// either place.
template <class Make>
std::vector<std::unique_ptr<COrderItemIdentifiyObject>> NameAndIdPatterns(const CStringW& n, const CStringW& i,
                                                                          Make make)
{
    const CStringW none;
    std::vector<std::unique_ptr<COrderItemIdentifiyObject>> patterns;
    patterns.push_back(make(n, i));
    patterns.push_back(make(i, n));
    if (!i.empty()) {
        patterns.push_back(make(n, none));
        patterns.push_back(make(none, n));
        patterns.push_back(make(i, none));
        patterns.push_back(make(none, i));
    }
    return patterns;
}

} // namespace

COrderObject OrdersItemsIdentifyDlg::SuggestFamily(const COrderItemIdentifiyObject& supplied)
{
    const auto& family = static_cast<const COrderItemIdentifiyFamily&>(supplied);
    return FirstUnique(NameAndIdPatterns(Trimmed(family.GetName()), Trimmed(family.GetID()),
                                         [](const CStringW& name, const CStringW& id) {
                                             return std::make_unique<COrderItemIdentifiyFamily>(name, CStringW(), id,
                                                                                                CStringW(), CStringW());
                                         }));
}

COrderObject OrdersItemsIdentifyDlg::SuggestFolder(const COrderItemIdentifiyObject& supplied)
{
    const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(supplied);
    return FirstUnique(NameAndIdPatterns(Trimmed(folder.GetName()), Trimmed(folder.GetID()),
                                         [](const CStringW& name, const CStringW& id) {
                                             return std::make_unique<COrderItemIdentifiyFolder>(name, id, CStringW(),
                                                                                                CStringW());
                                         }));
}

// ---- the finder ------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::FillFindFields(const COrderItemIdentifiyObject& supplied)
{
    auto set = [this](int number, const CStringW& text) { m_criteria.at(number).edit->setText(AsQString(text).trimmed()); };
    switch (supplied.GetType()) {
    case COrderObject::Subject: {
        const auto& subject = static_cast<const COrderItemIdentifiySubject&>(supplied);
        set(0, subject.GetLastname());
        set(1, subject.GetFirstname());
        set(2, subject.GetID());
        set(3, subject.GetFolder());
        m_findPage = PageSubject;
        break;
    }
    case COrderObject::Family: {
        const auto& family = static_cast<const COrderItemIdentifiyFamily&>(supplied);
        set(4, family.GetName());
        set(5, family.GetID());
        set(6, family.GetFolder());
        m_findPage = PageFamily;
        break;
    }
    case COrderObject::Folder: {
        const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(supplied);
        set(7, folder.GetName());
        set(8, folder.GetID());
        m_findPage = PageFolder;
        break;
    }
    default:
        return;
    }
    m_findPages->setCurrentIndex(m_findPage);
}

QString OrdersItemsIdentifyDlg::CriterionText(int number) const
{
    const Criterion& criterion = m_criteria.at(number);
    return criterion.box->isChecked() ? criterion.edit->text() : QString();
}

void OrdersItemsIdentifyDlg::StartFind()
{
    auto c = [this](int number) { return AsCString(CriterionText(number)); };
    const CStringW none;
    std::unique_ptr<COrderItemIdentifiyObject> pattern;
    switch (m_findPage) {
    case PageSubject:
        pattern = std::make_unique<COrderItemIdentifiySubject>(c(0), c(1), c(2), c(3), none);
        break;
    case PageFamily:
        pattern = std::make_unique<COrderItemIdentifiyFamily>(c(4), none, c(5), c(6), none);
        break;
    default:
        pattern = std::make_unique<COrderItemIdentifiyFolder>(c(7), c(8), none, none);
        break;
    }
    m_iterator.reset();
    m_iterator = m_document.CreateOrderItemIdentifyIterator(*pattern);
    m_found->ResetCounters();
    QCoreApplication::postEvent(this, new QEvent(FindEventType()));
}

void OrdersItemsIdentifyDlg::FindStep()
{
    if (!m_iterator)
        return;
    if (!m_iterator->Next()) {
        m_iterator.reset();
        while (m_found->rowCount() > m_found->resultCounter)
            m_found->removeRow(m_found->rowCount() - 1);
        if (m_found->rowCount() == 1)
            m_found->selectRow(0);
        return;
    }
    m_found->AddResult(*m_iterator);
    QCoreApplication::postEvent(this, new QEvent(FindEventType()));
}

void OrdersItemsIdentifyDlg::findChanged()
{
    m_iterator.reset();
    RunCommand([&] { StartFind(); });
}

void OrdersItemsIdentifyDlg::foundSelected(int)
{
    PostRefresh();
}

void OrdersItemsIdentifyDlg::StepFound(bool forward)
{
    if (SelectedRows().size() != 1)
        return;
    const int current = m_found->currentRow();
    const int count = m_found->rowCount();
    if (forward) {
        for (int row = current < 0 ? 0 : current + 1; row < count; ++row)
            if (!m_found->isRowHidden(row)) {
                m_found->selectRow(row);
                return;
            }
    } else {
        for (int row = current < 0 ? count - 1 : current - 1; row >= 0; --row)
            if (!m_found->isRowHidden(row)) {
                m_found->selectRow(row);
                return;
            }
    }
    QApplication::beep();
}

void OrdersItemsIdentifyDlg::nextFound()
{
    StepFound(true);
}

void OrdersItemsIdentifyDlg::previousFound()
{
    StepFound(false);
}

// ---- actions ---------------------------------------------------------------------------------

void OrdersItemsIdentifyDlg::Store(int row, int status, const COrderObject& reference)
{
    m_document.SetOrderItemIdentified(RowItemKey(row), status, reference);
}

void OrdersItemsIdentifyDlg::FinishAction()
{
    GotoNext(true);
    PostRefresh();
    m_items->setFocus();
}

void OrdersItemsIdentifyDlg::confirm()
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            if (!cell.suggested)
                continue;
            cell.ConfirmSuggestion();
            Store(row, StateIdentified, cell.reference);
            refilterItem(row);
        }
    });
    FinishAction();
}

void OrdersItemsIdentifyDlg::confirmAll()
{
    if (PromptMessageBox(QStringLiteral("Are you sure you want to confirm all?"), windowTitle(),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunCommand([&] {
        for (int row = 0; row < m_items->rowCount(); ++row) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            if (cell.state == StateIdentified || !cell.suggested || cell.state == StateDeferred)
                continue;
            cell.ConfirmSuggestion();
            Store(row, StateIdentified, cell.reference);
        }
    });
    refilterItems();
    FinishAction();
}

void OrdersItemsIdentifyDlg::accept()
{
    const int found = m_found->currentRow();
    const int row = FocusedRow();
    if (found >= 0 && row != -1) {
        RunCommand([&] {
            const COrderObject reference = m_found->Cell(found)->reference;
            IdentifiedCell(*m_items, row).SetIdentified(reference);
            Store(row, StateIdentified, reference);
            refilterItem(row);
        });
    }
    gotoNextUnidentifiedItem();
    PostRefresh();
    m_items->setFocus();
}

void OrdersItemsIdentifyDlg::identify()
{
    const int row = FocusedRow();
    if (row == -1)
        return;
    const int found = m_found->currentRow();
    if (found < 0) {
        if (RowSuggested(row))
            confirm();
        return;
    }
    const COrderObject foundReference = m_found->Cell(found)->reference;
    const COrderObject rowReference = RowReference(row);
    if (RowSuggested(row) &&
        (foundReference.kind != rowReference.kind || foundReference.key.text() != rowReference.key.text())) {
        PromptMessageBox(QStringLiteral("The entity you have found does not match what has been selected.\n\nClick on "
                                        "Confirm to identify with the suggested entity or Accept for the found entity."),
                         windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    accept();
}

void OrdersItemsIdentifyDlg::defer()
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            cell.state = StateDeferred;
            cell.SetIcon(QStringLiteral("IdentifyDeferred"));
            Store(row, StateDeferred, COrderObject());
            refilterItem(row);
        }
    });
    FinishAction();
}

void OrdersItemsIdentifyDlg::voided()
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            cell.state = StateVoided;
            cell.SetIcon(QStringLiteral("IdentifyVoided"));
            Store(row, StateVoided, COrderObject());
            refilterItem(row);
        }
    });
    FinishAction();
}

void OrdersItemsIdentifyDlg::unidentify()
{
    RunCommand([&] {
        for (int row : SelectedRows()) {
            IdentifiedTableWidgetItem& cell = IdentifiedCell(*m_items, row);
            cell.state = StateUnidentified;
            cell.reference.key = CObjectID();
            cell.suggested = false;
            cell.setText(QString());
            cell.SetIcon(QString());
            SuggestRow(row);
            Store(row, StateUnidentified, COrderObject());
            refilterItem(row);
        }
    });
    FinishAction();
}

// Rows whose supplied data is the same (equal, non-empty signatures) take the new entity
// too; a row without a signature carries nothing to the others, since every row without
// supplied data shares its empty signature.
void OrdersItemsIdentifyDlg::create()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.size() > 1 &&
        PromptMessageBox(QStringLiteral("Are you sure you want to create for all selected?"), windowTitle(),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunCommand([&] {
        for (int g : selected) {
            if (!IsVisibleRow(g) || RowState(g) == StateIdentified)
                continue;
            const COrderObject reference = CreateEntity(g);
            if (reference.kind == COrderObject::None || reference.key.IsEmpty())
                continue;
            const CStringW signature = RowSupplied(g).GetSignature();
            for (int i = 0; i < m_items->rowCount(); ++i) {
                if (!IsVisibleRow(i) || RowState(i) == StateIdentified)
                    continue;
                if (i != g && (signature.empty() || RowSupplied(i).GetSignature() != signature))
                    continue;
                IdentifiedCell(*m_items, i).SetIdentified(reference);
                Store(i, StateIdentified, reference);
            }
        }
        if (const int focused = FocusedRow(); focused != -1)
            refilterItem(focused);
    });
    FinishAction();
}

namespace {

// A text value for the field of the special kind, when the kind's fields have one.
void SetSpecial(CDetailsValues& values, const CDetailsFields& fields, LONG special, const CStringW& text)
{
    if (fields.HasSpecialField(special))
        values.SetValue(fields.GetBySpecial(special).Id, VariantFromQString(AsQString(text)));
}

} // namespace

COrderObject OrdersItemsIdentifyDlg::CreateEntity(int row)
{
    if (row == -1 || RowState(row) == StateIdentified)
        return COrderObject();
    const COrderItemIdentifiyObject& supplied = RowSupplied(row);
    CDetailsValues values;
    switch (supplied.GetType()) {
    case COrderObject::Folder: {
        const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(supplied);
        SetSpecial(values, m_document.GetFolderDetailFields(), DetailSpecialUnique, folder.GetID());
        return COrderObject(COrderObject::Folder,
                            m_document.AddFolder(CObjectID(), Trimmed(folder.GetName()), values));
    }
    case COrderObject::Subject: {
        const auto& subject = static_cast<const COrderItemIdentifiySubject&>(supplied);
        const CDetailsFields fields = m_document.GetItemDetailFields();
        SetSpecial(values, fields, DetailSpecialUnique, subject.GetID());
        SetSpecial(values, fields, DetailSpecialFirstName, subject.GetFirstname());
        SetSpecial(values, fields, DetailSpecialLastName, subject.GetLastname());
        return COrderObject(COrderObject::Subject,
                            m_document.AddItemWithValues(FindFolderByName(subject.GetFolder()), CStringW(), values));
    }
    case COrderObject::Family: {
        const auto& family = static_cast<const COrderItemIdentifiyFamily&>(supplied);
        SetSpecial(values, m_document.GetFamilyDetailFields(), DetailSpecialUnique, family.GetID());
        CStringW name = Trimmed(family.GetName());
        if (!family.GetMembers().empty())
            name += u" (" + family.GetMembers() + u")";
        return COrderObject(COrderObject::Family,
                            m_document.AddFamily(CObjectID(), FindFolderByName(family.GetFolder()), name, values));
    }
    default:
        return COrderObject();
    }
}

CObjectID OrdersItemsIdentifyDlg::FindFolderByName(const CStringW& text)
{
    const QString wanted = AsQString(text).trimmed();
    if (wanted.isEmpty())
        return CObjectID();
    CObjectID match;
    for (const CObjectID& folder : m_document.GetFolders()) {
        if (AsQString(m_document.GetFolderName(folder)).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (!match.IsEmpty())
            return CObjectID();
        match = folder;
    }
    return match;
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
    return *m_stateBoxes[state];
}

QCheckBox& OrdersItemsIdentifyDlg::KindBox(int type) const
{
    return type == COrderObject::Subject ? *m_subjectsOnly : type == COrderObject::Family ? *m_familiesOnly : *m_foldersOnly;
}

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

QPushButton& OrdersItemsIdentifyDlg::Button(const QString& text) const
{
    return *m_buttons.at(text);
}
