/*
 * Shows one current choice in a framed box and lets a menu replace it. The choices are kept in
 * m_entries, while m_current holds its own copy of the chosen entry, so painting and reading never
 * look at the list. The menu, SelectInt and the loading side of the data exchange all go through
 * SelectValue, which finds the entry by SameMenuListValue. Entries therefore have to be added
 * before a value is loaded, or the load finds no match.
 */
#include "controls/menulist.h"

#include "foundation/collation.h"
#include "foundation/comerror.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cstring>

namespace {

const QColor FrameColour(64, 64, 64);
const QColor DisabledFace(194, 194, 194);

} // namespace

bool SameMenuListValue(const VARIANT& a, const VARIANT& b)
{
    // The type decides which union member is meaningful, so it is compared first. A VT_INT 3 and a
    // VT_I4 3 are therefore different values.
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        return BstrToQString(a.bstrVal) == BstrToQString(b.bstrVal);
    case VT_I1:
    case VT_UI1:
        // Signed and unsigned types of one width share storage, so comparing the bits through one
        // member serves both; the wider integers below do the same.
        return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return a.iVal == b.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_HRESULT:
        return a.lVal == b.lVal;
    case VT_R4:
        return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
        return a.dblVal == b.dblVal;
    case VT_CY:
    case VT_I8:
    case VT_UI8:
        return a.llVal == b.llVal;
    case VT_DECIMAL:
        // Compares the representation, not the number: 1.0 and 1.00 have different scales and
        // count as different.
        return std::memcmp(&a.decVal, &b.decVal, sizeof(DECIMAL)) == 0;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // Objects are equal only when the interface pointers are the same; the objects' contents
        // are not looked at.
        return a.punkVal == b.punkVal;
    default:
        // Arrays and references are never choices; compare what they point at.
        return a.byref == b.byref;
    }
}

CMenuList::CMenuList(QWidget* parent) : QWidget(parent)
{
    // Focus comes by Tab only, so a click opens the menu without taking the focus from another
    // control.
    setFocusPolicy(Qt::TabFocus);
    // Qt then skips erasing the background, which requires paintEvent to cover the whole widget,
    // as its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMenuList::~CMenuList() = default;

void CMenuList::AddItem(const VARIANT& value, const QString& text, bool select)
{
    InsertItem(GetCount(), value, text, select);
}

void CMenuList::InsertItem(int position, const VARIANT& value, const QString& text, bool select)
{
    // A negative position inserts at the front; with three entries a position of 9 becomes 3, the
    // end.
    position = std::clamp(position, 0, GetCount());
    m_entries.insert(m_entries.begin() + position, Entry{value, text});
    if (select) {
        m_current = Entry{value, text};
        update();
    }
}

void CMenuList::RemoveAllItems()
{
    m_entries.clear();
    m_current.reset();
    update();
}

void CMenuList::SortItems()
{
    // Only the list is reordered. The current choice is a copy and stays the same, so nothing
    // needs repainting. Entries whose texts collate as equal keep their relative order.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return CollatesBefore(a.text, b.text); });
}

void CMenuList::SelectValue(const VARIANT& value)
{
    for (const Entry& entry : m_entries) {
        if (SameMenuListValue(entry.value, value)) {
            m_current = entry;
            update();
            return;
        }
    }
    // Reached only without a match: an entry that itself has an empty value is selected above
    // instead of clearing the choice.
    if (value.vt == VT_EMPTY) {
        m_current.reset();
        update();
    }
}

VARIANT CMenuList::GetCurValue() const
{
    return m_current ? m_current->value : VARIANT();
}

QString CMenuList::GetValueText(const VARIANT& value) const
{
    for (const Entry& entry : m_entries) {
        if (SameMenuListValue(entry.value, value))
            return entry.text;
    }
    return QString();
}

QString CMenuList::GetCurText() const
{
    return m_current ? m_current->text : QString();
}

int CMenuList::GetCurInt() const
{
    const VARIANT value = GetCurValue();
    if (value.vt == VT_INT)
        return value.intVal;
    // With no current choice the value is empty and converts to 0. A text value goes through the
    // conversion too, so callers must expect an exception for a text that is no number.
    VARIANT converted;
    const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_INT);
    if (FAILED(hr))
        ThrowComError(hr);
    return converted.intVal;
}

int CMenuList::SelectInt(int value)
{
    // Matches only entries whose value is of type VT_INT, such as those made with IntValue. The
    // argument is returned even when no entry matched and the choice stayed as it was.
    SelectValue(IntValue(value));
    return value;
}

VARIANT CMenuList::IntValue(int value)
{
    VARIANT v;
    v.vt = VT_INT;
    v.intVal = value;
    return v;
}

QSize CMenuList::sizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 16, fontMetrics().height() + 6);
}

void CMenuList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, FrameColour);
    // One pixel in at the left and top, two at the right and bottom.
    const QRect inner(1, 1, client.width() - 3, client.height() - 3);
    // The frame is what this fill leaves uncovered: in a width of 100 the inner area spans columns
    // 1 to 97, leaving column 0 and columns 98 and 99.
    painter.fillRect(inner, isEnabled() ? QColor(Qt::white) : DisabledFace);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = inner;
        option.backgroundColor = Qt::white;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    if (m_current) {
        painter.setPen(Qt::black);
        painter.setFont(font());
        painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, m_current->text);
    }
}

void CMenuList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing to choose from.
    if (GetCount() == 1 && m_current)
        return;
    // Also reached with a single entry when nothing is current, so that the entry can still be
    // picked.
    ShowMenu();
}

void CMenuList::ShowMenu()
{
    QMenu menu(this);
    for (int i = 0; i < GetCount(); ++i) {
        QAction* action = menu.addAction(m_entries[size_t(i)].text);
        // The action carries the entry's index, because texts may repeat and could not identify
        // the entry.
        action->setData(i);
        action->setCheckable(true);
        // Marks each entry whose value equals the current one, so duplicates are all checked.
        action->setChecked(m_current && SameMenuListValue(m_entries[size_t(i)].value, m_current->value));
    }
    QAction* chosen = menu.exec(mapToGlobal(QPoint(1, 1)));
    if (!chosen)
        return;
    const int index = chosen->data().toInt();
    // The menu runs its own event loop, during which the list may have changed, so the index is
    // checked again before use.
    if (index < 0 || index >= GetCount())
        return;
    // Among equal values the first becomes current.
    SelectValue(m_entries[size_t(index)].value);
    emit picked();
}

void CMenuList::keyPressEvent(QKeyEvent* event)
{
    // Returning without ignoring the event leaves it accepted, so the arrow keys do not travel on
    // to the parent.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        return;
    QWidget::keyPressEvent(event);
}

void CMenuList::wheelEvent(QWheelEvent* event)
{
    // Accepted and dropped, so that turning the wheel over the box neither changes the choice nor
    // scrolls a parent.
    event->accept();
}

void CMenuList::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CMenuList::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CMenuList::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The face colour depends on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void DDX_MenuList(bool saveAndValidate, CMenuList* list, int& value)
{
    if (saveAndValidate)
        value = list->GetCurInt();
    else
        list->SelectInt(value);
}

void DDX_MenuListValue(bool saveAndValidate, CMenuList* list, VARIANT& value)
{
    // Loading a value that no entry has, unless it is empty, keeps the previous choice, and a
    // later save then returns that earlier value.
    if (saveAndValidate)
        value = list->GetCurValue();
    else
        list->SelectValue(value);
}
