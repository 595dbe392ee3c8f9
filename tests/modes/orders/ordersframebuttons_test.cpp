// The file buttons of the Orders mode's tool bar run the main window's File items and are
// grey while those are.

#include "ordersjob.h"
#include "support/filebuttons.h"

using namespace orderstest;
using namespace filebuttonstest;

namespace {

TEST(OrdersFrameButtons, TheFileButtonsRunTheWindowsFileItemsAndFollowTheirState)
{
    OrdersJob job(kJobFile);
    ExpectFileButtonsRunWindowItems<COrdersFrame>(
        job, {57600, 57601, 57603, 0, 32811, 0, 33002, 33003, 34923, 0, 35406});
}

TEST(OrdersFrameButtons, WithoutAWindowItemTheFileButtonsAreGreyAndRunNothing)
{
    OrdersJob job(kJobFile);
    ExpectFileButtonsGreyWithoutWindowItems(*job.ShowFrame().GetToolBar());
}

} // namespace
