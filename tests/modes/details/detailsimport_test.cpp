// The Details mode's "Import text file" on a job file and on an SQL job: the tool bar button,
// the open dialog and the order-set question, the import of the chosen file, and a second
// import of the same file that adds nothing.

#include "detailsjob.h"

#include "document/details/detailsbulksettings.h"
#include "document/ui/filedialogs.h"
#include "document/ui/ordersetdlgs.h"
#include "import/detailsimportcommand.h"
#include "platform/widetext.h"
#include "support/screenshot.h"

#include <QAction>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

using namespace detailstest;

namespace {

// Sets nothing but the number and leaves the rest of the column at its defaults. Numbers count
// from 1: in the row "Ann,Archer,4B", Col(3) is "4B".
ImportColumn Col(int no)
{
    ImportColumn column;
    column.No = no;
    return column;
}

// Runs the import against settings shared by the whole process, so each test starts from a known
// setup and the previous settings are put back afterwards.
class DetailsImportCommand : public DetailsJobTest {
protected:
    void SetUp() override
    {
        DetailsJobTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before the job is used.
        if (IsSkipped())
            return;
        // The copy must be taken before the next lines, which reset the shared object in place
        // through a reference.
        m_saved = GetDetailsImportSettings();
        DetailsImportSettings& setup = GetDetailsImportSettings();
        setup = DetailsImportSettings();
        setup.FileType = 1;
        // The test files begin with the heading row "First,Last,Room", which must not become an
        // item.
        setup.SkipFirstLine = true;
        setup.SetImportFieldColumn(QStringLiteral("First"), Col(1));
        setup.SetImportFieldColumn(QStringLiteral("Last"), Col(2));
        setup.FieldItem = Col(2);
        // Items are recognised by their last name, which is why importing the same rows again is
        // expected to add none.
        setup.ItemUniqueField = QStringLiteral("Last");
        setup.FieldFolder = Col(3);
        setup.ImportOrder = 1;
        InstallDetailsImportCommand();
    }
    void TearDown() override
    {
        // Done even after a skip, whereas the settings are restored only if SetUp got as far as
        // saving them; otherwise an empty m_saved would overwrite them.
        CTheDocument::SetCommandHandler(34002, nullptr);
        if (!IsSkipped())
            GetDetailsImportSettings() = m_saved;
        DetailsJobTest::TearDown();
    }

    // Finds the button by the command number in its data, not by its text; returns null if no
    // action carries it.
    QAction* ImportButton()
    {
        for (QAction* action : Job().Frame().findChildren<QAction*>()) {
            if (action->data().toInt() == 34002)
                return action;
        }
        return nullptr;
    }

    // Answers the open dialog with the path and every order-set question with its first
    // choice, no set; counts the questions of each kind.
    void AnswerDialogs(const QString& path, std::function<void(COrdersSetDlg&)> answerSets = nullptr)
    {
        // The command blocks while its dialogs are open, so they are answered from a repeating
        // timer that fires inside their event loops. It belongs to the frame and keeps running, so
        // one call serves all later imports of a test.
        auto* timer = new QTimer(&Job().Frame());
        QObject::connect(timer, &QTimer::timeout, timer, [this, path, answerSets] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* open = qobject_cast<CFileImportOpenDlg*>(modal)) {
                ++m_opened;
                m_openTitle = open->windowTitle();
                open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                static_cast<QDialog*>(open)->accept();
            } else if (auto* sets = qobject_cast<COrdersSetDlg*>(modal)) {
                ++m_setsAsked;
                // The callback has to close the dialog itself, or a later tick would find it still
                // open and count it again.
                if (answerSets)
                    answerSets(*sets);
                else
                    sets->accept();
            }
        });
        timer->start(10);
    }

    DetailsImportSettings m_saved;
    int m_opened = 0;
    int m_setsAsked = 0;
    QString m_openTitle;
};

TEST_P(DetailsImportCommand, TheToolBarImportsTheChosenFileAndAgainAddsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pupils.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("First,Last,Room\nAnn,Archer,4B\nBen,Baker,4B\nCat,Cole,5A\n");
    file.close();
    Job().ShowFrame();
    QAction* button = ImportButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Import text file"));
    AnswerDialogs(path);

    // The counters add up over both rounds, so each import must open exactly one file dialog.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        button->trigger();
        EXPECT_EQ(m_opened, round);
        EXPECT_EQ(m_setsAsked, Document().SupportsOrderSets() ? round : 0);
        EXPECT_TRUE(Job().Frame().isEnabled()) << "the window is enabled again";
        ASSERT_EQ(Document().GetItems().size(), 3);
        // Ann and Ben share room 4B and Cat is in 5A, so three rows give two folders.
        EXPECT_EQ(Document().GetFolders().size(), 2);
    }
    EXPECT_EQ(m_openTitle, QStringLiteral("Text file to import details"));
    EXPECT_EQ(GetDetailsImportSettings().Path, dir.path() + QLatin1Char('/')) << "the folder is remembered";

    // The third import has to recognise the items after the job was opened again, not just those
    // from the same session.
    Job().Reopen();
    button->trigger();
    EXPECT_EQ(Document().GetItems().size(), 3);
}

TEST_P(DetailsImportCommand, TheOrderSetQuestionMakesANewSetOrEndsTheCommand)
{
    Job().ShowFrame();
    if (!Document().SupportsOrderSets())
        GTEST_SKIP() << "the store keeps no order sets";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pupils.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("First,Last,Room\nAnn,Archer,4B\n");
    file.close();
    const QString before = GetDetailsImportSettings().Path;
    bool cancel = true;
    AnswerDialogs(path, [&](COrdersSetDlg& sets) {
        if (cancel) {
            sets.reject();
            return;
        }
        sets.radio(COrdersSetDlg::IDC_NEW_SET)->click();
        sets.newNameEdit()->setText(QStringLiteral("Spring"));
        sets.accept();
    });
    EXPECT_TRUE(Job().Frame().OnCommand(34002));
    EXPECT_EQ(m_setsAsked, 1);
    EXPECT_TRUE(Document().GetItems().isEmpty());
    EXPECT_TRUE(Document().GetOrderSets().isEmpty());
    // A file had already been chosen, yet its folder is not remembered when the order-set question
    // is cancelled.
    EXPECT_EQ(GetDetailsImportSettings().Path, before);

    // The callback holds this variable by reference, so the same timer now takes the branch that
    // creates the set.
    cancel = false;
    EXPECT_TRUE(Job().Frame().OnCommand(34002));
    EXPECT_EQ(Document().GetItems().size(), 1);
    const QList<CObjectID> sets = Document().GetOrderSets();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(AsQString(Document().GetOrderSetName(sets.first())), QStringLiteral("Spring"));
}

TEST_P(DetailsImportCommand, CancelInTheOpenDialogChangesNothing)
{
    Job().ShowFrame();
    const QString before = GetDetailsImportSettings().Path;
    bool asked = false;
    // Queued before the command starts, because OnCommand does not return until the dialog is
    // closed.
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<CFileImportOpenDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        asked = true;
        open->reject();
    });
    EXPECT_TRUE(Job().Frame().OnCommand(34002));
    // Without this check the test would also pass if no dialog had appeared.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Document().GetItems().isEmpty());
    EXPECT_EQ(GetDetailsImportSettings().Path, before);
}

TEST_P(DetailsImportCommand, OpenDialogScreenshot)
{
    if (GetParam().kind != CTheDocument::StoreJobFile)
        GTEST_SKIP() << "one picture is enough";
    Job().ShowFrame();
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<CFileImportOpenDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        open->resize(760, 480);
        // Lets the new size take effect and be painted before the picture is taken.
        QCoreApplication::processEvents();
        testsupport::SaveScreenshot(*open, QStringLiteral("details-import-open"));
        open->reject();
    });
    Job().Frame().OnCommand(34002);
}

// Runs every test above once per store, with the store's name as the suffix; GoogleTest requires
// such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, DetailsImportCommand, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
