/*
 * Paints the cells in view and the parts they are made of. paintEvent hands the exposed rectangle
 * to OnDraw, which fills backgrounds, then draws separators, headings (DrawFixedCell), ordinary
 * cells (DrawCell), grid lines and last the divider being dragged; later layers cover earlier
 * ones, so their order matters. Both cell methods fetch their data through ReadCellForDrawing and
 * take any painter and rectangle, which lets CreateDragImage and a printout use them too. The
 * printing flag, the selection and focus state and the sizing line kept by the mouse code change
 * what is drawn.
 */
#include "controls/gridctrl.h"

#include "controls/dialogmetrics.h"
#include "foundation/myexception.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

Qt::Alignment AlignmentOf(uint32_t format)
{
    // Right wins over centre when both bits are set, and bottom over vertical centre; with none of
    // the bits the text goes to the top left.
    Qt::Alignment alignment = format & DT_RIGHT ? Qt::AlignRight : format & DT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    alignment |= format & DT_BOTTOM ? Qt::AlignBottom : format & DT_VCENTER ? Qt::AlignVCenter : Qt::AlignTop;
    return alignment;
}

// End and word ellipsis both cut at the right. Any value not listed means no ellipsis, which
// DrawCellText and DrawFixedCell take as a sign to leave the text whole.
Qt::TextElideMode ElideOf(int ellipsis)
{
    switch (ellipsis) {
    case kEllipsisEnd:
    case kEllipsisWord:
        return Qt::ElideRight;
    case kEllipsisPath:
        return Qt::ElideMiddle;
    default:
        return Qt::ElideNone;
    }
}

} // namespace

void CGridCtrl::paintEvent(QPaintEvent* event)
{
    RunCommand([&] {
        QPainter painter(viewport());
        OnDraw(painter, event->rect());
    });
}

void CGridCtrl::OnDraw(QPainter& painter, const QRect& clip)
{
    if (clip.isEmpty())
        return;
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int fixedRows = GetFixedRowCount();
    const int fixedColumns = GetFixedColumnCount();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    const GridCellRange visible = GetVisibleNonFixedCellRange();
    // The range's lower bounds are tested against the counts because a grid with nothing but
    // headings has no ordinary cell to loop over. Each later pass checks these two flags before
    // using the range.
    const bool anyRows = visible.minRow < GetRowCount(true);
    const bool anyColumns = visible.minColumn < GetColumnCount();

    // The pixel just past the last visible column, found by adding widths to the heading width:
    // headings of 30 and visible columns of 80 and 100 give 210. A partly visible last column can
    // push it past the viewport.
    int cellsRight = fixedWidth;
    if (anyColumns)
        for (int column = visible.minColumn; column <= visible.maxColumn; ++column)
            cellsRight += GetColumnWidth(column);
    int cellsBottom = fixedHeight;
    if (anyRows)
        for (int row = visible.minRow; row <= visible.maxRow; ++row)
            cellsBottom += GetRowHeight(row);
    // With a full background the cell area is stretched to the viewport's edges, so the horizontal
    // grid lines below run to the right edge and the vertical ones to the bottom.
    if (m_fullBackground) {
        cellsRight = width;
        cellsBottom = height;
    }

    // Backgrounds.
    const QColor beyond = palette().color(QPalette::Button);
    painter.fillRect(QRect(0, 0, fixedWidth, cellsBottom) & clip, GetFixedBkColour());
    painter.fillRect(QRect(0, 0, cellsRight, fixedHeight) & clip, GetFixedBkColour());
    painter.fillRect(QRect(fixedWidth, fixedHeight, cellsRight - fixedWidth, cellsBottom - fixedHeight) & clip,
                     GetTextBkColour());
    painter.fillRect(QRect(cellsRight, 0, width - cellsRight, height) & clip, beyond);
    painter.fillRect(QRect(0, cellsBottom, cellsRight, height - cellsBottom) & clip, beyond);

    // Separators under the heading rows and right of the heading columns.
    painter.setPen(palette().color(QPalette::Shadow));
    // A running sum gives each heading row's end, and y - 1 is its last pixel line. The line spans
    // the whole viewport, but the heading cells are painted over it later, so it stays in sight
    // mainly beyond the last column.
    for (int row = 0, y = 0; row < fixedRows; ++row) {
        y += GetRowHeight(row);
        painter.drawLine(0, y - 1, width - 1, y - 1);
    }
    for (int column = 0, x = 0; column < fixedColumns; ++column) {
        x += GetColumnWidth(column);
        painter.drawLine(x - 1, 0, x - 1, height - 1);
    }

    // Passes over hidden headings and those outside the exposed rectangle. Unlike ordinary cells,
    // headings get their full rectangle, since DrawFixedCell draws its own edge where a grid line
    // would be.
    const auto drawFixed = [&](int row, int column) {
        QRect rect;
        if (GetRowHeight(row) > 0 && GetColumnWidth(column) > 0 && GetCellRect(row, column, &rect) && rect.intersects(clip))
            DrawFixedCell(painter, row, column, rect);
    };
    // Three passes: the corner where heading rows and columns cross, then the heading columns
    // beside the visible rows, then the heading rows above the visible columns.
    for (int row = 0; row < fixedRows; ++row)
        for (int column = 0; column < fixedColumns; ++column)
            drawFixed(row, column);
    if (anyRows)
        for (int row = visible.minRow; row <= visible.maxRow; ++row)
            for (int column = 0; column < fixedColumns; ++column)
                drawFixed(row, column);
    if (anyColumns)
        for (int row = 0; row < fixedRows; ++row)
            for (int column = visible.minColumn; column <= visible.maxColumn; ++column)
                drawFixed(row, column);

    // m_gridLines is a pair of bits: 1 for horizontal lines, 2 for vertical ones, 3 for both.
    // OnEditCell reads the same bits when it places an editor.
    const bool verticalLines = m_gridLines & 2;
    const bool horizontalLines = m_gridLines & 1;
    if (anyRows && anyColumns) {
        for (int row = visible.minRow; row <= visible.maxRow; ++row) {
            for (int column = visible.minColumn; column <= visible.maxColumn; ++column) {
                QRect rect;
                if (!GetCellRect(row, column, &rect))
                    continue;
                // The last pixel column and row are left to the grid lines. A cell from x 30 to
                // 109 is painted up to 108 and its line goes at 109.
                if (verticalLines)
                    rect.setRight(rect.right() - 1);
                if (horizontalLines)
                    rect.setBottom(rect.bottom() - 1);
                // A cell one pixel wide is empty once its line is taken off, and there is nothing
                // left to paint.
                if (rect.isEmpty() || !rect.intersects(clip))
                    continue;
                DrawCell(painter, row, column, rect);
            }
        }
    }

    painter.setPen(GetGridLineColour());
    if (verticalLines && anyColumns) {
        int x = fixedWidth;
        for (int column = visible.minColumn; column <= visible.maxColumn; ++column) {
            x += GetColumnWidth(column);
            // A hidden column adds nothing to x, so its line would only repeat the one before it,
            // or land on the heading edge if it came first.
            if (GetColumnWidth(column) > 0)
                painter.drawLine(x - 1, fixedHeight, x - 1, cellsBottom - 1);
        }
    }
    if (horizontalLines && anyRows) {
        int y = fixedHeight;
        for (int row = visible.minRow; row <= visible.maxRow; ++row) {
            y += GetRowHeight(row);
            if (GetRowHeight(row) > 0)
                painter.drawLine(fixedWidth, y - 1, cellsRight - 1, y - 1);
        }
    }

    // The divider being dragged.
    if (m_sizingLine >= 0) {
        // This raster operation inverts what is already painted, so the black given to fillRect
        // has no effect on the result and the line shows on any background. It has to come last,
        // after everything it inverts. A line at 200 covers pixels 199 and 200.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        if (m_mouseMode == MouseMode::SizingColumn)
            painter.fillRect(QRect(m_sizingLine - 1, 0, 2, height), Qt::black);
        else if (m_mouseMode == MouseMode::SizingRow)
            painter.fillRect(QRect(0, m_sizingLine - 1, width, 2), Qt::black);
        // The caller owns the painter and may go on drawing with it, so the normal mode is put
        // back.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void CGridCtrl::DrawCellText(QPainter& painter, const QRect& rect, const QString& text, uint32_t format, int ellipsis,
                             bool wrapLikeEdit) const
{
    int flags = int(AlignmentOf(format));
    const bool singleLine = format & DT_SINGLELINE;
    // A single line takes precedence over wrapping. With wrapLikeEdit, text that is not
    // single-line wraps even without DT_WORDBREAK.
    if (singleLine)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK || wrapLikeEdit)
        flags |= Qt::TextWordWrap;
    QString shown = text;
    // The ellipsis applies to single-line text only. It is measured with the painter's current
    // font, so the cell's font must be set before this is called.
    if (singleLine && ElideOf(ellipsis) != Qt::ElideNone)
        shown = QFontMetrics(painter.font()).elidedText(text, ElideOf(ellipsis), rect.width());
    painter.drawText(rect, flags, shown);
}

void CGridCtrl::DrawCheckBox(QPainter& painter, const QRect& box, bool checked, bool expandBox) const
{
    const bool enabled = isEnabled();
    const QColor fill = enabled ? QColor(Qt::white) : palette().color(QPalette::Button);
    const QColor ink = enabled ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::Text);
    painter.fillRect(box, fill);
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height; taking one off each keeps it inside the box. DrawCell's frames do the same.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int midY = box.top() + box.height() / 2;
    const int midX = box.left() + box.width() / 2;
    if (expandBox) {
        painter.drawLine(box.left() + 2, midY, box.right() - 2, midY);
        // Plus when collapsed, minus when expanded.
        if (!checked)
            painter.drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
        return;
    }
    if (!checked)
        return;
    // The tick is two strokes, down to a low point and up to the right. In a 13 by 13 box at the
    // origin they run from (2,5) to (5,9) to (11,2).
    const QPoint start(box.left() + 2, midY - 1);
    const QPoint low(box.left() + box.width() / 3 + 1, box.bottom() - 3);
    const QPoint end(box.right() - 1, box.top() + 2);
    // The tick is drawn three times, each one pixel higher, to make it three pixels thick.
    for (int lift = 0; lift < 3; ++lift) {
        painter.drawLine(start - QPoint(0, lift), low - QPoint(0, lift));
        painter.drawLine(low - QPoint(0, lift), end - QPoint(0, lift));
    }
    // On an enabled box this white line clears the column just inside the right border, trimming
    // the end of the tick away from the frame.
    painter.setPen(enabled ? QColor(Qt::white) : ink);
    painter.drawLine(box.right() - 1, box.top() + 1, box.right() - 1, box.bottom() - 1);
}

// An empty result means the item is filled and the caller should draw. False means drawing is off
// or the cell could not be read; true means the cell is hidden, which counts as done. Callers
// return the answer as their own.
std::optional<bool> CGridCtrl::ReadCellForDrawing(int row, int column, uint32_t mask, GridItem& item)
{
    if (!m_allowDraw)
        return false;
    if (GetRowHeight(row) == 0 || GetColumnWidth(column) == 0)
        return true;
    item.row = row;
    item.column = column;
    item.mask = mask;
    if (!GetItem(item))
        return false;
    return std::nullopt;
}

bool CGridCtrl::DrawCell(QPainter& painter, int row, int column, QRect rect, bool /*erase*/)
{
    constexpr uint32_t kRead = GVIF_TEXT | GVIF_VALUE | GVIF_TYPE | GVIF_IMAGE | GVIF_STATE | GVIF_BKCLR | GVIF_FGCLR |
                               GVIF_FORMAT | GVIF_FONT | GVIF_ELLIPSIS;
    GridItem item;
    if (const std::optional<bool> answer = ReadCellForDrawing(row, column, kRead, item))
        return *answer;

    // From here on every way out must call restore, the early return for owner-drawn cells
    // included, or the next cell inherits this one's font and pen.
    painter.save();
    const bool printing = m_printing;
    // kGridDefaultColour marks a cell without a colour of its own, which then follows the grid's
    // colours.
    QColor background = item.bkColour == kGridDefaultColour ? GetTextBkColour() : ColourOf(item.bkColour);
    QColor text = item.fgColour == kGridDefaultColour ? GetTextColour() : ColourOf(item.fgColour);
    const bool selected = IsRowSelected(row) || (item.state & GVIS_SELECTED);
    if (isEnabled()) {
        QWidget* focus = QApplication::focusWidget();
        // Focus on a child, such as an open in-place editor, counts as the grid's own, so the
        // focus frame stays while a cell is edited.
        const bool gridHasFocus = focus && (focus == this || isAncestorOf(focus));
        // The focus frame is tested before the highlight, so a focused cell inside a selection
        // keeps its own background and text colour and stands out from it. When the grid loses
        // focus, the same cell falls through to the highlight.
        if (gridHasFocus && !m_noFocusFrame && (item.state & GVIS_FOCUSED) && !(item.state & GVIS_NOFOCUSFRAME) &&
            !printing) {
            painter.fillRect(rect, background);
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        } else if (!m_noSelectionHighlight && selected && item.type != GVT_BUTTON && !(item.state & GVIS_NOHIGHLIGHT) &&
                   !printing) {
            painter.fillRect(rect, palette().color(QPalette::Highlight));
            text = palette().color(QPalette::HighlightedText);
        } else {
            painter.fillRect(rect, background);
        }
    } else {
        painter.fillRect(rect, palette().color(QPalette::Button));
        text = palette().color(QPalette::Disabled, QPalette::Text);
    }
    // Drawn on top of whichever background was chosen, so a drop target shows on selected and
    // disabled cells too.
    if ((item.state & GVIS_DROPHILITED) && !printing) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.setFont(item.font);

    QRect textRect = rect;
    switch (item.type) {
    case GVT_OWNERDRAW: {
        textRect.adjust(m_margin, 0, -m_margin, 0);
        painter.setPen(text);
        DrawCellText(painter, textRect, item.text, item.format, item.ellipsis, true);
        // The cell's text is drawn first, then the owner is handed the painter to draw over or
        // beside it. The painter is lent only for this notification, and the restore below undoes
        // whatever the owner sets on it.
        GridNotify notify;
        notify.code = GVN_OWNERDRAW;
        notify.row = row;
        notify.column = column;
        notify.painter = &painter;
        notify.textRect = textRect;
        SendNotify(notify);
        painter.restore();
        return true;
    }
    case GVT_CHECKBOX:
    case GVT_EXPANDBOX:
        // Without a valid value there is no box, only the text; OnEditCell likewise refuses to
        // toggle such a cell.
        if (item.value.isValid()) {
            const QSize size = GridCheckBoxSize();
            // A cell with no text at all has its box centred, less one pixel: a 13-pixel box in a
            // cell 80 wide from 0 starts at 32. With text, the box stands at the left margin and
            // the text follows it.
            const int left = item.textIsNull ? rect.left() + (rect.width() - size.width()) / 2 - 1 : rect.left() + m_margin;
            const QRect box(left, rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
            DrawCheckBox(painter, box, GridBoolValue(item.value), item.type == GVT_EXPANDBOX);
            textRect.setLeft(textRect.left() + size.width() + 2 * m_margin);
        }
        break;
    case GVT_BUTTON: {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect;
        // Replaces the state that initFrom took from the grid, so the bevel depends only on
        // whether the cell is read-only. The button's text is drawn below with that of the other
        // types.
        option.state = (item.state & GVIS_READONLY) ? QStyle::State_None : (QStyle::State_Enabled | QStyle::State_Raised);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        break;
    }
    default:
        break;
    }

    // An image index outside the list draws nothing and takes no room. Otherwise the text moves
    // right: with a margin of 4, a 16-pixel image starts 2 in and the text 24 in.
    if (item.image >= 0 && item.image < m_images.size()) {
        const QPixmap& image = m_images.at(item.image);
        painter.drawPixmap(textRect.left() + m_margin / 2, rect.top() + (rect.height() - image.height()) / 2, image);
        textRect.setLeft(textRect.left() + image.width() + m_margin);
    }

    textRect.adjust(m_margin, 0, -m_margin, 0);
    painter.setPen(text);
    DrawCellText(painter, textRect, item.text, item.format, item.ellipsis, true);
    painter.restore();
    return true;
}

bool CGridCtrl::DrawFixedCell(QPainter& painter, int row, int column, QRect rect, bool /*erase*/)
{
    constexpr uint32_t kRead = GVIF_TEXT | GVIF_IMAGE | GVIF_BKCLR | GVIF_FGCLR | GVIF_FORMAT | GVIF_ELLIPSIS | GVIF_FONT;
    GridItem item;
    if (const std::optional<bool> answer = ReadCellForDrawing(row, column, kRead, item))
        return *answer;

    painter.save();
    // A printout leaves the heading's background unfilled and keeps only its edge, image and text.
    if (!m_printing)
        painter.fillRect(rect, item.bkColour == kGridDefaultColour ? GetFixedBkColour() : ColourOf(item.bkColour));
    const QColor text = item.fgColour == kGridDefaultColour ? GetFixedTextColour() : ColourOf(item.fgColour);
    painter.setFont(item.font);

    // A raised edge.
    painter.setPen(palette().color(QPalette::Light));
    // Light on the top and left, shadow on the right and bottom. The shadow is drawn second and so
    // owns the two corners they share.
    painter.drawLine(rect.right(), rect.top(), rect.left(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
    // Keeps the image and text off the edge just drawn.
    rect.adjust(1, 1, -1, -1);

    if (item.image >= 0 && item.image < m_images.size()) {
        const QPixmap& image = m_images.at(item.image);
        const int top = rect.top() + (rect.height() - image.height()) / 2;
        // Tests the cell's own text, not the caption, so a sort mark alone does not move a centred
        // image aside.
        if (item.text.isEmpty()) {
            painter.drawPixmap(rect.left() + (rect.width() - image.width()) / 2, top, image);
        } else {
            painter.drawPixmap(rect.left() + m_margin / 2, top, image);
            rect.setLeft(rect.left() + image.width() + m_margin);
        }
    }
    rect.adjust(m_margin, 0, -m_margin, 0);

    const QString caption = GetFixedCellCaption(row, column);
    painter.setPen(text);
    int flags = int(AlignmentOf(item.format)) | Qt::TextSingleLine | Qt::TextDontClip;
    // The sort mark is part of the caption before it is shortened, so a narrow heading with an end
    // ellipsis loses the mark first. Without an ellipsis a long caption may run past its
    // rectangle, because of TextDontClip.
    const QString shown = ElideOf(item.ellipsis) == Qt::ElideNone
                              ? caption
                              : QFontMetrics(painter.font()).elidedText(caption, ElideOf(item.ellipsis), rect.width());
    painter.drawText(rect, flags, shown);
    painter.restore();
    return true;
}

QString CGridCtrl::GetFixedCellCaption(int row, int column) const
{
    QString caption = GetItemText(row, column);
    // Marks appear only in the heading rows and only while heading sorting is on. Row headings
    // return their plain text.
    if (!m_headerSort || row >= GetFixedRowCount())
        return caption;
    const QVector<GridSortEntry>& sortList = GetSortList();
    // The number is the column's place in the sort list counted from 1: second and descending adds
    // " <2".
    for (int i = 0; i < sortList.size(); ++i)
        if (sortList.at(i).column == column)
            caption += QStringLiteral(" %1%2").arg(sortList.at(i).ascending ? QLatin1Char('>') : QLatin1Char('<')).arg(i + 1);
    return caption;
}

QPixmap CGridCtrl::CreateDragImage(QSize* size) const
{
    const GridCellId focus = GetFocusCell();
    QRect rect;
    // A null pixmap leaves size untouched, so callers should test the pixmap before using the
    // size.
    if (!IsValid(focus) || !GetCellRect(focus.row, focus.column, &rect))
        return QPixmap();
    if (size)
        *size = rect.size();
    QPixmap image(rect.size());
    // A new pixmap's pixels are undefined, and DrawCell may return without painting.
    image.fill(GetTextBkColour());
    QPainter painter(&image);
    // The cast is needed because DrawCell is not const: it can notify the owner. The cell is
    // painted at the pixmap's origin, not at its place in the view.
    const_cast<CGridCtrl*>(this)->DrawCell(painter, focus.row, focus.column, QRect(QPoint(0, 0), rect.size()));
    return image;
}
