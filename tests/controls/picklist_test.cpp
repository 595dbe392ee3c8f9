#include "controls/picklist.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The indexes a signal of the list carried.
class Spy {
public:
    template <class Signal>
    Spy(CPickList* list, Signal signal)
    {
        QObject::connect(list, signal, [this](int index) { indexes.push_back(index); });
    }
    std::vector<int> indexes;
};

void Mouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class PickListTest : public ::testing::Test {
protected:
    PickListTest()
    {
        for (int i = 0; i < 30; ++i)
            m_list.SetItemData(m_list.AddItem(QStringLiteral("entry %1").arg(i), i % 2, false), i * 10);
        m_list.SetItemHeight(12);
        m_list.resize(200, 120);
    }

    CPickList m_list;
};

TEST_F(PickListTest, EntriesKeepTheirTextFlagAndValue)
{
    EXPECT_EQ(m_list.GetCount(), 30);
    EXPECT_EQ(m_list.GetCurSel(), -1);
    EXPECT_EQ(m_list.GetCurText(), QString());
    EXPECT_EQ(m_list.GetItemData(3).toInt(), 30);
    EXPECT_EQ(m_list.GetItemFlag(3), 1);
    EXPECT_FALSE(m_list.GetItemData(30).isValid());
    m_list.SetItemData(99, 1); // out of range: ignored
    // A flagged entry is drawn in the grey text colour.
    EXPECT_NE(m_list.item(1)->foreground().color(), m_list.item(0)->foreground().color());
    EXPECT_EQ(m_list.visualItemRect(m_list.item(0)).height(), 12);
}

TEST_F(PickListTest, TheCurrentEntryChangesOnlyWithinRangeAndTellsItsOwner)
{
    Spy changed(&m_list, &CPickList::currentChanged);
    m_list.SetCurSel(30);
    m_list.SetCurSel(-1);
    EXPECT_TRUE(changed.indexes.empty());
    m_list.SetCurSel(2);
    m_list.SetCurSel(2);
    EXPECT_EQ(changed.indexes, std::vector<int>{2});
    EXPECT_EQ(m_list.GetCurText(), QStringLiteral("entry 2"));

    m_list.SelectNextItem();
    EXPECT_EQ(m_list.GetCurSel(), 3);
    m_list.SelectPrevItem();
    m_list.SelectPrevItem();
    m_list.SelectPrevItem();
    m_list.SelectPrevItem();
    EXPECT_EQ(m_list.GetCurSel(), 0);
    m_list.SetCurSel(29);
    m_list.SelectNextItem();
    EXPECT_EQ(m_list.GetCurSel(), 29);

    const int selected = m_list.AddItem(QStringLiteral("new"), 0, true);
    EXPECT_EQ(m_list.GetCurSel(), selected);

    changed.indexes.clear();
    m_list.RemoveAllItems();
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(m_list.GetCurSel(), -1);
    EXPECT_TRUE(changed.indexes.empty());
}

TEST_F(PickListTest, PagingScrollsAndKeepsTheCurrentEntry)
{
    m_list.show();
    m_list.SetCurSel(0);
    m_list.PageDown();
    EXPECT_GT(m_list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_list.GetCurSel(), 0);
    m_list.PageUp();
    EXPECT_EQ(m_list.verticalScrollBar()->value(), 0);
}

TEST_F(PickListTest, DoubleClickingTheCurrentEntryPicksIt)
{
    class Recording : public CPickList {
    public:
        std::vector<int> picked;

    protected:
        void OnItemPicked(int index) override { picked.push_back(index); }
    } list;
    list.AddItem(QStringLiteral("a"), 0, false);
    list.AddItem(QStringLiteral("b"), 0, false);
    list.resize(100, 100);
    list.show();
    Spy picked(&list, &CPickList::picked);
    const QPoint second = list.visualItemRect(list.item(1)).center();
    Mouse(list.viewport(), QEvent::MouseButtonPress, second);
    Mouse(list.viewport(), QEvent::MouseButtonRelease, second);
    Mouse(list.viewport(), QEvent::MouseButtonDblClick, second);
    Mouse(list.viewport(), QEvent::MouseButtonRelease, second);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.picked, std::vector<int>{1});
    EXPECT_EQ(picked.indexes, std::vector<int>{1});
}

} // namespace
