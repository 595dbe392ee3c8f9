// The tool bars of the running program's modes show the program's pictures, not texts.

#include "menufixture.h"
#include "support/screenshot.h"

#include "modes/common/modeframe.h"
#include "controls/alphatoolbar.h"
#include "modes/designer/designerframe.h"
#include "modes/details/detailsframe.h"
#include "modes/images/imagesframe.h"
#include "modes/match/matchframe.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace apptest;

namespace {

// How many pixels of the picture the button shows are not transparent.
int OpaquePixels(const QAction& action, QSize size)
{
    const QImage shown = action.icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            opaque += qAlpha(shown.pixel(x, y)) > 0;
    return opaque;
}

} // namespace

TEST_F(AppTest, EveryModesToolBarButtonShowsAPictureOfTheProgram)
{
    GetOptions().JobTypes = 1;
    GetOptions().FileOnNew = false;
    GetOptions().Save();
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    CMainFrame_Data& frame = *GetApp()->GetMainFrame();

    int modes = 0;
    int alphaBars = 0;
    for (int mode : ProgramModeNumbers()) {
        QWidget* modeFrame = frame.GetModeFrame(mode);
        if (!modeFrame)
            continue;
        ++modes;
        const QList<QToolBar*> bars = modeFrame->findChildren<QToolBar*>();
        EXPECT_FALSE(bars.isEmpty()) << "mode " << mode;
        for (QToolBar* bar : bars) {
            // The designer's bars draw their own pictures; every other mode loads the program's.
            auto* alpha = dynamic_cast<CAlphaToolBar*>(bar);
            if (mode != DesignerMode().number) {
                EXPECT_NE(alpha, nullptr) << "mode " << mode << " bar " << bar->windowTitle().toStdString();
                alphaBars += alpha != nullptr;
            }
            for (QAction* action : bar->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                const int command = action->data().toInt();
                SCOPED_TRACE(testing::Message() << "mode " << mode << " command " << command);
                EXPECT_FALSE(action->icon().isNull());
                EXPECT_GT(OpaquePixels(*action, bar->iconSize()), bar->iconSize().width());
                if (alpha) {
                    // The picture is one of the program's own resources.
                    const QString picture = alpha->CommandPicture(command);
                    EXPECT_TRUE(picture.startsWith(QStringLiteral(":/"))) << picture.toStdString();
                    EXPECT_FALSE(QImage(picture).isNull()) << picture.toStdString();
                }
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                if (button) {
                    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
                }
            }
        }
    }
    EXPECT_EQ(modes, 7);
    // The frames of details, orders, images, poses, match and group names, and the cell-layout
    // bars of the images, poses and match views.
    EXPECT_EQ(alphaBars, 9);

    if (QGuiApplication::platformName() != QStringLiteral("offscreen") &&
        !testsupport::ScreenshotFolder().isEmpty()) {
        frame.resize(1000, 600);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        for (const auto& [mode, name] : {std::pair<int, const char*>{DetailsMode().number, "details"},
                                         {ImagesMode().number, "images"},
                                         {MatchMode().number, "match"}}) {
            ASSERT_TRUE(frame.SwitchMode(mode));
            QTest::qWait(200);
            testsupport::SaveScreenshot(frame, QStringLiteral("toolbar-%1").arg(QString::fromLatin1(name)));
        }
    }

    GetApp()->ExitInstance();
    GetWindowPlacement() = WindowPlacementSettings();
}
