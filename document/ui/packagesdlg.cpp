/*
 * Edits a price list in two grids, packages above and components below, and writes it back to
 * m_packages only on OK. The constructor sets up the grids and fills them from the list; after
 * that the table items hold the working state, and the buttons add, remove and swap rows there. A
 * price sits in its cell twice, as text to show and as an integer amount under kPriceRole, and
 * accept checks and stores the amount. Helpers that take a row from the dialog count the header as
 * row 0, so table row 0 is their row 1.
 */
#include "document/ui/packagesdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridcell.h"

#include "controls/namedcontrol.h"
#include "document/orders/packages.h"
#include "controls/okcancel.h"
#include "foundation/localehelpers.h"
#include "platform/olecurrency.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTableWidget>

#include <algorithm>

namespace {

// The dialog's texts by their string numbers.
const QString kDuplicateCodes = QStringLiteral("Duplicate codes not allowed."); // 1648
const QString kIllegalCost = QStringLiteral("Illegal cost value.");             // 1649
const QString kCompositeGroup = QStringLiteral("Composite Group");              // 1664
const QString kTraditionalGroup = QStringLiteral("Traditional Group");          // 1665
// Split at the bars into the header labels, so the order must match the column constants below.
const QString kGridColumns = QStringLiteral("Code|Description|Price");

constexpr int kCodeColumn = 0;
constexpr int kDescriptionColumn = 1;
constexpr int kPriceColumn = 2;
// Rows of the components grid before the first component, in the dialog's numbering.
constexpr int kGroupRows = 2;
// Item data role for the amount as a currency integer, in ten-thousandths: 29.50 is kept as
// 295000. An invalid QVariant under it means the cell has no price.
constexpr int kPriceRole = Qt::UserRole + 1;

const QColor kReadOnlyBackground(0xE0, 0xE0, 0xE0);

// The grid's currency editor: the amount in the user's currency format, read as the user
// typed it ("29.50" is 29,50 under German); text that is no amount leaves the cell as it was
// and the user is told, an empty text empties it.
class CurrencyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Starts from the text shown, not the amount, so the user edits the price in the format on
        // screen.
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
        const COleCurrency price = ParseCurrency(text);
        // An empty text gets past this test on purpose and clears the cell further down.
        if (!text.isEmpty() && price.GetStatus() != COleCurrency::valid) {
            // Told once the edit has ended: a box now would take the focus from the editor.
            QTimer::singleShot(0, qApp, [text] {
                // The text is captured by value, since the editor may be gone by the time this
                // runs.
                AfxMessageBox(GridRefusalMessage(GVT_CURRENCY, text), MB_ICONWARNING);
            });
            return;
        }
        const bool valid = price.GetStatus() == COleCurrency::valid;
        // Amount and text are always written as a pair; changing one alone would let accept store
        // a price other than the one displayed.
        model->setData(index, valid ? QVariant(qlonglong(price.m_cur.int64)) : QVariant(), kPriceRole);
        model->setData(index, valid ? FormatCurrency(price) : QString(), Qt::DisplayRole);
    }
};

// The grids' fixed column: a plain band beside each row, without row numbers.
class FixedColumn : public QHeaderView {
public:
    explicit FixedColumn(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        // Fills in the general state of the header but no section text, which is why no row number
        // gets drawn.
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }
};

QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Takes away editing alone: the cell can still be selected and become current, so its row can
    // be too.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setBackground(kReadOnlyBackground);
    return item;
}

// An empty price cell; with no amount set under kPriceRole, CellPrice reads it as null.
QTableWidgetItem* PriceItem()
{
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Rows and columns of the dialog's numbering on the table's: the header row is row 0 there.
int TableRow(int row) { return row - 1; }

// Takes a row in the dialog's numbering; a cell without an item reads as empty text.
QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(TableRow(row), column);
    return item ? item->text() : QString();
}

// Measures every row afresh instead of growing from the present width, so the column can shrink
// again once the widest price is gone, though never below `least`. Two average characters are
// added as a margin.
void FitPriceColumn(QTableWidget* grid, int least)
{
    const QFontMetrics metrics(grid->font());
    int widest = least;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (const QTableWidgetItem* item = grid->item(row, kPriceColumn))
            widest = std::max(widest, metrics.horizontalAdvance(item->text()) + 2 * metrics.averageCharWidth());
    if (grid->horizontalHeader()->sectionSize(kPriceColumn) != widest)
        grid->horizontalHeader()->resizeSection(kPriceColumn, widest);
}

void SetUpGrid(QTableWidget* grid, const DialogUnits& units)
{
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels(kGridColumns.split(QLatin1Char('|')));
    grid->horizontalHeaderItem(kPriceColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // These triggers include the change of the current cell, so moving onto an editable cell opens
    // its editor. AppendRow relies on this.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The view does not take ownership of a delegate, so the grid is made its parent to have it
    // deleted along with the grid.
    grid->setItemDelegateForColumn(kPriceColumn, new CurrencyDelegate(grid));

    QHeaderView* header = grid->horizontalHeader();
    header->setFixedHeight(units.y(9));
    header->setSectionsMovable(false);
    header->setSectionResizeMode(kCodeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(kDescriptionColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kPriceColumn, QHeaderView::Fixed);
    // The header's own text is never cut, whatever the font.
    const int codeHeader = QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("Code")) + units.x(4);
    header->resizeSection(kCodeColumn, std::max(units.x(20), codeHeader));
    header->resizeSection(kPriceColumn, units.x(40));
    // The price column grows to show the widest price whole; the description gives way.
    QObject::connect(grid, &QTableWidget::itemChanged, grid, [grid, least = units.x(40)](QTableWidgetItem* item) {
        if (item->column() == kPriceColumn)
            FitPriceColumn(grid, least);
    });

    // Has to precede the settings below, which would otherwise go to the default header that this
    // one replaces.
    grid->setVerticalHeader(new FixedColumn(grid));
    QHeaderView* fixedColumn = grid->verticalHeader();
    fixedColumn->setFixedWidth(units.x(6.5));
    fixedColumn->setSectionResizeMode(QHeaderView::Fixed);
    fixedColumn->setDefaultSectionSize(QFontMetrics(grid->font()).height() + 4);
}

} // namespace

CPackagesDlg::CPackagesDlg(CPackages& packages, QWidget* parent) : QDialog(parent), m_packages(packages)
{
    setWindowTitle(QStringLiteral("Packages"));
    const DialogUnits units(font());
    setFixedSize(units.x(222), units.y(246));

    auto* bundled = new QLabel(QStringLiteral("&Bundled"), this);
    bundled->setGeometry(units.rect(7, 5, 160, 9));
    m_packagesGrid = new QTableWidget(this);
    m_packagesGrid->setObjectName(QStringLiteral("3401"));
    m_packagesGrid->setGeometry(units.rect(7, 15, 182, 92));
    bundled->setBuddy(m_packagesGrid);

    auto* loose = new QLabel(QStringLiteral("&Loose/extra composite, group && portrait pack components"), this);
    loose->setGeometry(units.rect(7, 130, 211, 9));
    // A wider font widens the dialog rather than cutting the label.
    if (loose->sizeHint().width() > loose->width()) {
        loose->resize(loose->sizeHint().width(), loose->height());
        // Can only widen the dialog: the label starts at 7 and was 211 wide, and with the margin
        // of 4 that already makes the 222 units set above.
        setFixedWidth(loose->x() + loose->width() + units.x(4));
    }
    m_componentsGrid = new QTableWidget(this);
    m_componentsGrid->setObjectName(QStringLiteral("3406"));
    m_componentsGrid->setGeometry(units.rect(7, 140, 182, 80));
    loose->setBuddy(m_componentsGrid);

    const auto makeButton = [&](int id, const QString& text, const QRect& geometry) {
        auto* button = Named(new QPushButton(text, this), id);
        button->setGeometry(geometry);
        // Qt presses an auto-default button on Enter when it has the focus; without this, Enter
        // could add or remove a row.
        button->setAutoDefault(false);
        m_buttons[size_t(id - IDC_PACKAGE_UP + 1)] = button;
        return button;
    };
    // Slot 0 of m_buttons is unused: ids 3402 to 3410 sit at 1 to 9.
    QPushButton* packageUp = makeButton(IDC_PACKAGE_UP, QString(), units.rect(193, 15, 22, 14));
    QPushButton* packageDown = makeButton(IDC_PACKAGE_DOWN, QString(), units.rect(193, 32, 22, 14));
    QPushButton* packageNew = makeButton(IDC_PACKAGE_NEW, QStringLiteral("&New"), units.rect(7, 110, 50, 14));
    QPushButton* packageRemove = makeButton(IDC_PACKAGE_REMOVE, QStringLiteral("&Remove"), units.rect(61, 110, 50, 14));
    QPushButton* componentNew = makeButton(IDC_COMPONENT_NEW, QStringLiteral("N&ew"), units.rect(7, 225, 50, 14));
    QPushButton* componentRemove = makeButton(IDC_COMPONENT_REMOVE, QStringLiteral("Remo&ve"), units.rect(61, 225, 50, 14));
    QPushButton* componentUp = makeButton(IDC_COMPONENT_UP, QString(), units.rect(193, 140, 22, 14));
    QPushButton* componentDown = makeButton(IDC_COMPONENT_DOWN, QString(), units.rect(193, 157, 22, 14));

    const OkCancelButtons buttons = PlaceOkCancel(this, units.rect(118, 225, 46, 14), units.rect(169, 225, 46, 14));
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    // Icons 103 and 102: up and down.
    const QIcon up = style()->standardIcon(QStyle::SP_ArrowUp);
    const QIcon down = style()->standardIcon(QStyle::SP_ArrowDown);
    packageUp->setIcon(up);
    componentUp->setIcon(up);
    packageDown->setIcon(down);
    componentDown->setIcon(down);

    connect(packageUp, &QPushButton::clicked, this, [this] { MoveRow(m_packagesGrid, -1); });
    connect(packageDown, &QPushButton::clicked, this, [this] { MoveRow(m_packagesGrid, 1); });
    connect(componentUp, &QPushButton::clicked, this, [this] { MoveRow(m_componentsGrid, -1); });
    connect(componentDown, &QPushButton::clicked, this, [this] { MoveRow(m_componentsGrid, 1); });
    connect(packageNew, &QPushButton::clicked, this, [this] { AppendRow(m_packagesGrid, true); });
    connect(componentNew, &QPushButton::clicked, this, [this] { AppendRow(m_componentsGrid, false); });
    connect(packageRemove, &QPushButton::clicked, this, [this] { RemoveRow(m_packagesGrid); });
    connect(componentRemove, &QPushButton::clicked, this, [this] { RemoveRow(m_componentsGrid); });

    // Must happen before OnInitDialog: items can be placed only in columns that exist, and the
    // price column is fitted by the change signal connected in here.
    SetUpGrid(m_packagesGrid, units);
    SetUpGrid(m_componentsGrid, units);
    for (QTableWidget* grid : {m_packagesGrid, m_componentsGrid}) {
        // Qt tracks the current cell and the selection separately, so both signals are followed to
        // keep the buttons in step.
        connect(grid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
        connect(grid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    }

    OnInitDialog();
}

// Answers null for an id that is no button of the dialog. The components grid's id lies among the
// button ids, so it is ruled out by name and its slot in m_buttons stays without a button.
QPushButton* CPackagesDlg::button(int id) const
{
    if (id == IDOK)
        return m_ok;
    if (id == IDCANCEL)
        return m_cancel;
    if (id >= IDC_PACKAGE_UP && id <= IDC_COMPONENT_DOWN && id != IDC_COMPONENTS)
        return m_buttons[size_t(id - IDC_PACKAGE_UP + 1)];
    return nullptr;
}

void CPackagesDlg::OnInitDialog()
{
    InitPackagesGrid();
    InitComponentsGrid();
    // Comes after both grids are filled, because the button states depend on their row counts.
    UpdateButtons();
}

void CPackagesDlg::InitPackagesGrid()
{
    // Drops any rows left from before, so filling again does not double the list.
    m_packagesGrid->setRowCount(0);
    for (auto pos = m_packages.FirstPackage(); pos.IsValid(); pos = m_packages.NextPackage(pos)) {
        const int row = m_packagesGrid->rowCount();
        m_packagesGrid->insertRow(row);
        m_packagesGrid->setItem(row, kCodeColumn, new QTableWidgetItem(AsQString(pos.GetString())));
        m_packagesGrid->setItem(row, kDescriptionColumn,
                                new QTableWidgetItem(AsQString(m_packages.GetPackageDescription(pos.GetString()))));
        m_packagesGrid->setItem(row, kPriceColumn, PriceItem());
        // SetCellPrice counts the header, hence row + 1: the first package is in table row 0 and
        // is passed as 1.
        SetCellPrice(m_packagesGrid, row + 1, m_packages.GetPackagePrice(pos.GetString()));
    }
}

void CPackagesDlg::InitComponentsGrid()
{
    // Cuts the table back to the two group rows, which also drops components from an earlier
    // filling.
    m_componentsGrid->setRowCount(kGroupRows);
    // The order of the names and of the prices below must agree, and accept reads the same two
    // rows back by number: 1 for the composite group, 2 for the traditional group.
    const QString groups[kGroupRows] = {kCompositeGroup, kTraditionalGroup};
    const COleCurrency prices[kGroupRows] = {m_packages.GetCompositeGroupPrice(), m_packages.GetTraditionalGroupPrice()};
    for (int row = 0; row < kGroupRows; ++row) {
        m_componentsGrid->setItem(row, kCodeColumn, ReadOnlyItem(QString()));
        m_componentsGrid->setItem(row, kDescriptionColumn, ReadOnlyItem(groups[row]));
        m_componentsGrid->setItem(row, kPriceColumn, PriceItem());
        SetCellPrice(m_componentsGrid, row + 1, prices[row]);
    }
    for (auto pos = m_packages.FirstComponent(); pos.IsValid(); pos = m_packages.NextComponent(pos)) {
        // The first component finds two rows here, so it lands in table row 2, which is row 3 in
        // the dialog's numbering, or kGroupRows + 1.
        const int row = m_componentsGrid->rowCount();
        m_componentsGrid->insertRow(row);
        m_componentsGrid->setItem(row, kCodeColumn, new QTableWidgetItem(AsQString(pos.GetString())));
        // A component is stored with a code and a price only, so its description cannot be edited.
        m_componentsGrid->setItem(row, kDescriptionColumn, ReadOnlyItem(QString()));
        m_componentsGrid->setItem(row, kPriceColumn, PriceItem());
        SetCellPrice(m_componentsGrid, row + 1, m_packages.GetComponentPrice(pos.GetString()));
    }
}

// Answers the current row with the header counted, or -1 when there is none, so callers can test
// for a row with > 0.
int CPackagesDlg::FocusRow(const QTableWidget* grid)
{
    const int row = grid->currentRow();
    return row < 0 ? -1 : row + 1;
}

// Reads the amount rather than the displayed text, so no parsing or locale is involved. A cell
// without an item or amount gives a null price, which is different from a price of zero.
COleCurrency CPackagesDlg::CellPrice(const QTableWidget* grid, int row)
{
    COleCurrency price;
    const QTableWidgetItem* item = grid->item(TableRow(row), kPriceColumn);
    const QVariant amount = item ? item->data(kPriceRole) : QVariant();
    if (!amount.isValid()) {
        price.SetStatus(COleCurrency::null);
        return price;
    }
    return COleCurrency(CY{amount.toLongLong()});
}

void CPackagesDlg::SetCellPrice(QTableWidget* grid, int row, const COleCurrency& price)
{
    QTableWidgetItem* item = grid->item(TableRow(row), kPriceColumn);
    // Covers a cell that has no item yet; the new one belongs to the grid.
    if (!item) {
        item = PriceItem();
        grid->setItem(TableRow(row), kPriceColumn, item);
    }
    const bool valid = price.GetStatus() == COleCurrency::valid;
    // Zero is a valid price and is kept and shown; a price of any other status leaves the cell
    // blank.
    item->setData(kPriceRole, valid ? QVariant(qlonglong(price.m_cur.int64)) : QVariant());
    item->setText(valid ? FormatCurrency(price) : QString());
}

// Decides from the current rows which buttons may act, and so keeps the two group rows in place.
// With two components, componentRows is 5 and the components are rows 3 and 4: Remove works on
// both, Up only on 4, as 3 is not above kGroupRows + 1, and Down only on 3, as 4 + 1 is not below
// 5.
void CPackagesDlg::UpdateButtons()
{
    const int packageRow = FocusRow(m_packagesGrid);
    const int packageRows = m_packagesGrid->rowCount() + 1; // with the header row
    const int componentRow = FocusRow(m_componentsGrid);
    const int componentRows = m_componentsGrid->rowCount() + 1;
    button(IDC_PACKAGE_UP)->setEnabled(packageRow > 1);
    button(IDC_PACKAGE_DOWN)->setEnabled(packageRow > 0 && packageRow + 1 < packageRows);
    button(IDC_PACKAGE_REMOVE)->setEnabled(packageRow > 0);
    button(IDC_COMPONENT_REMOVE)->setEnabled(componentRow > kGroupRows);
    button(IDC_COMPONENT_UP)->setEnabled(componentRow > kGroupRows + 1);
    button(IDC_COMPONENT_DOWN)->setEnabled(componentRow > kGroupRows && componentRow + 1 < componentRows);
}

void CPackagesDlg::MoveRow(QTableWidget* grid, int by)
{
    const int from = grid->currentRow();
    const int to = from + by;
    // Guards the ends of the table only. That a component never trades places with a group row
    // rests on the buttons being disabled by UpdateButtons.
    if (from < 0 || to < 0 || to >= grid->rowCount())
        return;
    // Keeps the user's column when the row moves; without a current cell it falls back to the
    // first.
    const int column = std::max(grid->currentColumn(), 0);
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Both items are taken out before either is put back, because setItem deletes the item it
        // finds in a cell, while takeItem hands it over.
        QTableWidgetItem* moving = grid->takeItem(from, c);
        QTableWidgetItem* other = grid->takeItem(to, c);
        grid->setItem(to, c, moving);
        grid->setItem(from, c, other);
    }
    grid->setCurrentCell(to, column);
    grid->selectRow(to);
    UpdateButtons();
}

void CPackagesDlg::AppendRow(QTableWidget* grid, bool withDescription)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, kCodeColumn, new QTableWidgetItem);
    // Packages get a description to type in; components get the grey read-only cell, as in
    // InitComponentsGrid.
    grid->setItem(row, kDescriptionColumn, withDescription ? new QTableWidgetItem : ReadOnlyItem(QString()));
    grid->setItem(row, kPriceColumn, PriceItem());
    grid->setFocus();
    grid->selectRow(row);
    // The grids edit the cell that becomes current: this opens the code's editor.
    grid->setCurrentCell(row, kCodeColumn);
    UpdateButtons();
}

void CPackagesDlg::RemoveRow(QTableWidget* grid)
{
    const int row = grid->currentRow();
    // Nothing to remove without a current row. Like MoveRow, this does not look for group rows;
    // the disabled Remove button keeps them.
    if (row < 0)
        return;
    grid->removeRow(row);
    UpdateButtons();
}

// Takes the row as the dialog counts it and leads the user to the cell at fault. A message number
// other than 1648 shows the cost text.
void CPackagesDlg::Refuse(int message, QTableWidget* grid, int row, int column)
{
    AfxMessageBox(message == 1648 ? kDuplicateCodes : kIllegalCost, MB_OK);
    grid->setFocus();
    grid->selectRow(TableRow(row));
    grid->setCurrentCell(TableRow(row), column);
}

// Runs all four checks before m_packages is touched, so a refusal leaves the list as it was and
// the dialog open. The first failure ends the call, with repeated codes looked for before negative
// prices and packages before components.
void CPackagesDlg::accept()
{
    // Codes repeat only among the rows of one grid: a component may share a package's code.
    const auto repeatedCode = [](const QTableWidget* grid, int firstRow) {
        QStringList seen;
        // The upper bound is included because these rows start at 1: three table rows are 1, 2 and
        // 3.
        for (int row = firstRow; row <= grid->rowCount(); ++row) {
            // Case does not tell codes apart, so "a1" after "A1" is a repeat, and so is a second
            // empty code. The later row is the one reported.
            const QString key = CellText(grid, row, kCodeColumn).toCaseFolded();
            if (seen.contains(key))
                return row;
            seen << key;
        }
        return -1;
    };
    const auto negativePrice = [](const QTableWidget* grid) {
        for (int row = 1; row <= grid->rowCount(); ++row) {
            const COleCurrency price = CellPrice(grid, row);
            // Cells without a price are passed over, and zero is allowed.
            if (price.GetStatus() == COleCurrency::valid && price.m_cur.int64 < 0)
                return row;
        }
        return -1;
    };

    if (const int row = repeatedCode(m_packagesGrid, 1); row > 0)
        return Refuse(1648, m_packagesGrid, row, kCodeColumn);
    // Starts below the group rows; their code cells are both empty and would count as a repeat.
    if (const int row = repeatedCode(m_componentsGrid, kGroupRows + 1); row > 0)
        return Refuse(1648, m_componentsGrid, row, kCodeColumn);
    if (const int row = negativePrice(m_packagesGrid); row > 0)
        return Refuse(1649, m_packagesGrid, row, kPriceColumn);
    if (const int row = negativePrice(m_componentsGrid); row > 0)
        return Refuse(1649, m_componentsGrid, row, kPriceColumn);

    // The list is rebuilt from nothing, so removed rows disappear and the others are added in the
    // order the grid shows.
    m_packages.Clear();
    for (int row = 1; row <= m_packagesGrid->rowCount(); ++row)
        m_packages.AddPackage(AsCString(CellText(m_packagesGrid, row, kCodeColumn)),
                              AsCString(CellText(m_packagesGrid, row, kDescriptionColumn)), CellPrice(m_packagesGrid, row));
    // Rows 1 and 2 always hold the groups, so their prices are read by fixed number and the loop
    // for components begins at 3.
    m_packages.SetCompositeGroupPrice(CellPrice(m_componentsGrid, 1));
    m_packages.SetTraditionalGroupPrice(CellPrice(m_componentsGrid, 2));
    for (int row = kGroupRows + 1; row <= m_componentsGrid->rowCount(); ++row)
        m_packages.AddComponent(AsCString(CellText(m_componentsGrid, row, kCodeColumn)), CellPrice(m_componentsGrid, row));
    QDialog::accept();
}
