/*
 * Edits a list of strings in a two-column grid: a narrow fixed column and the text itself. The
 * grid is the only store, so SetTexts fills it and Texts reads it back. The button handlers act on
 * the grid's focus row, then refresh the buttons where rows changed and emit Changed. Edits made
 * in a cell arrive through OnGridNotify instead.
 */
#include "document/ui/textlisteditor.h"

#include "controls/browsefolder.h"
#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/namedcontrol.h"
#include "foundation/pathhelpers.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr double kFixedColumnWidth = 6.5; // horizontal dialog units
constexpr int kTextColumn = 1;

} // namespace

CTextListEditor::CTextListEditor(const Ids& ids, QWidget* parent) : QWidget(parent), m_ids(ids)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The object name set here is what Control searches for, so each id within one editor has to
    // be distinct.
    m_grid = Named(new CGridCtrl(this, ids.grid), ids.grid);
    m_grid->m_editable = true;
    m_grid->m_listMode = false;
    m_grid->m_headerSort = false;
    m_grid->SetColumnCount(2);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetColumnWidth(0, DialogUnitsToPixelsX(kFixedColumnWidth));
    m_grid->SetFillColumn(kTextColumn);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    const auto button = [&](int id, const QString& text) {
        auto* pushButton = Named(new QPushButton(text, this), id);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    QPushButton* up = button(ids.up, QString());
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QPushButton* down = button(ids.down, QString());
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QPushButton* add = button(ids.add, tr("&New"));
    QPushButton* remove = button(ids.remove, tr("&Remove"));
    // Without a browse id there is no button, and Control returns null for it; UpdateButtons
    // checks for that.
    if (ids.browse) {
        QPushButton* browse = button(ids.browse, QStringLiteral("..."));
        connect(browse, &QPushButton::clicked, this, &CTextListEditor::OnBrowse);
    }
    buttons->addStretch(1);

    connect(up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(add, &QPushButton::clicked, this, &CTextListEditor::OnNew);
    connect(remove, &QPushButton::clicked, this, &CTextListEditor::OnRemove);
    connect(m_grid, &CGridCtrl::Notify, this, &CTextListEditor::OnGridNotify);
    // This has to come after the buttons are made, since UpdateButtons uses up, down and remove
    // without a null check.
    UpdateButtons();
}

QWidget* CTextListEditor::Control(int id) const
{
    // An id of 0 means the control was not asked for, so no search is made.
    return id ? findChild<QWidget*>(QString::number(id)) : nullptr;
}

void CTextListEditor::SetTexts(const QStringList& texts)
{
    // Drawing is held back while the rows are replaced, then turned on again once the list is
    // complete.
    m_grid->SetRedraw(false);
    m_grid->SetRowCount(0);
    for (const QString& text : texts) {
        const int row = m_grid->InsertRow(QString());
        m_grid->SetItemText(row, kTextColumn, text);
    }
    m_grid->SetRedraw(true, true);
    UpdateButtons();
}

QStringList CTextListEditor::Texts() const
{
    // An open cell edit is ended first, so that the list is read with no edit still in progress.
    m_grid->EndEditing();
    QStringList texts;
    for (int row = 0; row < m_grid->GetRowCount(); ++row)
        texts << m_grid->GetItemText(row, kTextColumn);
    return texts;
}

int CTextListEditor::FocusRow() const
{
    const int row = m_grid->GetFocusCell().row;
    // The grid may have no focus cell, or one that is no longer among its rows; callers get -1 for
    // both.
    return row >= 0 && row < m_grid->GetRowCount() ? row : -1;
}

void CTextListEditor::UpdateButtons()
{
    const int row = FocusRow();
    // With three rows, row 0 can only go down and row 2 can only go up, as 2 + 1 is not below 3.
    // With no focus row (-1) all of these are disabled.
    Control(m_ids.up)->setEnabled(row > 0);
    Control(m_ids.down)->setEnabled(row >= 0 && row + 1 < m_grid->GetRowCount());
    Control(m_ids.remove)->setEnabled(row >= 0);
    if (QWidget* browse = Control(m_ids.browse))
        browse->setEnabled(row >= 0);
}

void CTextListEditor::OnNew()
{
    m_grid->EndEditing();
    const int row = m_grid->InsertRow(QString());
    // The new row must have the focus before EditFocusCell, which opens the editor on the focus
    // cell.
    m_grid->SetFocusCell(row, kTextColumn);
    m_grid->EnsureVisible(row, kTextColumn);
    m_grid->setFocus();
    m_grid->EditFocusCell();
    UpdateButtons();
    emit Changed();
}

void CTextListEditor::OnRemove()
{
    m_grid->EndEditing();
    const int row = FocusRow();
    if (row < 0)
        return;
    m_grid->DeleteRow(row);
    // The focus stays at the same position, or moves to the new last row: removing row 2 of three
    // leaves two rows, and min(2, 1) gives 1. An emptied list gets no focus cell.
    if (m_grid->GetRowCount() > 0)
        m_grid->SetFocusCell(std::min(row, m_grid->GetRowCount() - 1), kTextColumn);
    m_grid->viewport()->update();
    UpdateButtons();
    emit Changed();
}

void CTextListEditor::OnMove(int by)
{
    m_grid->EndEditing();
    const int row = FocusRow();
    const int target = row + by;
    // Moving row 0 up gives target -1 and moving the last row down gives the row count; both are
    // ignored without emitting Changed.
    if (row < 0 || target < 0 || target >= m_grid->GetRowCount())
        return;
    m_grid->SwapRows(row, target);
    m_grid->SetFocusCell(target, kTextColumn);
    m_grid->EnsureVisible(target, kTextColumn);
    m_grid->viewport()->update();
    UpdateButtons();
    emit Changed();
}

void CTextListEditor::OnBrowse()
{
    const int row = FocusRow();
    if (row < 0)
        return;
    const QString folder = BrowseForFolder(this, m_grid->GetItemText(row, kTextColumn), QString());
    // An empty answer leaves the row's text as it was.
    if (folder.isEmpty())
        return;
    m_grid->SetItemText(row, kTextColumn, folder);
    m_grid->RedrawCell(row, kTextColumn);
    emit Changed();
}

void CTextListEditor::OnGridNotify(const GridNotify& notify)
{
    // A finished cell edit is the one change reported from here; the button handlers emit Changed
    // themselves.
    if (notify.code == GVN_SELCHANGED || notify.code == GVN_ROWSCHANGED)
        UpdateButtons();
    else if (notify.code == GVN_ENDLABELEDIT)
        emit Changed();
}
