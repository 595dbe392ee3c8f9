// The Orders mode's filter bar at the widths a user gives the window: every caption of its
// radio buttons and check boxes shows whole, and no control lies over another.

#include "ordersjob.h"

#include "controls/menulist.h"
#include "modes/orders/ordersfilterdlg.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QComboBox>

using namespace orderstest;

namespace {

TEST(OrdersFilterBar, EveryCaptionShowsWholeAndNoControlOverlapsAnother)
{
    OrdersJob job(kJobFile);
    COrdersFrame& frame = job.ShowFrame();
    auto* bar = frame.findChild<COrdersFilterDlg*>();
    ASSERT_NE(bar, nullptr);
    const QList<int> buttons = {COrdersFilterDlg::IdAll,      COrdersFilterDlg::IdPaper,     COrdersFilterDlg::IdFromSet,
                                COrdersFilterDlg::IdOnline,   COrdersFilterDlg::IdZurodOzu,  COrdersFilterDlg::IdSortDate,
                                COrdersFilterDlg::IdSortKey,  COrdersFilterDlg::IdSortCustomer,
                                COrdersFilterDlg::IdDescending, COrdersFilterDlg::IdShowCompleted};
    // 1024 is the main window's starting width; it sets no smaller minimum.
    for (const int width : {1200, 1024, 800}) {
        SCOPED_TRACE(width);
        frame.resize(width, 600);
        QCoreApplication::processEvents();
        QList<QWidget*> controls;
        for (const int id : buttons) {
            QAbstractButton* button = bar->Button(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << button->text().toStdString() << " is outside";
            controls << button;
        }
        controls << &bar->SetList();
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " overlaps " << controls[j]->objectName().toStdString();
        EXPECT_LE(bar->geometry().bottom(), frame.View().Page(COrdersView::OrdersPage)->mapTo(&frame.View(), QPoint()).y())
            << "the pages start below the bar";
        testsupport::SaveScreenshot(frame, QStringLiteral("orders-filterbar-%1").arg(width));
    }
}

} // namespace
