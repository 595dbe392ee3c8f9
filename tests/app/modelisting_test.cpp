// What a user sees of every mode of the main window, on an open job file and on an open SQL
// job: the menu bar's items with their ids, keys, enabling and marks, and the mode's tool bar
// buttons. The listing must stay as the golden file beside this test has it; a reshape of the
// modes' code changes nothing a user sees.

#include "menufixture.h"
#include "support/testsupport.h"

#include "modes/common/modeframe.h"
#include "document/ui/qtdocumentdialogs.h"
#include "modes/images/chromakeytool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QToolBar>
#include <QWidgetAction>

using namespace apptest;

namespace {

constexpr int kFirstRecentFile = 57616;
constexpr int kLastRecentFile = 57631;

CStringW W(const QString& text) { return text.toStdU16String(); }

QString State(const QAction* action)
{
    QString state = action->isEnabled() ? QStringLiteral("on") : QStringLiteral("grey");
    if (action->isCheckable())
        state += action->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
    if (!action->isVisible())
        state += QStringLiteral(" hidden");
    return state;
}

QString Keys(const QAction* action)
{
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::PortableText);
    return keys.join(QStringLiteral(", "));
}

// One line an item, with the prompt the status bar shows for it; a popup's items indented
// below it. The menus are opened as a user opens
// them, which brings their states up to date.
void ListMenu(QMenu* menu, int depth, QStringList& lines)
{
    emit menu->aboutToShow();
    const QString indent(depth * 2, QLatin1Char(' '));
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + QStringLiteral("----");
        } else if (QMenu* popup = action->menu()) {
            lines << indent + QStringLiteral("%1 > [%2]").arg(action->text(), State(action));
            ListMenu(popup, depth + 1, lines);
        } else {
            const int id = action->data().toInt();
            // The recent files name paths of this run's own folder.
            const QString text = id >= kFirstRecentFile && id <= kLastRecentFile && action->text() != QStringLiteral("Recent files")
                                     ? QStringLiteral("<recent file>")
                                     : action->text();
            QString line = indent + QStringLiteral("%1 \"%2\" keys {%3} [%4]").arg(id).arg(text, Keys(action), State(action));
            if (!action->statusTip().isEmpty())
                line += QStringLiteral(" tip \"%1\"").arg(action->statusTip());
            lines << line;
        }
    }
}

void ListToolBars(QWidget* modeFrame, QStringList& lines)
{
    for (QToolBar* bar : modeFrame->findChildren<QToolBar*>()) {
        lines << QStringLiteral("tool bar \"%1\"%2").arg(bar->windowTitle(), bar->isVisibleTo(modeFrame) ? QString() : QStringLiteral(" hidden"));
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) {
                lines << QStringLiteral("  ----");
            } else if (qobject_cast<QWidgetAction*>(action) || !action->data().isValid()) {
                QWidget* widget = bar->widgetForAction(action);
                lines << QStringLiteral("  widget %1 \"%2\" [%3]")
                             .arg(QString::fromLatin1(widget ? widget->metaObject()->className() : "none"), action->toolTip(), State(action));
            } else {
                lines << QStringLiteral("  %1 \"%2\" keys {%3} [%4]")
                             .arg(action->data().toInt())
                             .arg(action->toolTip(), Keys(action), State(action));
            }
        }
    }
}

class ModeListing : public MenuTest {
protected:
    // The chroma-key tool's state is the program's, which other tests change: it starts as
    // the program starts.
    void SetUp() override
    {
        CChromaKeyTool::ViewMode() = 3;
        CChromaKeyTool::Operation() = 2;
        CChromaKeyTool::SampleMode() = 2;
    }

    void TearDown() override
    {
        MenuTest::TearDown();
        m_database.reset();
    }

    // Lets the idle updates of the menus and tool bars run, as between two clicks of a user.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            GetApp()->OnIdle(0);
        }
    }

    // Every mode in turn, by the number the main window knows it by.
    QString ListEveryMode()
    {
        QStringList lines;
        for (int mode : ProgramModeNumbers()) {
            lines << QStringLiteral("== mode %1").arg(mode);
            if (!Frame().SwitchMode(mode)) {
                lines << QStringLiteral("(no frame)");
                continue;
            }
            Settle();
            for (QAction* popup : Frame().menuBar()->actions()) {
                lines << QStringLiteral("menu %1 [%2]").arg(popup->text(), State(popup));
                if (popup->menu())
                    ListMenu(popup->menu(), 1, lines);
            }
            ListToolBars(Frame().GetModeFrame(mode), lines);
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    // The listing compared with the golden file; a listing that differs is written beside the
    // test's working folder, to be looked at.
    static void ExpectGolden(const QString& listing, const QString& name)
    {
        QFile golden(testsupport::sourceDir() + QStringLiteral("/tests/app/") + name);
        EXPECT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        const QString expected = QString::fromUtf8(golden.readAll());
        if (listing != expected) {
            QFile actual(QDir::current().filePath(name + QStringLiteral(".actual")));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(listing.toUtf8());
            ADD_FAILURE() << "the listing differs from " << name.toStdString() << "; it was written to "
                          << actual.fileName().toStdString();
        }
        EXPECT_EQ(listing.toStdString(), expected.toStdString());
    }

    std::unique_ptr<ProgramJobDatabase> m_database;
};

} // namespace

TEST_F(ModeListing, OnAJobFileEveryModeShowsItsMenusKeysAndToolBarsAsBefore)
{
    QtDocumentDialogs dialogs;
    const QString job = MakeJobFile(QStringLiteral("listing.wkz"));
    Start(kMainlyJobFiles, dialogs);
    ASSERT_TRUE(Document().OpenFile(W(job), 9));
    ExpectGolden(ListEveryMode(), QStringLiteral("modelisting_jobfile.txt"));
}

TEST_F(ModeListing, OnAnSqlJobEveryModeShowsItsMenusKeysAndToolBarsAsBefore)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    m_database = std::make_unique<ProgramJobDatabase>(QStringLiteral("listing"));
    QString job;
    {
        CTheDocument maker(CTheDocument::StoreSql);
        CStringW wanted = u"SQL:Listing";
        ASSERT_TRUE(maker.NewFile(&wanted, 0, nullptr, false));
        job = QString::fromStdU16String(maker.GetPathName());
        ASSERT_TRUE(maker.CloseFile());
    }
    QtDocumentDialogs dialogs;
    Start(kMainlySql, dialogs);
    ASSERT_TRUE(Document().OpenFile(W(job), 9));
    ExpectGolden(ListEveryMode(), QStringLiteral("modelisting_sqljob.txt"));
}
