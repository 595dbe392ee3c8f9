/*
 * Edits a list of look-up tables on working copies and rebuilds the caller's list only in accept.
 * Each grid row carries a key as its data, and m_entries holds the row's entry under that key, so
 * entries stay with their rows when these move. m_currentRow names the row whose table the editor
 * shows. StoreEditedLUT must run before that row or the row order changes, and TableToEdit
 * supplies the table for the next row.
 */
#include "document/ui/lutsdlg.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "document/details/details.h"
#include "document/ui/controlid.h"
#include "document/ui/gridrows.h"
#include "document/ui/luteditctrl.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Look Up Table (LUT) Editor");
const QString kGridText = QStringLiteral("Description");
constexpr int kDescriptionColumn = 1;
constexpr double kHeadingRowHeight = 9;
constexpr double kHeadingColumnWidth = 6.5;

// A table of its own with the same kind and curves.
ovuImage::LookupTablePtr DuplicateTable(ovuImage::ILookupTable& table)
{
    // Each step runs only if the ones before it succeeded, so hr ends as the first failure, which
    // goes to ThrowComError.
    ovuImage::LookupTablePtr copy;
    LONG kind = 1;
    VARIANT curves;
    HRESULT hr = ovuImage::CreateLookupTable(&copy);
    if (SUCCEEDED(hr))
        hr = table.GetKind(&kind);
    if (SUCCEEDED(hr))
        hr = copy->SetKind(kind);
    if (SUCCEEDED(hr))
        hr = table.GetTable(&curves);
    if (SUCCEEDED(hr))
        hr = copy->SetTable(curves);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_ILookupTable);
    return copy;
}

} // namespace

CLUTsDlg::CLUTsDlg(CLUTList& list, bool newKind, const CObjectID& selectId, QWidget* parent)
    : QDialog(parent), m_list(list), m_newKind(newKind), m_selectId(selectId)
{
    setWindowTitle(kCaption);
    // Positions and sizes below are in dialog units, converted for the dialog's font.
    const DialogUnits du(font());
    setFixedSize(du.x(347), du.y(258));
    const auto button = [&](const QString& text, int id, QRect rect) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(rect);
        b->setProperty("controlId", id);
        return b;
    };
    auto* label = new QLabel(tr("&Table"), this);
    label->setGeometry(du.rect(8, 7, 120, 8));
    m_grid = new CGridCtrl(this, IDC_GRID);
    m_grid->setGeometry(du.rect(7, 18, 121, 183));
    m_grid->setProperty("controlId", IDC_GRID);
    label->setBuddy(m_grid);
    m_new = button(tr("&New"), IDC_NEW, du.rect(16, 208, 50, 14));
    m_remove = button(tr("&Remove"), IDC_REMOVE, du.rect(69, 208, 50, 14));
    m_up = button(QString(), IDC_UP, du.rect(134, 169, 14, 14));
    m_down = button(QString(), IDC_DOWN, du.rect(134, 185, 14, 14));
    auto* values = new QGroupBox(tr("Values"), this);
    values->setGeometry(du.rect(158, 7, 182, 222));
    m_editor = new CLUTEditCtrl(this);
    m_editor->setGeometry(du.rect(163, 17, 172, 209));
    m_editor->setProperty("controlId", IDC_EDITOR);
    m_ok = button(tr("OK"), 1, du.rect(234, 237, 50, 14));
    m_ok->setDefault(true);
    m_cancel = button(tr("Cancel"), 2, du.rect(290, 237, 50, 14));

    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    // The grid: a heading row, a narrow heading column and the descriptions.
    SetUpTitledGrid(*m_grid, 2, kHeadingRowHeight, kHeadingColumnWidth);
    m_grid->SetItemText(0, kDescriptionColumn, kGridText.split(QLatin1Char('|')).value(0));
    GridItem heading;
    heading.row = 0;
    heading.column = kDescriptionColumn;
    heading.mask = GVIF_FORMAT;
    heading.format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    m_grid->SetItem(heading);
    m_grid->SetFillColumn(kDescriptionColumn);
    m_grid->m_listMode = true;
    m_grid->m_singleRowSelection = true;
    m_grid->m_headerSort = false;

    m_grid->SetRedraw(false);
    int select = -1;
    for (int index = 0; index < m_list.GetCount(); ++index) {
        const CLUTEntry entry = m_list.GetAt(index);
        const int row = m_grid->InsertRow(QString());
        m_grid->SetItemText(row, kDescriptionColumn, QString::fromStdU16String(entry.Description));
        // Keys count up from 1 and are not reused after a removal, so a key cannot come to mean
        // another entry.
        const int key = m_nextKey++;
        m_entries.emplace(key, entry);
        m_grid->SetRowData(row, key);
        // Remembers the table by address; TableToEdit duplicates the tables found here before the
        // editor gets them.
        if (entry.LUT)
            m_listTables.insert(entry.LUT.get());
        // If several entries share the id, the last of them is selected.
        if (entry.ID == m_selectId)
            select = row;
    }
    m_grid->SetRedraw(true, true);
    // Row 0 is the heading and -1 means that no entry has the wanted id, so neither is selected.
    if (select > 0) {
        m_grid->SelectRow(select, true);
        m_grid->SetFocusCell(select, kDescriptionColumn);
    }

    // Connected only after the grid is filled and its row selected, so no notification reaches
    // OnGridNotify while the entries are still being set up. The first table therefore has to be
    // loaded by hand below.
    connect(m_grid, &CGridCtrl::Notify, this, &CLUTsDlg::OnGridNotify);
    connect(m_new, &QPushButton::clicked, this, [this] { RunCommand([this] { OnNew(); }); });
    connect(m_remove, &QPushButton::clicked, this, &CLUTsDlg::OnRemove);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(m_ok, &QPushButton::clicked, this, &CLUTsDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CLUTsDlg::reject);

    if (select > 0)
        RunCommand([&] {
            m_currentRow = select;
            m_editor->SetLUT(TableToEdit(*EntryOf(select)));
        });
    UpdateButtons();
}

CLUTsDlg::~CLUTsDlg() = default;

QWidget* CLUTsDlg::control(int id) const { return ControlById(*this, id); }

CLUTEntry* CLUTsDlg::EntryOf(int row)
{
    // Callers may pass -1 for no row or 0 for the heading; both give null, as does a row past the
    // end.
    if (row < 1 || row >= m_grid->GetRowCount())
        return nullptr;
    // Row data that is not a number converts to 0, which matches no entry because the keys begin
    // at 1.
    const auto found = m_entries.find(m_grid->GetRowData(row).toInt());
    return found == m_entries.end() ? nullptr : &found->second;
}

// The editor changes its table in place: a table the caller's list still holds is
// duplicated first, so that Cancel leaves the list's tables as they were.
ovuImage::LookupTablePtr CLUTsDlg::TableToEdit(CLUTEntry& entry)
{
    // The duplicate replaces the table in the working entry and is not in m_listTables itself. A
    // later visit to the row therefore goes on with the same duplicate and keeps the earlier
    // edits.
    if (entry.LUT && m_listTables.count(entry.LUT.get()) != 0)
        entry.LUT = DuplicateTable(*entry.LUT);
    return entry.GetLUT();
}

void CLUTsDlg::StoreEditedLUT()
{
    // Does nothing while m_currentRow is -1; the commands below use this to keep the editor's
    // table from landing in a wrong entry.
    if (CLUTEntry* entry = EntryOf(m_currentRow))
        entry->LUT = m_editor->GetLUT();
}

void CLUTsDlg::UpdateButtons()
{
    // The buttons follow the grid's focus row, not m_currentRow. With a heading and three tables,
    // row 1 cannot go up, and row 3 cannot go down because 3 + 1 is the row count.
    const int row = m_grid->GetFocusCell().row;
    m_remove->setEnabled(row > 0);
    m_up->setEnabled(row > 1);
    m_down->setEnabled(row > 0 && row + 1 < m_grid->GetRowCount());
    m_editor->setEnabled(row > 0);
}

void CLUTsDlg::OnGridNotify(const GridNotify& notify)
{
    switch (notify.code) {
    case GVN_ROWSCHANGED:
        RunCommand([this] {
            // The order matters: the editor's table is stored under the old row, then the row
            // changes, then the new row's table is loaded. A focus row without an entry empties
            // the editor.
            StoreEditedLUT();
            m_currentRow = m_grid->GetFocusCell().row;
            CLUTEntry* entry = EntryOf(m_currentRow);
            m_editor->SetLUT(entry ? TableToEdit(*entry) : nullptr);
        });
        UpdateButtons();
        break;
    case GVN_DELETEROW:
        // The entry is found by the key in the row's data, so this needs the row to be still in
        // the grid when the notification arrives.
        if (notify.row > 0)
            m_entries.erase(m_grid->GetRowData(notify.row).toInt());
        break;
    default:
        break;
    }
}

void CLUTsDlg::OnNew()
{
    StoreEditedLUT();
    // With no current row, a row change raised by the insertion has nowhere to store the previous
    // table.
    m_currentRow = -1;
    CLUTEntry entry;
    entry.ID = NewGuidId();
    entry.SetKind(m_newKind);
    const int row = m_grid->InsertRow(QString());
    const int key = m_nextKey++;
    m_entries.emplace(key, entry);
    m_grid->SetRowData(row, key);
    // Row and editor are matched before the new row is selected. A row change raised by the
    // selection then stores the new table back into its own entry.
    m_currentRow = row;
    m_editor->SetLUT(TableToEdit(*EntryOf(row)));
    m_grid->SelectRow(row, true);
    m_grid->SetFocusCell(row, kDescriptionColumn);
    m_grid->EnsureVisible(row, kDescriptionColumn);
    m_grid->setFocus();
    m_grid->EditFocusCell();
    UpdateButtons();
}

void CLUTsDlg::OnRemove()
{
    const int row = m_grid->GetFocusCell().row;
    if (row > 0)
        m_grid->DeleteRow(row);
    // The rows below have moved up, so the old number may now belong to another entry. With -1 and
    // an empty editor, nothing is stored until a row becomes current again.
    m_currentRow = -1;
    m_editor->SetLUT(nullptr);
    UpdateButtons();
}

void CLUTsDlg::OnMove(int by)
{
    StoreEditedLUT();
    // Cleared so that notifications raised during the swap do not store the table under a row
    // number that is changing its meaning.
    m_currentRow = -1;
    const int row = m_grid->GetFocusCell().row;
    const int target = row + by;
    // The heading takes no part in a swap: moving row 1 up would give target 0, which is refused.
    if (row < 1 || target < 1 || target >= m_grid->GetRowCount())
        return UpdateButtons();
    // The row data has to travel with the row here, because EntryOf(target) must then find the
    // moved entry.
    m_grid->SwapRows(row, target);
    m_grid->SelectRow(target, true);
    m_grid->SetFocusCell(target, kDescriptionColumn);
    m_currentRow = target;
    RunCommand([this] {
        if (CLUTEntry* entry = EntryOf(m_currentRow))
            m_editor->SetLUT(TableToEdit(*entry));
    });
    UpdateButtons();
}

void CLUTsDlg::accept()
{
    // Closes a description still being edited before the cell texts are read below.
    m_grid->EndEditing();
    StoreEditedLUT();
    if (const CLUTEntry* entry = EntryOf(m_currentRow))
        m_selectedId = entry->ID;
    // The working entries are copies that hold their own table pointers, so the list can be
    // emptied and refilled from them in grid order.
    m_list.RemoveAll();
    for (int row = 1; row < m_grid->GetRowCount(); ++row) {
        CLUTEntry* entry = EntryOf(row);
        if (!entry)
            continue;
        // Descriptions typed in the grid live only in its cells until this point.
        entry->Description = m_grid->GetItemText(row, kDescriptionColumn).toStdU16String();
        m_list.Add(*entry);
    }
    QDialog::accept();
}
