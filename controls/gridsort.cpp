/*
 * Orders the grid's rows by a list of sort columns or by a caller's comparison. A heading click
 * only edits m_sortList; Resort then compares rows through that list, with the remaining columns
 * as tie-breakers, and sends its notifications around the sort. Both ways of sorting end in
 * SortNonFixedRows, which builds a permutation and hands it to ApplyRowOrder. Cells compare by
 * their column's type, not by the type of each cell.
 */
#include "controls/gridcore.h"

#include "foundation/collation.h"
#include "platform/oledatetime.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

template <class T>
int Compare(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

// Returns true when m_sortList changed; the rows are not sorted here, so the caller still has to
// do that. Shift makes a newly added column descending but has no effect when a click flips an
// existing one.
bool CGridCore::ApplyHeadingClick(int column, bool ctrl, bool shift)
{
    if (!m_headerSort || column < m_fixedColumns || column >= GetColumnCount() || (GetColumnFlags(column) & kColumnNoHeaderSort))
        return false;
    const GridSortEntry entry{column, !shift};
    if (ctrl) {
        if (m_sortList.isEmpty()) {
            m_sortList = {entry};
        } else if (m_sortList.last().column == column) {
            m_sortList.last().ascending = !m_sortList.last().ascending;
        } else {
            // Keeps the entries ahead of the clicked column and drops it with all that follow, so
            // a column is never listed twice. With columns 3, 5, 7 listed, a click on 5 leaves 3,
            // 5.
            QVector<GridSortEntry> list;
            for (const GridSortEntry& each : m_sortList) {
                if (each.column == column)
                    break;
                list.push_back(each);
            }
            list.push_back(entry);
            m_sortList = list;
        }
    } else if (m_sortList.size() == 1 && m_sortList.first().column == column) {
        m_sortList.first().ascending = !m_sortList.first().ascending;
    } else {
        m_sortList = {entry};
    }
    return true;
}

// outOfOrder(a, b) tells whether a belongs after b. It must be false both ways for equal rows, or
// the sort has no valid ordering to work with.
void CGridCore::SortNonFixedRows(const std::function<bool(int, int)>& outOfOrder)
{
    const int first = m_fixedRows;
    const int end = GetRowCount(false);
    if (end - first < 2)
        return;
    // Covers every row, but only the part from first to end is sorted; the others keep their own
    // index. Afterwards order[i] is the old index of the row that goes to place i.
    std::vector<int> order(GetRowCount(true));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin() + first, order.begin() + end, [&](int a, int b) { return outOfOrder(b, a); });
    ApplyRowOrder(order);
}

int CGridCore::CompareRowsBySortList(int rowA, int rowB) const
{
    for (const GridSortEntry& entry : m_sortList) {
        const int result = CompareCells(rowA, rowB, entry.column);
        if (result != 0)
            return entry.ascending ? result : -result;
    }
    // Tie-breaking is ascending whatever the list's directions, over the ordinary columns first
    // and the fixed ones last.
    for (int column = m_fixedColumns; column < GetColumnCount(); ++column)
        if (!(GetColumnFlags(column) & kColumnNoTieBreak))
            if (const int result = CompareCells(rowA, rowB, column))
                return result;
    for (int column = 0; column < m_fixedColumns && column < GetColumnCount(); ++column)
        if (!(GetColumnFlags(column) & kColumnNoTieBreak))
            if (const int result = CompareCells(rowA, rowB, column))
                return result;
    // Equal rows keep their order.
    return -1;
}

void CGridCore::Resort()
{
    SendNotify(GVN_SORTBEGIN);
    // Only a result above 0 counts as out of order, so the -1 for equal rows reads as "in order"
    // from either side.
    SortNonFixedRows([this](int a, int b) { return CompareRowsBySortList(a, b) > 0; });
    SendNotify(GVN_SORTEND);
    Repaint();
}

void CGridCore::SortByColumn(int column, bool ascending)
{
    m_sortList = {GridSortEntry{column, ascending}};
    Resort();
}

// Leaves m_sortList untouched and sends no sort notifications. A result of 0 is false in both
// directions, so such rows keep their order.
void CGridCore::SortRows(CompareFunction compare, bool ascending, int64_t userData)
{
    if (!compare)
        return;
    SortNonFixedRows([&](int a, int b) {
        const int result = compare(userData, a, b);
        return ascending ? result > 0 : result < 0;
    });
    Repaint();
}

QVariant CGridCore::SortValue(int type, int row, int column) const
{
    switch (type) {
    case GVT_INTEGER:
    case GVT_REAL:
    case GVT_DATE:
    case GVT_CURRENCY: {
        // The cell's own value, when it has one of the column's kind: the shown text may have
        // lost something (a short date its century).
        const QVariant value = GetItemValue(row, column);
        if (value.isValid() && GetItemType(row, column) == type)
            return value;
        return GridValueFromText(type, GetItemText(row, column));
    }
    default:
        return QVariant();
    }
}

int CGridCore::CompareCells(int rowA, int rowB, int column) const
{
    const int type = GetColumnType(column);
    const bool numeric = GetColumnFlags(column) & kColumnNumericSort;
    switch (type) {
    case GVT_TEXT:
    case GVT_MULTILINE:
        return CompareSortTexts(GetItemSortText(rowA, column), GetItemSortText(rowB, column), numeric);
    case GVT_CHOICE:
        return CompareSortTexts(GetChoiceText(column, GetItemValue(rowA, column)),
                                GetChoiceText(column, GetItemValue(rowB, column)), numeric);
    case GVT_OWNERDRAW:
    case GVT_EXPANDBOX:
    case GVT_BUTTON:
        return 0;
    default:
        break;
    }
    const QVariant a = SortValue(type, rowA, column);
    const QVariant b = SortValue(type, rowB, column);
    // A cell without a value sorts before any value, and two such cells are equal. A descending
    // entry negates this and puts them last.
    if (!a.isValid() || !b.isValid())
        return a.isValid() ? 1 : b.isValid() ? -1 : 0;
    switch (type) {
    case GVT_INTEGER:
        return Compare(a.toInt(), b.toInt());
    case GVT_REAL:
        return Compare(a.toDouble(), b.toDouble());
    case GVT_DATE:
        return Compare(double(GridDateOf(a).m_dt), double(GridDateOf(b).m_dt));
    case GVT_CURRENCY:
        // Compared as 64-bit integers, without the rounding a double could bring.
        return Compare(GridCurrencyOf(a).m_cur.int64, GridCurrencyOf(b).m_cur.int64);
    default:
        return 0;
    }
}

int CGridCore::CompareSortTexts(const QString& a, const QString& b, bool numericAware)
{
    if (numericAware) {
        // The keys compare by code: a collation that passes over spaces would put the padded
        // 10 before 9.
        const int keys = Sign(GridNumericSortKey(a).compare(GridNumericSortKey(b)));
        if (keys != 0)
            return keys;
    }
    return CollateNoCase(a, b);
}
