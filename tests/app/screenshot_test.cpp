// Pictures of the main window and its File menu for a person to look at, taken only on a
// real display (run the test under xvfb-run); they go to build/screenshots.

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
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "needs a display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    GetOptions().JobTypes = 1;
    GetOptions().FileOnNew = false;
    GetOptions().Save();
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    CMainFrame_Data& frame = *GetApp()->GetMainFrame();
    frame.resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(200);

    const QString folder = QStringLiteral(QUILLMAR_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(frame.grab().save(folder + QStringLiteral("/mainwindow.png")));

    QMenu* file = frame.menuBar()->actions().first()->menu();
    file->popup(frame.mapToGlobal(QPoint(0, frame.menuBar()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::qWait(200);
    EXPECT_TRUE(file->grab().save(folder + QStringLiteral("/mainwindow-file.png")));
    file->hide();

    GetApp()->ExitInstance();
    GetWindowPlacement() = WindowPlacementSettings();
}
