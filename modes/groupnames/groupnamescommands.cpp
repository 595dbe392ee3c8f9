// The Edit commands of the group-names view: they change the rows and name positions of the
// working copy only; SaveGroupNames commits them.

#include "modes/groupnames/groupnamesdataview.h"

#include "controls/gridctrl.h"
#include "document/core/document.h"
#include "document/people/objectssort.h"
#include "modes/common/commandtable.h"

#include <set>

int CGroupNamesDataView::NamesFocusRow() const
{
    return m_namesGrid->GetFocusCell().row;
}

int CGroupNamesDataView::RowsFocusRow() const
{
    return m_rowsGrid->GetFocusCell().row;
}

// Collects the selected grid rows in ascending order. The new-entry row can be among them, so
// callers leave out rows at or beyond GetRowCount(false) themselves.
QList<int> CGroupNamesDataView::SelectedNameRows() const
{
    QList<int> rows;
    for (int row = m_namesGrid->GetNextSelectedRow(0); row >= 0; row = m_namesGrid->GetNextSelectedRow(row))
        rows << row;
    return rows;
}

// Pairs each command with its action and the test that enables it. The tests run again at every
// Update, long after this function has returned, so the table's lambdas copy the local tests with
// [=] rather than refer to them.
CommandHandlers CGroupNamesDataView::ViewCommands()
{
    // Every command works on the open job's group page.
    const auto page = [this] { return m_document.IsOpen() && !m_page.IsEmpty(); };
    const auto oneName = [this] { return SelectedRow() >= 0 && SelectedNameRows().size() == 1; };
    const auto positions = [this] {
        const QList<int> names = SelectedNameRows();
        // Row 0 is the heading, so this count is also the index of the new-entry row: three names
        // fill rows 1 to 3 and the entry row is 4.
        const int namesEntry = m_namesGrid->GetRowCount(false);
        // A single selected row must be a real name. With two or more selected, at least one is
        // real, and the handlers skip the entry row.
        return SelectedRow() >= 0 && (names.size() >= 2 || (names.size() == 1 && names.first() != namesEntry));
    };
    const auto oneRow = [this] {
        // Looks for a second selected row after the first. SelectedRow() is tested first, so the
        // search starts from a row that exists.
        return SelectedRow() >= 0 && m_rowsGrid->GetNextSelectedRow(m_rowsGrid->GetNextSelectedRow(0)) < 0;
    };
    const auto emptyRow = [this] {
        const int rowFocus = RowsFocusRow();
        return !m_rows.empty() && rowFocus >= 1 && rowFocus - 1 < int(m_rows.size()) &&
               m_rows[size_t(rowFocus - 1)].positions.isEmpty();
    };
    // The focus row lies from `first` to `fromEntry` rows above the grid's new-entry row.
    const auto nameFocus = [this](int first, int fromEntry) {
        // With three names the entry row is 4: moving up uses (2, 1) and allows rows 2 to 3,
        // moving down uses (1, 2) and allows rows 1 to 2. A name thus never moves past either end.
        const int focus = NamesFocusRow();
        return focus >= first && focus <= m_namesGrid->GetRowCount(false) - fromEntry;
    };
    const auto rowFocus = [this](int first, int fromEntry) {
        const int focus = RowsFocusRow();
        return focus >= first && focus <= m_rowsGrid->GetRowCount(false) - fromEntry;
    };
    const auto never = [] { return false; };
    return CommandHandlers({
        CommandHandler{GroupNamesCommand::InsertPosition, "&Insert position for name\tCtrl+I",
                       [this] { OnInsertPosition(); }, [=] { return page() && oneName(); }}
            .Button("Insert Name Position")
            .Prompt("Insert a new name position")
            .Picture(":/symbol/add"),
        CommandHandler{GroupNamesCommand::DeletePositions, "&Delete name position\tCtrl+D",
                       [this] { OnDeletePositions(); }, [=] { return page() && positions(); }}
            .Button("Delete Name Position(s)")
            .Prompt("Delete selected name position(s)")
            .Picture(":/symbol/remove"),
        CommandHandler{GroupNamesCommand::EmptyPositions, "&Empty name position\tCtrl+E",
                       [this] { OnEmptyPositions(); }, [=] { return page() && positions(); }}
            .Button("Empty Name Position(s)")
            .Prompt("Empty the selected name position(s)")
            .Picture(":/symbol/erase"),
        // Rows are added through the rows grid's new-entry row: the command stays grey.
        {GroupNamesCommand::AddRow, "&Add row\tShift+Ctrl+R", [] {}, never},
        {GroupNamesCommand::RemoveRow, "Remove row", [this] { OnRemoveRow(); }, [=] { return page() && emptyRow(); }},
        {GroupNamesCommand::MoveNameUp, "Move name &up\tShift+Ctrl+Up", [this] { OnMoveName(true); },
         [=] { return page() && oneName() && nameFocus(2, 1); }},
        {GroupNamesCommand::MoveNameDown, "&Move name down\tShift+Ctrl+Down", [this] { OnMoveName(false); },
         [=] { return page() && oneName() && nameFocus(1, 2); }},
        {GroupNamesCommand::MoveRowUp, "Move row up\tShift+Ctrl+Left", [this] { OnMoveRow(true); },
         [=] { return page() && oneRow() && rowFocus(2, 1); }},
        {GroupNamesCommand::MoveRowDown, "Move row down\tShift+Ctrl+Right", [this] { OnMoveRow(false); },
         [=] { return page() && oneRow() && rowFocus(1, 2); }},
        {GroupNamesCommand::FillRowWithMissing, "Fill row &with missing subjects\tCtrl+M",
         [this] { OnFillRowWithMissing(); }, [=] { return page() && oneRow() && rowFocus(1, 1) && !m_folder.IsEmpty(); }},
        // The row names and the faces of a group page are not applied or recognised here: the
        // buttons stay grey.
        CommandHandler{GroupNamesCommand::ApplyRowNames, [] {}, never}
            .Button("Row Names Apply")
            .Prompt("Apply group row names")
            .Picture(":/symbol/accept"),
        CommandHandler{GroupNamesCommand::DetectFaces, [] {}, never}
            .Button("Detect/recognize")
            .Prompt("Detect and recognize faces")
            .Picture(":/icons/24/subjects"),
    });
}

std::optional<bool> CGroupNamesDataView::OnUpdateCommand(int id)
{
    return m_commands.Update(id);
}

// Runs the command only when its test passes. Some handlers index m_rows with SelectedRow()
// unchecked, so they depend on being called through here or after the same test.
bool CGroupNamesDataView::OnCommand(int id)
{
    return RunIfEnabled(m_commands.Update(id), [&] {
        m_commands.Run(id);
        emit commandsChanged();
    });
}

// Puts a blank position before the focused one, or at the end when the new-entry row has the
// focus. The position that had the focus moves down one row and the focus stays on the new blank.
void CGroupNamesDataView::OnInsertPosition()
{
    const int focus = NamesFocusRow();
    const int r = SelectedRow();
    if (focus < 1 || r < 0)
        return;
    const int p = focus - 1;
    QList<CGroupNamePosition>& positions = m_rows[size_t(r)].positions;
    // The grid row is one more than the index; the minimum keeps the insertion from going beyond
    // the end of the list.
    positions.insert(std::min(p, int(positions.size())), CGroupNamePosition());
    // Every later position has moved by one, so the places held in m_placed no longer match and
    // are worked out again.
    RebuildIndex();
    SetModified();
    m_namesGrid->SetRedraw(false);
    m_namesGrid->SetFocusCell(-1, -1);
    FillNamesGrid();
    RenumberNames(focus);
    ShowRowCount(r);
    m_namesGrid->SetFocusCell(focus, 1);
    m_namesGrid->SetRedraw(true);
}

// Removes the selected positions and closes the gaps, unlike OnEmptyPositions, which leaves blanks
// in their place. It needs a selected row, which the command's test requires.
void CGroupNamesDataView::OnDeletePositions()
{
    const int r = SelectedRow();
    const int entry = m_namesGrid->GetRowCount(false);
    QList<int> indexes;
    for (int gridRow : SelectedNameRows())
        if (gridRow >= 1 && gridRow < entry)
            indexes << gridRow - 1;
    QList<CGroupNamePosition>& positions = m_rows[size_t(r)].positions;
    // Goes from the highest index down, so that a removal does not shift those still to come: with
    // 1 and 3 selected, removing 1 first would turn 3 into 2.
    for (int k = indexes.size() - 1; k >= 0; --k)
        if (indexes.at(k) < positions.size())
            positions.removeAt(indexes.at(k));
    RebuildIndex();
    SetModified();
    m_namesGrid->SetRedraw(false);
    m_namesGrid->SelectAll(false);
    FillNamesGrid();
    RenumberNames(1);
    ShowRowCount(r);
    m_namesGrid->SetRedraw(true, true);
}

// Blanks the selected positions but keeps the row's length, so the names after them keep their
// numbers. SetPosition keeps m_placed in step, and no place shifts, so the index needs no
// rebuilding.
void CGroupNamesDataView::OnEmptyPositions()
{
    const int r = SelectedRow();
    const int entry = m_namesGrid->GetRowCount(false);
    const int focus = NamesFocusRow();
    m_namesGrid->SetRedraw(false);
    for (int gridRow : SelectedNameRows())
        if (gridRow >= 1 && gridRow < entry)
            SetPosition(r, gridRow - 1, CGroupNamePosition());
    SetModified();
    FillNamesGrid();
    if (focus >= 1)
        m_namesGrid->SetFocusCell(focus, 1);
    m_namesGrid->SetRedraw(true);
}

// Removes the focused row, and only when it has no positions at all; blank ones count too and must
// first be taken away by setting the row's count to 0.
void CGroupNamesDataView::OnRemoveRow()
{
    const int i = RowsFocusRow() - 1;
    if (i < 0 || i >= int(m_rows.size()) || !m_rows[size_t(i)].positions.isEmpty())
        return;
    if (SetRowNameCount(i, 0) != 0) {
        Beep();
        return;
    }
    m_rows.erase(m_rows.begin() + i);
    RebuildIndex();
    SetModified();
    m_rowsGrid->SetFocusCell(-1, -1);
    // The heading takes grid row 0, so the entry m_rows[i] is shown at row i + 1.
    m_rowsGrid->DeleteRow(i + 1);
    m_rowsGrid->viewport()->update();
    // The names grid may still show the removed row, so it is filled again for whatever is
    // selected now.
    OnRowSelected(m_rowsGrid->GetNextSelectedRow(0));
}

// Swaps the focused name with its neighbour and lets focus and selection follow it. Swapping
// bypasses SetPosition, hence the RebuildIndex afterwards.
void CGroupNamesDataView::OnMoveName(bool up)
{
    m_namesGrid->EndEditing();
    const int r = SelectedRow();
    const GridCellId focus = m_namesGrid->GetFocusCell();
    const int b = focus.row;
    // The focused name has index b - 1. With b = 3 that is index 2: moving up swaps it with index
    // 1, moving down with index 3.
    const int o = up ? b - 2 : b;
    QList<CGroupNamePosition>& positions = m_rows[size_t(r)].positions;
    if (b < 1 || o < 0 || b - 1 >= positions.size() || o >= positions.size())
        return;
    positions.swapItemsAt(b - 1, o);
    RebuildIndex();
    // Just the two swapped rows change. Their numbers in column 0 belong to the place, not to the
    // name, and stay.
    FillNameCells(b - 1);
    FillNameCells(o);
    m_namesGrid->SetFocusCell(o + 1, focus.column);
    m_namesGrid->SetRowSelected(b, false);
    m_namesGrid->SetRowSelected(o + 1, true);
    SetModified();
}

// Swaps the focused row with its neighbour, in the working copy and in the grid alike, using the
// same index arithmetic as OnMoveName.
void CGroupNamesDataView::OnMoveRow(bool up)
{
    m_rowsGrid->EndEditing();
    const GridCellId focus = m_rowsGrid->GetFocusCell();
    const int b = focus.row;
    const int c = b - 1;
    const int d = up ? b - 2 : b;
    if (c < 0 || d < 0 || c >= int(m_rows.size()) || d >= int(m_rows.size()))
        return;
    std::swap(m_rows[size_t(c)], m_rows[size_t(d)]);
    RebuildIndex();
    // While this is set OnRowsGridNotify ignores the grid, so the selection changes below do not
    // refill the names grid. Its contents stay right, as the selected row keeps its names and only
    // changes place.
    m_loading = true;
    m_rowsGrid->SwapRows(b, d + 1);
    m_rowsGrid->SetFocusCell(d + 1, focus.column);
    m_rowsGrid->SetRowSelected(b, false);
    m_rowsGrid->SetRowSelected(d + 1, true);
    m_loading = false;
    SetModified();
}

// Appends to the selected row the folder's subjects that are not yet placed in any row of the
// page, in the document's default sort order. Blank positions already in the row are not filled.
void CGroupNamesDataView::OnFillRowWithMissing()
{
    const int r = SelectedRow();
    if (r < 0)
        return;
    std::set<CObjectID> placed;
    // A subject placed several times has several entries in m_placed; the set reduces them to one.
    for (const auto& entry : m_placed)
        placed.insert(entry.first);
    QList<CObjectID> missing;
    for (const CObjectID& subject : m_document.GetFolderItems(m_folder))
        if (!placed.count(subject))
            missing << subject;
    const QList<CObjectID> ordered = m_document.SortItems(CObjectIDSet(missing), CItemsSort(), nullptr);
    const int start = m_rows[size_t(r)].positions.size();
    m_namesGrid->SetRedraw(false);
    for (int k = 0; k < ordered.size(); ++k) {
        CGroupNamePosition position;
        position.type = CGroupNamePosition::Subject;
        position.subjectId = ordered.at(k);
        // Extends the row by one and enters the subject in m_placed. It also marks the page as
        // modified, so a run that finds nothing missing leaves that flag alone.
        SetPosition(r, start + k, position);
        // The grid row has to exist before FillNameCells writes to it: a row of five names gets
        // its first addition at index 5, grid row 6.
        m_namesGrid->InsertRow(QString(), -1);
        FillNameCells(start + k);
    }
    RenumberNames(1);
    ShowRowCount(r);
    m_namesGrid->SetRedraw(true);
}
