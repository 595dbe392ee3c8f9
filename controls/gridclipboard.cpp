/*
 * Turns cells into tab- and newline-separated text and writes such text back into cells. Copying
 * reads the selected range, or the focus cell when that range is not valid. Pasting splits the
 * text and sends each accepted field through the typed-text path, while cutting empties cells.
 * Paste and cut wrap each changed cell in begin- and end-edit notifications, mark it as modified
 * and repaint once at the end.
 */
#include "controls/gridcore.h"

#include "platform/prompt.h"

#include <QMimeData>

QString CGridCore::CopyText() const
{
    GridCellRange range = GetSelectedCellRange();
    if (!IsValid(range)) {
        if (!IsValid(m_focus))
            return QString();
        range = {m_focus.row, m_focus.column, m_focus.row, m_focus.column};
    }
    // A lone cell is copied whether or not it is selected, which the fallback to the focus cell
    // needs. In a larger range an unselected cell leaves its field empty but keeps its tab: with
    // only A at (1,1) and B at (2,2) selected, the result is "A\t\n\tB".
    const bool single = range.minRow == range.maxRow && range.minColumn == range.maxColumn;
    QString text;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        for (int column = range.minColumn; column <= range.maxColumn; ++column) {
            const CGridCell* cell = GetCell(row, column);
            if (cell && (single || IsCellSelected(row, column)))
                text += cell->text;
            if (column < range.maxColumn)
                text += QLatin1Char('\t');
        }
        if (row < range.maxRow)
            text += QLatin1Char('\n');
    }
    return text;
}

QMimeData* CGridCore::CopyTextFromGrid() const
{
    const QString text = CopyText();
    // CopyText gives a null string when there is neither a valid range nor a focus cell. The
    // object made below is handed over to the caller.
    if (text.isNull())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

bool CGridCore::PasteTextToGrid(int row, int column, const QMimeData* data)
{
    if (!IsCellEditable(row, column) || !data || !data->hasText())
        return false;
    return PasteText(row, column, data->text());
}

bool CGridCore::PasteText(int row, int column, const QString& text)
{
    if (!IsCellEditable(row, column))
        return false;
    QStringList refused;
    int refusedType = GVT_TEXT;
    // Fields are split at tabs only and empty ones kept, so that a copied range with blank
    // cells, or with commas in a text, lands where it came from.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline ends the last line and does not start another: "a\tb\n" fills one row, not
    // two.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (int line = 0; line < lines.size(); ++line) {
        QString fields = lines.at(line);
        if (fields.endsWith(QLatin1Char('\r')))
            fields.chop(1);
        const QStringList parts = fields.split(QLatin1Char('\t'));
        for (int field = 0; field < parts.size(); ++field) {
            const int targetRow = row + line;
            const int targetColumn = column + field;
            // Read-only cells keep their text.
            if (!IsCellEditable(targetRow, targetColumn))
                continue;
            const QString pasted = parts.at(field).trimmed();
            // A text the cell cannot take leaves the cell as it was, and the user is told.
            if (GridRefusesText(GetItemType(targetRow, targetColumn), pasted)) {
                if (refused.isEmpty())
                    refusedType = GetItemType(targetRow, targetColumn);
                refused << pasted;
                continue;
            }
            SendNotify(GVN_BEGINLABELEDIT, targetRow, targetColumn);
            SetTypedText(targetRow, targetColumn, pasted);
            SetModified(true, targetRow, targetColumn);
            SendNotify(GVN_ENDLABELEDIT, targetRow, targetColumn);
            // SetItemState overwrites the whole state, so it is read here, after SetModified, to
            // keep the modified bit. Going through SetItemState also takes the cell out of
            // m_selectedCells.
            const uint32_t state = GetItemState(targetRow, targetColumn);
            if (state & GVIS_SELECTED)
                SetItemState(targetRow, targetColumn, state & ~GVIS_SELECTED);
        }
    }
    Repaint();
    // One message after the loop covers all refusals: with three refused texts it gets the first
    // one and a count of 2 others.
    if (!refused.isEmpty())
        AfxMessageBox(GridRefusalMessage(refusedType, refused.first(), int(refused.size()) - 1), MB_ICONWARNING);
    return true;
}

void CGridCore::CutSelectedText()
{
    if (!m_editable)
        return;
    // The loop works on a copy because it erases from m_selectedCells as it goes. Without a focus
    // cell the fallback entry finds no cell and is skipped.
    std::vector<std::pair<int, int>> cells(m_selectedCells.begin(), m_selectedCells.end());
    if (cells.empty())
        cells.push_back({m_focus.row, m_focus.column});
    for (const auto& each : cells) {
        CGridCell* cell = GetCell(each.first, each.second);
        if (!cell || !IsCellEditable(each.first, each.second))
            continue;
        SendNotify(GVN_BEGINLABELEDIT, each.first, each.second);
        EmptyCell(cell, each.first, each.second);
        // Emptying clears the selected bit, and the set follows it; the focus stays where it is.
        m_selectedCells.erase(each);
        if (GridCellId{each.first, each.second} == m_focus)
            cell->state |= GVIS_FOCUSED;
        // EmptyCell zeroes the state, so the modified bit has to be set after it.
        SetModified(true, each.first, each.second);
        SendNotify(GVN_ENDLABELEDIT, each.first, each.second);
    }
    Repaint();
}
