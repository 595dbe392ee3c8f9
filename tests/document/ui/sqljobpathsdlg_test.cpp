// The job folders of a scope, set from the job dialog: for a new job's auxiliary file and
// for the files of an open job, whose properties form sets them too.

#include "../core/jobpropertiesfixture.h"

#include "document/ui/sqljobdlg.h"
#include "document/ui/sqljobpathsdlg.h"
#include "document/ui/textlisteditor.h"
#include "controls/gridctrl.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using jobpropertiestest::JobPropertiesTest;

namespace {

// Runs `answer` on the folders dialog once it shows.
void WhenFoldersShow(std::function<void(CSqlJobPathsDlg&)> answer)
{
    // A zero timer fires on the next pass of the event loop, which is the loop of the modal dialog
    // opened afterwards. The call therefore has to come before the click that opens the dialog,
    // since that click returns only when the dialog closes.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<CSqlJobPathsDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no folders dialog";
            // Closing whatever else is modal lets the blocked click return, so a wrong dialog
            // fails the test instead of hanging it.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        answer(*dialog);
    });
}

// Adds a folder as the last row of the tab for `kind`. The edit that OnNew may have started is
// ended first, so that it cannot write over the text set afterwards.
void AddFolder(CSqlJobPathsDlg& dialog, int kind, const QString& folder)
{
    CTextListEditor* editor = dialog.Editor(kind);
    editor->OnNew();
    CGridCtrl* grid = editor->Grid();
    grid->EndEditing();
    grid->SetItemText(grid->GetRowCount() - 1, 1, folder);
}

class SqlJobFolders : public JobPropertiesTest {
protected:
    // Puts the whole table in one string, in insertion order, each row as
    // type:sequence:season:workspace:path. The inner IFNULLs matter because CONCAT_WS skips nulls,
    // which would shift the fields; the outer one turns the null of an empty table into an empty
    // string.
    std::string Rows()
    {
        return Single("SELECT IFNULL(GROUP_CONCAT(CONCAT_WS(':',Type,Sequence,IFNULL(SeasonID,'-'),"
                      "IFNULL(WorkspaceID,'-'),Path) ORDER BY PathID SEPARATOR ' | '),'') FROM Paths");
    }
};

TEST_F(SqlJobFolders, AFolderSetInTheNewJobDialogIsOfferedForTheAuxiliaryFile)
{
    m_db->Exec("DELETE FROM Paths");
    CSqlJobSelectDlg dialog(nullptr, QStringLiteral("New job"), QStringLiteral("Gamma"), m_connection,
                            CSqlJobSelectDlg::NewJob, 0, 0, 0, 0, 0, 0, QString(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.IsFilling(); }, 5000));
    dialog.SeasonList()->setCurrentIndex(dialog.SeasonList()->findText(QStringLiteral("Autumn")));
    dialog.AuxiliaryCheck()->click();
    EXPECT_EQ(dialog.PathBox()->currentText(), QStringLiteral("No paths defined. Cannot create job."));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    const QString folder = m_dir.path();
    // Set up before the click below. It adds a real folder and a row of blanks, and only the first
    // may reach the table.
    WhenFoldersShow([folder](CSqlJobPathsDlg& folders) {
        EXPECT_EQ(folders.Tabs()->count(), 5);
        AddFolder(folders, CSqlJobPathsDlg::AuxiliaryFolders, folder);
        AddFolder(folders, CSqlJobPathsDlg::AuxiliaryFolders, QStringLiteral("  "));
        folders.accept();
    });
    dialog.FoldersButton()->click();
    EXPECT_EQ(dialog.PathBox()->currentText(), folder);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // Type 0, sequence 0, season 2 and no workspace: the row takes the scope selected in the job
    // dialog, which is Autumn.
    EXPECT_EQ(Rows(), "0:0:2:-:" + folder.toStdString()) << "the blank row is left out";
}

TEST_F(SqlJobFolders, OkReplacesTheRowsOfItsScopeOnlyAndCancelWritesNothing)
{
    m_db->Exec("DELETE FROM Paths");
    // The first two rows belong to Spring as a whole. The one after them belongs to Spring within
    // workspace 1, a narrower scope that the dialog for season 1 must leave alone.
    m_db->Exec("INSERT INTO Paths (Type,Path,Sequence,SeasonID) VALUES (1,'/spring/images',0,1),(2,'/spring/graphics',0,1)");
    m_db->Exec("INSERT INTO Paths (Type,Path,Sequence,SeasonID,WorkspaceID) VALUES (1,'/studio/images',0,1,1)");
    {
        CSqlJobPathsDlg dialog(m_connection, 1, 0, 0);
        EXPECT_EQ(dialog.Editor(CSqlJobPathsDlg::ImageFolders)->Texts(), QStringList{QStringLiteral("/spring/images")});
        // This folder is added and then cancelled, so it must be absent from the rows read below.
        AddFolder(dialog, CSqlJobPathsDlg::TemplateFolders, QStringLiteral("/spring/templates"));
        dialog.reject();
    }
    const std::string before = Rows();
    EXPECT_EQ(before, "1:0:1:-:/spring/images | 2:0:1:-:/spring/graphics | 1:0:1:1:/studio/images");

    CSqlJobPathsDlg dialog(m_connection, 1, 0, 0);
    CTextListEditor* images = dialog.Editor(CSqlJobPathsDlg::ImageFolders);
    AddFolder(dialog, CSqlJobPathsDlg::ImageFolders, QStringLiteral("/spring/more images"));
    // Rows count from 0 here, so row 1 is the folder just added. Moving it up by one puts it ahead
    // of "/spring/images".
    images->Grid()->SetFocusCell(1, 1);
    images->OnMove(-1);
    dialog.Editor(CSqlJobPathsDlg::GraphicFolders)->Grid()->SetFocusCell(0, 1);
    dialog.Editor(CSqlJobPathsDlg::GraphicFolders)->OnRemove();
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The workspace row comes first because it kept its old id, while the season's rows were
    // written anew behind it. Their sequences follow the new order, 0 and 1, and the removed
    // graphics folder is gone.
    EXPECT_EQ(Rows(), "1:0:1:1:/studio/images | 1:0:1:-:/spring/more images | 1:1:1:-:/spring/images");
}

TEST_F(SqlJobFolders, ThePropertiesFormSetsTheFoldersTheOpenJobSearchesAndKeepsThemWhenReopened)
{
    const QString images = m_dir.filePath(QStringLiteral("images"));
    ASSERT_TRUE(QDir().mkpath(images));
    EXPECT_TRUE(Store(*m_document).GetImageFolders().isEmpty());

    // The runner acts as the user inside EditProperties: it opens the folders dialog from the
    // form, accepts that, then renames the job and accepts the form.
    SqlJobDialogRunner previous = SetSqlJobDialogRunner([images](CSqlJobSelectDlg& dialog) {
        EXPECT_EQ(dialog.SeasonList()->currentText(), QStringLiteral("Spring"));
        WhenFoldersShow([images](CSqlJobPathsDlg& folders) {
            AddFolder(folders, CSqlJobPathsDlg::ImageFolders, images);
            folders.accept();
        });
        dialog.FoldersButton()->click();
        dialog.JobEdit()->setText(QStringLiteral("Renamed"));
        dialog.accept();
        return dialog.result();
    });
    m_document->EditProperties(nullptr);
    SetSqlJobDialogRunner(previous);
    // value(0) gives an empty string for an empty list, so a missing folder shows as a failed
    // comparison and not as an access out of range.
    EXPECT_EQ(Store(*m_document).GetImageFolders().value(0), images) << "read again at once";

    const CStringW path = m_document->GetPathName();
    // Closing and opening again makes the document read its data afresh, which shows that the name
    // and the folder were stored and not just held in memory.
    ASSERT_TRUE(m_document->CloseFile());
    ASSERT_TRUE(m_document->OpenFile(path, 0));
    EXPECT_EQ(Store(*m_document).GetJobName(), CStringW(u"Renamed"));
    EXPECT_EQ(Store(*m_document).GetImageFolders().value(0), images);
}

} // namespace
