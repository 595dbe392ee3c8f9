/*
 * Runs a one-column grid as a pick list. Each row's data holds its value, and m_index leads from a
 * value back to its row, so Add and Clear must keep the two in step. The grid's notifications
 * reach the owner through OnNotifyParent.
 */
#include "controls/buttonlistctl.h"

#include "controls/dialogunits.h"
#include "foundation/comerror.h"

CButtonListCtl::CButtonListCtl(CButtonListCtlOwner* owner, QWidget* parent, int id)
    : CGridCtrl(parent, id), m_owner(owner)
{
    m_gridLines = 1;
    m_editable = false;
    m_listMode = true;
    m_singleRowSelection = true;
    m_noFocusFrame = true;
    SetColumnCount(1);
    SetFillColumn(0);

    GridItem entry;
    entry.mask = GVIF_FORMAT | GVIF_FONT;
    entry.format = DT_VCENTER | DT_SINGLELINE;
    entry.font = QFont();
    entry.font.setWeight(QFont::Bold);
    entry.font.setPixelSize(DialogUnitsToPixelsY(7.5));
    SetColumnDefaultCell(0, entry);
    SetDefCellHeight(DialogUnitsToPixelsY(11));
}

int CButtonListCtl::Add(const QString& value, const QString& label, bool select)
{
    const int row = InsertRow(label);
    // A negative row means that nothing was inserted, so nothing is indexed either.
    if (row < 0)
        return row;
    SetRowData(row, value);
    SetItemEllipsis(row, 0, m_ellipsis);
    if (select)
        SetRowSelected(row, true);
    m_index[CObjectID(value)] = row;
    return row;
}

void CButtonListCtl::Clear()
{
    // Emptied first, so that no value leads to a row being deleted.
    m_index.clear();
    DeleteNonFixedRows();
}

void CButtonListCtl::Select(const QString& value, bool scroll)
{
    const auto found = m_index.find(CObjectID(value));
    if (found == m_index.end()) {
        SelectAll(false);
        return;
    }
    const int row = found->second;
    SetRowSelected(row, true);
    SelectRow(row);
    if (scroll)
        EnsureVisible(row, 0);
}

// Goes by the focus cell, not by which rows are selected.
QString CButtonListCtl::GetSelectedValue() const
{
    const int row = GetFocusCell().row;
    if (row == -1)
        return QString();
    const QVariant data = GetRowData(row);
    // The test is for conversion, not for type: a number passes, because it converts to text.
    if (!data.canConvert<QString>())
        throw _com_error(DISP_E_TYPEMISMATCH);
    return data.toString();
}

// Returns false with a result of 0 in every case, also after the owner was told. A row of -1 has
// no data to read and is passed on as empty text.
bool CButtonListCtl::OnNotifyParent(GridNotify& notify, long* result)
{
    *result = 0;
    if (!m_owner)
        return false;
    switch (notify.code) {
    case GVN_ROWSCHANGED:
        m_owner->SelectionChanged(this, notify.row == -1 ? QString() : GetRowData(notify.row).toString());
        break;
    case GVN_CLICK:
        m_owner->Clicked(this);
        break;
    case GVN_DBLCLK:
        m_owner->DoubleClicked(this);
        break;
    default:
        break;
    }
    return false;
}

void CButtonListCtl::PassNotify(const GridNotify& /*notify*/) {}
