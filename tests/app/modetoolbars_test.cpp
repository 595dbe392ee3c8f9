// The tool bars of the running program's modes show the program's pictures, not texts.

#include "menufixture.h"
#include "support/screenshot.h"

#include "modes/common/modeframe.h"
#include "controls/alphatoolbar.h"
#include "modes/designer/designerframe.h"
#include "modes/details/detailsframe.h"
#include "modes/images/imagesframe.h"
#include "modes/match/matchframe.h"
#include "modes/orders/ordersframe.h"
#include "modes/poses/posesframe.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace apptest;

namespace {

// How many pixels of the picture the button shows are not transparent.
int OpaquePixels(const QAction& action, QSize size)
{
    // Converting to 32-bit ARGB gives every pixel an alpha value that qAlpha can read. An empty
    // icon yields a null image of height 0, so the loops don't run and the count is 0.
    const QImage shown = action.icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            opaque += qAlpha(shown.pixel(x, y)) > 0;
    return opaque;
}

// The program started for job files, opening no new job.
bool StartOnJobFiles()
{
    // The options are saved before InitInstance because the start reads them from the profile.
    // Values set only in memory could be replaced by stored ones.
    GetOptions().JobTypes = 1;
    GetOptions().FileOnNew = false;
    GetOptions().Save();
    return GetApp()->InitInstance({QStringLiteral("quillmar")});
}

} // namespace

// Walks from mode to frame to tool bar to action, and checks both what is drawn and where the
// picture comes from. Most checks are EXPECTs, so one bad button doesn't hide the others; the two
// totals at the end catch frames or bars that the walk never reached.
TEST_F(AppTest, EveryModesToolBarButtonShowsAPictureOfTheProgram)
{
    ASSERT_TRUE(StartOnJobFiles());
    CMainFrame_Data& frame = *GetApp()->GetMainFrame();

    int modes = 0;
    int alphaBars = 0;
    for (int mode : ProgramModeNumbers()) {
        QWidget* modeFrame = frame.GetModeFrame(mode);
        // A mode number may have no frame. Skipping it here is not silent, because the count of
        // modes is compared after the loop.
        if (!modeFrame)
            continue;
        ++modes;
        const QList<QToolBar*> bars = modeFrame->findChildren<QToolBar*>();
        EXPECT_FALSE(bars.isEmpty()) << "mode " << mode;
        for (QToolBar* bar : bars) {
            auto* alpha = dynamic_cast<CAlphaToolBar*>(bar);
            // Only recorded as a failure, so alpha can still be null below. The pixel checks then
            // go on for the plain bar, while the resource checks are left out.
            EXPECT_NE(alpha, nullptr) << "mode " << mode << " bar " << bar->windowTitle().toStdString();
            alphaBars += alpha != nullptr;
            for (QAction* action : bar->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                // The action carries its command number as its data, and the bar is asked for the
                // picture by that number.
                const int command = action->data().toInt();
                SCOPED_TRACE(testing::Message() << "mode " << mode << " command " << command);
                EXPECT_FALSE(action->icon().isNull());
                // An icon can be non-null and still draw nothing, so its visible pixels are
                // counted too. At an icon size of 24 by 24 the count must be at least 25 of 576,
                // more than one full row, so an empty picture or a thin line fails.
                EXPECT_GT(OpaquePixels(*action, bar->iconSize()), bar->iconSize().width());
                if (alpha) {
                    // The picture is one of the program's own resources.
                    const QString picture = alpha->CommandPicture(command);
                    // ":/" is the prefix of Qt's resource paths. Loading the path as well proves
                    // that the resource exists and can be decoded, which the prefix alone does
                    // not.
                    EXPECT_TRUE(picture.startsWith(QStringLiteral(":/"))) << picture.toStdString();
                    EXPECT_FALSE(QImage(picture).isNull()) << picture.toStdString();
                }
                // An action may be shown by a widget other than a tool button, and the cast then
                // gives null. Such a widget has no button style to check.
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                if (button) {
                    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
                }
            }
        }
    }
    EXPECT_EQ(modes, 7);
    // The frames of details, orders, images, poses, match and group names, the cell-layout
    // bars of the images, poses and match views, and the designer's four.
    EXPECT_EQ(alphaBars, 13);

    // Pictures are saved only on a real display and when a folder for them is set. In other runs
    // the window is not shown here.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen") &&
        !testsupport::ScreenshotFolder().isEmpty()) {
        frame.resize(1000, 600);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        for (const auto& [mode, name] : {std::pair<int, const char*>{DetailsMode().number, "details"},
                                         {ImagesMode().number, "images"},
                                         {MatchMode().number, "match"}}) {
            ASSERT_TRUE(frame.SwitchMode(mode));
            // Runs the event loop for 200 ms, so the mode just switched to can lay itself out and
            // paint before it is captured.
            QTest::qWait(200);
            testsupport::SaveScreenshot(frame, QStringLiteral("toolbar-%1").arg(QString::fromLatin1(name)));
        }
    }

    GetApp()->ExitInstance();
    // The placement is reached through a reference and outlives the test, so it goes back to its
    // defaults for the tests that follow.
    GetWindowPlacement() = WindowPlacementSettings();
}

// The buttons of commands whose panes carry their pictures show the pictures they always
// showed; Delete, Edit image and Export images look alike in every mode that shows them.
TEST_F(AppTest, EveryModesButtonShowsThePictureOfItsCommandsRow)
{
    ASSERT_TRUE(StartOnJobFiles());
    CMainFrame_Data& frame = *GetApp()->GetMainFrame();

    // One expected pairing: the mode whose bar is asked, the command asked for, and the resource
    // path that must come back.
    struct Button {
        int mode;
        int command;
        const char* picture;
    };
    const int details = DetailsMode().number;
    const int orders = OrdersMode().number;
    const int images = ImagesMode().number;
    const int poses = PosesMode().number;
    const int match = MatchMode().number;
    // Commands shared between modes are listed once for each mode. Delete, for example, has the
    // same path under images, details and orders, so a change in just one of them fails.
    const Button buttons[] = {
        {images, EditCommand::Delete, ":/symbol/delete"},
        {images, ImagesCommand::ImportFromDisk, ":/icons/24/images_add"},
        {images, DocumentCommand::ExportImages, ":/icons/24/file_export"},
        {images, ImagesCommand::EditImage, ":/symbol/edit"},
        {images, ImagesCommand::ToolNone, ":/icons/24/cursor"},
        {images, ImagesCommand::ToolCrop, ":/icons/24/cursor_crop"},
        {images, ImagesCommand::ToolChromaKey, ":/icons/24/cursor_chromakey"},
        {images, ImagesCommand::ToolHeights, ":/icons/24/image_heights"},
        {images, ImagesCommand::ToolFaces, ":/icons/24/subject"},
        {details, EditCommand::Delete, ":/symbol/delete"},
        {details, DetailsCommand::NewFolder, ":/icons/24/folder_new"},
        {details, DetailsCommand::NewRootFolder, ":/icons/24/folder_add"},
        {details, DetailsCommand::SetHomeFolder, ":/icons/24/folder_configure"},
        {details, DetailsCommand::NewFamily, ":/icons/24/family_new"},
        {details, DocumentCommand::ImportSubjectDetails, ":/icons/24/file_import"},
        {details, DetailsCommand::ExportSubjects, ":/icons/24/file_export"},
        {details, OrderCommand::ProcessRawOrders, ":/icons/16/order"},
        {orders, EditCommand::Delete, ":/symbol/delete"},
        {orders, DocumentCommand::ExportImages, ":/icons/24/file_export"},
        {orders, ImagesCommand::EditImage, ":/symbol/edit"},
        {orders, OrderCommand::RetouchingCompleted, ":/icons/24/uploaded"},
        {orders, DocumentCommand::ExportDownloadedOrders, ":/icons/24/upload"},
        {poses, ImagesCommand::EditImage, ":/symbol/edit"},
        {match, MatchCommand::MoveLeft, ":/symbol/arrow_left"},
        {match, MatchCommand::MoveRight, ":/symbol/arrow_right"},
        {match, MatchCommand::SlideLeft, ":/buttons/arrow_left_up"},
        {match, MatchCommand::SlideRight, ":/buttons/arrow_right_up"},
        {match, MatchCommand::Lock, ":/icons/24/link_add"},
        {match, MatchCommand::RemoveObject, ":/icons/24/link_remove"},
    };
    for (const Button& button : buttons) {
        // The table is checked in a loop, so the trace names the mode and command of the row that
        // failed.
        SCOPED_TRACE(testing::Message() << "mode " << button.mode << " command " << button.command);
        auto* modeFrame = dynamic_cast<CModeFrame*>(frame.GetModeFrame(button.mode));
        ASSERT_NE(modeFrame, nullptr);
        // GetToolBar gives one bar for the mode, so a command that sits on another bar of the same
        // frame can't be checked through this table.
        auto* bar = dynamic_cast<CAlphaToolBar*>(modeFrame->GetToolBar());
        ASSERT_NE(bar, nullptr);
        // Both sides are compared as text, not as pointers, and a failure prints the two paths.
        EXPECT_EQ(bar->CommandPicture(button.command).toStdString(), button.picture);
    }

    GetApp()->ExitInstance();
    GetWindowPlacement() = WindowPlacementSettings();
}
