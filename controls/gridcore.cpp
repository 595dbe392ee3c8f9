/*
 * Keeps the rows, columns and cells of a grid and changes their number, order, size and content.
 * Each row is a vector of owned cell pointers, with row and column information in vectors of their
 * own. Focus, anchor and selection are stored as indices, so code that adds, removes or reorders
 * lines has to remap them too. Structural changes report through LayoutChanged or Repaint, and
 * cell setters such as SetItemText through InvalidateCell; these hooks do nothing here and let a
 * subclass draw.
 */
#include "controls/gridcore.h"

#include <QApplication>

#include <algorithm>

namespace {

// Builds a new set, because the keys of a std::set cannot be changed in place. A mapped cell with
// a negative part is dropped, which is how callers say that its line is gone. MapRows does the
// same for row numbers.
template <class Map>
std::set<std::pair<int, int>> MapCells(const std::set<std::pair<int, int>>& cells, Map map)
{
    std::set<std::pair<int, int>> mapped;
    for (const auto& cell : cells) {
        const auto to = map(cell);
        if (to.first >= 0 && to.second >= 0)
            mapped.insert(to);
    }
    return mapped;
}

template <class Map>
std::set<int> MapRows(const std::set<int>& rows, Map map)
{
    std::set<int> mapped;
    for (int row : rows) {
        const int to = map(row);
        if (to >= 0)
            mapped.insert(to);
    }
    return mapped;
}

} // namespace

CGridCore::CGridCore() : m_font(QApplication::font()) {}

CGridCore::~CGridCore()
{
    // The hooks of a subclass are gone by now: cells are freed without notifications.
    for (auto& row : m_rows)
        for (CGridCell* cell : row)
            delete cell;
}

// --- Structure -----------------------------------------------------------------------------

CGridCell* CGridCore::CreateCell(int row, int column)
{
    // The caller stores the pointer in m_rows, which owns it until DestroyCell or the destructor
    // deletes it.
    auto* cell = new CGridCell;
    cell->font = m_font;
    // The format is inherited from the cell above, so the row above has to be filled first. Row 0
    // has nothing to inherit from.
    if (row > 0 && row - 1 < int(m_rows.size()) && column < int(m_rows[row - 1].size()) && m_rows[row - 1][column])
        cell->format = m_rows[row - 1][column]->format;
    // Applied last, so that what the column's template sets wins over the inherited format.
    if (column >= 0 && column < int(m_columns.size()))
        cell->Apply(m_columns[column].defaultCell);
    return cell;
}

// The notification goes out first, while the cell still has its text and state for a handler to
// read.
void CGridCore::DestroyCell(CGridCell* cell, int row, int column)
{
    SendNotify(GVN_DELETEITEM, row, column);
    EmptyCell(cell, row, column);
    delete cell;
}

// Clears the selected bit without touching m_selectedCells. A caller that keeps the cell has to
// erase it from the set itself, as CutSelectedText does; one that removes the line remaps or
// clears the sets.
void CGridCore::EmptyCell(CGridCell* cell, int /*row*/, int /*column*/)
{
    cell->state = 0;
    cell->text.clear();
}

void CGridCore::OnDeletingRow(int /*row*/) {}

// Frees the cells but leaves the row in m_rows, filled with null pointers, so that row numbers
// stay valid during the notifications. The caller removes the row and its RowInfo afterwards.
void CGridCore::DestroyRow(int row)
{
    SendNotify(GVN_DELETEROW, row, -1);
    OnDeletingRow(row);
    auto& cells = m_rows[row];
    for (int column = 0; column < int(cells.size()); ++column) {
        if (cells[column])
            DestroyCell(cells[column], row, column);
        // Cleared at once, so that GetCell gives null for this cell while the rest of the row is
        // still being destroyed.
        cells[column] = nullptr;
    }
}

void CGridCore::ClearSelectionSets()
{
    m_selectedCells.clear();
    m_selectedRows.clear();
    m_prevSelectedCells.clear();
    m_prevSelectedRows.clear();
}

bool CGridCore::SetRowCount(int count)
{
    if (count < 0)
        return false;
    // The caller's count leaves out the new-entry row, while m_rows holds it: a count of 5 with
    // that row on means 6 stored rows.
    const int total = count + (m_newEntryRow ? 1 : 0);
    const int old = int(m_rows.size());
    if (total == old)
        return true;
    // Comes before the rows are destroyed, so that an open edit ends while its cell still exists.
    CutToLineCount(true, total, old);
    if (total < old) {
        for (int row = total; row < old; ++row)
            DestroyRow(row);
        m_rows.resize(total);
        m_rowInfo.resize(total);
        const auto keep = [total](std::pair<int, int> cell) { return cell.first < total ? cell : std::make_pair(-1, -1); };
        m_selectedCells = MapCells(m_selectedCells, keep);
        m_prevSelectedCells = MapCells(m_prevSelectedCells, keep);
        const auto keepRow = [total](int row) { return row < total ? row : -1; };
        m_selectedRows = MapRows(m_selectedRows, keepRow);
        m_prevSelectedRows = MapRows(m_prevSelectedRows, keepRow);
    } else {
        m_rows.reserve(total);
        m_rowInfo.reserve(total);
        // Each row is added and filled before the next one, because CreateCell takes the format
        // from the row above. This carries the last old row's format down through all the new
        // ones.
        for (int row = old; row < total; ++row) {
            m_rows.emplace_back(m_columns.size(), nullptr);
            m_rowInfo.push_back({m_defaultRowHeight, QVariant()});
            for (int column = 0; column < int(m_columns.size()); ++column)
                m_rows[row][column] = CreateCell(row, column);
        }
    }
    LayoutChanged();
    return true;
}

int CGridCore::GetRowCount(bool includeNewEntryRow) const
{
    const int total = int(m_rows.size());
    return includeNewEntryRow || !m_newEntryRow ? total : std::max(0, total - 1);
}

bool CGridCore::SetColumnCount(int count)
{
    if (count < 0)
        return false;
    const int old = int(m_columns.size());
    if (count == old)
        return true;
    CutToLineCount(false, count, old);
    if (count < old) {
        // Sort entries refer to columns by index, so those past the new end have to go.
        m_sortList.erase(std::remove_if(m_sortList.begin(), m_sortList.end(),
                                        [count](const GridSortEntry& entry) { return entry.column >= count; }),
                         m_sortList.end());
        // Losing the chosen fill column turns fitting off. A fill column of -1 stands for the last
        // column, whichever that is, and so survives a shorter count.
        if (m_columnFitMode == 1 && m_fillColumn >= count) {
            m_columnFitMode = 0;
            m_fillColumn = -1;
        }
        for (int row = 0; row < int(m_rows.size()); ++row) {
            for (int column = count; column < old; ++column)
                if (m_rows[row][column])
                    DestroyCell(m_rows[row][column], row, column);
            m_rows[row].resize(count);
        }
        m_columns.resize(count);
        const auto keep = [count](std::pair<int, int> cell) { return cell.second < count ? cell : std::make_pair(-1, -1); };
        m_selectedCells = MapCells(m_selectedCells, keep);
        m_prevSelectedCells = MapCells(m_prevSelectedCells, keep);
    } else {
        // The column records come first, since CreateCell reads the default cell from them; the
        // rows are then widened from the top, so that each new cell finds its upper neighbour.
        for (int column = old; column < count; ++column) {
            ColumnInfo info;
            info.width = m_defaultColumnWidth;
            m_columns.push_back(info);
        }
        for (int row = 0; row < int(m_rows.size()); ++row) {
            m_rows[row].resize(count, nullptr);
            for (int column = old; column < count; ++column)
                m_rows[row][column] = CreateCell(row, column);
        }
    }
    LayoutChanged();
    return true;
}

void CGridCore::CutToLineCount(bool rows, int count, int old)
{
    int& fixed = rows ? m_fixedRows : m_fixedColumns;
    fixed = std::min(fixed, count);
    // An unset focus or anchor has negative indices and is not beyond a count, which is at least 0
    // here.
    const auto beyond = [&](const GridCellId& cell) { return (rows ? cell.row : cell.column) >= count; };
    if (beyond(m_focus))
        m_focus = GridCellId();
    if (beyond(m_anchor))
        m_anchor = GridCellId();
    if (count < old)
        EndEditing();
}

// Adds lines when there are fewer than the fixed count asks for: 3 fixed rows on a grid of 2 grows
// it to 3. The stored rows are counted with the new-entry row.
bool CGridCore::SetFixedLineCount(bool rows, int count)
{
    if (count < 0)
        return false;
    const int lines = rows ? GetRowCount(true) : GetColumnCount();
    if (lines < count && !(rows ? SetRowCount(count) : SetColumnCount(count)))
        return false;
    // The focus may not stay on a line that becomes fixed, so it is dropped before the new count
    // is set.
    const int focus = rows ? m_focus.row : m_focus.column;
    if (focus >= 0 && focus < count)
        SetFocusCell(-1, -1);
    (rows ? m_fixedRows : m_fixedColumns) = count;
    LayoutChanged();
    return true;
}

bool CGridCore::SetFixedRowCount(int count)
{
    return SetFixedLineCount(true, count);
}

bool CGridCore::SetFixedColumnCount(int count)
{
    return SetFixedLineCount(false, count);
}

// Position -1 appends after the last ordinary row, which is still before the new-entry row. Other
// positions must name an existing ordinary row; with 4 of them, 0 to 3 are accepted and 4 gives
// -1. Returns the new row's index.
int CGridCore::InsertRow(const QString& heading, int position)
{
    const int ordinary = GetRowCount(false);
    if (position == -1)
        position = ordinary;
    else if (position < 0 || position >= ordinary)
        return -1;
    // The heading goes into column 0, so there has to be at least one column.
    if (m_columns.empty())
        SetColumnCount(1);

    ShiftSelectedRows(position, 1);
    m_rows.insert(m_rows.begin() + position, std::vector<CGridCell*>(m_columns.size(), nullptr));
    m_rowInfo.insert(m_rowInfo.begin() + position, RowInfo{m_defaultRowHeight, QVariant()});
    for (int column = 0; column < int(m_columns.size()); ++column)
        m_rows[position][column] = CreateCell(position, column);
    // An unset focus or anchor has a negative row, which is below every accepted position, and so
    // stays unset.
    if (m_focus.row >= position)
        ++m_focus.row;
    if (m_anchor.row >= position)
        ++m_anchor.row;
    SetItemText(position, 0, heading);
    LayoutChanged();
    return position;
}

// Renumbers the current selection and the Ctrl-press bases together. Inserting at 3 (by = 1) turns
// row 3 into 4 and leaves 2 alone; deleting 3 (by = -1) drops row 3 and turns 5 into 4.
void CGridCore::ShiftSelectedRows(int from, int by)
{
    // by < 0 removes row `from` and moves the later rows up.
    const auto moveCell = [from, by](std::pair<int, int> cell) {
        if (by < 0 && cell.first == from)
            return std::make_pair(-1, -1);
        return cell.first >= from + (by < 0 ? 1 : 0) ? std::make_pair(cell.first + by, cell.second) : cell;
    };
    const auto moveRow = [from, by](int row) {
        if (by < 0 && row == from)
            return -1;
        return row >= from + (by < 0 ? 1 : 0) ? row + by : row;
    };
    m_selectedCells = MapCells(m_selectedCells, moveCell);
    m_prevSelectedCells = MapCells(m_prevSelectedCells, moveCell);
    m_selectedRows = MapRows(m_selectedRows, moveRow);
    m_prevSelectedRows = MapRows(m_prevSelectedRows, moveRow);
}

// Takes ordinary rows only: the bound leaves out the new-entry row. The edit is ended and the
// cells are destroyed before the erase, so both still see the old row numbers; afterwards the
// fixed count, focus, anchor and selection are moved to the new ones.
bool CGridCore::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount(false))
        return false;
    EndEditing();
    DestroyRow(row);
    m_rows.erase(m_rows.begin() + row);
    m_rowInfo.erase(m_rowInfo.begin() + row);
    if (row < m_fixedRows)
        --m_fixedRows;
    if (m_focus.row == row)
        m_focus = GridCellId();
    else if (m_focus.row > row)
        --m_focus.row;
    if (m_anchor.row == row)
        m_anchor = GridCellId();
    else if (m_anchor.row > row)
        --m_anchor.row;
    ShiftSelectedRows(row, -1);
    LayoutChanged();
    return true;
}

void CGridCore::DeleteNonFixedRows()
{
    m_prevSelectedCells.clear();
    m_prevSelectedRows.clear();
    EndEditing();
    SelectAll(false);
    // Each DeleteRow reports a layout change, so drawing is held off for the loop. The previous
    // setting is kept and put back at the end, which lets a caller that had already stopped
    // drawing stay in control.
    const bool drawing = SetRedraw(false);
    // Runs from the bottom up, so that a deletion does not renumber the rows still to be deleted.
    for (int row = GetRowCount(false) - 1; row >= m_fixedRows; --row)
        DeleteRow(row);
    ScrollToTop();
    LayoutChanged();
    SetRedraw(drawing, true);
}

void CGridCore::DeleteAllItems()
{
    EndEditing();
    SelectAll(false);
    ClearSelectionSets();
    m_focus = GridCellId();
    m_anchor = GridCellId();
    // All rows are destroyed before the vectors are cleared, so that handlers called on the way
    // still find valid row and column counts.
    for (int row = 0; row < int(m_rows.size()); ++row)
        DestroyRow(row);
    m_rows.clear();
    m_rowInfo.clear();
    m_columns.clear();
    m_sortList.clear();
    m_fixedRows = 0;
    m_fixedColumns = 0;
    m_newEntryRow = false;
    ScrollToTop();
    LayoutChanged();
}

// Exchanges the row vectors and their RowInfo without touching the cells, so cell pointers stay
// valid. Any two stored rows may be swapped, fixed ones and the new-entry row included. The
// selection sets and the focus follow the rows.
bool CGridCore::SwapRows(int rowA, int rowB)
{
    const int total = int(m_rows.size());
    if (rowA < 0 || rowB < 0 || rowA >= total || rowB >= total)
        return false;
    if (rowA == rowB)
        return true;
    std::swap(m_rows[rowA], m_rows[rowB]);
    std::swap(m_rowInfo[rowA], m_rowInfo[rowB]);
    const auto swapRow = [rowA, rowB](int row) { return row == rowA ? rowB : row == rowB ? rowA : row; };
    const auto swapCell = [&swapRow](std::pair<int, int> cell) { return std::make_pair(swapRow(cell.first), cell.second); };
    if (!m_selectedCells.empty())
        m_selectedCells = MapCells(m_selectedCells, swapCell);
    if (!m_prevSelectedCells.empty())
        m_prevSelectedCells = MapCells(m_prevSelectedCells, swapCell);
    if (!m_selectedRows.empty())
        m_selectedRows = MapRows(m_selectedRows, swapRow);
    if (!m_prevSelectedRows.empty())
        m_prevSelectedRows = MapRows(m_prevSelectedRows, swapRow);
    if (m_focus.row >= 0)
        m_focus.row = swapRow(m_focus.row);
    Repaint();
    return true;
}

// Here order[to] is the old row that ends up at row `to`, and it has to name each row exactly
// once, because the rows are moved out of m_rows. The selection needs the opposite direction, kept
// in `where`: for order {2, 0, 1} it is {1, 2, 0}, so a selected old row 0 becomes row 1.
void CGridCore::ApplyRowOrder(const std::vector<int>& order)
{
    if (order.size() != m_rows.size())
        return;
    std::vector<int> where(order.size());
    std::vector<std::vector<CGridCell*>> rows(order.size());
    std::vector<RowInfo> info(order.size());
    for (size_t to = 0; to < order.size(); ++to) {
        where[size_t(order[to])] = int(to);
        rows[to] = std::move(m_rows[size_t(order[to])]);
        info[to] = std::move(m_rowInfo[size_t(order[to])]);
    }
    m_rows = std::move(rows);
    m_rowInfo = std::move(info);
    const auto moveRow = [&where](int row) { return row >= 0 && row < int(where.size()) ? where[size_t(row)] : row; };
    const auto moveCell = [&moveRow](std::pair<int, int> cell) { return std::make_pair(moveRow(cell.first), cell.second); };
    m_selectedCells = MapCells(m_selectedCells, moveCell);
    m_prevSelectedCells = MapCells(m_prevSelectedCells, moveCell);
    m_selectedRows = MapRows(m_selectedRows, moveRow);
    m_prevSelectedRows = MapRows(m_prevSelectedRows, moveRow);
    if (m_focus.row >= 0)
        m_focus.row = moveRow(m_focus.row);
    LayoutChanged();
}

bool CGridCore::SwapColumns(int columnA, int columnB)
{
    const int count = GetColumnCount();
    if (columnA < 0 || columnB < 0 || columnA >= count || columnB >= count)
        return false;
    if (columnA == columnB)
        return true;
    for (int row = 0; row < GetRowCount(false); ++row)
        std::swap(m_rows[row][columnA], m_rows[row][columnB]);
    // Width, weight, data, default cell, choices and flags travel with the column.
    std::swap(m_columns[columnA], m_columns[columnB]);
    const auto swapColumn = [columnA, columnB](int column) {
        return column == columnA ? columnB : column == columnB ? columnA : column;
    };
    const auto swapCell = [&swapColumn](std::pair<int, int> cell) { return std::make_pair(cell.first, swapColumn(cell.second)); };
    m_selectedCells = MapCells(m_selectedCells, swapCell);
    m_prevSelectedCells = MapCells(m_prevSelectedCells, swapCell);
    if (m_focus.column >= 0)
        m_focus.column = swapColumn(m_focus.column);
    LayoutChanged();
    return true;
}

// The new-entry row is an ordinary stored row at the end of m_rows; the flag alone sets it apart,
// and GetRowCount leaves it out by default.
void CGridCore::SetNewEntryRow(bool on)
{
    if (on == m_newEntryRow)
        return;
    if (on) {
        const int row = int(m_rows.size());
        m_rows.emplace_back(m_columns.size(), nullptr);
        m_rowInfo.push_back({m_defaultRowHeight, QVariant()});
        for (int column = 0; column < int(m_columns.size()); ++column)
            m_rows[row][column] = CreateCell(row, column);
        m_newEntryRow = true;
    } else {
        // The flag has to be off before SetRowCount is called. With 6 stored rows, SetRowCount(5)
        // then means 5 in total and destroys the last one; with the flag still on it would mean 6
        // and change nothing.
        m_newEntryRow = false;
        if (!m_rows.empty()) {
            // The same bookkeeping as a shorter row count.
            SetRowCount(int(m_rows.size()) - 1);
            return;
        }
    }
    LayoutChanged();
}

template <class Info>
bool CGridCore::SetLineSize(std::vector<Info>& lines, int Info::*size, int index, int value)
{
    if (index < 0 || index >= int(lines.size()) || value < 0)
        return false;
    lines[size_t(index)].*size = value;
    LayoutChanged();
    return true;
}

// Returns a copy, so the result stays valid when the vector changes. With `none` left out, an
// index out of range gives a default value, such as an invalid QVariant for the row and column
// data.
template <class Info, class T>
T CGridCore::LineField(const std::vector<Info>& lines, T Info::*field, int index, const T& none)
{
    return index >= 0 && index < int(lines.size()) ? lines[size_t(index)].*field : none;
}

bool CGridCore::SetRowHeight(int row, int height)
{
    return SetLineSize(m_rowInfo, &RowInfo::height, row, height);
}

int CGridCore::GetRowHeight(int row) const
{
    return LineField(m_rowInfo, &RowInfo::height, row, -1);
}

bool CGridCore::SetColumnWidth(int column, int width)
{
    return SetLineSize(m_columns, &ColumnInfo::width, column, width);
}

int CGridCore::GetColumnWidth(int column) const
{
    return LineField(m_columns, &ColumnInfo::width, column, -1);
}

// Column -1 makes the last column the fill column, resolved anew at each fit, so columns added
// later are taken into account.
bool CGridCore::SetFillColumn(int column)
{
    if (column < -1 || column >= GetColumnCount() || GetColumnCount() == 0)
        return false;
    m_columnFitMode = 1;
    m_fillColumn = column;
    LayoutChanged();
    return true;
}

// Takes the current widths as weights. Later fits compute from these and not from the fitted
// widths, so rounding does not build up over repeated resizing. Fixed columns get no weight here,
// as they keep their width.
void CGridCore::SetProportionalColumns()
{
    for (int column = m_fixedColumns; column < GetColumnCount(); ++column)
        m_columns[column].weight = m_columns[column].width;
    m_columnFitMode = 2;
    LayoutChanged();
}

int CGridCore::GetColumnWeight(int column) const
{
    return column < 0 || column >= GetColumnCount() ? 0 : m_columns[column].weight;
}

// Writes the widths directly and does not call SetColumnWidth, which would report a layout change
// for each column.
void CGridCore::FitColumns(int clientWidth)
{
    const int count = GetColumnCount();
    if (m_columnFitMode == 1) {
        const int fill = m_fillColumn < 0 ? count - 1 : m_fillColumn;
        if (fill < 0 || fill >= count)
            return;
        int others = 0;
        for (int column = 0; column < count; ++column)
            if (column != fill)
                others += m_columns[column].width;
        // The fill column takes what the others leave: 300 wide with others of 80 and 100 gives
        // 120. When nothing is left it keeps its width.
        if (clientWidth - others > 0)
            m_columns[fill].width = clientWidth - others;
    } else if (m_columnFitMode == 2) {
        int remaining = clientWidth;
        int weights = 0;
        for (int column = 0; column < count; ++column) {
            if (column < m_fixedColumns)
                remaining -= m_columns[column].width;
            else
                weights += m_columns[column].weight;
        }
        remaining = std::max(0, remaining);
        // Each column takes its share of what is still left, and its weight and width are then
        // taken off, so that no pixel is lost to rounding. A remaining width of 100 with weights
        // 1, 1, 1 gives 33, then 67 / 2 = 33, then 34. With no weight left, the next column takes
        // all the rest.
        for (int column = m_fixedColumns; column < count; ++column) {
            int width = remaining;
            // The product is formed in 64 bits, since width times weight may not fit an int.
            if (weights > 0)
                width = int(qint64(remaining) * m_columns[column].weight / weights);
            weights -= m_columns[column].weight;
            remaining -= width;
            m_columns[column].width = width;
        }
    }
}

void CGridCore::SetRowData(int row, const QVariant& data)
{
    if (row >= 0 && row < int(m_rowInfo.size()))
        m_rowInfo[row].data = data;
}

QVariant CGridCore::GetRowData(int row) const
{
    return LineField(m_rowInfo, &RowInfo::data, row);
}

void CGridCore::SetColumnData(int column, const QVariant& data)
{
    if (column >= 0 && column < GetColumnCount())
        m_columns[column].data = data;
}

QVariant CGridCore::GetColumnData(int column) const
{
    return LineField(m_columns, &ColumnInfo::data, column);
}

// The template is read when a cell is created, so cells that already exist stay as they are.
void CGridCore::SetColumnDefaultCell(int column, const GridItem& item)
{
    if (column >= 0 && column < GetColumnCount())
        m_columns[column].defaultCell = item;
}

void CGridCore::SetColumnChoices(int column, const GridChoices& choices)
{
    if (column >= 0 && column < GetColumnCount())
        m_columns[column].choices = choices;
}

GridChoices CGridCore::GetColumnChoices(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].choices : GridChoices();
}

void CGridCore::SetColumnFlags(int column, uint32_t flags)
{
    if (column >= 0 && column < GetColumnCount())
        m_columns[column].flags = flags;
}

uint32_t CGridCore::GetColumnFlags(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].flags : 0;
}

int CGridCore::GetColumnType(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return GVT_TEXT;
    const GridItem& item = m_columns[column].defaultCell;
    // A template counts only when its mask says that it carries a type; otherwise the column is
    // treated as text.
    return item.mask & GVIF_TYPE ? item.type : GVT_TEXT;
}

QString CGridCore::GetChoiceText(int column, const QVariant& value) const
{
    if (column < 0 || column >= GetColumnCount())
        return QString();
    // The first choice with an equal value wins, so the order of the choices matters when a value
    // occurs twice.
    for (const GridChoice& choice : m_columns[column].choices)
        if (GridSameValue(choice.value, value))
            return choice.text;
    return QString();
}

// --- Cells ---------------------------------------------------------------------------------

bool CGridCore::IsValid(int row, int column) const
{
    return row >= 0 && column >= 0 && row < int(m_rows.size()) && column < int(m_columns.size());
}

bool CGridCore::IsValid(const GridCellRange& range) const
{
    return range.IsValid() && IsValid(range.maxRow, range.maxColumn);
}

// The second column test is needed while SetColumnCount runs: rows already shortened have fewer
// cells than m_columns still reports, and a notification handler may ask for one of them.
CGridCell* CGridCore::GetCell(int row, int column) const
{
    if (!IsValid(row, column) || column >= int(m_rows[row].size()))
        return nullptr;
    return m_rows[row][column];
}

// The caller sets the row, the column and the mask in `item` beforehand; Fill then works on the
// same item.
bool CGridCore::GetItem(GridItem& item, bool restoreLineBreaks)
{
    CGridCell* cell = GetCell(item.row, item.column);
    if (!cell)
        return false;
    if (item.mask & GVIF_VALUE) {
        // A subclass that hands out values lazily refreshes the cell's text this way.
        const QVariant value = GetItemValue(item.row, item.column);
        // The qualified call passes by an override of SetItemValue, so the refreshed value goes
        // straight into this cell and its text is rebuilt from it.
        if (!GridSameValue(value, cell->value))
            CGridCore::SetItemValue(item.row, item.column, value);
    }
    cell->Fill(item, restoreLineBreaks);
    return true;
}

bool CGridCore::SetItem(const GridItem& item)
{
    CGridCell* cell = GetCell(item.row, item.column);
    if (!cell)
        return false;
    // Apply may change the state bits, so the selected bit is compared before and after to keep
    // m_selectedCells in step with it.
    const bool wasSelected = cell->state & GVIS_SELECTED;
    cell->Apply(item);
    if (bool(cell->state & GVIS_SELECTED) != wasSelected) {
        if (wasSelected)
            m_selectedCells.erase({item.row, item.column});
        else
            m_selectedCells.insert({item.row, item.column});
    }
    InvalidateCell(item.row, item.column);
    return true;
}

QString CGridCore::GetItemText(int row, int column) const
{
    const CGridCell* cell = GetCell(row, column);
    return cell ? GridShownText(cell->text) : QString();
}

QVariant CGridCore::GetItemValue(int row, int column) const
{
    const CGridCell* cell = GetCell(row, column);
    return cell ? cell->value : QVariant();
}

// Built on the virtual GetItemText, so a subclass that supplies its own text is sorted by that
// text, without regard to case.
QString CGridCore::GetItemSortText(int row, int column) const
{
    return GetItemText(row, column).toUpper();
}

// Stores the text and reads a value from it for the cell's type. The value is replaced only when
// GridValueFromText sets `changes`; otherwise the old one stays. Whether the given text was null
// is kept apart from the stored text.
bool CGridCore::SetItemText(int row, int column, const QString& text)
{
    CGridCell* cell = GetCell(row, column);
    if (!cell)
        return false;
    cell->text = GridStoredText(text);
    cell->textIsNull = text.isNull();
    bool changes = false;
    const QVariant value = GridValueFromText(cell->type, text, &changes);
    if (changes)
        cell->value = value;
    InvalidateCell(row, column);
    return true;
}

// Goes from text to value and back: SetItemText reads the value, then SetItemValue writes the text
// anew in the cell's own form. Without a valid value, or for another type, the text stays as
// SetItemText stored it.
bool CGridCore::SetTypedText(int row, int column, const QString& text)
{
    if (!SetItemText(row, column, text))
        return false;
    switch (GetItemType(row, column)) {
    case GVT_INTEGER:
    case GVT_REAL:
    case GVT_DATE:
    case GVT_CURRENCY:
        if (const QVariant value = GetItemValue(row, column); value.isValid())
            SetItemValue(row, column, value);
        break;
    default:
        break;
    }
    return true;
}

// Derives the text from the value: a choice cell looks it up among its column's choices, other
// types convert it. For a choice cell `changes` stays true, so a value that no choice has leaves
// an empty text.
bool CGridCore::SetItemValue(int row, int column, const QVariant& value)
{
    CGridCell* cell = GetCell(row, column);
    if (!cell)
        return false;
    cell->value = value;
    bool changes = true;
    const QString text = cell->type == GVT_CHOICE ? GetChoiceText(column, value)
                                                  : GridTextFromValue(cell->type, cell->typeArg, value, &changes);
    if (changes) {
        cell->text = GridStoredText(text);
        cell->textIsNull = false;
    }
    if (cell->type != GVT_TEXT)
        InvalidateCell(row, column);
    return true;
}

// Text and value are not converted here; the new type takes effect the next time either is set.
bool CGridCore::SetItemType(int row, int column, int type, int typeArg)
{
    CGridCell* cell = GetCell(row, column);
    if (!cell)
        return false;
    cell->type = type;
    cell->typeArg = typeArg;
    InvalidateCell(row, column);
    return true;
}

int CGridCore::GetItemType(int row, int column) const
{
    const CGridCell* cell = GetCell(row, column);
    return cell ? cell->type : GVT_TEXT;
}

// Replaces all state bits, so a caller changing one bit has to pass the others along, as
// SetItemReadOnly does. Selection lives both in the bit and in m_selectedCells, and this keeps the
// two equal.
bool CGridCore::SetItemState(int row, int column, uint32_t state)
{
    CGridCell* cell = GetCell(row, column);
    if (!cell)
        return false;
    cell->state = state;
    if (state & GVIS_SELECTED)
        m_selectedCells.insert({row, column});
    else
        m_selectedCells.erase({row, column});
    InvalidateCell(row, column);
    return true;
}

uint32_t CGridCore::GetItemState(int row, int column) const
{
    const CGridCell* cell = GetCell(row, column);
    return cell ? cell->state : 0;
}

bool CGridCore::SetItemReadOnly(int row, int column, bool on)
{
    const CGridCell* cell = GetCell(row, column);
    return cell && SetItemState(row, column, on ? cell->state | GVIS_READONLY : cell->state & ~GVIS_READONLY);
}

bool CGridCore::IsItemReadOnly(int row, int column) const
{
    return GetItemState(row, column) & GVIS_READONLY;
}

bool CGridCore::SetItemNoHighlight(int row, int column, bool on)
{
    const CGridCell* cell = GetCell(row, column);
    return cell && SetItemState(row, column, on ? cell->state | GVIS_NOHIGHLIGHT : cell->state & ~GVIS_NOHIGHLIGHT);
}

template <class T>
bool CGridCore::SetCellField(int row, int column, T GridCellFields::*field, const T& value)
{
    CGridCell* cell = GetCell(row, column);
    if (!cell)
        return false;
    cell->*field = value;
    InvalidateCell(row, column);
    return true;
}

bool CGridCore::SetItemBkColour(int row, int column, uint32_t colour)
{
    return SetCellField<uint32_t>(row, column, &GridCellFields::bkColour, colour);
}

bool CGridCore::SetItemFgColour(int row, int column, uint32_t colour)
{
    return SetCellField<uint32_t>(row, column, &GridCellFields::fgColour, colour);
}

bool CGridCore::SetItemFont(int row, int column, const QFont& font)
{
    return SetCellField<QFont>(row, column, &GridCellFields::font, font);
}

QFont CGridCore::GetItemFont(int row, int column) const
{
    const CGridCell* cell = GetCell(row, column);
    return cell ? cell->font : m_font;
}

bool CGridCore::SetItemImage(int row, int column, int image)
{
    return SetCellField<int>(row, column, &GridCellFields::image, image);
}

bool CGridCore::SetItemEllipsis(int row, int column, int ellipsis)
{
    return SetCellField<int>(row, column, &GridCellFields::ellipsis, ellipsis);
}

// Coordinates above 0 that name a cell mark that cell, and marking it also marks the grid. Other
// coordinates, row 0 and column 0 included, address the grid's own flag. SetModified(false, 3, 2)
// clears one cell and leaves the grid marked, while SetModified(false) clears the grid and all its
// cells.
void CGridCore::SetModified(bool modified, int row, int column)
{
    CGridCell* cell = row > 0 && column > 0 ? GetCell(row, column) : nullptr;
    if (cell) {
        if (modified) {
            cell->state |= GVIS_MODIFIED;
            m_modified = true;
        } else {
            cell->state &= ~GVIS_MODIFIED;
        }
    } else {
        m_modified = modified;
    }
    if (!m_modified)
        for (auto& cells : m_rows)
            for (CGridCell* each : cells)
                if (each)
                    each->state &= ~GVIS_MODIFIED;
}

bool CGridCore::GetModified(int row, int column) const
{
    // Uses the same split as SetModified: row 0, column 0 and the default -1 ask about the whole
    // grid.
    if (row <= 0 || column <= 0)
        return m_modified;
    return GetItemState(row, column) & GVIS_MODIFIED;
}

// IsValid is needed besides the read-only test, because a cell that does not exist has state 0 and
// would pass as writable. PasteText relies on this to skip fields that fall outside the grid.
// Fixed cells are not ruled out here.
bool CGridCore::IsCellEditable(int row, int column) const
{
    return m_editable && IsValid(row, column) && !IsItemReadOnly(row, column);
}

// Asks the set and not the state bit, so code that changes the bit directly has to update the set
// as well.
bool CGridCore::IsCellSelected(int row, int column) const
{
    return m_selectedCells.count({row, column}) > 0;
}

// --- Notifications and hooks ---------------------------------------------------------------

long CGridCore::SendNotify(GridNotify notify)
{
    // Key and owner-draw notifications skip the veto and go straight to PassNotify. For the others
    // a false from OnNotifyParent stops delivery, and its result goes back to the sender. The
    // notification is a copy, so changes made by OnNotifyParent reach PassNotify but not the
    // caller.
    if (notify.code != GVN_KEYDOWN && notify.code != GVN_OWNERDRAW) {
        long result = 0;
        if (!OnNotifyParent(notify, &result))
            return result;
    }
    PassNotify(notify);
    return 0;
}

long CGridCore::SendNotify(int code, int row, int column, int value1, int value2)
{
    GridNotify notify;
    notify.code = code;
    notify.row = row;
    notify.column = column;
    notify.value1 = value1;
    notify.value2 = value2;
    return SendNotify(notify);
}

// Returning true means no veto, so without an override each notification is passed on.
bool CGridCore::OnNotifyParent(GridNotify& /*notify*/, long* /*result*/)
{
    return true;
}

void CGridCore::PassNotify(const GridNotify& /*notify*/) {}
void CGridCore::InvalidateCell(int /*row*/, int /*column*/) {}
void CGridCore::InvalidateRow(int /*row*/) {}
void CGridCore::LayoutChanged() {}
void CGridCore::Repaint() {}
