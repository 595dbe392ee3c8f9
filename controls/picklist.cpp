#include "controls/picklist.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int kFlagRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;

// Entries of one height for the whole list.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(const CPickList* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_list->GetItemHeight() > 0)
            size.setHeight(m_list->GetItemHeight());
        return size;
    }

private:
    const CPickList* m_list;
};

} // namespace

CPickList::CPickList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this, this));
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            emit currentChanged(row);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int index = row(item);
        if (index < 0 || index != currentRow())
            return;
        OnItemPicked(index);
        emit picked(index);
    });
}

CPickList::~CPickList() = default;

void CPickList::RemoveAllItems()
{
    const QSignalBlocker blocker(this);
    clear();
    setCurrentRow(-1);
    scrollToTop();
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
        setCurrentRow(index);
    return index;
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
    if (index < 0 || index >= count() || index == currentRow())
        return;
    setCurrentRow(index);
}

void CPickList::SelectNextItem()
{
    if (count() == 0)
        return;
    const int current = currentRow();
    SetCurSel(current < 0 ? 0 : current + 1);
}

void CPickList::SelectPrevItem()
{
    if (count() == 0)
        return;
    const int current = currentRow();
    SetCurSel(current < 0 ? 0 : current - 1);
}

void CPickList::PageDown()
{
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void CPickList::PageUp()
{
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
}

void CPickList::SetItemHeight(int pixels)
{
    m_itemHeight = pixels;
    doItemsLayout();
}

void CPickList::OnItemPicked(int) {}
