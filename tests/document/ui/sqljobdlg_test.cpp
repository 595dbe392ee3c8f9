/*
 * Drives the job chooser dialog against a test database, together with the functions that run that
 * dialog for a caller and turn its choice into a path and parameters. The fixture seeds the tables
 * and resets the remembered choices. A test then opens a form over the fixture's connection, waits
 * for its list to fill, works the controls and reads the answer from Choice(). The job list fills
 * while events run, so it is read only after Filled() has returned. The connection settings, the
 * current server and the dialog runner outlive a single dialog, so tests that swap the last two
 * put them back.
 */
#include "document/ui/sqljobdlg.h"

#include "controls/picklist.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/connection.h"
#include "../core/sqljobfixture.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using sqljobtest::SqlJobTest;

namespace {

// Seeds rows whose ids later lines use as plain numbers. They count from 1 in insertion order, so
// adding a row ahead of another here shifts the ids that the tests expect.
class SqlJobDialogTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // m_db can still be null after the base set-up, and the seeding below would go through it.
        if (!m_db)
            return;
        // Spring becomes season 1 and Autumn season 2. Autumn carries the default mark, so a form
        // opened with no remembered season starts there.
        m_db->Exec("INSERT INTO Seasons (SeasonKey,Description,IsDefault) VALUES ('s1','Spring',0),('s2','Autumn',1)");
        m_db->Exec("INSERT INTO Workspaces (WorkspaceKey,Description) VALUES ('w1','Studio')");
        // Alpine alone is in Autumn while the others are in Spring. The default season therefore
        // shows one job, and the prefix "Alp" finds one job in each season.
        m_db->Exec("INSERT INTO Jobs (JobKey,Name,SeasonID) VALUES ('KEYAAAA2','Alpha',1),('KEYBBBB3','Alpine',2),"
                   "('KEYCCCC4','Beta',1),('KEYDDDD5','Hidden',1)");
        // Hidden shares its season with Alpha and Beta, so only its inactive state can keep it out
        // of the lists the tests compare.
        m_db->Exec("UPDATE Jobs SET IsActive=0 WHERE Name='Hidden'");
        // Two rows are marked as default on purpose: the New form has to settle on one of them,
        // and the test expects the later, id 2.
        m_db->Exec("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'one',1),(-2,'two',1),(-2,'three',0)");
        // Spring has a default offer, id 2, while Autumn's offer is not a default. Switching
        // between the two seasons therefore shows both outcomes of the preselection.
        m_db->Exec("INSERT INTO Offers (Description,SeasonID,IsDefault) VALUES ('Any offer',NULL,0),"
                   "('Spring offer',1,1),('Autumn offer',2,0)");
        // Accepting a dialog stores its season in these settings. Without the reset, a season left
        // by an earlier test would win over the default one and change the first list shown.
        sql::GetConnectionSettings().lastOpenSeason = 0;
        sql::GetConnectionSettings().lastOpenWorkspace = 0;
        sql::GetConnectionSettings().lastOpenAccount = 0;
    }

    // Builds a chooser without a parent and hands it over once its list has filled. A fill that
    // takes too long fails the expectation, but the dialog is still returned and the test goes on.
    std::unique_ptr<CSqlJobSelectDlg> Dialog(int mode, const QString& name = QString(), int flags = 0,
                                             int season = 0, int offer = 0, const QString& auxiliary = QString(),
                                             const QString& folder = QString())
    {
        auto dialog = std::make_unique<CSqlJobSelectDlg>(nullptr, QStringLiteral("Title"), name, m_connection, mode,
                                                         flags, 0, season, 0, 0, offer, auxiliary, folder);
        EXPECT_TRUE(Filled(*dialog));
        return dialog;
    }

    // qWaitFor runs the event loop between checks, so the fill can progress while the test waits.
    // It answers false when 5000 ms pass first, which callers turn into a test failure where the
    // list matters.
    static bool Filled(CSqlJobSelectDlg& dialog)
    {
        return QTest::qWaitFor([&dialog] { return !dialog.IsFilling(); }, 5000);
    }

    static QStringList Entries(const CPickList& list)
    {
        QStringList texts;
        for (int i = 0; i < list.GetCount(); ++i)
            texts << list.item(i)->text();
        return texts;
    }

    static QStringList Items(const QComboBox& box)
    {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i)
            texts << box.itemText(i);
        return texts;
    }
};

TEST_F(SqlJobDialogTest, OpenFormListsActiveJobsAsTheUserTypesAndAnswersTheOnlyMatch)
{
    auto dialog = Dialog(CSqlJobSelectDlg::OpenJob);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Title"));
    // isVisibleTo asks whether the button would show if the dialog did. The dialog is never shown
    // here, so isVisible would answer false for every control and prove nothing.
    EXPECT_FALSE(dialog->SetupButton()->isVisibleTo(dialog.get()));
    // The seasons come in name order after "*", not in id order: index 1 is Autumn (id 2) and
    // index 2 is Spring (id 1). The index-based selections below rely on this.
    EXPECT_EQ(Items(*dialog->SeasonList()), (QStringList{"*", "Autumn", "Spring"}));
    EXPECT_EQ(dialog->SeasonList()->currentText(), QStringLiteral("Autumn")); // the default season
    EXPECT_TRUE(dialog->WorkspaceList()->isEnabled());
    EXPECT_FALSE(dialog->AccountList()->isEnabled());
    EXPECT_EQ(Entries(*dialog->JobList()), QStringList{"Alpine"});

    dialog->SeasonList()->setCurrentIndex(0); // "*": every season
    ASSERT_TRUE(Filled(*dialog));
    EXPECT_EQ(Entries(*dialog->JobList()), (QStringList{"Alpha", "Alpine", "Beta"}));
    // Three jobs match and none is selected, so there is nothing definite to open yet.
    EXPECT_FALSE(dialog->OkButton()->isEnabled());

    // The keys arrive one at a time, as from a user, and the text narrows the list by prefix:
    // "Alp" leaves two jobs, and the "h" that follows leaves one, which is then selected by
    // itself.
    QTest::keyClicks(dialog->JobEdit(), QStringLiteral("Alp"));
    ASSERT_TRUE(Filled(*dialog));
    EXPECT_EQ(Entries(*dialog->JobList()), (QStringList{"Alpha", "Alpine"}));
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    QTest::keyClick(dialog->JobEdit(), Qt::Key_H);
    ASSERT_TRUE(Filled(*dialog));
    EXPECT_EQ(Entries(*dialog->JobList()), QStringList{"Alpha"});
    EXPECT_EQ(dialog->JobList()->GetCurSel(), 0);
    EXPECT_EQ(dialog->JobEdit()->text(), QStringLiteral("Alph")); // the only match is not copied
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    // Alpha belongs to Spring, so the text "Alph" still has its single match after the season
    // changes, and accept() has a job to answer.
    dialog->SeasonList()->setCurrentIndex(2); // Spring
    ASSERT_TRUE(Filled(*dialog));
    dialog->accept();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    // The answer comes from the matching row, not from the edit: the edit holds "Alph", yet the
    // name is the full "Alpha", with that row's key and id.
    EXPECT_EQ(dialog->Choice().name, CStringW(u"Alpha"));
    EXPECT_EQ(dialog->Choice().key, CStringW(u"KEYAAAA2"));
    EXPECT_EQ(dialog->Choice().jobId, 1u);
    EXPECT_EQ(sql::GetConnectionSettings().lastOpenSeason, 1);

    // The next open starts in the season chosen last.
    auto again = Dialog(CSqlJobSelectDlg::OpenJob);
    EXPECT_EQ(again->SeasonList()->currentText(), QStringLiteral("Spring"));
}

TEST_F(SqlJobDialogTest, KeysInTheJobEditMoveThroughTheListAndCopyTheName)
{
    auto dialog = Dialog(CSqlJobSelectDlg::OpenJob);
    dialog->SeasonList()->setCurrentIndex(0);
    ASSERT_TRUE(Filled(*dialog));
    // Two presses end on row 1, so the first one enters the list at row 0 and the second moves on
    // to Alpine.
    QTest::keyClick(dialog->JobEdit(), Qt::Key_Down);
    QTest::keyClick(dialog->JobEdit(), Qt::Key_Down);
    EXPECT_EQ(dialog->JobList()->GetCurSel(), 1);
    EXPECT_EQ(dialog->JobEdit()->text(), QStringLiteral("Alpine"));
    EXPECT_EQ(Entries(*dialog->JobList()).size(), 3); // the list is not filtered by the copied name
    // Going back up works only because the copied name did not narrow the list. Had "Alpine" been
    // taken as a filter, Alpha would no longer be there to move to.
    QTest::keyClick(dialog->JobEdit(), Qt::Key_Up);
    EXPECT_EQ(dialog->JobEdit()->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    int calls = 0;
    // Supplying an action is what brings the setup button out; the first test sees it hidden
    // without one.
    dialog->SetSetupAction([&calls](QWidget*) { ++calls; }, QStringLiteral("Press to set merge parameters"));
    EXPECT_TRUE(dialog->SetupButton()->isVisibleTo(dialog.get()));
    dialog->SetupButton()->click();
    EXPECT_EQ(calls, 1);
}

TEST_F(SqlJobDialogTest, NewFormAsksBeforeTakingANameInUse)
{
    auto dialog = Dialog(CSqlJobSelectDlg::NewJob);
    // The New form offers "[none]" where the Open form has "*": here the season is a property of
    // the job to be made, there it is a filter.
    EXPECT_EQ(Items(*dialog->SeasonList()).first(), QStringLiteral("[none]"));
    EXPECT_EQ(dialog->SubSampleList()->currentText(), QStringLiteral("two")); // the last default wins
    EXPECT_EQ(dialog->SeasonList()->currentText(), QStringLiteral("Autumn")); // the default season
    EXPECT_EQ(dialog->OfferList()->currentText(), QStringLiteral("[none]"));  // no default offer in it
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // Changing the season selects that season's default offer again, which replaces the "[none]"
    // seen under Autumn.
    dialog->SeasonList()->setCurrentIndex(dialog->SeasonList()->findText(QStringLiteral("Spring")));
    EXPECT_EQ(dialog->OfferList()->currentText(), QStringLiteral("Spring offer"));
    QTest::keyClicks(dialog->JobEdit(), QStringLiteral("Beta"));
    ASSERT_TRUE(Filled(*dialog));
    // In this form the list shows existing jobs as a warning. A match is flagged and left
    // unselected, and it does not block OK; the question comes at accept().
    EXPECT_EQ(Entries(*dialog->JobList()), QStringList{"Beta"});
    EXPECT_EQ(dialog->JobList()->GetItemFlag(0), 1); // names in use, in grey
    EXPECT_EQ(dialog->JobList()->GetCurSel(), -1);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    {
        // The block ends this script before the second one is made, so the count of one covers the
        // refused attempt alone.
        ScriptedPrompts prompts;
        prompts.answer(IDNO);
        dialog->accept();
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("A job with this name already exists. Are you sure want to "
                                                          "create a new job with this name?"));
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
    }
    // A No left the dialog unaccepted with its contents intact, so the same dialog can be accepted
    // again with a Yes.
    ScriptedPrompts prompts;
    prompts.answer(IDYES);
    dialog->accept();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog->Choice().name, CStringW(u"Beta"));
    // Season 1 is Spring, sub-sample 2 is "two" and offer 2 is "Spring offer", each by its seeded
    // id.
    EXPECT_EQ(dialog->Choice().season, 1);
    EXPECT_EQ(dialog->Choice().subSample, 2);
    EXPECT_EQ(dialog->Choice().offer, 2);
}

TEST_F(SqlJobDialogTest, TheAuxiliaryFileNeedsANameAndAFolder)
{
    auto dialog = Dialog(CSqlJobSelectDlg::NewJob);
    QTest::keyClicks(dialog->JobEdit(), QStringLiteral("Gamma"));
    dialog->AuxiliaryCheck()->click();
    EXPECT_EQ(dialog->PathBox()->currentText(), QStringLiteral("No paths defined. Cannot create job."));
    EXPECT_EQ(dialog->FilenameEdit()->text(), QStringLiteral("Gamma"));
    EXPECT_TRUE(dialog->FilenameEdit()->isEnabled());
    // Until the user edits the file name it follows the job name, so the added "2" shows up in
    // both.
    QTest::keyClick(dialog->JobEdit(), Qt::Key_2);
    EXPECT_EQ(dialog->FilenameEdit()->text(), QStringLiteral("Gamma2"));
    EXPECT_FALSE(dialog->OkButton()->isEnabled()); // no folder

    // The row goes in while the dialog is open, and switching the season makes the dialog read the
    // folders again. The row names no season, yet it is offered under Spring.
    m_db->Exec("INSERT INTO Paths (Type,Path,Sequence) VALUES (0,'" + m_dir.path().toStdString() + "',1)");
    dialog->SeasonList()->setCurrentIndex(dialog->SeasonList()->findText(QStringLiteral("Spring")));
    ASSERT_TRUE(Filled(*dialog));
    EXPECT_EQ(dialog->PathBox()->currentText(), m_dir.path());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    dialog->FilenameEdit()->clear();
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    QTest::keyClicks(dialog->FilenameEdit(), QStringLiteral("taken"));
    // The job name is now "Gamma23". Once the file name has been typed by hand it stops following,
    // or the user's own text would be lost.
    QTest::keyClick(dialog->JobEdit(), Qt::Key_3);
    EXPECT_EQ(dialog->FilenameEdit()->text(), QStringLiteral("taken")); // typed by the user: kept

    // An empty file is enough to raise the question. The dialog is given "taken" without an
    // ending, so the clash shows that ".auxiliary" is added before the check.
    QFile existing(m_dir.filePath(QStringLiteral("taken.auxiliary")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ScriptedPrompts prompts;
    prompts.answer(IDNO);
    dialog->accept();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("An auxiliary file with this path/name already exists.")));
    EXPECT_TRUE(prompts.asked()[0].text.endsWith(
        QStringLiteral("\n\nAre you sure want to create a new job with this auxiliary name?")));
    EXPECT_NE(dialog->result(), int(QDialog::Accepted));
}

// The notice that the scope has no folders shows only where it holds: with an auxiliary
// file asked for, no job is made; without one, the job is made and nothing says otherwise.
TEST_F(SqlJobDialogTest, TheNoPathsNoticeShowsOnlyWhileItRefusesTheJob)
{
    const QString notice = QStringLiteral("No paths defined. Cannot create job.");
    auto dialog = Dialog(CSqlJobSelectDlg::NewJob, QStringLiteral("Gamma"));
    EXPECT_EQ(dialog->PathBox()->currentText(), QString());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    dialog->AuxiliaryCheck()->click();
    EXPECT_EQ(dialog->PathBox()->currentText(), notice);
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // accept() is called past the disabled button, to show that the dialog refuses by itself and
    // does not depend on OK being greyed.
    dialog->accept();
    EXPECT_NE(dialog->result(), int(QDialog::Accepted));

    dialog->AuxiliaryCheck()->click();
    EXPECT_EQ(dialog->PathBox()->currentText(), QString());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // No answers are scripted, and the empty record at the end shows that the job was accepted
    // without a question.
    ScriptedPrompts prompts;
    dialog->accept();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog->Choice().auxiliary);
    EXPECT_TRUE(prompts.asked().empty());

    // A folder the user types in place of the notice is theirs to use.
    auto typed = Dialog(CSqlJobSelectDlg::NewJob, QStringLiteral("Delta"));
    typed->AuxiliaryCheck()->click();
    typed->PathBox()->setEditText(m_dir.path());
    EXPECT_TRUE(typed->OkButton()->isEnabled());
    // Switching the check off and on again takes the notice away and puts it back. A typed folder
    // has to survive the same two clicks.
    typed->AuxiliaryCheck()->click();
    typed->AuxiliaryCheck()->click();
    EXPECT_EQ(typed->PathBox()->currentText(), m_dir.path());
}

// The notice fits its box.
TEST_F(SqlJobDialogTest, TheNoPathsNoticeIsShownWhole)
{
    auto dialog = Dialog(CSqlJobSelectDlg::NewJob, QStringLiteral("Gamma"));
    dialog->AuxiliaryCheck()->click();
    // The layout gives the box its real width only once the window is up, so measuring before this
    // point could compare against a provisional size.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QLineEdit* edit = dialog->PathBox()->lineEdit();
    ASSERT_NE(edit, nullptr);
    const QMargins margins = edit->textMargins();
    // The space for text is the contents width less the line edit's own text margins. The advance
    // of the whole notice in the edit's font must not exceed it, or its end would be cut off.
    const int room = edit->contentsRect().width() - margins.left() - margins.right();
    EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(edit->text())) << edit->text().toStdString();
}

TEST_F(SqlJobDialogTest, NoOfferAndPropertiesForm)
{
    auto noOffer = Dialog(CSqlJobSelectDlg::NewJob, QStringLiteral("Delta"), CSqlJobSelectDlg::NoOffer);
    EXPECT_FALSE(noOffer->OfferList()->isEnabled());
    // One script with no answers covers both dialogs below. The check at the end shows that
    // neither asked, although the properties form carries the name Alpha, which is already in the
    // table.
    ScriptedPrompts prompts;
    noOffer->accept();
    EXPECT_EQ(noOffer->result(), int(QDialog::Accepted));
    EXPECT_EQ(noOffer->Choice().offer, 0);

    // Season 1, offer 2, the file name and the folder are the job's present values. The form has
    // to show them instead of the defaults a new job would get.
    auto properties = Dialog(CSqlJobSelectDlg::Properties, QStringLiteral("Alpha"), 0, 1, 2, QStringLiteral("alpha"),
                             QStringLiteral("/aux"));
    EXPECT_EQ(properties->SeasonList()->currentText(), QStringLiteral("Spring"));
    EXPECT_EQ(properties->OfferList()->currentText(), QStringLiteral("Spring offer"));
    EXPECT_TRUE(properties->AuxiliaryCheck()->isChecked());
    EXPECT_EQ(properties->FilenameEdit()->text(), QStringLiteral("alpha"));
    EXPECT_EQ(properties->PathBox()->currentText(), QStringLiteral("/aux"));
    EXPECT_EQ(properties->JobList()->GetCurSel(), -1);
    properties->accept();
    EXPECT_EQ(properties->result(), int(QDialog::Accepted));
    EXPECT_EQ(properties->Choice().season, 1);
    // Workspace and sub-sample come back as -1, not as a row id, so a caller has to tell -1 apart
    // from the 0 that stands for no offer above.
    EXPECT_EQ(properties->Choice().workspace, -1);
    EXPECT_EQ(properties->Choice().subSample, -1);
    EXPECT_EQ(properties->Choice().offer, 2);
    EXPECT_TRUE(prompts.asked().empty());
}

// The Open and New forms say whose jobs they list; "Server ..." is there only where the
// chooser's caller can leave the server, and a caller that cannot (the job open on it stayed
// open) keeps the connection as it was, the chooser answering false.
TEST_F(SqlJobDialogTest, TheChooserNamesItsServerAndLeavesItOnlyWhereTheCallerLets)
{
    // The expected line is put together from the live connection, because the database, server and
    // user depend on where the tests run.
    const QString line = QStringLiteral("Database \"%1\" on the server \"%2\", as the user \"%3\"")
                             .arg(m_db->Name(), m_connection->ServerName(),
                                  QString::fromStdU16String(m_connection->Params().user));
    for (const int mode : {CSqlJobSelectDlg::OpenJob, CSqlJobSelectDlg::NewJob}) {
        auto dialog = Dialog(mode);
        EXPECT_EQ(dialog->ServerLine()->text(), line);
        EXPECT_FALSE(dialog->ServerButton()->isVisibleTo(dialog.get()));
        dialog->OfferOtherServer();
        EXPECT_TRUE(dialog->ServerButton()->isVisibleTo(dialog.get()));
    }
    // The dialog returned here is a temporary that lives to the end of the statement, long enough
    // for the check on its label.
    EXPECT_TRUE(Dialog(CSqlJobSelectDlg::Properties, QStringLiteral("Alpha"), 0, 1, 2)->ServerLine()->isHidden());

    // ChooseSqlJob takes no connection, so the fixture's one is installed as the current server.
    // The copy keeps the earlier server alive until it is put back at the end.
    std::shared_ptr<sql::MySql> previous = sql::GetMySqlServer();
    sql::GetMySqlServer() = m_connection;
    int shown = 0;
    // The runner takes the place of the modal loop: ChooseSqlJob hands it the dialog and uses the
    // returned result. It shows the dialog itself, since isVisible and the screenshot need a real
    // window.
    SqlJobDialogRunner runner = SetSqlJobDialogRunner([&shown](CSqlJobSelectDlg& dialog) {
        ++shown;
        dialog.show();
        EXPECT_TRUE(dialog.ServerButton()->isVisible());
        testsupport::SaveScreenshot(dialog, QStringLiteral("sql-job-chooser-open"));
        QTest::mouseClick(dialog.ServerButton(), Qt::LeftButton);
        return dialog.result();
    });
    int asked = 0;
    CStringW path;
    // The last argument is asked when the server button is pressed, and false means that the
    // caller cannot leave the server. The chooser then ends without a second showing, with the
    // path still empty.
    EXPECT_FALSE(ChooseSqlJob(nullptr, QStringLiteral("Open job"), false, path, nullptr, [&asked] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_connection->IsOpen()) << "the connection went although the open job stayed";
    EXPECT_TRUE(path.empty());
    SetSqlJobDialogRunner(runner);
    sql::GetMySqlServer() = previous;
}

TEST_F(SqlJobDialogTest, ChooseSqlJobAnswersThePathAndTheNewJobsParameters)
{
    std::shared_ptr<sql::MySql> previous = sql::GetMySqlServer();
    sql::GetMySqlServer() = m_connection;
    // One runner serves both calls below. AuxiliaryCheck() is null in the Open form, and that
    // decides whether to fill in the auxiliary file or to type a job name.
    SqlJobDialogRunner runner = SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        Filled(dialog);
        dialog.SeasonList()->setCurrentIndex(dialog.SeasonList()->findText(QStringLiteral("Spring")));
        Filled(dialog);
        if (dialog.AuxiliaryCheck()) {
            dialog.AuxiliaryCheck()->click();
            dialog.PathBox()->setEditText(QStringLiteral("/jobs"));
        } else {
            QTest::keyClicks(dialog.JobEdit(), QStringLiteral("Beta"));
            Filled(dialog);
        }
        dialog.accept();
        return dialog.result();
    });

    // For a new job the path goes in as the proposed name and comes out as that name behind
    // "SQL:".
    CStringW path = u"Epsilon";
    NewJobParameters parameters;
    EXPECT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("New job"), true, path, &parameters));
    EXPECT_EQ(path, CStringW(u"SQL:Epsilon"));
    EXPECT_EQ(parameters[u"Season"].lVal, 1);
    EXPECT_EQ(parameters[u"SubSample"].lVal, 2);
    EXPECT_EQ(parameters[u"Offer"].lVal, 2);
    // count() is used because indexing with [] would add the missing entry.
    EXPECT_EQ(parameters.count(u"Workspace"), 0u);
    EXPECT_EQ(VariantToQString(parameters[u"AuxiliaryName"]), QStringLiteral("Epsilon"));
    EXPECT_EQ(VariantToQString(parameters[u"AuxiliaryPath"]), QStringLiteral("/jobs"));

    path.clear();
    EXPECT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("Open job"), false, path, nullptr));
    // An existing job's path also carries its key, after a second colon, which the path of the new
    // job above does not have.
    EXPECT_EQ(path, CStringW(u"SQL:Beta:KEYCCCC4"));

    // The returned runner is dropped on purpose: `runner` already holds the one from before this
    // test, and that is the one to restore.
    SetSqlJobDialogRunner([](CSqlJobSelectDlg&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ChooseSqlJobToMerge(nullptr, QStringLiteral("Merge job"), path, [](QWidget*) {}));
    SetSqlJobDialogRunner(runner);
    sql::GetMySqlServer() = previous;
}

} // namespace
