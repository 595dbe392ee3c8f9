// Every item of the main window's menus, clicked on an open job file and on an open SQL job:
// an enabled item shows a dialog or changes the job, and an item whose work is still to come
// is grey. Every dialog is cancelled and every question answered No or Cancel.

#include "menufixture.h"

#include "support/cancelleddialogs.h"
#include "document/core/documentfile.h"
#include "modes/details/detailsframe.h"
#include "modes/groupnames/groupnamesframe.h"
#include "modes/match/matchframe.h"
#include "modes/poses/posesframe.h"

#include <QDialog>
#include <QFileInfo>
#include <QTest>

#include <functional>

#include <set>

using namespace apptest;

namespace {

constexpr int kFirstRecentFile = 57616;
constexpr int kExit = 57665;

CStringW W(const QString& text) { return text.toStdU16String(); }

// The dialogs of the document, each recorded by name and cancelled.
class CancellingDialogs : public testsupport::CancelledDialogs<> {
public:
    QStringList shown;

    bool ChooseSqlJob(QWidget*, const QString&, bool, CStringW&, NewJobParameters*, const std::function<bool()>&) override
    {
        return Cancel("SQL job");
    }
    int ChooseJobFileImport(QWidget*, bool, bool, bool) override
    {
        Cancel("job-file import");
        return IDCANCEL;
    }
    bool EditAspectRatioList(CAspectRatioList&, QWidget*) override { return Cancel("aspect ratios"); }
    bool EditDetailFields(QWidget*, CDetailsSetup&) override { return Cancel("detail fields"); }
    bool EditJobFileProperties(QWidget*, CJobFileProperties&) override { return Cancel("job-file properties"); }
    void CheckImages(QWidget*, CTheDocument&) override { Cancel("check images"); }

protected:
    bool Shown(const QString& name) override { return Cancel(name); }

private:
    bool Cancel(const QString& name)
    {
        shown << name;
        return false;
    }
};

// Message boxes, recorded and answered with the most cautious button.
class CautiousPrompts : public PromptService {
public:
    CautiousPrompts() : m_previous(SetPromptService(this)) {}
    ~CautiousPrompts() override { SetPromptService(m_previous); }

    int MessageBox(const QString& text, const QString&, UINT style) override
    {
        asked << text;
        switch (style & MB_TYPEMASK) {
        case MB_YESNO:
            return IDNO;
        case MB_OK:
            return IDOK;
        default:
            return IDCANCEL;
        }
    }

    QStringList asked;

private:
    PromptService* m_previous;
};

class EventCounter : public EventSink {
public:
    long OnEvent(EventSource*, Event&) override
    {
        ++count;
        return 0;
    }
    int count = 0;
};

// Any other modal dialog, rejected as soon as it shows.
class ModalDialogCanceller {
public:
    ModalDialogCanceller()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        m_timer.start(10);
    }

    QStringList shown;

private:
    QTimer m_timer;
};

// The command ids of the items below the menu.
void CollectIds(QMenu* menu, QList<int>& ids)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu())
            CollectIds(popup, ids);
        else if (action->data().isValid())
            ids << action->data().toInt();
    }
}

// Items that change only what the window shows (the Details, Orders, Match, Poses, Group names and designer modes, the
// Images mode, which is current, its tools, its faces tool, file names and face lines, the import windows
// and panel, the chroma-key tool's view modes and settings), not the job: they are clicked but
// show no dialog.
const std::set<int> kViewCommands = {33001, 33019, 33020, 33201, 33202, 35212, 33203, 33204, 33004, 33005, 33011, 33031, 33033, 33034,
                                     33723, 33724, 33731, 33208, 35211, 33025, 35322, 35323, 35324, 35325, 35326, 35327,
                                     35328, 35329, 35330, 35331, 35334, 35337, 35338, 35339, 35340, 35341, 35342,
                                     35346, 35347, 35348, 35350, 35351, 35352, 35353, 35354};

// The chroma-key tool's items enabled on an open job without images: the tool, its view
// modes, operations, sample modes and spill replacements (the zoom needs a cell).
const std::set<int> kChromaKeyItems = {33025, 35322, 35323, 35324, 35325, 35326, 35327, 35328, 35329,
                                       35330, 35331, 35334, 35337, 35338, 35339, 35340, 35341, 35342,
                                       35346, 35347, 35348, 35350, 35351, 35352, 35353, 35354};

std::set<int> WithChromaKeyItems(std::set<int> ids)
{
    ids.insert(kChromaKeyItems.begin(), kChromaKeyItems.end());
    return ids;
}

class MenusWalk : public MenuTest {
protected:
    MenusWalk()
    {
        m_previousChooser = SetJobFileChooser([this](const JobFileRequest& request, QStringList&) {
            m_fileDialogs << request.title;
            return false;
        });
    }
    ~MenusWalk() override { SetJobFileChooser(m_previousChooser); }

    void TearDown() override
    {
        if (m_subscribed)
            Document().Unsubscribe(&m_events);
        MenuTest::TearDown();
        m_database.reset();
    }

    // Starts the program on the job at `path`, with `other` as the one recent file.
    void StartOn(int jobTypes, const QString& path, const QString& other)
    {
        Start(jobTypes, m_dialogs);
        m_path = path;
        Frame().SetAboutHook([this](QWidget*) { m_about++; });
        Document().Subscribe(&m_events);
        m_subscribed = true;
        GetApp()->GetRecentFileList().Add(other);
        Frame().UpdateRecentFiles();
        BackToTheJob();
    }

    // The job of the walk open again, unchanged, whatever the last item did with it.
    void BackToTheJob()
    {
        if (Document().IsOpen() && QString::fromStdU16String(Document().GetPathName()) == m_path)
            return;
        if (Document().IsOpen()) {
            ASSERT_TRUE(Document().CloseFile());
        }
        ASSERT_TRUE(Document().OpenFile(W(m_path), 9)) << m_path.toStdString();
    }

    // What a click could be seen to do: dialogs and boxes shown, events of the job.
    int Seen() const
    {
        return m_dialogs.shown.size() + m_fileDialogs.size() + m_prompts.asked.size() + m_modal.shown.size() +
               m_about + m_events.count;
    }

    // Clicks every item of the menus on the job; answers the ids of the items that were
    // enabled, and fails for one that did nothing that shows. Exit comes last.
    std::set<int> ClickEveryItem()
    {
        QList<int> ids;
        for (QAction* popup : Frame().menuBar()->actions())
            CollectIds(popup->menu(), ids);
        std::set<int> enabled;
        bool exitEnabled = false;
        for (const int id : ids) {
            BackToTheJob();
            QAction* item = Item(id);
            if (!item || !item->isEnabled())
                continue;
            enabled.insert(id);
            if (id == kExit) {
                exitEnabled = true;
                continue;
            }
            const int before = Seen();
            item->trigger();
            if (kViewCommands.count(id))
                continue;
            EXPECT_GT(Seen(), before) << "menu item " << id << " \"" << item->text().toStdString()
                                      << "\" did nothing";
        }
        if (exitEnabled) {
            BackToTheJob();
            Click(kExit);
            EXPECT_FALSE(Document().IsOpen()) << "Exit closes the job";
            EXPECT_FALSE(Frame().isVisible()) << "and the window";
        }
        return enabled;
    }

    CancellingDialogs m_dialogs;
    CautiousPrompts m_prompts;
    QStringList m_fileDialogs;
    ModalDialogCanceller m_modal;
    EventCounter m_events;
    int m_about = 0;
    std::unique_ptr<ProgramJobDatabase> m_database;

private:
    JobFileChooser m_previousChooser;
    QString m_path;
    bool m_subscribed = false;
};

// Grey on both stores: the modes not built yet, and the commands whose work is still to
// come.
const std::set<int> kAlwaysGrey = {};

} // namespace

TEST_F(MenusWalk, OnAJobFileEveryEnabledItemShowsADialogOrChangesTheJob)
{
    const QString job = MakeJobFile(QStringLiteral("walk.wkz"));
    const QString other = MakeJobFile(QStringLiteral("other.wkz"));
    StartOn(kMainlyJobFiles, job, other);
    const std::set<int> enabled = ClickEveryItem();
    const std::set<int> expected = {57600, 57601, 32834, 32839, 32840, 57602, 32821, 32842, 32843, 34925, kFirstRecentFile,
                                    57603, 57604, 32832, 32825, 32824, 32826, 35255, 57664, kExit, 33001, 33201, 33202, 35212, 33203, 33204,
                                    33004, 33005, 33011, 33031, 33033, 33034, 35246, 35430, 33723, 33724, 33731, 33208, 33019, 33020,
                                    35292, 35211, 32822, 33002, 32841, 32829, 32833, 32812, 32808};
    EXPECT_EQ(enabled, WithChromaKeyItems(expected));
    for (int id : kAlwaysGrey)
        EXPECT_EQ(enabled.count(id), 0u) << id;
    EXPECT_TRUE(m_dialogs.shown.contains(QStringLiteral("job-file properties")));
    EXPECT_TRUE(m_dialogs.shown.contains(QStringLiteral("job notes")));
    EXPECT_TRUE(m_dialogs.shown.contains(QStringLiteral("detail fields")));
    EXPECT_TRUE(m_dialogs.shown.contains(QStringLiteral("aspect ratios")));
}

TEST_F(MenusWalk, OnAnSqlJobEveryEnabledItemShowsADialogOrChangesTheJob)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    m_database = std::make_unique<ProgramJobDatabase>(QStringLiteral("menus"));
    QString job;
    QString other;
    {
        // The jobs as the program makes them, by their paths with keys.
        CTheDocument maker(CTheDocument::StoreSql);
        const auto make = [&](const char16_t* name, QString& path) {
            CStringW wanted = CStringW(u"SQL:") + name;
            ASSERT_TRUE(maker.NewFile(&wanted, 0, nullptr, false));
            path = QString::fromStdU16String(maker.GetPathName());
            ASSERT_TRUE(maker.CloseFile());
        };
        make(u"Walk", job);
        make(u"Other", other);
    }
    StartOn(kMainlySql, job, other);
    const std::set<int> enabled = ClickEveryItem();
    const std::set<int> expected = {57600, 57601, 32834, 32837, 32838, 57602, 32845, 32842, 32843, 32844, 34925, 32836,
                                    35400, 35401, kFirstRecentFile, 32832, 32825, 32824, 32826, 35255, 57664, kExit,
                                    32835, 33001, 33201, 33202, 35212, 33203, 33204, 33004, 33005, 33011, 33031, 33033, 33034, 35246, 35430, 33723,
                                    33724, 33731, 33208, 33019, 33020, 35292, 35211, 32822, 33002, 32829, 32833, 32812, 32808};
    EXPECT_EQ(enabled, WithChromaKeyItems(expected));
    for (int id : kAlwaysGrey)
        EXPECT_EQ(enabled.count(id), 0u) << id;
    EXPECT_TRUE(m_dialogs.shown.contains(QStringLiteral("SQL job properties")));
    EXPECT_TRUE(m_prompts.asked.filter(QStringLiteral("delete this job")).size() == 1) << "Delete asked first";
}

TEST_F(MenusWalk, TheMatchModeBringsItsMenusWithTheirKeysAndLocksTheTable)
{
    const QString job = MakeJobFile(QStringLiteral("match.wkz"));
    StartOn(kMainlyJobFiles, job, MakeJobFile(QStringLiteral("other.wkz")));
    Click(33204);
    EXPECT_EQ(Frame().GetCurrentMode(), MatchMode().number);
    QStringList titles;
    for (QAction* popup : Frame().menuBar()->actions())
        titles << popup->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "F&ind", "&View", "&Mode", "&Help"}));

    const std::pair<int, const char*> keys[] = {
        {33710, "Ctrl+Right"}, {33711, "Ctrl+Left"}, {33708, "Ctrl+Shift+Right"}, {33709, "Ctrl+Shift+Left"},
        {33717, "Ctrl+Return"}, {33712, "Ctrl+L"}, {33727, "Ctrl+I"}, {33721, "Ctrl+B"},
        {33725, "Ctrl+]"}, {33726, "Ctrl+["}, {33718, "Alt+Shift+N"}, {33204, "Shift+F5"},
    };
    for (const auto& [id, sequence] : keys) {
        QAction* item = Item(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->shortcuts().contains(QKeySequence(QString::fromLatin1(sequence)))) << id << " " << sequence;
    }

    EXPECT_TRUE(IsEnabled(33714)) << "match with miscellaneous, on an open table";
    Click(33722);
    EXPECT_TRUE(Document().IsMatchTableLocked());
    EXPECT_TRUE(Item(33722)->isChecked());
    EXPECT_FALSE(IsEnabled(33714)) << "a locked table takes no matches";
    EXPECT_FALSE(IsEnabled(33721));
}

// F6 shows the Poses mode, with its menus and the keys of their items.
static void ExpectPosesModeByF6(CMainFrame_Data& frame, const std::function<QAction*(int)>& item,
                         const std::function<bool(int)>& enabled)
{
    QApplication::setActiveWindow(&frame);
    QTest::keyClick(&frame, Qt::Key_F6);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.GetCurrentMode(), PosesMode().number);
    QStringList titles;
    for (QAction* popup : frame.menuBar()->actions())
        titles << popup->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Mode", "&Help"}));
    const std::pair<int, const char*> keys[] = {{57643, "Ctrl+Z"}, {35249, "Ctrl+R"}, {35303, "Ctrl+Shift+A"},
                                                {35289, "Ctrl+D"}, {35287, "Ctrl+Shift+PgUp"}, {35211, "F6"}};
    for (const auto& [id, sequence] : keys) {
        QAction* action = item(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->shortcuts().contains(QKeySequence(QString::fromLatin1(sequence)))) << id << " " << sequence;
    }
    EXPECT_TRUE(enabled(35303)) << "auto assign on an open job";
    EXPECT_FALSE(enabled(57643)) << "nothing to undo yet";
    EXPECT_TRUE(enabled(35248)) << "pose sets";
}

TEST_F(MenusWalk, F6ShowsThePosesModeOnAJobFile)
{
    StartOn(kMainlyJobFiles, MakeJobFile(QStringLiteral("poses.wkz")), MakeJobFile(QStringLiteral("other.wkz")));
    ExpectPosesModeByF6(Frame(), [this](int id) { return Item(id); }, [this](int id) { return IsEnabled(id); });
}

TEST_F(MenusWalk, F6ShowsThePosesModeOnAnSqlJob)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    m_database = std::make_unique<ProgramJobDatabase>(QStringLiteral("posesf6"));
    QString job;
    {
        CTheDocument maker(CTheDocument::StoreSql);
        CStringW wanted = u"SQL:Poses";
        ASSERT_TRUE(maker.NewFile(&wanted, 0, nullptr, false));
        job = QString::fromStdU16String(maker.GetPathName());
        ASSERT_TRUE(maker.CloseFile());
    }
    StartOn(kMainlySql, job, job);
    ExpectPosesModeByF6(Frame(), [this](int id) { return Item(id); }, [this](int id) { return IsEnabled(id); });
}

// The Group names mode's Reports menu: both names sheets are enabled on an open job.
TEST_F(MenusWalk, TheGroupNamesModeReportsMenuOffersTheNamesSheets)
{
    StartOn(kMainlyJobFiles, MakeJobFile(QStringLiteral("names.wkz")), MakeJobFile(QStringLiteral("other.wkz")));
    Click(33208);
    EXPECT_EQ(Frame().GetCurrentMode(), GroupNamesMode().number);
    for (int id : {33813, 33814}) {
        ASSERT_NE(Item(id), nullptr) << id;
        EXPECT_TRUE(IsEnabled(id)) << id;
    }
    ASSERT_NE(Item(33817), nullptr);
    EXPECT_TRUE(IsEnabled(33817)) << "the Names menu's import of rows and positions";
}

// The Details mode's Reports menu: the reports whose work is built are enabled on an open job,
// "&Folder orders ..." only on an SQL job; the others stay grey.
TEST_F(MenusWalk, TheDetailsModeReportsMenuOffersTheBuiltReports)
{
    StartOn(kMainlyJobFiles, MakeJobFile(QStringLiteral("reports.wkz")), MakeJobFile(QStringLiteral("other.wkz")));
    Click(33202);
    EXPECT_EQ(Frame().GetCurrentMode(), DetailsMode().number);
    for (int id : {34501, 34502, 34503, 34505, 34504, 35247})
        EXPECT_NE(Item(id), nullptr) << id;
    EXPECT_TRUE(IsEnabled(34501)) << "order statistics";
    EXPECT_TRUE(IsEnabled(34504)) << "checked and delivered";
    for (int id : {34503, 34505, 35247})
        EXPECT_TRUE(IsEnabled(id)) << "comments, group count and unphotographed: " << id;
    EXPECT_FALSE(IsEnabled(34502)) << "folder orders need an SQL job";
    Click(34501);
    EXPECT_TRUE(m_modal.shown.contains(QStringLiteral("CReportOrderDlg"))) << "the report asks for its options";
}

TEST_F(MenusWalk, OnAnSqlJobTheDetailsModeOffersFolderOrdersToo)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    m_database = std::make_unique<ProgramJobDatabase>(QStringLiteral("reportsmenu"));
    QString job;
    {
        CTheDocument maker(CTheDocument::StoreSql);
        CStringW wanted = u"SQL:Reports";
        ASSERT_TRUE(maker.NewFile(&wanted, 0, nullptr, false));
        job = QString::fromStdU16String(maker.GetPathName());
        ASSERT_TRUE(maker.CloseFile());
    }
    StartOn(kMainlySql, job, job);
    Click(33202);
    for (int id : {34501, 34502, 34504})
        EXPECT_TRUE(IsEnabled(id)) << id;
    Click(34502);
    EXPECT_TRUE(m_modal.shown.contains(QStringLiteral("CReportOrderDlg")));
}
