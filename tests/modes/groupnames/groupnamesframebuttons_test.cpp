// The file buttons of the Group names mode's tool bar run the main window's File items and are
// grey while those are.

#include "groupnamesjob.h"
#include "support/filebuttons.h"

using namespace groupnamestest;
using namespace filebuttonstest;

namespace {

// Checks the tool bar of a shown Group names frame by command id. The shared helpers compare the
// file buttons with the main window's items, once with such items and once without, and the last
// test reads the prompts of the mode's own buttons from their status tips.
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

TEST(GroupNamesFrameButtons, EachNameButtonShowsItsPromptInTheStatusBar)
{
    GroupNamesJob job(kJobFile);
    const QToolBar& bar = *job.ShowFrame().GetToolBar();
    const std::pair<int, const char*> prompts[] = {
        {33801, "Insert a new name position"},
        {33802, "Delete selected name position(s)"},
        {33803, "Empty the selected name position(s)"},
        {35438, "Detect and recognize faces"},
        {35440, "Apply group row names"},
    };
    for (const auto& [id, prompt] : prompts) {
        const QAction* button = Button(bar, id);
        // The id is printed because the loop has no trace of its own, and a button that is not
        // found must stop the test before it is used.
        ASSERT_TRUE(button) << id;
        EXPECT_EQ(button->statusTip(), QString::fromUtf8(prompt)) << id;
    }
}

} // namespace
