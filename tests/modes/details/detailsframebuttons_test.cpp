// The file buttons of the Details mode's tool bar run the main window's File items and are
// grey while those are.

#include "detailsjob.h"
#include "support/filebuttons.h"

using namespace detailstest;
using namespace filebuttonstest;

namespace {

TEST(DetailsFrameButtons, TheFileButtonsRunTheWindowsFileItemsAndFollowTheirState)
{
    DetailsJob job(kJobFile);
    ExpectFileButtonsRunWindowItems<CDetailsFrame>(
        job, {57600, 57601, 57603, 0, 32811, 0, 33501, 34921, 34003, 33504, 0, 34002, 34004, 0, 34407});
}

TEST(DetailsFrameButtons, WithoutAWindowItemTheFileButtonsAreGreyAndRunNothing)
{
    DetailsJob job(kJobFile);
    ExpectFileButtonsGreyWithoutWindowItems(*job.ShowFrame().GetToolBar());
}

} // namespace
