// Pictures of the main window, its menus and the job properties of both stores for a person
// to look at, taken in the test script's pass under Xvfb.

#include "support/screenshot.h"
#include "menufixture.h"

#include "document/ui/jobpropertiesdlg.h"
#include "document/ui/qtdocumentdialogs.h"
#include "document/ui/sqljobdlg.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

using namespace apptest;

namespace {

// True when there is nothing to take or nowhere to put it: Qt's offscreen platform has no real
// display, and without a folder the pictures have no destination. Tests ask this first and skip,
// so an ordinary run doesn't fail here.
bool NoScreenshots()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen") || testsupport::ScreenshotFolder().isEmpty();
}

constexpr const char* kWhy = "taken under a display with QUILLMAR_SCREENSHOT_DIR set (the test script's Xvfb pass)";

// Shows the popup of the menu bar titled `title` under the window, hovers the item of the
// command (0: none) so that its prompt shows, and keeps a picture of the window with it.
void SaveMenu(CMainFrame_Data& frame, const QString& title, int hovered, const QString& name)
{
    QMenu* menu = nullptr;
    for (QAction* popup : frame.menuBar()->actions()) {
        // The text is compared with its mnemonic mark, so callers pass "&File", not "File".
        if (popup->text() == title)
            menu = popup->menu();
    }
    // A fatal assertion leaves this helper but not the test that called it.
    ASSERT_NE(menu, nullptr) << title.toStdString();
    frame.menuBar()->setActiveAction(menu->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // With 0 the lookup isn't made at all; a command that isn't found also leaves the menu without
    // a hovered item.
    if (QAction* item = hovered ? frame.FindCommand(hovered) : nullptr) {
        menu->setActiveAction(item);
        // Sends the status tip event that brings the item's prompt to the status bar.
        item->showStatusText(menu);
    }
    // Runs the event loop for a moment so that the popup and the prompt are painted before the
    // pictures are taken.
    QTest::qWait(200);
    testsupport::SaveScreenshot(*menu, name);
    // The popup is a window of its own and isn't part of what grab() renders, hence two pictures:
    // "menus-mode" and "menus-mode-window", for example.
    testsupport::SaveScreenshot(frame.grab().toImage(), name + QStringLiteral("-window"));
    menu->hide();
}

// The properties command on the open job, its dialog kept as a picture and then cancelled.
template <class Dialog>
void SaveProperties(CMainFrame_Data& frame, const QString& name)
{
    // Has to be queued before the command is sent: OnCmdMsg stays in the dialog's modal loop, and
    // it is that loop which fires the timer. The name is captured by value for the delayed call.
    QTimer::singleShot(0, [name] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        testsupport::SaveScreenshot(*dialog, name);
        if (auto* tabs = dialog->template findChild<QTabWidget*>()) {
            // Page 0 is in the picture already taken. File names count from 1, so page 1 becomes
            // "properties-jobfile-2".
            for (int page = 1; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                testsupport::SaveScreenshot(*dialog, name + QStringLiteral("-%1").arg(page + 1));
            }
        }
        // Ends the modal loop, which lets OnCmdMsg below return.
        dialog->reject();
    });
    EXPECT_TRUE(frame.OnCmdMsg(32825));
}

class ScreenshotTest : public MenuTest {};

} // namespace

TEST_F(AppTest, ScreenshotOfTheMainWindow)
{
    if (NoScreenshots())
        GTEST_SKIP() << kWhy;
    GetOptions().JobTypes = 1;
    GetOptions().FileOnNew = false;
    // Set and saved ahead of InitInstance, so that start-up already finds these options.
    GetOptions().Save();
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    CMainFrame_Data& frame = *GetApp()->GetMainFrame();
    frame.resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(200);

    testsupport::SaveScreenshot(frame, QStringLiteral("mainwindow"));

    QMenu* file = frame.menuBar()->actions().first()->menu();
    // popup() takes screen coordinates and returns at once, unlike exec(), so the test can go on
    // to the picture.
    file->popup(frame.mapToGlobal(QPoint(0, frame.menuBar()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::qWait(200);
    testsupport::SaveScreenshot(*file, QStringLiteral("mainwindow-file"));
    file->hide();

    GetApp()->ExitInstance();
    // The placement object outlives this run of the program; resetting it keeps this window's
    // state out of later tests.
    GetWindowPlacement() = WindowPlacementSettings();
}

TEST_F(ScreenshotTest, ScreenshotOfTheMenusAndPropertiesOfAJobFile)
{
    if (NoScreenshots())
        GTEST_SKIP() << kWhy;
    const QString job = MakeJobFile(QStringLiteral("Spring.wkz"));
    QtDocumentDialogs program;
    Start(kMainlyJobFiles, program);
    ASSERT_TRUE(GetApp()->OpenDocumentFile(job));
    CMainFrame_Data& frame = Frame();
    frame.resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // Hovers the same command that SaveProperties sends afterwards.
    SaveMenu(frame, QStringLiteral("&File"), 32825, QStringLiteral("menus-file-jobfile"));
    SaveMenu(frame, QStringLiteral("&Mode"), 33208, QStringLiteral("menus-mode"));
    SaveMenu(frame, QStringLiteral("&Help"), 0, QStringLiteral("menus-help"));
    SaveProperties<CPropertiesDlg>(frame, QStringLiteral("properties-jobfile"));
}

TEST_F(ScreenshotTest, ScreenshotOfTheMenusAndPropertiesOfAnSqlJob)
{
    if (NoScreenshots())
        GTEST_SKIP() << kWhy;
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    // Declared first and so destroyed last, after the dialogs object and the path.
    ProgramJobDatabase database(QStringLiteral("shots"));
    QtDocumentDialogs program;
    Start(kMainlySql, program);
    CStringW path = u"SQL:Autumn portraits";
    ASSERT_TRUE(Document().SetStoreType(CTheDocument::StoreSql));
    ASSERT_TRUE(Document().NewFile(&path, 0, nullptr, false));
    CMainFrame_Data& frame = Frame();
    // The job was made directly on the document, so the caption is brought up to date here before
    // the pictures.
    frame.UpdateCaption();
    frame.resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    SaveMenu(frame, QStringLiteral("&File"), 35400, QStringLiteral("menus-file-sqljob"));
    SaveProperties<CSqlJobSelectDlg>(frame, QStringLiteral("properties-sqljob"));
    // The job is closed and the program stopped while the database still exists; it goes when the
    // test returns.
    ASSERT_TRUE(Document().CloseFile());
    Stop();
}
