// The questions of the import of a job file into an SQL job: the two choice dialogs with
// their remembered check boxes, the offer set-up on the private server's job database, and
// the File command "Import WKZ file" answered by clicking the program's own dialogs.

#include "document/ui/jobfileimportdlg.h"
#include "document/ui/jobfileimportoffersetupdlg.h"

#include "../core/documentwkz_testing.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"

#include "document/core/documentsql.h"
#include "document/merge/mergesettings.h"
#include "document/orders/offer.h"
#include "document/ui/mergesetupdlg.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using testsupport::Click;
using testsupport::Control;

// CStringW is the program's UTF-16 string. Q and W carry text between it and QString without loss.
QString Q(const CStringW& text) { return QString::fromStdU16String(text); }
CStringW W(const QString& text) { return text.toStdU16String(); }

// Runs `act` on the next modal dialog of type T once it is shown; fails the test when none
// shows within five seconds.
template <class T>
void OnNextModal(std::function<void(T&)> act)
{
    // A modal dialog blocks its caller, so the answer is arranged beforehand: the timer keeps
    // firing inside the dialog's own event loop. Call this before the step that opens the dialog.
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    // Everything is captured by value, because this function returns long before the first
    // timeout.
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Keeps polling while there is no modal dialog or one of another type, until five seconds
        // have passed.
        if (!dialog && waited->elapsed() < 5000)
            return;
        // The timer stops before act runs, as act may itself open a dialog with an event loop, in
        // which this handler would otherwise fire again.
        timer->stop();
        // The timer is still emitting its signal here, so it is deleted later and not at once. The
        // elapsed timer is a plain object and can go immediately.
        timer->deleteLater();
        delete waited;
        if (!dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
            return;
        }
        act(*dialog);
    });
    timer->start(10);
}

// The program's merge settings for one test, from an empty profile, and as they were after.
class RememberedSettings {
public:
    // The initialiser copies the settings before the body loads over them; the other order would
    // save the test's values instead of the earlier ones.
    RememberedSettings() : m_before(GetFileMergeSettings()) { LoadFileMergeSettings(); }
    ~RememberedSettings() { GetFileMergeSettings() = m_before; }

private:
    FileMergeSettings m_before;
};

class ChoiceDialogTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // The order of the members matters: the folder must exist before the profile path is made in
    // it, and the profile must be replaced before m_settings loads from it.
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
    RememberedSettings m_settings;
};

// A dialog shown as the user sees it, so that clicks reach its controls.
std::unique_ptr<CImportWKZChoiceDlg> MakeChoiceDialog(bool associated, bool merge, bool offer)
{
    std::unique_ptr<CImportWKZChoiceDlg> dialog;
    if (associated)
        dialog = std::make_unique<CImportWKZExistsDlg>(merge, offer);
    else
        dialog = std::make_unique<CImportWKZNotExistsDlg>(merge, offer);
    // Shown without exec(), so the test goes on at once and can click. A click that ends the
    // dialog then shows in result().
    dialog->show();
    return dialog;
}

TEST_F(ChoiceDialogTest, TheFlagsEnableTheirControlsAndEachChoiceAnswersItsId)
{
    const struct {
        bool associated;
        bool merge;
        bool offer;
        // The buttons expected in that dialog. With an associated job they are 900, 901 and 902,
        // otherwise 901, 903 and 904.
        std::vector<int> choices;
        // Merge setup is offered when the file has an associated job or the open job can take the
        // merge, so only the last case has it disabled.
        bool setupEnabled;
    } cases[] = {
        {true, true, true, {900, 901, 902}, true},
        {true, false, false, {900, 901, 902}, true},
        {false, true, false, {901, 903, 904}, true},
        {false, false, true, {901, 903, 904}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.associated ? "exists" : "not exists") << " merge " << c.merge
                                        << " offer " << c.offer);
        // Each click ends its dialog, so every choice gets a new one.
        for (int id : c.choices) {
            const std::unique_ptr<CImportWKZChoiceDlg> dialog = MakeChoiceDialog(c.associated, c.merge, c.offer);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import WKZ File"));
            EXPECT_EQ(Control<QPushButton>(*dialog, 901)->isEnabled(), c.merge);
            EXPECT_EQ(Control<QPushButton>(*dialog, 1508)->isEnabled(), c.setupEnabled);
            EXPECT_EQ(Control<QCheckBox>(*dialog, 1509)->isEnabled(), c.offer);
            EXPECT_TRUE(Control<QPushButton>(*dialog, 1510)->isEnabled());
            // Looks for a button that belongs to the other dialog: 903 must be missing from the
            // exists dialog and 902 from the not exists one.
            EXPECT_EQ(dialog->findChild<QPushButton*>(QString::number(c.associated ? 903 : 902)), nullptr);
            QPushButton* button = Control<QPushButton>(*dialog, id);
            // This concerns 901 in the cases without merge: it is there but disabled, so there is
            // no result to check.
            if (!button->isEnabled())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            // The result is the id of the button itself, not QDialog's Accepted, and tells the
            // caller which choice was made.
            EXPECT_EQ(dialog->result(), id);
        }
    }
}

TEST_F(ChoiceDialogTest, CancelEscapeAndAChoiceEndTheModalRun)
{
    const struct {
        const char* what;
        bool associated;
        std::function<void(QDialog&)> answer;
        int result;
    } cases[] = {
        {"Cancel", true, [](QDialog& d) { QTest::mouseClick(Control<QPushButton>(d, IDCANCEL), Qt::LeftButton); },
         IDCANCEL},
        {"Escape", false, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL},
        {"closed", true, [](QDialog& d) { d.close(); }, IDCANCEL},
        {"New Job - Reallocate keys", false,
         [](QDialog& d) { QTest::mouseClick(Control<QPushButton>(d, 904), Qt::LeftButton); }, 904},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The base class is enough here, since the cast accepts either of the two dialogs derived
        // from it.
        OnNextModal<CImportWKZChoiceDlg>([&c](CImportWKZChoiceDlg& dialog) { c.answer(dialog); });
        EXPECT_EQ(RunJobFileImportDialog(nullptr, c.associated, true, true), c.result);
    }
}

TEST_F(ChoiceDialogTest, EachBoxStoresOnlyItsOwnValueWhenClickedEvenIfCancelled)
{
    // A reference to the shared settings, so each check below sees what a click has just stored.
    FileMergeSettings& settings = GetFileMergeSettings();
    settings.importOffer = true;
    settings.importAspectRatios = false;
    settings.matchImageKeys = true;

    // The boxes take their state from the settings when the dialog is built, so the values are set
    // first. The last flag says that the file has no offer.
    const std::unique_ptr<CImportWKZChoiceDlg> shown = MakeChoiceDialog(false, true, false);
    CImportWKZChoiceDlg& dialog = *shown;
    QCheckBox* offer = Control<QCheckBox>(dialog, 1509);
    QCheckBox* ratios = Control<QCheckBox>(dialog, 1511);
    QCheckBox* keys = Control<QCheckBox>(dialog, 1512);
    EXPECT_TRUE(offer->isChecked()) << "shown though the file has no offer";
    EXPECT_FALSE(ratios->isChecked());
    EXPECT_TRUE(keys->isChecked());

    // The box is disabled without an offer, so the click does nothing and the stored true
    // survives.
    Click(offer);
    EXPECT_TRUE(settings.importOffer) << "the offer box cannot change without an offer";

    // The program changes a value behind the dialog; a click of another box keeps it.
    Click(ratios);
    // The keys box still shows checked while the setting is now false. A dialog that stored all
    // its boxes on each click would write true back at the next click of the ratios box.
    settings.matchImageKeys = false;
    Click(ratios);
    EXPECT_FALSE(settings.importAspectRatios);
    EXPECT_FALSE(settings.matchImageKeys);

    // The second click above left the ratios at false, so this third one stores true.
    Click(ratios);
    Click(keys);
    EXPECT_TRUE(settings.importAspectRatios);
    EXPECT_FALSE(settings.matchImageKeys) << "the box showed checked, so the click cleared it";
    dialog.reject();
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_TRUE(settings.importAspectRatios) << "Cancel keeps what was clicked";

    // A new dialog must show what was stored before the cancel: ratios on, keys off.
    const std::unique_ptr<CImportWKZChoiceDlg> again = MakeChoiceDialog(true, false, true);
    EXPECT_TRUE(Control<QCheckBox>(*again, 1511)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*again, 1512)->isChecked());
    // Now the file has an offer, so the same box is enabled and its click clears the remembered
    // true.
    Click(Control<QCheckBox>(*again, 1509));
    EXPECT_FALSE(settings.importOffer);
}

TEST_F(ChoiceDialogTest, TheMergeSetupButtonShowsTheMergeSetup)
{
    for (bool associated : {true, false}) {
        SCOPED_TRACE(associated ? "exists" : "not exists");
        const std::unique_ptr<CImportWKZChoiceDlg> dialog = MakeChoiceDialog(associated, true, false);
        QWidget* parent = nullptr;
        // Arranged before the click, which does not return until the modal setup is closed. That
        // also keeps the captured local alive while the handler writes to it.
        OnNextModal<CFileMergeSetupDlg>([&parent](CFileMergeSetupDlg& setup) {
            parent = setup.parentWidget();
            setup.reject();
        });
        QTest::mouseClick(Control<QPushButton>(*dialog, 1508), Qt::LeftButton);
        EXPECT_EQ(parent, dialog.get());
        // Any ending would leave a button id or IDCANCEL here, so 0 means that no choice has been
        // made.
        EXPECT_EQ(dialog->result(), 0) << "the choice dialog stays open";
    }
}

// Pictures of both choice dialogs, for a person to look at under a real display.
TEST_F(ChoiceDialogTest, Screenshot)
{
    if (testsupport::ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    for (bool associated : {true, false}) {
        const std::unique_ptr<CImportWKZChoiceDlg> dialog = MakeChoiceDialog(associated, true, true);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        testsupport::SaveScreenshot(*dialog, associated ? QStringLiteral("importwkz-exists")
                                                        : QStringLiteral("importwkz-notexists"));
    }
}

// The offer set-up on a job database made from the program's schema.

class OfferSetupTest : public ChoiceDialogTest {
protected:
    // A skip here also skips the test body, so the tests may use m_db and m_connection without
    // checking them.
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("offersetup"));
        m_connection = m_db->Connect();
        // Sorted by description, the seasons read: alpha (default), Beta, charlie (default),
        // Delta; Closed is not active.
        m_db->Exec("INSERT INTO Seasons (SeasonKey,Description,IsDefault,IsActive) VALUES "
                   "('s-d','Delta',0,1),('s-c','charlie',1,1),('s-b','Beta',0,1),('s-a','alpha',1,1),"
                   "('s-x','Closed',1,0)");
        // Inserted against their alphabetical order, so the expected "Lab", "Studio" shows that
        // the list is sorted.
        m_db->Exec("INSERT INTO Workspaces (WorkspaceKey,Description) VALUES ('w-2','Studio'),('w-1','Lab')");
    }

    static QStringList Items(const QComboBox& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.itemText(i);
        return texts;
    }

    std::unique_ptr<sqltest::TestDatabase> m_db;
    // Declared after m_db, so this reference to the connection is given up before the database
    // object is destroyed.
    std::shared_ptr<sql::MySql> m_connection;
};

TEST_F(OfferSetupTest, TheRememberedKeyWinsThenTheFirstDefaultThenTheStar)
{
    // The key remembered from last time comes first, then the first default among the listed rows,
    // then "*". A remembered key that is not listed counts as none.
    const struct {
        const char* remembered;
        const char* season;
    } cases[] = {
        {"", "alpha"},        // the first default in the statement's order
        {"s-c", "charlie"},   // remembered, though a default comes first
        {"s-d", "Delta"},     // remembered, not a default
        {"S-C", "alpha"},     // compared exactly
        {"s-x", "alpha"},     // not active
        {"gone", "alpha"},    // no such row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remembered);
        GetFileMergeSettings().importOfferSeason = QString::fromLatin1(c.remembered);
        // The remembered key is read while the dialog is built, so each case needs a new one.
        CImportWKZOfferSetupDlg dialog(m_connection);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import offer setup"));
        QComboBox* seasons = Control<QComboBox>(dialog, 4002);
        // The order ignores case; a comparison by character code would put Beta and Delta before
        // alpha. Closed is left out although it is marked as a default.
        EXPECT_EQ(Items(*seasons), (QStringList{"*", "alpha", "Beta", "charlie", "Delta"}));
        EXPECT_EQ(seasons->currentText(), QString::fromLatin1(c.season));
        EXPECT_TRUE(seasons->isEnabled());

        QComboBox* workspaces = Control<QComboBox>(dialog, 4003);
        EXPECT_EQ(Items(*workspaces), (QStringList{"*", "Lab", "Studio"}));
        EXPECT_EQ(workspaces->currentText(), QStringLiteral("*")) << "no default and nothing remembered";
        EXPECT_TRUE(workspaces->isEnabled());

        QComboBox* accounts = Control<QComboBox>(dialog, 4004);
        EXPECT_EQ(Items(*accounts), QStringList{"*"}) << "an empty table";
        EXPECT_EQ(accounts->currentIndex(), 0);
        // A list that holds nothing but "*" leaves no choice, so it is disabled.
        EXPECT_FALSE(accounts->isEnabled());
    }
}

TEST_F(OfferSetupTest, OkStoresTheChosenKeysAndCancelNothing)
{
    FileMergeSettings& settings = GetFileMergeSettings();
    settings.importOfferSeason = QStringLiteral("s-b");
    settings.importOfferWorkspace = QStringLiteral("w-2");
    // No account has this key, as the table is empty. It stands for a choice remembered from
    // elsewhere.
    settings.importOfferAccount = QStringLiteral("old account");

    {
        CImportWKZOfferSetupDlg dialog(m_connection);
        // Changing a list stores nothing by itself; the settings are written when OK is pressed,
        // so reject leaves all three as they were.
        Control<QComboBox>(dialog, 4002)->setCurrentText(QStringLiteral("Delta"));
        Control<QComboBox>(dialog, 4003)->setCurrentText(QStringLiteral("*"));
        dialog.reject();
        EXPECT_EQ(settings.importOfferSeason, QStringLiteral("s-b"));
        EXPECT_EQ(settings.importOfferWorkspace, QStringLiteral("w-2"));
        EXPECT_EQ(settings.importOfferAccount, QStringLiteral("old account"));
    }

    CImportWKZOfferSetupDlg dialog(m_connection);
    dialog.show();
    // The second dialog starts from the remembered keys again, not from what was chosen in the
    // cancelled one.
    EXPECT_EQ(Control<QComboBox>(dialog, 4002)->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(Control<QComboBox>(dialog, 4003)->currentText(), QStringLiteral("Studio"));
    Control<QComboBox>(dialog, 4002)->setCurrentText(QStringLiteral("Delta"));
    Control<QComboBox>(dialog, 4003)->setCurrentText(QStringLiteral("*"));
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // This dialog ends with QDialog's own Accepted, unlike the choice dialogs, which answer with
    // button ids.
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(settings.importOfferSeason, QStringLiteral("s-d"));
    EXPECT_EQ(settings.importOfferWorkspace, QString()) << "\"*\" has no key";
    // OK writes all three keys, so the old account is cleared although its list was disabled and
    // never touched.
    EXPECT_EQ(settings.importOfferAccount, QString()) << "the only entry was \"*\"";
    EXPECT_EQ(dialog.SeasonKey(), QStringLiteral("s-d"));
}

TEST_F(OfferSetupTest, AFailingQueryIsReportedAndTheListsFilledSoFarStay)
{
    // Makes the accounts query fail, while the seasons and workspaces can still be read.
    m_db->Exec("RENAME TABLE Accounts TO ClosedAccounts");
    ScriptedPrompts prompts;
    // The queries run in the dialog's constructor, so the answer to the error box must be ready
    // before the dialog is made.
    prompts.answer(IDOK);
    CImportWKZOfferSetupDlg dialog(m_connection);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].details.contains(QStringLiteral("Accounts"))) << prompts.asked()[0].details.toStdString();
    EXPECT_EQ(Control<QComboBox>(dialog, 4002)->currentText(), QStringLiteral("alpha"));
    // The "*" and the two workspaces.
    EXPECT_EQ(Control<QComboBox>(dialog, 4003)->count(), 3);
    // Not even "*" is added when the query fails, unlike for an empty table.
    EXPECT_EQ(Control<QComboBox>(dialog, 4004)->count(), 0);
}

TEST_F(OfferSetupTest, TheChoiceDialogOpensTheSetupOnTheProgramsConnection)
{
    std::shared_ptr<sql::MySql> previous = sql::GetMySqlServer();
    // The choice dialog is given no connection and uses the program's, so the test's connection
    // takes its place for the click and the earlier one is put back before the checks.
    sql::GetMySqlServer() = m_connection;
    const std::unique_ptr<CImportWKZChoiceDlg> dialog = MakeChoiceDialog(true, true, true);
    QWidget* parent = nullptr;
    OnNextModal<CImportWKZOfferSetupDlg>([&parent](CImportWKZOfferSetupDlg& setup) {
        parent = setup.parentWidget();
        Control<QComboBox>(setup, 4003)->setCurrentText(QStringLiteral("Lab"));
        setup.accept();
    });
    QTest::mouseClick(Control<QPushButton>(*dialog, 1510), Qt::LeftButton);
    sql::GetMySqlServer() = previous;
    EXPECT_EQ(parent, dialog.get());
    EXPECT_EQ(GetFileMergeSettings().importOfferWorkspace, QStringLiteral("w-1"));
    // The season was never touched in the setup. Its list had chosen the default "alpha", and
    // accepting stores that key too.
    EXPECT_EQ(GetFileMergeSettings().importOfferSeason, QStringLiteral("s-a"));
    EXPECT_EQ(dialog->result(), 0) << "the choice dialog stays open";
}

TEST_F(OfferSetupTest, Screenshot)
{
    if (testsupport::ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    CImportWKZOfferSetupDlg dialog(m_connection);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::SaveScreenshot(dialog, QStringLiteral("importwkz-offersetup"));
}

// The File command "Import WKZ file" on an open SQL job, with the program's dialogs installed
// and answered by clicking them.

class ImportCommandTest : public wkztest::JobFileTest {
protected:
    // Makes the program work on the test's database: both the shared connection and the factory
    // for SQL documents are replaced, and what they were is kept for TearDown.
    void SetUp() override
    {
        JobFileTest::SetUp();
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_settings = std::make_unique<RememberedSettings>();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("importwkz"));
        m_connection = m_db->Connect();
        m_previousConnection = sql::GetMySqlServer();
        sql::GetMySqlServer() = m_connection;
        CTheDocument::StoreFactory factory;
        // Documents of the SQL store made after this use m_connection. The lambda holds the
        // fixture by pointer, so TearDown must take the factory out again.
        factory.create = [this](CTheDocument* owner) {
            return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(m_connection, owner));
        };
        factory.storeClass = &CTheDocumentSQL::staticMetaObject;
        factory.connectionOpen = [] { return true; };
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(factory));
        m_db->Exec("INSERT INTO Seasons (SeasonKey,Description,IsDefault) VALUES ('AUT','Autumn',1),('SPR','Spring',0)");
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp. m_db is null then, nothing was replaced, and
        // there is nothing to put back.
        if (m_db) {
            CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(m_previousFactory));
            sql::GetMySqlServer() = m_previousConnection;
            // A second database, named like the test's with "_aux" added, is dropped as well; IF
            // EXISTS covers a test that made none. The name becomes part of the statement, so it
            // is quoted as an identifier.
            m_db->Exec("DROP DATABASE IF EXISTS " +
                       m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
        }
        m_settings.reset();
        JobFileTest::TearDown();
    }

    // Creates a job in the test database and adds the given number of subjects. The "SQL:" before
    // the name is part of the job's path, as the tests see again in GetPathName().
    std::unique_ptr<CTheDocument> NewSqlJob(const CStringW& name, int subjects)
    {
        auto document = std::make_unique<CTheDocument>(CTheDocument::StoreSql);
        CStringW path = u"SQL:" + name;
        EXPECT_TRUE(document->NewFile(&path, 0, nullptr, false));
        for (int i = 0; i < subjects; ++i)
            document->AddItemWithFlags(CObjectID(), false);
        return document;
    }

    // Reads one value through the test database's Admin connection instead of asking the document,
    // so a check sees what was really stored.
    std::string Single(const CStringA& sql)
    {
        const std::unique_ptr<sql::Result> result = m_db->Admin().Query(sql);
        return sql::Result::GetSingleValue(result.get()).ToQString().toStdString();
    }

    std::unique_ptr<RememberedSettings> m_settings;
    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;

private:
    std::shared_ptr<sql::MySql> m_previousConnection;
    CTheDocument::StoreFactory m_previousFactory;
};

TEST_F(ImportCommandTest, AFileOfNoJobMergesIntoTheOpenJobWithItsOfferInTheSeasonChosen)
{
    {
        // The document lives in its own block, so it is gone before the import opens the same
        // file.
        CTheDocument file(CTheDocument::StoreJobFile);
        const CStringW name = W(path(QStringLiteral("spring.wkz")));
        ASSERT_TRUE(file.NewFile(&name, 0, nullptr, false));
        for (int i = 0; i < 3; ++i)
            file.AddItemWithFlags(CObjectID(), false);
        COffer offer;
        offer.Present = true;
        offer.Code = u"SPRING";
        offer.Description = u"Spring offer";
        file.SetOffer(offer, COfferScope());
        ASSERT_TRUE(file.SaveFile());
    }
    // One subject is already there, which lets the count after the merge show that the file's
    // subjects were added and did not replace it.
    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Current", 1);
    ScriptedPrompts prompts; // an error box would have no answer

    // Shows that the dialog really came up; without it the checks inside the handler could be
    // missed silently.
    bool asked = false;
    OnNextModal<CImportWKZNotExistsDlg>([&asked](CImportWKZNotExistsDlg& dialog) {
        asked = true;
        EXPECT_TRUE(Control<QPushButton>(dialog, 901)->isEnabled()) << "an SQL job is open";
        QCheckBox* offer = Control<QCheckBox>(dialog, 1509);
        EXPECT_TRUE(offer->isEnabled()) << "the file has an offer";
        // Turns on the import of the offer, which an empty profile leaves off. The SPRING offer
        // expected below depends on it.
        Click(offer);
        // A second handler is arranged from within the first, before the click on 1510 that opens
        // the setup. It runs in the setup's event loop while that click is still waiting.
        OnNextModal<CImportWKZOfferSetupDlg>([](CImportWKZOfferSetupDlg& setup) {
            QComboBox* seasons = Control<QComboBox>(setup, 4002);
            EXPECT_EQ(seasons->currentText(), QStringLiteral("Autumn"));
            seasons->setCurrentText(QStringLiteral("Spring"));
            QTest::mouseClick(setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(dialog, 1510), Qt::LeftButton);
        // Reached once the setup has closed. This click ends the choice dialog and lets the import
        // go on with the season just stored.
        QTest::mouseClick(Control<QPushButton>(dialog, 901), Qt::LeftButton);
    });
    // The file is named before the command runs, as 32844, "Import WKZ file", asks for one.
    Choose(path(QStringLiteral("spring.wkz")));
    EXPECT_TRUE(document->OnFileCommand(32844));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(prompts.asked().empty());

    EXPECT_TRUE(Q(document->GetPathName()).startsWith(QStringLiteral("SQL:Current"))) << "the open job took it";
    EXPECT_EQ(document->GetItems().size(), 4) << "the file's three subjects joined the job's one";
    EXPECT_EQ(Q(document->GetOffer().Code), QStringLiteral("SPRING"));
    // The offer must point to Spring. Autumn is the default season, so "AUT" here would mean that
    // the choice in the setup was lost.
    EXPECT_EQ(Single("SELECT s.SeasonKey FROM Offers o JOIN Seasons s USING (SeasonID) WHERE o.Code='SPRING'"), "SPR");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Subjects s JOIN Jobs j USING (JobID) WHERE j.Name='Current'"), "4");
}

TEST_F(ImportCommandTest, AFileOfAnotherJobMergesIntoThatJobWhenChosen)
{
    std::unique_ptr<CTheDocument> origin = NewSqlJob(u"Origin", 2);
    // Taken while the job is open, to compare with the path of the document after the merge.
    const CStringW originPath = origin->GetPathName();
    ASSERT_TRUE(origin->SaveCopyToJobFile(W(path(QStringLiteral("origin.wkz"))), true, true, false));
    // Changed after the copy was written: the file keeps the subject's earlier key while the job
    // now has NOT-IN-FILE, so the merge finds no match for it.
    origin->SetItemKey(origin->GetItems().first(), u"NOT-IN-FILE");
    ASSERT_TRUE(origin->CloseFile());

    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Current", 0);
    ScriptedPrompts prompts;
    // The order matters: the cancelled run clicks the keys box, and the second run checks that the
    // click was kept.
    const struct {
        const char* what;
        int button;
        bool changes;
    } cases[] = {
        {"cancelled", IDCANCEL, false},
        {"merged into the associated job", 900, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool mergeEnabled = false;
        OnNextModal<CImportWKZExistsDlg>([&c, &mergeEnabled](CImportWKZExistsDlg& dialog) {
            mergeEnabled = Control<QPushButton>(dialog, 901)->isEnabled();
            QCheckBox* keys = Control<QCheckBox>(dialog, 1512);
            if (c.button == IDCANCEL)
                Click(keys);
            else
                EXPECT_TRUE(keys->isChecked()) << "the click before Cancel was kept";
            QTest::mouseClick(Control<QPushButton>(dialog, c.button), Qt::LeftButton);
        });
        Choose(path(QStringLiteral("origin.wkz")));
        // The command reports that it was handled even when the user cancels; the path tells
        // whether anything was merged.
        EXPECT_TRUE(document->OnFileCommand(32844));
        EXPECT_TRUE(mergeEnabled) << "the open job is not the file's";
        // Merging into the associated job makes the document switch from Current to Origin, so its
        // path becomes the one noted above.
        EXPECT_EQ(document->GetPathName() == originPath, c.changes);
    }
    // The file's subject whose key the job had lost comes back beside the changed one.
    EXPECT_EQ(document->GetItems().size(), 3);
    EXPECT_TRUE(prompts.asked().empty());
}

} // namespace
