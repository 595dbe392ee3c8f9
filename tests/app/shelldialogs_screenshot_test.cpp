// Pictures of the shell's dialogs for a person to look at: the options sheet page by page,
// the workspaces, the workspace selection, a workspace's template folders and the job
// folders of a job database. Taken in the test script's pass under Xvfb.

#include "menufixture.h"
#include "support/screenshot.h"

#include "app/optionsdlg.h"
#include "controls/gridctrl.h"
#include "document/core/workspaces.h"
#include "document/ui/sqljobpathsdlg.h"
#include "document/ui/textlisteditor.h"
#include "document/ui/workspacesdlg.h"
#include "foundation/pathsettings.h"

#include <QTabWidget>
#include <QTest>

using namespace apptest;

namespace {

bool NoScreenshots()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen") || testsupport::ScreenshotFolder().isEmpty();
}

constexpr const char* kWhy = "taken under a display with QUILLMAR_SCREENSHOT_DIR set (the test script's Xvfb pass)";

void Show(QWidget& dialog)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
}

CWorkspace Workspace(const QString& code, const QString& description, int flags)
{
    CWorkspace workspace;
    workspace.code = code;
    workspace.description = description;
    workspace.flags = flags;
    workspace.templates = QStringLiteral("/srv/templates/%1\t/srv/templates/shared").arg(code.toLower());
    return workspace;
}

class ShellDialogsScreenshot : public AppTest {
protected:
    ShellDialogsScreenshot() : m_designs(SearchPaths(SearchPathList::Designs)) {}
    ~ShellDialogsScreenshot() override { SearchPaths(SearchPathList::Designs) = m_designs; }

    QStringList m_designs;
};

} // namespace

TEST_F(ShellDialogsScreenshot, TheOptionsSheetPageByPage)
{
    if (NoScreenshots())
        GTEST_SKIP() << kWhy;
    GetOptions().EditImageEXE = QStringLiteral("/usr/bin/gimp");
    GetOptions().GroupRows = QStringList{QStringLiteral("Back row"), QStringLiteral("Middle row"), QStringLiteral("Front row")};
    GetOptions().ImagesCorrectUseKbd = true;
    SearchPaths(SearchPathList::Designs) = QStringList{QStringLiteral("/srv/designs"), QStringLiteral("@+#templates")};
    COptionsDlg sheet(GetOptions(), 0);
    Show(sheet);
    for (int page = 0; page < sheet.Tabs()->count(); ++page) {
        sheet.Tabs()->setCurrentIndex(page);
        QTest::qWait(50);
        testsupport::SaveScreenshot(sheet, QStringLiteral("options-%1").arg(page + 1));
    }
    sheet.reject();
}

TEST_F(ShellDialogsScreenshot, TheWorkspacesAndTheirSelection)
{
    if (NoScreenshots())
        GTEST_SKIP() << kWhy;
    CWorkspaces list;
    list.enabled = true;
    list.Add(Workspace(QStringLiteral("SCH"), QStringLiteral("Schools"), CWorkspace::DefaultAspectRatios));
    list.Add(Workspace(QStringLiteral("SPT"), QStringLiteral("Sports teams"), CWorkspace::AllDefaults));
    {
        CWorkspacesDlg dialog(list);
        Show(dialog);
        dialog.Grid()->SetFocusCell(1, 1);
        dialog.Grid()->SelectRow(1, true);
        emit dialog.Grid()->Notify(GridNotify{GVN_SELCHANGED, 1, 1});
        QTest::qWait(50);
        testsupport::SaveScreenshot(dialog, QStringLiteral("workspaces"));
        dialog.reject();
    }
    {
        QString code = QStringLiteral("spt");
        CWorkspaceSelectDlg dialog(list, code);
        Show(dialog);
        testsupport::SaveScreenshot(dialog, QStringLiteral("workspace-select"));
        dialog.reject();
    }
    {
        QString templates = list.List()[0].templates;
        CTemplatePathsDlg dialog(templates);
        Show(dialog);
        testsupport::SaveScreenshot(dialog, QStringLiteral("workspace-templates"));
        dialog.reject();
    }
}

TEST_F(ShellDialogsScreenshot, TheJobFoldersOfAJobDatabase)
{
    if (NoScreenshots())
        GTEST_SKIP() << kWhy;
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    ProgramJobDatabase database(QStringLiteral("folders"));
    database.Admin().Query("INSERT INTO Paths (Type,Path,Sequence) VALUES (0,'/srv/auxiliary',0),"
                           "(1,'/srv/images/@+',0),(1,'/srv/images/shared',1)");
    CSqlJobPathsDlg dialog(sql::GetMySqlServer(), 0, 0, 0);
    Show(dialog);
    testsupport::SaveScreenshot(dialog, QStringLiteral("job-folders"));
    dialog.Tabs()->setCurrentIndex(1);
    QTest::qWait(50);
    testsupport::SaveScreenshot(dialog, QStringLiteral("job-folders-images"));
    dialog.reject();
}
