/*
 * Edits a copy of the cut marks in a grid with one row per position below a heading row. FillTable
 * writes the positions into the grid and ReadTable reads them back, both in the unit held by
 * m_shownUnit. Picking another unit reads, converts and refills the grid, while accept reads it
 * once more and sorts it into the copy. EditCutMarks hands that copy to its caller only after OK.
 */
#include "modes/designer/designcutmarksdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/okcancel.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOffsetColumn = 1;
constexpr int kHardColumn = 2;
constexpr int kInchDecimals = 4;
const QString kHeadings = QStringLiteral("Offset|Hard");
const QString kNote = QStringLiteral(
    "Notes: Cut marks are not required for the start or end of a layout. By default cut marks are 'Hard' and the "
    "layout will be printed as separate pages. To simply relay the cut mark information to the printer (if "
    "supported) uncheck the Hard option.");

// A sheet with its cuts across the chosen axis, beside the axis's button.
QIcon AxisIcon(bool horizontal)
{
    QPixmap pixmap(32, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(1, 1, 29, 21);
    painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
    // The two cuts fall at x = 11 and 21, or at y = 8 and 15.
    for (int i = 1; i <= 2; ++i) {
        if (horizontal)
            painter.drawLine(1 + i * 10, 1, 1 + i * 10, 22);
        else
            painter.drawLine(1, 1 + i * 7, 30, 1 + i * 7);
    }
    return QIcon(pixmap);
}

// Only inches and millimetres are told apart: 2 inches give 50.8. Nothing is rounded here;
// FillTable settles what a cell can hold.
double Convert(double offset, int from, int to)
{
    if (from == to)
        return offset;
    return to == CCutMarks::Millimetres ? offset * 25.4 : offset / 25.4;
}

} // namespace

CDesignCutMarksDlg::CDesignCutMarksDlg(const CCutMarks& marks, QWidget* parent)
    : QDialog(parent), marks(marks)
{
    setWindowTitle(QStringLiteral("Cut Marks"));
    auto* layout = new QVBoxLayout(this);

    auto* axis = new QGroupBox(QStringLiteral("Cut along the "), this);
    auto* axisRow = new QHBoxLayout(axis);
    horizontal = new QRadioButton(QStringLiteral("&Horizontal axis"), axis);
    vertical = new QRadioButton(QStringLiteral("&Vertical axis"), axis);
    horizontal->setIcon(AxisIcon(true));
    vertical->setIcon(AxisIcon(false));
    horizontal->setIconSize(QSize(32, 24));
    vertical->setIconSize(QSize(32, 24));
    axisRow->addWidget(horizontal);
    axisRow->addWidget(vertical);
    layout->addWidget(axis);

    table = new CGridCtrl(this, 3195);
    table->setMinimumSize(DialogUnitsToPixelsX(150), DialogUnitsToPixelsY(80));
    newButton = new QPushButton(QStringLiteral("&New"), this);
    removeButton = new QPushButton(QStringLiteral("&Remove"), this);
    units = new QComboBox(this);
    units->addItem(QStringLiteral("inch"), int(CCutMarks::Inches));
    units->addItem(QStringLiteral("mm"), int(CCutMarks::Millimetres));
    // An auto-default button becomes the default one when it has the focus, and Enter would then
    // press New or Remove instead of OK.
    for (QPushButton* button : {newButton, removeButton})
        button->setAutoDefault(false);
    auto* side = new QVBoxLayout;
    side->addWidget(newButton);
    side->addWidget(removeButton);
    side->addSpacing(DialogUnitsToPixelsY(8));
    side->addWidget(units);
    side->addStretch(1);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(table, 1);
    tableRow->addLayout(side);
    layout->addLayout(tableRow, 1);

    auto* note = new QLabel(kNote, this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = MakeOkCancel(this);
    layout->addWidget(buttons);

    (marks.horizontal ? horizontal : vertical)->setChecked(true);
    // In this body "marks" is the parameter, not the member. A unit missing from the list gives
    // index -1, which is raised to 0, the inch entry.
    units->setCurrentIndex(std::max(0, units->findData(marks.units)));
    // The columns and the heading row must exist before FillTable adds rows, and UpdateRemove
    // needs the finished row count.
    SetUpTable();
    FillTable();
    UpdateRemove();

    connect(newButton, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { OnRemove(); });
    // The activated signal comes only from a choice by the user, so putting the index back in the
    // handler does not start it again.
    connect(units, QOverload<int>::of(&QComboBox::activated), this, [this] {
        // A table that cannot be read stays in the unit it shows.
        if (!RunCommand([this] { OnUnitChanged(); }))
            units->setCurrentIndex(std::max(0, units->findData(m_shownUnit)));
    });
    connect(table, &CGridCtrl::Notify, this, [this](const GridNotify& notify) { OnGridNotify(notify); });
}

// Runs once, before the first FillTable. Row 0 holds the headings, column 0 is a narrow fixed
// column, and the data sits in columns 1 and 2.
void CDesignCutMarksDlg::SetUpTable()
{
    table->m_editable = true;
    table->m_listMode = true;
    table->m_singleRowSelection = true;
    table->m_headerSort = false;
    table->SetColumnCount(3);
    table->SetRowCount(1);
    table->SetFixedRowCount(1);
    table->SetFixedColumnCount(1);
    table->SetRowHeight(0, DialogUnitsToPixelsY(9));
    table->SetColumnWidth(0, DialogUnitsToPixelsX(6.5));
    const QStringList headings = kHeadings.split(QLatin1Char('|'));
    table->SetItemText(0, kOffsetColumn, headings.value(0));
    table->SetItemText(0, kHardColumn, headings.value(1));
    table->SetFillColumn(kOffsetColumn);
    table->SetColumnWidth(kHardColumn, std::max(DialogUnitsToPixelsX(40), table->GetCellExtent(0, kHardColumn).width()));
    // The check box is the column's default cell, so SetRowType has to deal with the offset column
    // only.
    GridItem hard;
    hard.mask = GVIF_TYPE;
    hard.type = GVT_CHECKBOX;
    table->SetColumnDefaultCell(kHardColumn, hard);
}

// Millimetres are edited as whole numbers, inches with four decimals. The type follows
// m_shownUnit, so that must be set before a row is made.
void CDesignCutMarksDlg::SetRowType(int row)
{
    if (m_shownUnit == CCutMarks::Millimetres)
        table->SetItemType(row, kOffsetColumn, GVT_INTEGER);
    else
        table->SetItemType(row, kOffsetColumn, GVT_REAL, kInchDecimals);
}

// Drops all rows but the heading and builds them again from the marks. m_shownUnit is set first
// because SetRowType and the choice of value below depend on it.
void CDesignCutMarksDlg::FillTable()
{
    m_shownUnit = marks.units;
    table->SetRedraw(false);
    table->SetRowCount(1);
    for (const CCutMarks::Position& position : marks.positions) {
        const int row = table->InsertRow(QString());
        SetRowType(row);
        // The cell is an integer one, so the fraction is dropped: 50.8 shows as 50, and 50 is what
        // ReadTable later returns.
        if (m_shownUnit == CCutMarks::Millimetres)
            table->SetItemValue(row, kOffsetColumn, int(position.offset));
        else
            table->SetItemValue(row, kOffsetColumn, position.offset);
        table->SetItemValue(row, kHardColumn, position.hard);
    }
    table->SetRedraw(true, true);
}

// Starts at row 1 to pass over the headings. The first bad offset raises, so a caller gets either
// the complete list or none.
QList<CCutMarks::Position> CDesignCutMarksDlg::ReadTable() const
{
    QList<CCutMarks::Position> positions;
    for (int row = 1; row < table->GetRowCount(); ++row) {
        const QVariant value = table->GetItemValue(row, kOffsetColumn);
        bool ok = false;
        CCutMarks::Position position;
        position.offset = m_shownUnit == CCutMarks::Millimetres ? double(value.toInt(&ok)) : value.toDouble(&ok);
        // Text such as "nan" or "inf" can convert to a double without an error, and a NaN would
        // break the ordering that the sort in accept needs.
        if (!value.isValid() || !ok || !std::isfinite(position.offset))
            ThrowComError(DISP_E_TYPEMISMATCH);
        position.hard = table->GetItemValue(row, kHardColumn).toBool();
        position.second = false;
        positions << position;
    }
    return positions;
}

// When this runs the combo box already names the new unit, while m_shownUnit still names the one
// the cells are in. ReadTable may raise, and it does so before the marks or the grid are touched;
// the handler in the constructor then only has to put the combo box back.
void CDesignCutMarksDlg::OnUnitChanged()
{
    // Closes an open cell editor first, so that what was being typed is part of what ReadTable
    // sees.
    table->EndEditing();
    const int chosen = units->currentData().toInt();
    if (chosen == m_shownUnit)
        return;
    QList<CCutMarks::Position> positions = ReadTable();
    for (CCutMarks::Position& position : positions)
        position.offset = Convert(position.offset, m_shownUnit, chosen);
    marks.positions = positions;
    marks.units = chosen;
    FillTable();
    UpdateRemove();
}

// Adds a hard cut with no offset yet and opens its offset cell for typing. The cell gets its type
// before editing starts, so that the editor suits the unit.
void CDesignCutMarksDlg::OnNew()
{
    const int row = table->InsertRow(QString());
    SetRowType(row);
    table->SetItemValue(row, kHardColumn, true);
    table->SelectRow(row, true);
    table->SetFocusCell(row, kOffsetColumn);
    table->EnsureVisible(row, kOffsetColumn);
    table->setFocus();
    table->EditFocusCell();
    UpdateRemove();
}

void CDesignCutMarksDlg::OnRemove()
{
    const int row = table->GetFocusCell().row;
    // Row 0 is the heading and must stay.
    if (row > 0)
        table->DeleteRow(row);
    UpdateRemove();
}

void CDesignCutMarksDlg::OnGridNotify(const GridNotify& notify)
{
    if (notify.code == GVN_SELCHANGED || notify.code == GVN_ROWSCHANGED)
        UpdateRemove();
}

// Remove works on the focus cell's row, so the button follows that cell. The upper bound covers a
// focus cell that names a row no longer there.
void CDesignCutMarksDlg::UpdateRemove()
{
    const int row = table->GetFocusCell().row;
    removeButton->setEnabled(row > 0 && row < table->GetRowCount());
}

// The marks are assigned only after ReadTable has succeeded, so a bad cell leaves them as they
// were and the dialog open. Offsets 7 and 3 are stored as 3 and 7; equal offsets are all kept, in
// no fixed order among themselves.
void CDesignCutMarksDlg::accept()
{
    table->EndEditing();
    const bool read = RunCommand([this] {
        QList<CCutMarks::Position> positions = ReadTable();
        std::sort(positions.begin(), positions.end(),
                  [](const CCutMarks::Position& a, const CCutMarks::Position& b) { return a.offset < b.offset; });
        marks.horizontal = horizontal->isChecked();
        marks.units = m_shownUnit;
        marks.positions = positions;
    });
    if (read)
        QDialog::accept();
}

// A change of unit rewrites the dialog's own marks before OK, so Cancel has to drop that copy and
// leave the caller's record alone.
bool EditCutMarks(QWidget* parent, CCutMarks& marks)
{
    CDesignCutMarksDlg dialog(marks, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    marks = dialog.marks;
    return true;
}
