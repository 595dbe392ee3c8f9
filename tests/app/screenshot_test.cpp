// Pictures of the main window and its File menu for a person to look at, taken in the test
// script's pass under Xvfb.

#include "support/screenshot.h"
#include "appfixture.h"

#include "app/mainframe.h"
#include "app/zelphapp.h"
#include "foundation/options.h"
#include "foundation/windowplacement.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace apptest;

TEST_F(AppTest, ScreenshotOfTheMainWindow)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen") || testsupport::ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "taken under a display with QUILLMAR_SCREENSHOT_DIR set (the test script's Xvfb pass)";
    GetOptions().JobTypes = 1;
    GetOptions().FileOnNew = false;
    GetOptions().Save();
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    CMainFrame_Data& frame = *GetApp()->GetMainFrame();
    frame.resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(200);

    testsupport::SaveScreenshot(frame, QStringLiteral("mainwindow"));

    QMenu* file = frame.menuBar()->actions().first()->menu();
    file->popup(frame.mapToGlobal(QPoint(0, frame.menuBar()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::qWait(200);
    testsupport::SaveScreenshot(*file, QStringLiteral("mainwindow-file"));
    file->hide();

    GetApp()->ExitInstance();
    GetWindowPlacement() = WindowPlacementSettings();
}
