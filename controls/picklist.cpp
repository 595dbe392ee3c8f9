/*
 * Shows a list of text entries, keeps one of them current and turns mouse and key input into
 * changes of it. A mouse point becomes an entry through EntryAt, SetCurSel vets it and emits
 * currentChanged, and MakeCurrent makes the silent change that the keys, AddItem and DeleteItem
 * use directly. EntryDelegate then paints from the data roles and GetCurSel. Hit testing, paging
 * and painting rest on two shared values: the scroll bar's value as the index of the top entry,
 * and one height for all rows.
 */
#include "controls/picklist.h"

#include "controls/dialogunits.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kFlagRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
constexpr int kSeparatorRole = Qt::UserRole + 3;

// Draws every entry at the list's entry height: separators as a line across, the current
// entry highlighted, dimmed entries in the grey text colour.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(const CPickList* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // EntryAt and EnsureVisible calculate with this same height; rows laid out at another one
        // would put clicks on the wrong entry.
        size.setHeight(m_list->GetItemHeight());
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect rect = option.rect;
        const QPalette& palette = m_list->palette();
        if (index.data(kSeparatorRole).toBool()) {
            const int middle = rect.top() + rect.height() / 2;
            painter->fillRect(QRect(rect.left(), middle, rect.width(), 1), palette.color(QPalette::Dark));
            return;
        }
        QColor textColour = palette.color(QPalette::Active, QPalette::Text);
        // Being current comes before being dimmed, so a flagged current entry gets the highlighted
        // text colour. The row is compared with GetCurSel because NoSelection mode leaves no
        // selected state to go by.
        if (index.row() == m_list->GetCurSel()) {
            painter->fillRect(rect, palette.color(QPalette::Active, QPalette::Highlight));
            textColour = palette.color(QPalette::Active, QPalette::HighlightedText);
        } else if (index.data(kFlagRole).toInt() != 0) {
            textColour = palette.color(QPalette::Disabled, QPalette::Text);
        }
        const int inset = DialogUnitsToPixelsX(1);
        const QRect textRect = rect.adjusted(inset, 0, -inset, 0);
        const QFontMetrics metrics(m_list->font());
        const QString text = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
        painter->save();
        painter->setFont(m_list->font());
        painter->setPen(textColour);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

private:
    const CPickList* m_list;
};

// The square in the bottom-right corner that resizes the list; the list watches its mouse.
class SizeGrip : public QWidget {
public:
    SizeGrip(QScrollBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar)
    {
        setObjectName(QStringLiteral("sizeGrip"));
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colours = palette();
        const QColor background = colours.color(QPalette::Button);
        if (m_bar->isVisible())
            painter.fillRect(rect(), background);
        // Diagonal hatching from the bottom edge to the right edge, starting one pixel in
        // from the corner and moving outward a pixel per line.
        const QColor pens[] = {colours.color(QPalette::Dark), colours.color(QPalette::Dark),
                               colours.color(QPalette::Light), background};
        // Four lines make a group: two dark, one light, one background. A 17-pixel square gets 4
        // groups, and its 16th line runs from the bottom-left to the top-right corner.
        const int groups = std::min(width() / 4, height() / 4);
        const int right = width() - 1;
        const int bottom = height() - 1;
        for (int line = 0; line < groups * 4; ++line) {
            const int reach = line + 1;
            painter.setPen(pens[line % 4]);
            painter.drawLine(right - reach, bottom, right, bottom - reach);
        }
    }

private:
    QScrollBar* m_bar;
};

} // namespace

CPickList::CPickList(QWidget* parent, int styleBits) : QListWidget(parent), m_style(styleBits)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    // Per-item scrolling makes the scroll bar's value an entry index, which GetTopIndex and
    // everything built on it need.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    // The list scrolls only where it says so: setting the current entry does not.
    setAutoScroll(false);
    setItemDelegate(new EntryDelegate(this, this));
    viewport()->setCursor(Qt::ArrowCursor);

    // The scroll bar's own page steps keep one line of the old page in view, as PageUp and
    // PageDown do.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits actionTriggered before the value changes, so this is still the old top, and the
        // slider position set here replaces Qt's own step. With top 10 and 8 lines, a step down
        // goes to 17, the old last line, and a step up goes to 3, which leaves 10 as the last
        // line.
        const int top = GetTopIndex();
        if (action == QAbstractSlider::SliderPageStepAdd)
            verticalScrollBar()->setSliderPosition(std::min(count(), top + VisibleLines()) - 1);
        else if (action == QAbstractSlider::SliderPageStepSub)
            verticalScrollBar()->setSliderPosition(std::max(0, top - VisibleLines() + 1));
    });

    if (m_style & PLS_TRACK) {
        // A pop-up that follows the mouse leaves the focus in the edit field it serves.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        viewport()->setMouseTracking(true);
    }
    if (m_style & PLS_SIZEGRIP) {
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Keeps the scroll bar clear of the grip.
        auto* spacer = new QWidget;
        spacer->setFixedSize(extent, extent);
        addScrollBarWidget(spacer, Qt::AlignBottom);
        m_sizeGrip = new SizeGrip(verticalScrollBar(), this);
        m_sizeGrip->resize(extent, extent);
        m_sizeGrip->installEventFilter(this);
        PlaceSizeGrip();
    }
}

CPickList::~CPickList() = default;

void CPickList::RemoveAllItems()
{
    clear();
    MakeCurrent(-1);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

int CPickList::AddItem(const QString& text, int flag, bool select)
{
    auto* item = new QListWidgetItem(text);
    item->setData(kFlagRole, flag);
    if (flag != 0)
        item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    addItem(item);
    const int index = count() - 1;
    if (select)
        MakeCurrent(index);
    return index;
}

int CPickList::AddSeparator()
{
    auto* item = new QListWidgetItem;
    item->setData(kSeparatorRole, true);
    item->setData(kFlagRole, 0);
    addItem(item);
    return count() - 1;
}

int CPickList::DeleteItem(int index)
{
    if (index < 0 || index >= count())
        return -1;
    // Read before takeItem, which can move Qt's current row. With 5 current, deleting 2 makes it
    // 4, deleting 5 leaves none and deleting 7 keeps 5.
    const int current = currentRow();
    delete takeItem(index);
    // Qt would make the next entry current; the current entry stays the one it was.
    MakeCurrent(current == index ? -1 : current > index ? current - 1 : current);
    return index;
}

bool CPickList::IsSeparator(int index) const
{
    // An index out of range has no item and so counts as no separator; callers that need a valid
    // index check the range themselves.
    const QListWidgetItem* entry = item(index);
    return entry && entry->data(kSeparatorRole).toBool();
}

void CPickList::SetItemText(int index, const QString& text)
{
    QListWidgetItem* entry = item(index);
    if (entry && entry->text() != text)
        entry->setText(text);
}

void CPickList::SetItemData(int index, const QVariant& value)
{
    if (QListWidgetItem* entry = item(index))
        entry->setData(kValueRole, value);
}

QVariant CPickList::GetItemData(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(kValueRole) : QVariant();
}

int CPickList::GetItemFlag(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(kFlagRole).toInt() : 0;
}

QString CPickList::GetCurText() const
{
    const QListWidgetItem* entry = currentItem();
    return entry ? entry->text() : QString();
}

void CPickList::SetCurSel(int index)
{
    // EntryAt's -1 ends here, so a mouse past the last entry keeps the current one, and moves
    // within one entry emit nothing.
    if (index < 0 || index >= count() || index == currentRow() || IsSeparator(index))
        return;
    MakeCurrent(index);
    emit currentChanged(index);
}

void CPickList::SelectNextItem()
{
    // With 3 current and a separator at 4, this picks 5. Without a current entry currentRow is -1,
    // so the search starts at 0.
    for (int index = currentRow() + 1; index < count(); ++index) {
        if (!IsSeparator(index)) {
            MakeCurrent(index);
            EnsureVisible(index);
            return;
        }
    }
}

void CPickList::SelectPrevItem()
{
    const int current = currentRow();
    for (int index = (current < 0 ? count() : current) - 1; index >= 0; --index) {
        if (!IsSeparator(index)) {
            MakeCurrent(index);
            EnsureVisible(index);
            return;
        }
    }
}

int CPickList::GetTopIndex() const
{
    return verticalScrollBar()->value();
}

void CPickList::SetTopIndex(int index)
{
    // Qt puts off the layout after entries change; until it has run, the scroll bar has its old
    // range and would cut the new value to it.
    executeDelayedItemsLayout();
    const int top = std::clamp(index, 0, std::max(0, count() - VisibleLines()));
    if (top == GetTopIndex())
        return;
    verticalScrollBar()->setValue(top);
    viewport()->update();
}

void CPickList::EnsureVisible(int index)
{
    if (index < 0 || index >= count())
        return;
    const int height = GetItemHeight();
    // The entry's upper edge in viewport pixels. With 16-pixel rows, a 100-pixel viewport and top
    // 10, entry 16 spans 96 to 112 and is cut off; 6 whole lines fit, so the top becomes 16 + 1 -
    // 6 = 11.
    const int top = (index - GetTopIndex()) * height;
    if (top < 0)
        SetTopIndex(index);
    else if (top + height > viewport()->height())
        SetTopIndex(index + 1 - VisibleLines());
}

void CPickList::PageDown()
{
    SetTopIndex(std::min(count(), GetTopIndex() + VisibleLines()) - 1);
}

void CPickList::PageUp()
{
    SetTopIndex(std::max(0, GetTopIndex() - VisibleLines() + 1));
}

int CPickList::VisibleLines() const
{
    return viewport()->height() / GetItemHeight();
}

void CPickList::SetItemHeight(int pixels)
{
    m_itemHeight = pixels;
    doItemsLayout();
    viewport()->update();
}

int CPickList::GetItemHeight() const
{
    // Measured once and kept, so a later font change has no effect until a negative height is set.
    // The result is at least 1 because VisibleLines and EntryAt divide by it.
    if (m_itemHeight < 0)
        m_itemHeight = std::max(1, fontMetrics().lineSpacing());
    return m_itemHeight;
}

void CPickList::SetRedraw(bool redraw)
{
    setUpdatesEnabled(redraw);
    if (redraw)
        viewport()->update();
}

void CPickList::OnItemPicked(int) {}

void CPickList::OnItemDblClk(int) {}

bool CPickList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_sizeGrip)
        return QListWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_resizing = true;
            // Global, because the grip moves along with the corner and positions relative to it
            // would shift during the drag.
            m_resizeStart = mouse->globalPos();
            m_resizeFrom = geometry();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_resizing) {
            const QPoint moved = static_cast<QMouseEvent*>(event)->globalPos() - m_resizeStart;
            // Calculated from the geometry at the press, not from the last step: 200 x 150 moved
            // by (30, -20) gives 230 x 130. The grip's own size is the lower limit.
            resize(std::max(m_sizeGrip->width(), m_resizeFrom.width() + moved.x()),
                   std::max(m_sizeGrip->height(), m_resizeFrom.height() + moved.y()));
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_resizing = false;
        return true;
    default:
        return QListWidget::eventFilter(watched, event);
    }
}

void CPickList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        PageUp();
        break;
    case Qt::Key_PageDown:
        PageDown();
        break;
    case Qt::Key_Up:
        SelectPrevItem();
        break;
    case Qt::Key_Down:
        SelectNextItem();
        break;
    case Qt::Key_Escape:
        if (!m_resizing) {
            // Not the list's: a dialog around it still closes.
            event->ignore();
            return;
        }
        // Back to the geometry at the press; with m_resizing cleared, further moves of the
        // still-held button do nothing.
        setGeometry(m_resizeFrom);
        m_resizing = false;
        m_sizeGrip->releaseMouse();
        break;
    default:
        // No type-ahead and no keys of the item view: the holder acts on the rest.
        QWidget::keyPressEvent(event);
        return;
    }
    viewport()->update();
}

void CPickList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = EntryAt(event->pos());
    if (index < 0 || IsSeparator(index))
        return;
    SetCurSel(index);
    // A slot of currentChanged may have made another entry current; the click then picks nothing.
    // Clicking the entry that is already current emits no currentChanged but still passes here and
    // picks.
    if (currentRow() != index)
        return;
    OnItemPicked(index);
    emit entryClicked(index);
}

void CPickList::mouseMoveEvent(QMouseEvent* event)
{
    if (m_style & PLS_TRACK)
        SetCurSel(EntryAt(event->pos()));
}

// Empty so that Qt's own release handling, which emits its clicked signals, does not run.
void CPickList::mouseReleaseEvent(QMouseEvent*) {}

void CPickList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A double click past the end with no current entry picks nothing.
    const int index = EntryAt(event->pos());
    // The first press of the pair has already run mousePressEvent, so a double click on an entry
    // normally finds it current; one on a separator does not match.
    if (index < 0 || index != currentRow())
        return;
    OnItemDblClk(index);
    emit picked(index);
}

// Accepting the event keeps it from going on to the parent widget.
void CPickList::wheelEvent(QWheelEvent* event)
{
    // The list scrolls only by its scroll bar and the keys.
    event->accept();
}

void CPickList::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    viewport()->update();
    emit focusGained();
}

void CPickList::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    viewport()->update();
    emit focusLost();
}

void CPickList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    PlaceSizeGrip();
}

int CPickList::EntryAt(const QPoint& point) const
{
    // Division truncates towards zero, so y -5 would otherwise hit the top entry. With top 10 and
    // 16-pixel rows, y 40 gives 10 + 2 = 12.
    if (point.y() < 0)
        return -1;
    const int index = GetTopIndex() + point.y() / GetItemHeight();
    return index < count() ? index : -1;
}

// Emits none of the list's own signals and checks neither range nor separators; that is left to
// the callers. NoUpdate leaves the selection alone, and the whole viewport is repainted because
// the old and the new current row both change their look.
void CPickList::MakeCurrent(int index)
{
    if (index < 0)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    else
        setCurrentRow(index, QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void CPickList::PlaceSizeGrip()
{
    if (!m_sizeGrip)
        return;
    const QRect area = contentsRect();
    // right() and bottom() are the last pixels inside, hence the + 1: a 200-pixel width from 0 and
    // a 17-pixel grip give x 199 + 1 - 17 = 182.
    m_sizeGrip->move(area.right() + 1 - m_sizeGrip->width(), area.bottom() + 1 - m_sizeGrip->height());
    m_sizeGrip->raise();
}
