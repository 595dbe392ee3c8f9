// The file buttons of the Group names mode's tool bar run the main window's File items and are
// grey while those are.

#include "groupnamesjob.h"
#include "support/filebuttons.h"

using namespace groupnamestest;
using namespace filebuttonstest;

namespace {

TEST(GroupNamesFrameButtons, TheFileButtonsRunTheWindowsFileItemsAndFollowTheirState)
{
    GroupNamesJob job(kJobFile);
    ExpectFileButtonsRunWindowItems<CGroupNamesFrame>(
        job, {57600, 57601, 57603, 0, 33901, 35440, 35438, 0, 33801, 33802, 33803});
}

TEST(GroupNamesFrameButtons, WithoutAWindowItemTheFileButtonsAreGreyAndRunNothing)
{
    GroupNamesJob job(kJobFile);
    ExpectFileButtonsGreyWithoutWindowItems(*job.ShowFrame().GetToolBar());
}

} // namespace
