// Pictures of the shell's dialogs for a person to look at: the options sheet page by page,
// the workspaces, the workspace selection, a workspace's template folders and the job
// folders of a job database. Taken in the test script's pass under Xvfb.

#include "menufixture.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include "app/optionsdlg.h"
#include "controls/gridctrl.h"
#include "document/core/workspaces.h"
#include "document/ui/sqljobpathsdlg.h"
#include "document/ui/textlisteditor.h"
#include "document/ui/workspacesdlg.h"
#include "foundation/pathsettings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace apptest;

namespace {

// The unnamed namespace lets this file and the other screenshot tests each have a function of this
// name.
bool NoScreenshots()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen") || testsupport::ScreenshotFolder().isEmpty();
}

constexpr const char* kWhy = "taken under a display with QUILLMAR_SCREENSHOT_DIR set (the test script's Xvfb pass)";

// Shows the dialog without a modal loop, so the test goes on and can inspect it; the test has to
// close it itself. A failed wait leaves this helper but not the calling test.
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
    // Two folders in one string, separated by a tab, the first with the code in lower case: "SCH"
    // gives /srv/templates/sch and /srv/templates/shared. The template paths dialog is checked
    // against the first.
    workspace.templates = QStringLiteral("/srv/templates/%1\t/srv/templates/shared").arg(code.toLower());
    return workspace;
}

// The design folders are shared by the whole process. The constructor keeps a copy and the
// destructor puts it back, which also works when a test is skipped or a fatal assertion ends it
// early.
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
    // Set before the sheet is built, like the options above, so that its pages have contents to
    // show.
    SearchPaths(SearchPathList::Designs) = QStringList{QStringLiteral("/srv/designs"), QStringLiteral("@+#templates")};
    COptionsDlg sheet(GetOptions(), 0);
    Show(sheet);
    EXPECT_EQ(sheet.windowTitle(), "Options");
    QStringList tabs;
    for (int page = 0; page < sheet.Tabs()->count(); ++page)
        tabs << sheet.Tabs()->tabText(page);
    EXPECT_EQ(tabs, QStringList({"General", "WKZ Default", "WKZ Paths", "Group Rows", "Image Faces/Correct",
                                 "Job/file types", "Portal"}));
    // Each page whole with its texts fitting, under every tab in sight; Apply never lit.
    for (int page = 0; page < sheet.Tabs()->count(); ++page) {
        sheet.Tabs()->setCurrentIndex(page);
        // Lets the newly chosen page be laid out and painted before its texts are measured.
        QTest::qWait(50);
        // Adds the tab's title to any failure in this round, as the checks are the same for every
        // page.
        SCOPED_TRACE(tabs.value(page).toStdString());
        testsupport::ExpectTextsFit(sheet);
        testsupport::ExpectShownTexts(sheet, {QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("Apply")});
        // Turning pages must not count as a change, so Apply has to stay disabled throughout.
        EXPECT_FALSE(testsupport::ShownControl<QPushButton>(sheet, QStringLiteral("Apply"))->isEnabled());
        for (CGridCtrl* grid : sheet.Tabs()->currentWidget()->findChildren<CGridCtrl*>()) {
            // A page can hold grids that are hidden at the moment; their cells have no shown size
            // worth checking.
            if (grid->isVisible())
                testsupport::ExpectCellTextsFit(*grid);
        }
        // Numbered from 1 in tab order, so "General" is options-1 and "Portal" options-7.
        testsupport::SaveScreenshot(sheet, QStringLiteral("options-%1").arg(page + 1));
    }
    // Goes back to the first page, where the program path set at the start is looked up by its
    // text.
    sheet.Tabs()->setCurrentIndex(0);
    testsupport::ShownControl(sheet, QStringLiteral("/usr/bin/gimp"));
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
        // The row was selected from code, so the notice of a changed selection is sent by hand for
        // the dialog to act on.
        emit dialog.Grid()->Notify(GridNotify{GVN_SELCHANGED, 1, 1});
        QTest::qWait(50);
        EXPECT_EQ(dialog.windowTitle(), "Workspaces");
        testsupport::ExpectTextsFit(dialog);
        testsupport::ExpectShownTexts(dialog, {QStringLiteral("&Enable workspaces functionality (prompt for workspace on File, New)"),
                                               QStringLiteral("&New"), QStringLiteral("&Remove"), QStringLiteral("use default"),
                                               QStringLiteral("Set"), QStringLiteral("OK"), QStringLiteral("Cancel")});
        testsupport::ExpectCellTextsFit(*dialog.Grid());
        // Row 0 holds the headings and column 0 is not data, so the first workspace is found from
        // cell (1, 1).
        EXPECT_EQ(dialog.Grid()->GetItemText(0, 1), "Code");
        EXPECT_EQ(dialog.Grid()->GetItemText(0, 2), "Description");
        EXPECT_EQ(dialog.Grid()->GetItemText(1, 1), "SCH");
        EXPECT_EQ(dialog.Grid()->GetItemText(1, 2), "Schools");
        EXPECT_EQ(dialog.Grid()->GetItemText(2, 2), "Sports teams");
        testsupport::SaveScreenshot(dialog, QStringLiteral("workspaces"));
        dialog.reject();
    }
    {
        // In lower case on purpose, while the list holds "SPT"; the grid must go on showing the
        // code as the list has it.
        QString code = QStringLiteral("spt");
        CWorkspaceSelectDlg dialog(list, code);
        Show(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Select Workspace");
        testsupport::ExpectTextsFit(dialog);
        testsupport::ExpectShownTexts(dialog, {QStringLiteral("&Code"), QStringLiteral("&No workspace"), QStringLiteral("OK"),
                                               QStringLiteral("Cancel")});
        EXPECT_TRUE(testsupport::ShownWhole(dialog.CodeEdit()));
        testsupport::ExpectCellTextsFit(*dialog.Grid());
        EXPECT_EQ(dialog.Grid()->GetItemText(2, 1), "SPT");
        testsupport::SaveScreenshot(dialog, QStringLiteral("workspace-select"));
        dialog.reject();
    }
    {
        // A copy of the first workspace's folders, so the dialog works on this string and not on
        // the list.
        QString templates = list.List()[0].templates;
        CTemplatePathsDlg dialog(templates);
        Show(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Template Paths");
        testsupport::ExpectTextsFit(dialog);
        for (CGridCtrl* grid : dialog.findChildren<CGridCtrl*>()) {
            testsupport::ExpectCellTextsFit(*grid);
            // The fixed rows and columns come first, so their counts give the position of the
            // first data cell. It holds the part before the tab, which shows that the string was
            // split.
            EXPECT_EQ(grid->GetItemText(grid->GetFixedRowCount(), grid->GetFixedColumnCount()), "/srv/templates/sch");
        }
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
    // Type picks the page and Sequence the order within it: one folder of type 0 for the first
    // page, two of type 1 for the second.
    database.Admin().Query("INSERT INTO Paths (Type,Path,Sequence) VALUES (0,'/srv/auxiliary',0),"
                           "(1,'/srv/images/@+',0),(1,'/srv/images/shared',1)");
    CSqlJobPathsDlg dialog(sql::GetMySqlServer(), 0, 0, 0);
    Show(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Job Folders");
    QStringList tabs;
    for (int page = 0; page < dialog.Tabs()->count(); ++page)
        tabs << dialog.Tabs()->tabText(page);
    EXPECT_EQ(tabs, QStringList({"Auxiliary Files", "Image Files", "Graphic Files", "Template Files", "Background Files"}));
    testsupport::ExpectTextsFit(dialog);
    testsupport::ExpectShownTexts(dialog, {QStringLiteral("Use @+ to substitute job name, @<field> for a file field"),
                                           QStringLiteral("OK"), QStringLiteral("Cancel")});
    // Editors are numbered like the pages, and here also like the Type values inserted above.
    testsupport::ExpectCellTextsFit(*dialog.Editor(0)->Grid());
    // value() gives an empty string for an empty list, so a missing row fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(dialog.Editor(0)->Texts().value(0), "/srv/auxiliary");
    testsupport::SaveScreenshot(dialog, QStringLiteral("job-folders"));
    // The second page has to be in front before its texts and cells can be measured as shown.
    dialog.Tabs()->setCurrentIndex(1);
    QTest::qWait(50);
    testsupport::ExpectTextsFit(dialog);
    testsupport::ExpectCellTextsFit(*dialog.Editor(1)->Grid());
    // Both folders come in Sequence order, and "@+" appears as stored, without a job name put in.
    // Just the first two texts are compared, so further ones wouldn't matter.
    EXPECT_EQ(dialog.Editor(1)->Texts().mid(0, 2), QStringList({"/srv/images/@+", "/srv/images/shared"}));
    testsupport::SaveScreenshot(dialog, QStringLiteral("job-folders-images"));
    dialog.reject();
}
