/*
 * Turns keys, mouse and wheel into focus moves, selection, sizing, dragging and in-place edits.
 * Keys go through VirtualKey to ApplyKeyMove, where MoveTarget works out the destination, or on to
 * OnEditCell. A press sets m_mouseMode, and move, release and the auto-scroll timer act by it, so
 * the press must settle the mode before the others run. OnEditCell opens an editor, whose end
 * signal brings the result to OnEndInPlaceEdit; that stores it, moves by the key that ended the
 * edit and may open the next editor. At most one editor is tracked, in m_editor.
 */
#include "controls/gridctrl.h"

#include "controls/inplacecell.h"
#include "controls/inplaceedit.h"
#include "controls/inplacelist.h"
#include "controls/titletip.h"
#include "foundation/myexception.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The key number the grid moves by and tells its owner: the numbers of the keys that end an
// edit, and of the grid's other keys.
int VirtualKey(const QKeyEvent* event)
{
    const int key = event->key();
    // The keys that end an edit are looked up first, so they carry the same number whether pressed
    // in the grid or in an editor.
    if (const int endKey = EndKeyOf(key, false))
        return endKey;
    switch (key) {
    case Qt::Key_Escape:
        return kEndKeyEscape;
    case Qt::Key_End:
        return kEndKeyEnd;
    case Qt::Key_Home:
        return kEndKeyHome;
    case Qt::Key_Insert:
        return kGridKeyInsert;
    case Qt::Key_Delete:
        return kGridKeyDelete;
    case Qt::Key_Backspace:
        return kGridKeyBackspace;
    case Qt::Key_Plus:
        // The keypad's plus is told apart from the typed one: with Ctrl it sizes all columns to
        // their content, while a plain '+' is a character.
        return event->modifiers() & Qt::KeypadModifier ? int(kGridKeyAdd) : '+';
    default:
        // F keys are numbered in a row from kGridKeyF1, so F2 is kGridKeyF1 + 1.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return kGridKeyF1 + (key - Qt::Key_F1);
        // Qt numbers digits, capital letters and the space by their character codes, so the key
        // can be returned as it is. Letters give the capital's code whatever Shift says.
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Space)
            return key;
        // 0 means the grid has no number for the key. The owner still hears of it, and its text
        // can still start an edit.
        return 0;
    }
}

bool IsNavigationKey(int key)
{
    // A range test, so it depends on the numeric order of the kEndKey constants; a new constant
    // placed between these two would count as navigation.
    return key >= kEndKeyPageUp && key <= kEndKeyDown;
}

} // namespace

// --- Keyboard ------------------------------------------------------------------------------

bool CGridCtrl::event(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of firing
    // a menu or window shortcut bound to it, so keyPressEvent sees it.
    if (event->type() == QEvent::ShortcutOverride) {
        // The Edit keys are the grid's while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if ((ctrl && (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_X ||
                      key->key() == Qt::Key_A || key->key() == Qt::Key_Insert)) ||
            (key->key() == Qt::Key_Insert && key->modifiers() & Qt::ShiftModifier)) {
            event->accept();
            return true;
        }
    }
    // Qt's base class would use Tab to move between widgets before keyPressEvent ran. The grid
    // tries it first; if there is no further cell, keyPressEvent ignores the event and the base
    // class moves the focus out of the grid.
    if (event->type() == QEvent::KeyPress && m_handleTab) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            key->accept();
            keyPressEvent(key);
            if (key->isAccepted())
                return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Works out where a key leads without moving the focus, though the page keys, Ctrl+Home and
// Ctrl+End do scroll the view on the way. A column of -1 means the focus is on a row alone. When
// handled comes back false, the cell passed in is returned.
GridCellId CGridCtrl::MoveTarget(GridCellId from, int key, Qt::KeyboardModifiers modifiers, bool* handled)
{
    *handled = true;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int firstRow = GetFixedRowCount();
    const int firstColumn = GetFixedColumnCount();
    const int lastRow = GetRowCount(true) - 1;
    const int lastColumn = GetColumnCount() - 1;
    GridCellId to = from;
    switch (key) {
    case kEndKeyTab:
        // Tab walks through the ordinary cells in reading order. With one heading row and column
        // in a grid of 10 rows and 4 columns, Tab from (3,3) goes to (4,1), and from (9,3) it is
        // unhandled, so the focus can leave the grid.
        if (shift) {
            if (from.column < 0)
                to.column = lastColumn;
            else if (from.column > firstColumn)
                to.column = from.column - 1;
            else if (from.row > firstRow)
                to = {from.row - 1, lastColumn};
            else
                *handled = false;
        } else {
            if (from.column < 0)
                to.column = firstColumn;
            else if (from.column < lastColumn)
                to.column = from.column + 1;
            else if (from.row < lastRow)
                to = {from.row + 1, firstColumn};
            else
                *handled = false;
        }
        break;
    // At the edge an arrow key stays where it is but still counts as handled, so it does not go on
    // to the parent. Only Tab reports running out of cells.
    case kEndKeyLeft:
        if (from.column < 0)
            to.column = lastColumn;
        else if (from.column > firstColumn)
            to.column = from.column - 1;
        break;
    case kEndKeyRight:
        if (from.column < 0)
            to.column = firstColumn;
        else if (from.column < lastColumn)
            to.column = from.column + 1;
        break;
    case kEndKeyUp:
        if (from.row > firstRow)
            to.row = from.row - 1;
        break;
    case kEndKeyDown:
        if (from.row < lastRow)
            to.row = from.row + 1;
        break;
    case kEndKeyPageUp:
    case kEndKeyPageDown: {
        const bool down = key == kEndKeyPageDown;
        // The view scrolls first, and the focus then moves by as many rows as the top row did: if
        // the top goes from 1 to 11, a focus on row 4 goes to 14. When the view cannot scroll
        // further, the focus jumps to the last or first row.
        const int topBefore = GetTopleftNonFixedCell().row;
        ScrollPage(Qt::Vertical, down ? 1 : -1);
        const int moved = GetTopleftNonFixedCell().row - topBefore;
        if (moved != 0)
            to.row = std::clamp(from.row + moved, firstRow, lastRow);
        else
            to.row = down ? lastRow : firstRow;
        break;
    }
    case kEndKeyHome:
        if (ctrl) {
            // With Ctrl only the row changes and the column is kept; without it only the column
            // changes.
            verticalScrollBar()->setValue(0);
            to.row = firstRow;
        } else {
            to.column = firstColumn;
        }
        break;
    case kEndKeyEnd:
        if (ctrl) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            int row = lastRow;
            // Hidden rows at the end are stepped over here because the loop at the bottom checks
            // only columns for this key.
            while (row > firstRow && GetRowHeight(row) == 0)
                --row;
            to.row = row;
        } else {
            to.column = lastColumn;
        }
        break;
    case kEndKeyCtrlEnter:
        // Goes to the start of the next row, like a line feed. On the last row it stays put but is
        // still handled.
        if (from.row < lastRow)
            to = {from.row + 1, firstColumn};
        break;
    default:
        *handled = false;
        break;
    }
    if (!*handled)
        return from;

    // Hidden rows and columns are passed over.
    int again = key;
    // Home has landed on the first column, so the search for a visible one goes right from there;
    // End searches left from the last.
    if (key == kEndKeyHome || key == kEndKeyCtrlEnter)
        again = kEndKeyRight;
    else if (key == kEndKeyEnd)
        again = kEndKeyLeft;
    // Tab also wraps onto the next or previous row.
    const bool byRows = again == kEndKeyUp || again == kEndKeyDown || again == kEndKeyTab;
    const bool byColumns = again == kEndKeyLeft || again == kEndKeyRight || again == kEndKeyTab;
    // Takes one more step while the target has no height or width: with column 2 hidden, Right
    // from 1 gives 2 and then 3. Ctrl is dropped so the repeat is a plain step, and Shift is kept
    // so Shift+Tab goes on backwards. A step that is unhandled or goes nowhere ends the loop,
    // which would otherwise never finish when everything on that side is hidden.
    while ((byRows && to.row >= 0 && GetRowHeight(to.row) == 0) ||
           (byColumns && to.column >= 0 && GetColumnWidth(to.column) == 0)) {
        bool more = false;
        const GridCellId next = MoveTarget(to, again, modifiers & ~Qt::ControlModifier, &more);
        if (!more || next == to)
            break;
        to = next;
    }
    return to;
}

// Moves the focus and selection by a key. True means the key was used, even if the focus stayed
// where it was; false tells callers to pass the key on or stop.
bool CGridCtrl::ApplyKeyMove(int key, Qt::KeyboardModifiers modifiers)
{
    const GridCellId focus = GetFocusCell();
    bool handled = false;
    const GridCellId target = MoveTarget(focus, key, modifiers, &handled);
    if (!handled)
        return false;
    if (target != focus) {
        SetFocusCell(target);
        // While a mouse gesture is under way the selection belongs to it, and the key moves the
        // focus only.
        if (m_mouseMode == MouseMode::None) {
            DropSelectionBase();
            // With Shift the anchor stays, so the selection stretches from it to the new cell. Tab
            // always moves the anchor, because its Shift means backwards.
            if (!(modifiers & Qt::ShiftModifier) || key == kEndKeyTab)
                SetAnchor(target);
            SelectingStep(m_listMode ? SelectMode::Rows : SelectMode::Cells, target);
        }
        EnsureVisible(target.row, target.column);
    }
    return true;
}

// The owner gets GVN_KEYDOWN first, for every key and even without a focus cell; its keyFlags hold
// 0x4000 for auto-repeat and the low byte of the scan code. The event is accepted at the start,
// and each branch that has no use for the key must ignore it again, so the parent, or Tab's
// handling in event(), gets it.
void CGridCtrl::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    TRY_COMMAND
    {
        const int key = VirtualKey(event);
        GridNotify notify;
        notify.code = GVN_KEYDOWN;
        notify.key = key;
        notify.keyFlags = (event->isAutoRepeat() ? 0x4000 : 0) | (event->nativeScanCode() & 0xFF);
        SendNotify(notify);

        const GridCellId focus = GetFocusCell();
        if (focus.row < 0 || (focus.column < 0 && !m_singleRowSelection)) {
            // Without a focus cell there is nothing to move from, and the Edit keys are passed on
            // too. A focus on a row alone is enough only with single row selection.
            event->ignore();
            return;
        }
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool ctrl = modifiers & Qt::ControlModifier;
        if (ctrl) {
            switch (event->key()) {
            case Qt::Key_Insert:
            case Qt::Key_C:
                OnEditCopy();
                return;
            case Qt::Key_A:
                OnEditSelectAll();
                return;
            case Qt::Key_V:
                OnEditPaste();
                return;
            case Qt::Key_X:
                OnEditCut();
                return;
            default:
                // Ctrl with the keypad's plus. Other Ctrl keys fall out of the switch and go on to
                // the navigation test below.
                if (key == kGridKeyAdd) {
                    AutoSizeColumns();
                    viewport()->update();
                    return;
                }
            }
        } else if (event->key() == Qt::Key_Insert && (modifiers & Qt::ShiftModifier)) {
            OnEditPaste();
            return;
        }
        if (key == kGridKeyF2) {
            // The space makes OnEditCell treat F2 like a click, so it flips a check box and opens
            // a choice list. A focus on a row alone has no cell to edit.
            if (focus.column >= 0)
                OnEditCell(focus.row, focus.column, ' ');
            return;
        }
        if (key == kEndKeyTab || IsNavigationKey(key)) {
            // Unhandled here means Tab ran past the last or first cell. Ignoring the event lets
            // event() hand it to the base class.
            if (!ApplyKeyMove(key, modifiers))
                event->ignore();
            return;
        }

        // A typed character starts an edit with it.
        const QString text = event->text();
        if (text.isEmpty() || ctrl || m_mouseMode != MouseMode::None || !m_editByTyping) {
            event->ignore();
            return;
        }
        const uint code = text.toUcs4().value(0);
        // In a dialog Return and Esc belong to its buttons.
        const bool inDialog = qobject_cast<QDialog*>(window()) != nullptr;
        if (code == '\t' || code == 27 || (code == '\r' && inDialog) || (code < ' ' && code != '\r' && code != '\b')) {
            // Control characters start no edit, apart from Backspace and, outside a dialog,
            // Return.
            event->ignore();
            return;
        }
        OnEditCell(focus.row, focus.column, int(code));
    }
    CATCH_COMMAND
}

// --- Mouse ---------------------------------------------------------------------------------

bool CGridCtrl::DividerAt(const QPoint& point, Qt::Orientation orientation, int* sized) const
{
    // Horizontal: the dividers between columns, in the heading rows; Vertical: between rows,
    // in the heading columns.
    const bool columns = orientation == Qt::Horizontal;
    // Dividers can be grabbed only within the headings and only when that direction may be
    // resized. The strict comparison also means that a grid without headings has no dividers.
    if (columns ? (!m_columnResize || point.y() >= GetFixedRowHeight()) : (!m_rowResize || point.x() >= GetFixedColumnWidth()))
        return false;
    const GridCellId cell = GetCellFromPt(point, true);
    const int fixed = FixedLineCount(orientation);
    const int count = LineCount(orientation);
    const int first = FirstVisible(orientation);
    const auto sizeOf = [&](int i) { return LineSize(orientation, i); };
    const auto startOf = [&](int i) { return LineStart(orientation, i); };
    const int at = columns ? point.x() : point.y();
    int index = columns ? cell.column : cell.row;
    // With the last column from 200 to 249 and a zone of 3, points up to 252 still size it. There
    // is no such edge if only headings exist or the last line has been scrolled away.
    if (index < 0) {
        // Beyond the last one: its far edge is still in reach.
        if (count <= fixed || at >= startOf(count - 1) + sizeOf(count - 1) + m_resizeZone || count - 1 < first)
            return false;
        *sized = count - 1;
        return true;
    }
    // The heading lines themselves are not sized from inside, but the first ordinary line's far
    // edge is.
    if (index < fixed)
        return false;
    // A line of no size is all divider, so a hit on it lets it be dragged open again.
    if (sizeOf(index) == 0) {
        *sized = index;
        return true;
    }
    const int start = startOf(index);
    // Near its start, a line's divider belongs to the line before it. The first visible line is
    // left out, since the one before it is scrolled away or is a heading. With column 3 from 120
    // to 199 and a zone of 3, x 121 sizes column 2 and x 197 sizes column 3.
    if (at < start + m_resizeZone && index > first) {
        *sized = index - 1;
        return true;
    }
    if (at >= start + sizeOf(index) - m_resizeZone) {
        *sized = index;
        return true;
    }
    return false;
}

void CGridCtrl::SendBeginDrag()
{
    if (!m_dragAndDrop)
        return;
    // The owner is given the top left of the selection. With nothing selected it gets the row and
    // column counts, a position past the last cell, as the sign for that.
    const GridCellRange range = GetSelectedCellRange();
    if (range.IsValid())
        SendNotify(GVN_BEGINDRAG, range.minRow, range.minColumn);
    else
        SendNotify(GVN_BEGINDRAG, GetRowCount(), GetColumnCount());
}

// A heading row takes the focus away, a heading column leaves the focus on the row alone.
void CGridCtrl::FocusOnPoint(GridCellId cell)
{
    // The row is tested first, so a corner cell, fixed both ways, clears the focus altogether.
    if (cell.row < GetFixedRowCount())
        SetFocusCell(-1, -1);
    else if (cell.column < GetFixedColumnCount())
        SetFocusCell(cell.row, -1);
    else
        SetFocusCell(cell);
}

// Extends the selection in the way m_mouseMode calls for, so callers must set the mode first.
// Modes without a case of their own, None included, select whole rows in list mode and cells
// otherwise; the release handler relies on this, having already reset the mode.
void CGridCtrl::SelectingStepFor(GridCellId cell, bool oneRow)
{
    switch (m_mouseMode) {
    case MouseMode::SelectAll:
        SelectingStep(SelectMode::All, cell, oneRow);
        break;
    case MouseMode::SelectColumns:
        SelectingStep(SelectMode::Columns, cell, oneRow);
        break;
    case MouseMode::SelectRows:
        SelectingStep(SelectMode::Rows, cell, oneRow);
        break;
    default:
        SelectingStep(m_listMode ? SelectMode::Rows : SelectMode::Cells, cell, oneRow);
        break;
    }
}

void CGridCtrl::OnFixedRowClick(GridCellId cell)
{
    // Outside list mode a heading selects its column, and the corner selects everything. The mode
    // set here also steers the mouse moves that follow.
    if (!m_listMode) {
        m_mouseMode = cell.column < GetFixedColumnCount() ? MouseMode::SelectAll : MouseMode::SelectColumns;
        SelectingStepFor(cell);
        return;
    }
    // The modifiers are asked of the application because only the cell is passed in.
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    // ApplyHeadingClick takes the column, Ctrl and Shift into the sort list and answers whether a
    // sort is due; if not, the rows stay in their order.
    if (!ApplyHeadingClick(cell.column, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Resort();
    QApplication::restoreOverrideCursor();
    viewport()->update();
}

void CGridCtrl::OnFixedColumnClick(GridCellId cell)
{
    // The mode must be set before the step, which reads it, and it stays set for the drag that may
    // follow.
    m_mouseMode = cell.row < GetFixedRowCount() ? MouseMode::SelectAll : MouseMode::SelectRows;
    SelectingStepFor(cell);
}

// Decides what the press begins. The owner hears GVN_CLICK first, with -1 for both numbers off the
// cells. Unless Shift is held the anchor moves to the cell, and hasFocus is read before setFocus
// so the drag test further down knows whether the grid was in use already. A running edit is ended
// before anything else changes, since its result still has to reach its own cell. A button cell
// stops there, leaving only Clicked on release.
void CGridCtrl::mousePressEvent(QMouseEvent* event)
{
    TRY_COMMAND
    {
        const QPoint point = event->pos();
        const GridCellId cell = GetCellFromPt(point, true);
        m_pressPoint = point;
        m_lastMousePoint = point;
        m_pressCell = cell;
        m_pressedOnCell = false;
        SendNotify(GVN_CLICK, IsValid(cell) ? cell.row : -1, IsValid(cell) ? cell.column : -1);
        if (!IsValid(cell))
            return;
        m_pressedOnCell = true;
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool ctrl = modifiers & Qt::ControlModifier;
        if (!(modifiers & Qt::ShiftModifier))
            SetAnchor(cell);
        const bool wasEditing = IsEditing();
        m_hadFocusAtPress = hasFocus();
        if (wasEditing)
            EndEditing();
        setFocus(Qt::MouseFocusReason);

        if (GetItemType(cell.row, cell.column) == GVT_BUTTON)
            return;
        if (cell == GetFocusCell() && (!ctrl || !m_listMode)) {
            // A press on the cell that already has the focus opens its editor on release, if the
            // mouse does not drag away before. If an edit was running, the press only ended it and
            // does not start another.
            if (!wasEditing)
                m_mouseMode = MouseMode::EditPrepared;
            return;
        }

        int sized = -1;
        const bool overColumnDivider = DividerAt(point, Qt::Horizontal, &sized);
        const bool overRowDivider = !overColumnDivider && DividerAt(point, Qt::Vertical, &sized);
        const bool overDivider = overColumnDivider || overRowDivider;
        if (!overDivider) {
            // Headings do nothing here when sorting by them is off. The test comes after the
            // divider test, so their dividers can still be dragged.
            if (!m_headerSort && cell.row < GetFixedRowCount())
                return;
            // Ctrl on a selected row in list mode takes it out of the selection. The owner is told
            // before and after, and the focus leaves the row with it.
            if (m_listMode && !m_singleRowSelection && ctrl && IsRowSelected(cell.row)) {
                SendNotify(GVN_ROWSCHANGING, cell.row, -1, -1, -1);
                SetRowSelected(cell.row, false);
                SendNotify(GVN_ROWSCHANGED, cell.row, -1, -1, -1);
                SendNotify(GVN_SELECTIONCHANGED);
                if (GetFocusCell().row == cell.row)
                    SetFocusCell(-1, -1);
                return;
            }
            FocusOnPoint(cell);
            const uint32_t state = GetItemState(cell.row, cell.column);
            // A drag can begin only if the grid had the focus before the press, so the click that
            // brings the focus back just selects. The exception for single-click cells lets them
            // go on to their edit.
            if (m_dragAndDrop && m_hadFocusAtPress &&
                (IsRowSelected(cell.row) || ((state & GVIS_SELECTED) && !(state & GVIS_SINGLECLICKEDIT)))) {
                // The selection is left alone for now, so several selected rows can be dragged
                // together. If no drag comes, the release selects the pressed cell.
                m_mouseMode = MouseMode::DragPrepared;
                return;
            }
        }

        if (overDivider) {
            // Only the line moves while dragging: OnDraw paints it at m_sizingLine, and the size
            // itself changes on release.
            m_mouseMode = overColumnDivider ? MouseMode::SizingColumn : MouseMode::SizingRow;
            m_sizedIndex = sized;
            m_sizingLine = overColumnDivider ? point.x() : point.y();
            viewport()->update();
            return;
        }

        if (ctrl)
            KeepSelectionBase();
        if (cell.row < GetFixedRowCount()) {
            OnFixedRowClick(cell);
        } else if (cell.column < GetFixedColumnCount()) {
            OnFixedColumnClick(cell);
        } else {
            m_mouseMode = m_listMode ? MouseMode::SelectRows : MouseMode::SelectCells;
            SelectingStepFor(cell);
        }
        DropSelectionBase();
        if (!IsCellFixed(cell.row, cell.column) &&
            (m_editOnSingleClick || (GetItemState(cell.row, cell.column) & GVIS_SINGLECLICKEDIT))) {
            // The edit starts on the press, so the mode is cleared and the release that follows
            // neither selects nor opens the editor again.
            m_mouseMode = MouseMode::None;
            OnEditCell(cell.row, cell.column, kEditStartMouse);
        } else if (m_mouseMode != MouseMode::None) {
            // Runs while the button is held, so a selection goes on growing when the pointer rests
            // outside the cells and sends no moves.
            m_autoScroll.start(m_autoScrollInterval);
        }
    }
    CATCH_COMMAND
}

// Three jobs: turn a prepared press into a drag when the pointer leaves the view, show cursors and
// title tips while nothing is held, and carry on the gesture the press began.
void CGridCtrl::mouseMoveEvent(QMouseEvent* event)
{
    TRY_COMMAND
    {
        const QPoint point = event->pos();
        m_lastMousePoint = point;
        const bool held = event->buttons() & Qt::LeftButton;
        if (held && !viewport()->rect().contains(point) &&
            (m_mouseMode == MouseMode::EditPrepared || m_mouseMode == MouseMode::DragPrepared)) {
            m_mouseMode = MouseMode::DragPrepared;
            SendBeginDrag();
            return;
        }
        if (!held || m_mouseMode == MouseMode::None || m_mouseMode == MouseMode::OverColumnDivider ||
            m_mouseMode == MouseMode::OverRowDivider) {
            // Also reached when a button-up was never seen: a move without the left button
            // replaces any leftover mode with a hover one or None. Column dividers are tested
            // first, as in the press handler, so both agree in the corner.
            int sized = -1;
            if (DividerAt(point, Qt::Horizontal, &sized)) {
                viewport()->setCursor(Qt::SplitHCursor);
                m_mouseMode = MouseMode::OverColumnDivider;
            } else if (DividerAt(point, Qt::Vertical, &sized)) {
                viewport()->setCursor(Qt::SplitVCursor);
                m_mouseMode = MouseMode::OverRowDivider;
            } else {
                viewport()->setCursor(Qt::ArrowCursor);
                m_mouseMode = MouseMode::None;
                const GridCellId cell = GetCellFromPt(point, true);
                QRect rect;
                // The tip's text rectangle starts past the image, by the image's width and the
                // margin as in DrawCell, so the tip lines up with the text painted in the cell.
                if (m_titleTips && m_titleTip && IsValid(cell) && GetCellRect(cell.row, cell.column, &rect)) {
                    QRect textRect = rect;
                    const CGridCell* item = GetCell(cell.row, cell.column);
                    if (item && item->image >= 0 && item->image < m_images.size())
                        textRect.setLeft(textRect.left() + m_images.at(item->image).width() + m_margin);
                    m_titleTip->Show(textRect, GetItemText(cell.row, cell.column), 0, rect, GetItemFont(cell.row, cell.column));
                }
            }
            return;
        }
        switch (m_mouseMode) {
        case MouseMode::SelectAll:
        case MouseMode::SelectColumns:
        case MouseMode::SelectRows:
        case MouseMode::SelectCells: {
            const GridCellId cell = GetCellFromPt(point, true);
            // The focus cell serves as the last step taken, so moves within one cell do not repeat
            // the selection work.
            if (!IsValid(cell) || cell == GetFocusCell())
                break;
            FocusOnPoint(cell);
            SelectingStepFor(cell);
            break;
        }
        case MouseMode::SizingColumn:
            // The line cannot pass the start of the column being sized, which keeps the shown
            // width at zero or more. The release applies the same limit.
            m_sizingLine = std::max(point.x(), LineStart(Qt::Horizontal, m_sizedIndex));
            viewport()->update();
            break;
        case MouseMode::SizingRow:
            m_sizingLine = std::max(point.y(), LineStart(Qt::Vertical, m_sizedIndex));
            viewport()->update();
            break;
        case MouseMode::EditPrepared:
            // Small movements inside the pressed cell still count as a click; only reaching
            // another cell turns it into a drag.
            if (m_dragAndDrop && GetCellFromPt(point, true) != m_pressCell) {
                m_mouseMode = MouseMode::DragPrepared;
                SendBeginDrag();
            }
            break;
        case MouseMode::DragPrepared:
            SendBeginDrag();
            break;
        default:
            break;
        }
    }
    CATCH_COMMAND
}

// The mode is copied and reset before anything runs, so code called from here, OnEditCell
// included, finds no gesture under way. Clicked comes last, after any editor has been opened or
// size applied.
void CGridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    TRY_COMMAND
    {
        m_autoScroll.stop();
        const QPoint point = event->pos();
        const MouseMode mode = m_mouseMode;
        m_mouseMode = MouseMode::None;
        const bool moved = point != m_pressPoint;
        switch (mode) {
        case MouseMode::EditPrepared: {
            const GridCellId focus = GetFocusCell();
            // A cell that cannot be edited is selected instead, as an ordinary click would have
            // done.
            if (IsCellEditable(focus))
                OnEditCell(focus.row, focus.column, kEditStartMouse);
            else if (IsValid(focus))
                SelectingStepFor(focus);
            break;
        }
        case MouseMode::DragPrepared: {
            const GridCellId cell = GetCellFromPt(point, true);
            // Let go outside the cells, the press does not count as a click, and Clicked is not
            // emitted.
            if (!IsValid(cell)) {
                m_pressedOnCell = false;
                break;
            }
            SelectingStepFor(cell);
            break;
        }
        case MouseMode::SizingColumn:
            m_sizingLine = -1;
            // A divider is caught some pixels off its exact place, so a press without movement
            // must not change the size.
            if (moved) {
                // The new width is the distance from the column's start: with a start of 120, a
                // release at 210 gives 90. Left of the start it becomes 0, which hides the column.
                SetColumnWidth(m_sizedIndex, std::max(0, point.x() - LineStart(Qt::Horizontal, m_sizedIndex)));
            }
            viewport()->update();
            break;
        case MouseMode::SizingRow:
            m_sizingLine = -1;
            if (moved) {
                // Column fitting is switched off while the height changes and restored afterwards,
                // so dragging a row divider runs without it.
                const int fit = m_columnFitMode;
                m_columnFitMode = 0;
                SetRowHeight(m_sizedIndex, std::max(0, point.y() - LineStart(Qt::Vertical, m_sizedIndex)));
                m_columnFitMode = fit;
            }
            viewport()->update();
            break;
        default:
            break;
        }
        viewport()->setCursor(Qt::ArrowCursor);
        if (m_pressedOnCell) {
            m_pressedOnCell = false;
            emit Clicked();
        }
    }
    CATCH_COMMAND
}

// Qt sends this in place of the second press, so m_pressedOnCell stays false and a double click
// emits Clicked once, for its first half. GVN_DBLCLK goes out before anything is sized or edited.
void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    TRY_COMMAND
    {
        const QPoint point = event->pos();
        const GridCellId cell = GetCellFromPt(point, true);
        SendNotify(GVN_DBLCLK, cell.row, cell.column);
        int sized = -1;
        if (DividerAt(point, Qt::Horizontal, &sized)) {
            // On a divider the line is sized to its content instead of being dragged; it is the
            // same line a drag from that point would size.
            AutoSizeColumn(sized);
        } else if (DividerAt(point, Qt::Vertical, &sized)) {
            AutoSizeRow(sized);
        } else if (m_mouseMode == MouseMode::None && IsValid(cell) && !IsCellFixed(cell.row, cell.column)) {
            // The first click has already put the focus where it belongs, so the edit goes to the
            // focus cell rather than the one under the pointer.
            const GridCellId focus = GetFocusCell();
            if (IsValid(focus))
                OnEditCell(focus.row, focus.column, kEditStartMouse);
        }
        m_mouseMode = MouseMode::None;
    }
    CATCH_COMMAND
}

void CGridCtrl::OnAutoScroll()
{
    // Catches the end of a gesture whose release did not stop the timer. Both conditions must
    // hold, so a mode still set keeps it going.
    if (!(QApplication::mouseButtons() & Qt::LeftButton) && m_mouseMode == MouseMode::None) {
        m_autoScroll.stop();
        return;
    }
    // The last point seen by a press or move is used, because a pointer resting outside the view
    // sends nothing new.
    const QPoint point = m_lastMousePoint;
    const int width = viewport()->width();
    const int height = viewport()->height();
    // The pixel inside the cell area nearest the pointer; -1 means the pointer is within the cells
    // and there is nothing to scroll.
    QPoint edge(-1, -1);
    if (point.y() >= height) {
        ScrollLines(Qt::Vertical, 1);
        edge = QPoint(std::clamp(point.x(), 0, width - 1), height - 1);
    } else if (point.y() < GetFixedRowHeight()) {
        ScrollLines(Qt::Vertical, -1);
        edge = QPoint(std::clamp(point.x(), 0, width - 1), GetFixedRowHeight());
    }
    // Rows are selected whole in list mode, so only vertical scrolling matters there.
    if (!m_listMode) {
        if (point.x() >= width) {
            ScrollLines(Qt::Horizontal, 1);
            // Keeps the vertical edge already found, so both directions can scroll at once: in a
            // view of 400 by 300, a pointer at (450,320) gives the edge (399,299).
            edge = QPoint(width - 1, std::clamp(edge.y() >= 0 ? edge.y() : point.y(), 0, height - 1));
        } else if (point.x() < GetFixedColumnWidth()) {
            ScrollLines(Qt::Horizontal, -1);
            edge = QPoint(GetFixedColumnWidth(), std::clamp(edge.y() >= 0 ? edge.y() : point.y(), 0, height - 1));
        }
    }
    if (edge.x() < 0)
        return;
    // Looked up after scrolling, so it finds the cell newly brought to the edge. Headings are not
    // wanted here, hence false.
    const GridCellId cell = GetCellFromPt(edge, false);
    if (IsValid(cell) && cell != GetFocusCell()) {
        SetFocusCell(cell);
        SelectingStepFor(cell);
    }
}

void CGridCtrl::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways turn is left to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // One notch is 120, positive when turned away from the user, hence the minus: a delta of -120
    // with 3 lines per notch scrolls 3 lines down.
    if (m_wheelLines == -1)
        ScrollPage(Qt::Vertical, -(delta / 120));
    else
        ScrollLines(Qt::Vertical, -(delta * m_wheelLines / 120));
    event->accept();
}

// --- Editing -------------------------------------------------------------------------------

bool CGridCtrl::IsEditing() const
{
    // m_editor is a QPointer, so it also reads as null once the editor widget has been destroyed,
    // without being cleared by hand.
    return !m_editor.isNull();
}

void CGridCtrl::EndEditing()
{
    if (!m_editor)
        return;
    // Taking the focus away is what ends an edit: the editor reports its result, and the handler
    // connected in OnEditCell clears m_editor. The copy shows afterwards whether that happened,
    // and keeps the message below from going to an editor opened in the meantime.
    QPointer<QWidget> editor = m_editor;
    setFocus(Qt::OtherFocusReason);
    // Without an active window no focus moves: the editor is told directly.
    if (editor && m_editor == editor) {
        QFocusEvent lost(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(editor, &lost);
    }
}

bool CGridCtrl::EditFocusCell()
{
    const GridCellId focus = GetFocusCell();
    if (!IsValid(focus))
        return false;
    // 0 stands for neither mouse, space nor a typed character, so a check box is not flipped and
    // no choice list opens. The true below says only that there was a valid focus cell.
    OnEditCell(focus.row, focus.column, 0);
    return true;
}

QWidget* CGridCtrl::CreateEditor(int row, int column, int firstChar, const QRect& rect)
{
    // The cell is used without a test, so the caller must have made sure it exists; OnEditCell
    // does so through IsCellEditable.
    const CGridCell* cell = GetCell(row, column);
    const Qt::Alignment alignment = cell->format & DT_RIGHT ? Qt::AlignRight
                                    : cell->format & DT_CENTER ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
    const bool byMouseOrSpace = firstChar == kEditStartMouse || firstChar == ' ';
    const QVariant value = GetItemValue(row, column);
    switch (cell->type) {
    case GVT_CHOICE:
        // A choice cell opens its list only by mouse or space. A typed character gives no editor,
        // and OnEditCell stops there.
        if (!byMouseOrSpace)
            return nullptr;
        return new CInPlaceList(viewport(), rect, kInPlaceEditorId, row, column, GetColumnChoices(column), value, firstChar);
    case GVT_DATE:
        return new CInPlaceDate(viewport(), rect, alignment, kInPlaceEditorId, row, column, GridDateOf(value), firstChar);
    case GVT_CURRENCY:
        return new CInPlaceCurrency(viewport(), rect, alignment, kInPlaceEditorId, row, column, GridCurrencyOf(value),
                                    firstChar);
    default:
        break;
    }
    const GridChoices choices = GetColumnChoices(column);
    // A column with choices can offer them in cells of other types as well: holding Ctrl with the
    // mouse or space opens a list of their texts, while a plain start gives the usual editor.
    if (byMouseOrSpace && (QApplication::keyboardModifiers() & Qt::ControlModifier) && !choices.isEmpty()) {
        QStringList texts;
        for (const GridChoice& choice : choices)
            texts << choice.text;
        return new CInPlaceList(viewport(), rect, kInPlaceEditorId, row, column, texts, GetItemText(row, column), firstChar);
    }
    const int filter = cell->type == GVT_INTEGER ? CInPlaceEdit::FilterInteger
                       : cell->type == GVT_REAL  ? CInPlaceEdit::FilterReal
                                                 : CInPlaceEdit::FilterAny;
    // Line breaks are refused for plain text and numbers and allowed for the remaining types that
    // get this editor.
    const bool lineBreaks = cell->type != GVT_TEXT && cell->type != GVT_INTEGER && cell->type != GVT_REAL;
    return new CInPlaceEdit(viewport(), rect, alignment, kInPlaceEditorId, row, column, GetItemText(row, column), firstChar,
                            filter, lineBreaks);
}

// Starts an edit in the way the cell's type calls for: owner-drawn cells only notify, check and
// expand boxes change on the spot, and the rest get an editor widget. The cell is scrolled into
// view first, because the editor is placed over its rectangle on the screen.
void CGridCtrl::OnEditCell(int row, int column, int firstChar)
{
    EnsureVisible(row, column);
    if (!IsCellEditable(row, column) || !IsCellVisible(row, column))
        return;
    QRect rect;
    if (!GetCellRect(row, column, &rect))
        return;
    // The editor covers the cell up to its grid lines.
    if (m_gridLines & 2)
        rect.setRight(rect.right() - 1);
    if (m_gridLines & 1)
        rect.setBottom(rect.bottom() - 1);
    rect.adjust(0, 0, 1, 1);

    const int type = GetItemType(row, column);
    const bool byMouseOrSpace = firstChar == kEditStartMouse || firstChar == ' ';
    // The owner does the editing itself, so all it gets is the begin notification, and only for
    // the mouse or space.
    if (type == GVT_OWNERDRAW) {
        if (byMouseOrSpace)
            SendNotify(GVN_BEGINLABELEDIT, row, column);
        return;
    }
    if (type == GVT_CHECKBOX || type == GVT_EXPANDBOX) {
        const QVariant value = GetItemValue(row, column);
        if (!value.isValid())
            return;
        const bool now = GridBoolValue(value);
        bool next = now;
        // Mouse and space flip the value. On an expand box '+' opens and '-' closes, and any other
        // character does nothing.
        if (byMouseOrSpace)
            next = !now;
        else if (type == GVT_EXPANDBOX && firstChar == '+')
            next = true;
        else if (type == GVT_EXPANDBOX && firstChar == '-')
            next = false;
        else
            return;
        // '+' on an open box or '-' on a closed one changes nothing, so the owner is not bothered
        // and the cell is not marked as modified.
        if (type == GVT_EXPANDBOX && next == now)
            return;
        // Begin and end are sent around the change although no editor opens, so owners can treat a
        // toggle like any other edit. By the end notification the new value is stored.
        SendNotify(GVN_BEGINLABELEDIT, row, column);
        SetItemValue(row, column, QVariant(next));
        SetModified(true, row, column);
        SendNotify(GVN_ENDLABELEDIT, row, column);
        InvalidateCell(row, column);
        return;
    }

    SendNotify(GVN_BEGINLABELEDIT, row, column);
    QWidget* editor = CreateEditor(row, column, firstChar, rect);
    if (!editor)
        return;
    m_editor = editor;
    m_editCell = {row, column};
    const auto ended = [this, editor = QPointer<QWidget>(editor)](const GridItem& result) {
        // Only forgets the editor if it is still the current one, so a late report from an old
        // editor does not drop a newer one. It must happen before OnEndInPlaceEdit, which may open
        // the next editor and set m_editor again.
        if (m_editor == editor)
            m_editor = nullptr;
        OnEndInPlaceEdit(result);
    };
    // The signal belongs to two unrelated editor classes, so each is connected through its own
    // type to the same handler.
    if (auto* edit = qobject_cast<CInPlaceLineEdit*>(editor))
        connect(edit, &CInPlaceLineEdit::EndEdit, this, ended);
    else if (auto* list = qobject_cast<CInPlaceList*>(editor))
        connect(list, &CInPlaceList::EndEdit, this, ended);
}

void CGridCtrl::OnEndEditCell(int row, int column, const QString& text)
{
    // Used when the editor reported text alone; SetTypedText takes it as typed input, where
    // OnEndEditCellValue stores a ready value.
    SetModified(true, row, column);
    SetTypedText(row, column, text);
}

void CGridCtrl::OnEndEditCellValue(int row, int column, const QVariant& value)
{
    SetModified(true, row, column);
    SetItemValue(row, column, value);
}

void CGridCtrl::OnEndInPlaceEdit(const GridItem& result)
{
    RunCommand([&] {
        const int row = result.row;
        const int column = result.column;
        // Rows may have been removed while the editor was open; a result for a cell that no longer
        // exists is dropped.
        if (!IsValid(row, column))
            return;
        bool changed = false;
        // Text counts only if the editor marked it in the mask; otherwise result.text says nothing
        // about the cell.
        const bool textDiffers = (result.mask & GVIF_TEXT) && result.text != GetItemText(row, column);
        if (result.mask & GVIF_VALUE) {
            // The value is what was typed; its text is written from it, never read back from a
            // shown text that may have lost something (the century of a short date).
            if (!GridSameValue(result.value, GetItemValue(row, column)) || textDiffers) {
                OnEndEditCellValue(row, column, result.value);
                changed = true;
            }
        } else if (textDiffers) {
            OnEndEditCell(row, column, result.text);
            changed = true;
        }
        // The cell is repainted and the owner told even when nothing changed, so each begin
        // notification of an editor is answered by an end.
        InvalidateCell(row, column);
        SendNotify(GVN_ENDLABELEDIT, row, column);
        // Typing into the new entry row turns it into a real one: with 10 rows and the entry row
        // at index 10, the count becomes 11 and the entry row moves on to 11. An edit that changed
        // nothing adds no row.
        if (changed && GetNewEntryRow() && row == GetRowCount(true) - 1)
            SetRowCount(GetRowCount(false) + 1);

        const int key = int(result.param);
        // Any other way of ending an edit leaves the focus where it is.
        if (key != kEndKeyTab && key != kEndKeyCtrlEnter && !IsNavigationKey(key))
            return;
        // Ctrl is left out so that Home and End move along the row; with it, MoveTarget would go
        // to the top or bottom of the grid.
        const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers() & Qt::ShiftModifier;
        if (!ApplyKeyMove(key, modifiers))
            return;
        // Read-only cells are passed over.
        int again = key;
        if (key == kEndKeyCtrlEnter || key == kEndKeyEnd)
            again = kEndKeyRight;
        else if (key == kEndKeyHome)
            again = kEndKeyLeft;
        // Read-only cells are passed over only sideways or by Tab. After a vertical move onto one,
        // the focus rests there and no editor opens.
        const bool repeats = again == kEndKeyTab || again == kEndKeyLeft || again == kEndKeyRight;
        GridCellId focus = GetFocusCell();
        while (IsValid(focus) && !IsCellEditable(focus) && repeats) {
            // Stops when Tab runs off the grid or the focus no longer moves, as in a row whose
            // remaining cells are all read-only.
            if (!ApplyKeyMove(again, modifiers) || GetFocusCell() == focus)
                break;
            focus = GetFocusCell();
        }
        // Opening the next editor at once lets a user fill in cell after cell without leaving the
        // keyboard.
        if (IsCellEditable(focus)) {
            // A navigation key goes negated, so the editor does not take it for a typed character.
            const int firstChar = IsNavigationKey(key) ? EditStartKey(GridEndKey(key)) : key;
            OnEditCell(focus.row, focus.column, firstChar);
        }
    });
}
