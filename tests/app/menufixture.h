#pragma once

// The program started as it starts, with its menus clicked as a user clicks them: what the
// tests of the main window's menus share.

#include "appfixture.h"

#include "app/mainframe.h"
#include "app/recentfilelist.h"
#include "app/zelphapp.h"
#include "document/store/documentdialogs.h"
#include "foundation/options.h"
#include "controls/windowplacement.h"
#include "sql/connection.h"
#include "document/ui/sqlconnectdlg.h"
#include "sqltest/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <optional>

namespace apptest {

// JobTypes: both kinds, SQL jobs or job files first.
constexpr int kMainlySql = 0;
constexpr int kMainlyJobFiles = 1;

// The item of a command in the menus below `menu`, with the menus that lead to it.
inline QAction* FindItem(QMenu* menu, int id, QList<QMenu*>& path)
{
    path.push_back(menu);
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            if (QAction* found = FindItem(popup, id, path))
                return found;
        } else if (action->data().isValid() && action->data().toInt() == id) {
            return action;
        }
    }
    path.pop_back();
    return nullptr;
}

// Cancels the connect dialog of a start-up that finds no job database.
class ConnectDialogCanceller {
public:
    ConnectDialogCanceller()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// While it lives, the program's one connection is open on a job database of its own on the
// private server, as after the user connected.
class ProgramJobDatabase {
public:
    explicit ProgramJobDatabase(const QString& tag)
        : m_db(tag), m_previousConnection(sql::GetMySqlServer())
    {
        sql::GetMySqlServer() = m_db.Connect();
    }
    ~ProgramJobDatabase()
    {
        sql::GetMySqlServer() = m_previousConnection;
        // The end of the program ended the client library, which the database's own
        // connection still needs to drop what the jobs made.
        sql::InitMySqlLibrary();
        m_db.Exec("DROP DATABASE IF EXISTS " +
                  m_db.Admin().QuoteIdentifier((m_db.Name() + QStringLiteral("_aux")).toStdU16String()));
    }
    ProgramJobDatabase(const ProgramJobDatabase&) = delete;
    ProgramJobDatabase& operator=(const ProgramJobDatabase&) = delete;

    sql::MySql& Admin() { return m_db.Admin(); }
    // A connection of its own to the job database, as another workstation's.
    std::shared_ptr<sql::MySql> Connect() const { return m_db.Connect(); }

private:
    sqltest::TestDatabase m_db;
    std::shared_ptr<sql::MySql> m_previousConnection;
};

class MenuTest : public AppTest {
protected:
    void TearDown() override { Stop(); }

    // Starts the program with no job open and the dialogs given in place of its own; a start
    // that looks for the job database and finds none goes on without it, as when the user
    // cancels the connect dialog.
    // With a job on the command line, the connect dialog is left to the test.
    void Start(int jobTypes, DocumentDialogs& dialogs, const QString& job = QString())
    {
        GetOptions().JobTypes = jobTypes;
        GetOptions().FileOnNew = true;
        GetOptions().Save();
        {
            std::optional<ConnectDialogCanceller> canceller;
            if (job.isEmpty())
                canceller.emplace();
            QStringList arguments{QStringLiteral("quillmar")};
            if (!job.isEmpty())
                arguments << job;
            ASSERT_TRUE(GetApp()->InitInstance(arguments));
        }
        m_started = true;
        m_previousDialogs = SetDocumentDialogs(&dialogs);
        // A new job is untitled until it is saved, rather than named at once.
        GetOptions().FileOnNew = false;
        if (job.isEmpty()) {
            ASSERT_FALSE(Document().IsOpen());
        }
    }

    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        SetDocumentDialogs(m_previousDialogs);
        GetApp()->ExitInstance();
        GetWindowPlacement() = WindowPlacementSettings();
        // The application object outlives the test: its recent files must not reach the next.
        CMyRecentFileList& recent = GetApp()->GetRecentFileList();
        for (int i = recent.GetSize() - 1; i >= 0; --i)
            recent.Remove(i);
    }

    CTheDocument& Document() { return *GetApp()->GetDocument(); }
    CMainFrame_Data& Frame() { return *GetApp()->GetMainFrame(); }

    // The item of the command in the menu bar, after the menus leading to it were opened
    // (which brings the items' states up to date); null when the bar has none.
    QAction* Item(int id)
    {
        for (QAction* popup : Frame().menuBar()->actions()) {
            if (!popup->menu())
                continue;
            QList<QMenu*> path;
            if (QAction* item = FindItem(popup->menu(), id, path)) {
                for (QMenu* menu : path)
                    emit menu->aboutToShow();
                return item;
            }
        }
        return nullptr;
    }

    // Waits until the item of the command is enabled as the program leaves it, without
    // opening its menus: the program brings the items up to date when it is next idle, so
    // a key pressed at once after a long command may find its item still grey.
    bool WaitUntilEnabled(int id, int timeout = 5000)
    {
        QAction* item = nullptr;
        for (QAction* popup : Frame().menuBar()->actions()) {
            QList<QMenu*> path;
            if (popup->menu() && (item = FindItem(popup->menu(), id, path)))
                break;
        }
        return item && QTest::qWaitFor([item] { return item->isEnabled(); }, timeout);
    }

    bool IsEnabled(int id)
    {
        QAction* item = Item(id);
        return item && item->isEnabled();
    }

    // Clicks the command in the menus, as a user can: only when it is there and enabled.
    void Click(int id)
    {
        QAction* item = Item(id);
        ASSERT_NE(item, nullptr) << "no menu item " << id;
        ASSERT_TRUE(item->isEnabled()) << "menu item " << id << " is grey";
        item->trigger();
    }

    // Opens the menus that lead to the command by clicks on their titles and clicks its item,
    // as a user does with the mouse: the menus close and the focus returns to the window.
    void ClickThroughMenus(int id)
    {
        QList<QMenu*> path;
        QAction* item = nullptr;
        QAction* title = nullptr;
        for (QAction* popup : Frame().menuBar()->actions()) {
            path.clear();
            if (popup->menu() && (item = FindItem(popup->menu(), id, path))) {
                title = popup;
                break;
            }
        }
        ASSERT_NE(item, nullptr) << "no menu item " << id;
        QTest::mouseClick(Frame().menuBar(), Qt::LeftButton, Qt::NoModifier,
                          Frame().menuBar()->actionGeometry(title).center());
        for (int level = 0; level < path.size(); ++level) {
            QMenu* menu = path[level];
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "a menu did not open";
            QAction* next = level + 1 < path.size() ? path[level + 1]->menuAction() : item;
            ASSERT_TRUE(next->isEnabled()) << "menu item " << id << " is grey";
            QTest::mouseMove(menu, menu->actionGeometry(next).center());
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(next).center());
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 2000))
            << "a menu stayed open after menu item " << id << " was clicked";
        QCoreApplication::processEvents();
    }

private:
    DocumentDialogs* m_previousDialogs = nullptr;
    bool m_started = false;
};

} // namespace apptest
