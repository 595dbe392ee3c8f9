#include "controls/inplacelist.h"

#include "controls/gridcell.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QAbstractScrollArea>
#include <QStyle>

#include <algorithm>

CInPlaceList::CInPlaceList(QWidget* grid, int id, int row, int column, bool valueMode)
    : CPickList(grid, PLS_TRACK), CInPlaceCell(id, row, column), m_grid(grid), m_valueMode(valueMode)
{
    // A pop-up owned by the grid; unlike a pick list under an edit field it takes the focus.
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::StrongFocus);
}

CInPlaceList::CInPlaceList(QWidget* grid, const QRect& cellRect, int id, int row, int column,
                           const GridChoices& choices, const QVariant& value, int)
    : CInPlaceList(grid, id, row, column, true)
{
    QStringList texts;
    for (const GridChoice& choice : choices) {
        const int index = AddItem(choice.text, 0, false);
        SetItemData(index, choice.value);
        texts.append(choice.text);
        if (m_startIndex < 0 && GridSameValue(choice.value, value))
            m_startIndex = index;
    }
    Open(cellRect, texts);
}

CInPlaceList::CInPlaceList(QWidget* grid, const QRect& cellRect, int id, int row, int column,
                           const QStringList& texts, const QString& text, int)
    : CInPlaceList(grid, id, row, column, false)
{
    for (const QString& entry : texts) {
        const int index = AddItem(entry, 0, false);
        SetItemData(index, entry);
        if (m_startIndex < 0 && entry == text)
            m_startIndex = index;
    }
    Open(cellRect, texts);
}

void CInPlaceList::Open(const QRect& cellRect, const QStringList& texts)
{
    const QFont font = m_grid ? m_grid->font() : QFont();
    setFont(font);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    const int width = widest + 2 * metrics.horizontalAdvance(QLatin1Char(' ')) +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QRect under(cellRect.left(), cellRect.top() + cellRect.height(), std::max(width, cellRect.width()),
                      4 * cellRect.height());
    setGeometry(QRect(m_grid ? m_grid->mapToGlobal(under.topLeft()) : under.topLeft(), under.size()));

    SetCurSel(m_startIndex);
    setFocus(Qt::OtherFocusReason);
    show();
    EnsureVisible(m_startIndex);
}

void CInPlaceList::OnItemPicked(int)
{
    EndWithKey(kEndKeyReturn);
}

bool CInPlaceList::event(QEvent* event)
{
    if (QKeyEvent* tab = InPlaceTabPress(event)) {
        keyPressEvent(tab);
        return true;
    }
    return CPickList::event(event);
}

void CInPlaceList::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!ctrl)
            break; // the pick list pages and moves
        EndWithKey(EndKeyOf(event->key(), ctrl));
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndWithKey(EndKeyOf(event->key(), ctrl));
        return;
    case Qt::Key_Escape:
        setCurrentRow(m_startIndex, QItemSelectionModel::NoUpdate);
        viewport()->update();
        EndWithKey(kEndKeyEscape);
        return;
    default:
        break;
    }
    CPickList::keyPressEvent(event);
}

void CInPlaceList::focusInEvent(QFocusEvent* event)
{
    // The grid is told only when the edit ends, not when the list gains the focus; and the
    // item view would make the first entry current when none is.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CInPlaceList::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    SendResult();
}

void CInPlaceList::EndWithKey(int key)
{
    SetEndKey(key);
    // Closing the pop-up gives the focus back to the grid, and losing it sends the result;
    // where no focus moved, the result is sent here.
    hide();
    SendResult();
}

void CInPlaceList::SendResult()
{
    if (ResultSent())
        return;
    GridItem result;
    const QVariant picked = GetItemData(GetCurSel());
    if (m_valueMode) {
        result.mask = GVIF_PARAM | GVIF_VALUE;
        result.value = picked;
    } else {
        result.mask = GVIF_PARAM | GVIF_TEXT;
        result.textIsNull = !picked.canConvert<QString>();
        result.text = picked.toString();
    }
    Finish(this, result, [this](const GridItem& done) { emit EndEdit(done); });
}
