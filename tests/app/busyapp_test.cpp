// The busy indicator over a main window of the test's own: its levels, its one progress
// window, and the main window disabled while any level lives.

#include "support/screenshot.h"
#include "app/busyapp.h"
#include "document/store/busyindicator.h"
#include "document/ui/statementwait.h"
#include "platform/httpclient.h"
#include "portal/portalwait.h"
#include "portal/testportal.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QProgressDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The indicator's window, null when no level lives.
QProgressDialog* BusyDialog()
{
    // The search runs through all top-level windows instead of stopping at the first hit, so that
    // a second progress dialog is reported.
    QProgressDialog* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(window)) {
            EXPECT_EQ(found, nullptr) << "one window serves every level";
            found = dialog;
        }
    }
    return found;
}

// The range and the value of the bar taken together, so one comparison covers all three and a
// failure shows them side by side.
struct Progress {
    int minimum;
    int maximum;
    int value;
    bool operator==(const Progress& other) const
    {
        return minimum == other.minimum && maximum == other.maximum && value == other.value;
    }
};

// googletest finds this by its argument type and uses it in failure messages, where 40 percent
// reads "0..100 at 40".
void PrintTo(const Progress& p, std::ostream* out) { *out << p.minimum << ".." << p.maximum << " at " << p.value; }

Progress ProgressOf(const QProgressDialog& dialog) { return {dialog.minimum(), dialog.maximum(), dialog.value()}; }

void Screenshot(QWidget& window, const char* name)
{
    // Pictures are taken just when a folder is set for them, and the wait below is spared
    // otherwise.
    if (testsupport::ScreenshotFolder().isEmpty())
        return;
    // The wait runs the event loop, which gives the window time to paint before it is grabbed.
    QTest::qWait(100);
    testsupport::SaveScreenshot(window, QLatin1String(name));
}

// Registers a main window of its own as the busy frame and records each call of the busy callback,
// so the tests can check how often the frame is told as well as what it is told.
class BusyApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main.setWindowTitle(QStringLiteral("Quillmar"));
        // Placed off the middle of the screen, so that a dialog centred on the screen can be told
        // from one centred on this window.
        m_main.setGeometry(380, 260, 400, 300);
        m_main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main));
        SetBusyFrame(&m_main, [this](bool busy) { m_frameBusy.push_back(busy); });
    }
    // The registered pointer and the callback, which captures the fixture, have to go before the
    // members are destroyed.
    void TearDown() override { SetBusyFrame(nullptr, {}); }

    QMainWindow m_main;
    std::vector<bool> m_frameBusy;
};

TEST_F(BusyApp, NestedLevelsShowTheirTextsOneALineAndGiveBackTheOuterProgress)
{
    {
        CBusyApp outer(QStringLiteral("A"));
        QProgressDialog* dialog = BusyDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(), "A");
        EXPECT_EQ(ProgressOf(*dialog).maximum, 0); // an indeterminate bar at first
        EXPECT_EQ(ProgressOf(*dialog).minimum, 0);
        outer.SetMaximum(10);
        outer.SetValue(3);
        {
            CBusyApp inner(QStringLiteral("B"));
            EXPECT_EQ(BusyDialog(), dialog);
            EXPECT_EQ(dialog->labelText(), "A\nB");
            inner.SetPercent(40);
            // A percentage sets the range 0 to 100, replacing the outer level's 0 to 10 for as
            // long as the inner level lives.
            EXPECT_EQ(ProgressOf(*dialog), (Progress{0, 100, 40}));
            inner.SetText(QStringLiteral("C"));
            // A level changes its own line alone: "A\nB" becomes "A\nC".
            EXPECT_EQ(dialog->labelText(), "A\nC");
        }
        EXPECT_EQ(dialog->labelText(), "A");
        // The outer level's 3 of 10 comes back although the inner level had put 40 of 100 in the
        // same dialog.
        EXPECT_EQ(ProgressOf(*dialog), (Progress{0, 10, 3}));
        EXPECT_FALSE(m_main.isEnabled());
    }
    EXPECT_EQ(BusyDialog(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
    // Two levels, but one true and one false: the frame hears of the first level that begins and
    // the last that ends.
    EXPECT_EQ(m_frameBusy, std::vector<bool>({true, false}));
}

TEST_F(BusyApp, AQuickOperationIsNeverShownButDisablesTheMainWindowMeanwhile)
{
    {
        CBusyApp busy(QStringLiteral("Saving file ... please wait."), 1);
        QProgressDialog* dialog = BusyDialog();
        ASSERT_NE(dialog, nullptr);
        // The second constructor argument is in seconds and the dialog's minimum duration in
        // milliseconds, so 1 becomes 1000.
        EXPECT_EQ(dialog->minimumDuration(), 1000);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // With either of these on, QProgressDialog would reset or hide itself on reaching the
        // maximum, while the operation may still be running.
        EXPECT_FALSE(dialog->autoReset());
        EXPECT_FALSE(dialog->autoClose());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_FALSE(m_main.isEnabled());
        EXPECT_EQ(m_frameBusy, std::vector<bool>({true}));
        // The 200 ms run the event loop well inside the 1000 ms, so a window shown too early would
        // be seen here.
        QTest::qWait(200);
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(BusyDialog(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
    EXPECT_EQ(m_frameBusy, std::vector<bool>({true, false}));
}

TEST_F(BusyApp, AnOperationStillRunningAfterItsSecondsShowsTheWindow)
{
    CBusyApp busy(QStringLiteral("Importing file ... please wait."), 1);
    QProgressDialog* dialog = BusyDialog();
    ASSERT_NE(dialog, nullptr);
    // Looked at twice: still hidden at about half a second, then visible before roughly two
    // seconds have passed in all.
    QTest::qWait(500);
    EXPECT_FALSE(dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 1500);
}

TEST_F(BusyApp, AMainWindowDisabledBeforeStaysDisabled)
{
    // The window was disabled by someone else before the first level began, so the end of the last
    // level must put that state back and not simply enable it.
    m_main.setEnabled(false);
    {
        CBusyApp outer(QStringLiteral("A"));
        CBusyApp inner(QStringLiteral("B"));
    }
    EXPECT_FALSE(m_main.isEnabled());
    m_main.setEnabled(true);
    {
        // Once the window is enabled again, the next level has to restore enabled: the state is
        // taken anew each time.
        CBusyApp again(QStringLiteral("A"));
        EXPECT_FALSE(m_main.isEnabled());
    }
    EXPECT_TRUE(m_main.isEnabled());
}

TEST_F(BusyApp, ALongOperationShowsTheWindowOverTheMainWindowWithAWorkingCancel)
{
    CBusyApp busy(QStringLiteral("Processing orders ... please wait."), 0);
    busy.SetPercent(40);
    QProgressDialog* dialog = BusyDialog();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
    Screenshot(*dialog, "busyapp");
    // The main window enabled and disabled again meanwhile (a step of the operation that
    // guards it on its own) leaves the indicator's window working.
    m_main.setEnabled(true);
    m_main.setEnabled(false);
    EXPECT_TRUE(dialog->isEnabled());
    // Over the main window, which stands away from the middle of the screen.
    const QRect main = m_main.geometry();
    // The middle half of the main window in each direction. With the geometry 380,260 and 400 by
    // 300 that is 200 by 150 starting at 480,335, and the dialog's centre has to fall inside it.
    const QRect middle = main.adjusted(main.width() / 4, main.height() / 4, -main.width() / 4, -main.height() / 4);
    EXPECT_TRUE(middle.contains(dialog->geometry().center()));

    EXPECT_FALSE(busy.IsCancelled());
    QAbstractButton* cancel = dialog->findChild<QAbstractButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancel sets a flag the operation has to ask for. It ends neither the level nor the main
    // window's disabled state.
    EXPECT_TRUE(busy.IsCancelled());
    EXPECT_EQ(BusyDialog(), dialog); // the level lives on until the operation ends it
    EXPECT_FALSE(m_main.isEnabled());
}

TEST_F(BusyApp, WorksWithoutAMainWindow)
{
    // Takes back the registration made in SetUp, so the level has no frame to disable or to tell.
    SetBusyFrame(nullptr, {});
    {
        CBusyApp busy(QStringLiteral("A"));
        busy.SetPercent(10);
        EXPECT_EQ(BusyDialog()->value(), 10);
        EXPECT_FALSE(busy.IsCancelled());
    }
    EXPECT_EQ(BusyDialog(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
}

TEST_F(BusyApp, TheDocumentReachesItThroughTheInstalledHook)
{
    // The factory holds for the whole process. It is emptied first, so the dialog found below can
    // come from InstallBusyIndicator alone, and put back at the end for the other tests.
    const BusyIndicatorFactory previous = SetBusyIndicatorFactory({});
    InstallBusyIndicator();
    {
        const std::unique_ptr<CProgress> busy = BeginBusy(QStringLiteral("Compacting file ... please wait."));
        ASSERT_NE(BusyDialog(), nullptr);
        EXPECT_EQ(BusyDialog()->labelText(), "Compacting file ... please wait.");
        EXPECT_EQ(BusyDialog()->minimumDuration(), 1000);
        EXPECT_FALSE(m_main.isEnabled());
    }
    EXPECT_EQ(BusyDialog(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
    SetBusyIndicatorFactory(previous);
}

TEST_F(BusyApp, WhileThePortalIsSilentTheIndicatorShowsWithCancelAndCancelEndsTheRequest)
{
    const BusyIndicatorFactory previous = SetBusyIndicatorFactory({});
    InstallBusyIndicator();
    // Puts in the program's own transfer runner, under which a request waits with the busy
    // indicator up. The earlier runner is put back below.
    const PortalTransferRunner previousRunner = SetPortalTransferRunner(&portal::RunPortalTransfer);
    portaltest::TestPortal portal;
    portal.SetAnswer("GET", "/orvalline/jobs", portaltest::PortalAnswer::Silent());
    CPortalClient client(2, portal.BaseUrl(), QStringLiteral("acct"), QStringLiteral("pw"));
    // The stall limit lies far above the 10 seconds allowed below, so the request can end in time
    // through Cancel but not by stalling.
    client.SetStallSeconds(120);

    QString label;
    bool mainDisabled = false;
    QTimer user;
    // The request blocks this function until it ends, so the user is played by a timer that fires
    // from the event loop running during the wait.
    QObject::connect(&user, &QTimer::timeout, [&] {
        QProgressDialog* dialog = BusyDialog();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the click, so Cancel is pressed once and the label kept is the one the
        // user saw.
        user.stop();
        label = dialog->labelText();
        mainDisabled = !m_main.isEnabled();
        Screenshot(*dialog, "busyapp-portal-wait");
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    user.start(20);
    QElapsedTimer clock;
    clock.start();
    // Starts as Other, so a request that returns without an exception fails the check for
    // Cancelled too.
    CInternetException::Kind kind = CInternetException::Other;
    try {
        client.Get(QStringLiteral("orvalline/jobs"));
    } catch (const CInternetException& error) {
        kind = error.kind();
    }
    user.stop();
    // Both hooks are put back before the checks, so that nothing in them runs with the test's
    // hooks still in place.
    SetPortalTransferRunner(previousRunner);
    SetBusyIndicatorFactory(previous);

    EXPECT_EQ(kind, CInternetException::Cancelled);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(label, QStringLiteral("Waiting for the portal at 127.0.0.1:%1 ...").arg(portal.Port()));
    EXPECT_TRUE(mainDisabled);
    EXPECT_EQ(BusyDialog(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
}

// A statement that another session's row lock holds past the answer limit: the program's
// waiting window says what it waits for and offers Cancel, which ends it on the server.
TEST_F(BusyApp, AStatementHeldByAnotherSessionShowsWhatItWaitsForAndCancelEndsIt)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    sqltest::TestDatabase db(QStringLiteral("busywait"));
    db.Exec("INSERT INTO Settings (KeyName, IntegerValue) VALUES ('Rotation', 0)");
    sql::MySqlParams params = sqltest::Params(db.Name());
    // The limit after which an unanswered statement brings up the waiting window, kept at 2
    // seconds so that the test does not wait long.
    params.answerSeconds = 2;
    sql::MySql workstation;
    ASSERT_TRUE(workstation.Open(params, nullptr));
    const std::shared_ptr<sql::MySql> holder = db.Connect();
    holder->Begin();
    // FOR UPDATE keeps the row locked until the holder's transaction ends, which is after the
    // other session's statement was cancelled.
    holder->Query("SELECT IntegerValue FROM Settings WHERE KeyName='Rotation' FOR UPDATE");

    const BusyIndicatorFactory previous = SetBusyIndicatorFactory({});
    InstallBusyIndicator();
    const sql::StatementWait previousWait = sql::SetStatementWait({});
    InstallStatementWait();
    QString label;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QProgressDialog* dialog = BusyDialog();
        // Pressed once the window says what the statement waits for.
        if (!dialog || !dialog->isVisible() || !dialog->labelText().contains(QStringLiteral("row")))
            return;
        user.stop();
        label = dialog->labelText();
        Screenshot(*dialog, "busyapp-statement-wait");
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    user.start(50);
    QString told;
    try {
        // Blocks on the holder's lock until the timer above presses Cancel. The text of the error
        // is what the user would be told.
        workstation.Query("UPDATE Settings SET IntegerValue=90 WHERE KeyName='Rotation'");
    } catch (const sql::MySql::Error& error) {
        told = error.UserText();
    }
    user.stop();
    sql::SetStatementWait(previousWait);
    SetBusyIndicatorFactory(previous);
    holder->Rollback();

    EXPECT_TRUE(label.startsWith(QStringLiteral("Waiting for the database server"))) << label.toStdString();
    EXPECT_TRUE(label.contains(QStringLiteral("a row another session holds"))) << label.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("was cancelled while it waited"))) << told.toStdString();
    // Still 0: the cancelled statement changed nothing, even after the holder let go of the row.
    EXPECT_EQ(sqltest::QueryRows(db.Admin(), "SELECT IntegerValue FROM Settings WHERE KeyName='Rotation'"),
              QList<QStringList>({{QStringLiteral("0")}}));
    EXPECT_EQ(BusyDialog(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
}

} // namespace
