#include "controls/inplacelist.h"

#include "controls/gridcell.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QAbstractScrollArea>
#include <QScreen>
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

namespace {

// Entries the list shows at once; more scroll.
constexpr int kMostLinesShown = 16;
// A pause after which typing starts a new search.
constexpr qint64 kTypingPauseMs = 1000;

} // namespace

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
    const int frame = 2 * frameWidth();
    const int lines = std::clamp(int(texts.size()), 1, kMostLinesShown);
    QRect placed(QPoint(), QSize(std::max(widest + 2 * metrics.horizontalAdvance(QLatin1Char(' ')) +
                                              style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this),
                                          cellRect.width()),
                                 lines * GetItemHeight() + frame));
    const QRect cell(m_grid ? m_grid->mapToGlobal(cellRect.topLeft()) : cellRect.topLeft(), cellRect.size());
    placed.moveTopLeft(cell.bottomLeft() + QPoint(0, 1));
    // Where the screen ends below the cell, the list opens above it if it has more room there.
    if (const QScreen* screen = m_grid ? m_grid->screen() : nullptr) {
        const QRect room = screen->availableGeometry();
        const int below = room.bottom() - cell.bottom();
        const int above = cell.top() - room.top();
        if (placed.height() > below && above > below)
            placed.moveBottom(cell.top() - 1);
        placed.setHeight(std::min(placed.height(), std::max(above, below)));
        if (placed.top() < room.top())
            placed.moveTop(room.top());
    }
    setGeometry(placed);

    SetCurSel(m_startIndex);
    setFocus(Qt::OtherFocusReason);
    show();
    EnsureVisible(m_startIndex);
}

void CInPlaceList::TypeAhead(const QString& typed)
{
    const bool fresh = m_typed.isEmpty() || !m_typing.isValid() || m_typing.elapsed() > kTypingPauseMs;
    m_typing.restart();
    m_typed = fresh ? typed : m_typed + typed;
    const int count = GetCount();
    if (count == 0)
        return;
    // One letter typed again and again steps through the entries that begin with it, from the
    // entry after the current one; a longer prefix may still be the current entry's.
    const bool repeated = m_typed.count(m_typed.front()) == m_typed.size();
    const QString prefix = repeated ? m_typed.left(1) : m_typed;
    const int current = GetCurSel();
    const int start = current < 0 ? 0 : repeated ? current + 1 : current;
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (!IsSeparator(index) && item(index)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            SetCurSel(index);
            EnsureVisible(index);
            viewport()->update();
            return;
        }
    }
    // Letters that begin no entry together: the last one starts a search of its own.
    if (!fresh) {
        m_typed.clear();
        TypeAhead(typed);
    }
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
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        for (int index = home ? 0 : GetCount() - 1; index >= 0 && index < GetCount(); index += home ? 1 : -1) {
            if (!IsSeparator(index)) {
                SetCurSel(index);
                EnsureVisible(index);
                break;
            }
        }
        m_typed.clear();
        viewport()->update();
        return;
    }
    default: {
        const QString typed = event->text();
        if (!ctrl && !(event->modifiers() & Qt::AltModifier) && !typed.isEmpty() && typed.front().isPrint() &&
            !typed.front().isSpace()) {
            TypeAhead(typed);
            return;
        }
        break;
    }
    }
    // Any other key ends a typed search.
    m_typed.clear();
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
