// Every menu item whose text shows a key, in every mode of the main window: the key is bound
// to that item, and pressed on the window it reaches that item and no other.

#include "menufixture.h"

#include <QKeySequence>
#include <QSet>
#include <QTest>

#include <map>

using namespace apptest;

namespace {

void CollectItems(QMenu* menu, QList<QAction*>& items)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu())
            CollectItems(popup, items);
        else if (!action->isSeparator())
            items << action;
    }
}

// Swallows the shortcut events the items receive, so that a key shows which item it
// reaches without running the command behind it.
class ShortcutRecorder : public QObject {
public:
    struct Hit {
        QAction* item;
        bool ambiguous;
    };

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        hits.push_back({qobject_cast<QAction*>(watched), static_cast<QShortcutEvent*>(event)->isAmbiguous()});
        return true;
    }

    std::vector<Hit> hits;
};

// The Group names mode's table gives F6 to that mode itself and no key to the Match mode,
// although its Mode menu shows both keys; the designer's gives the File menu's Ctrl+N,
// Ctrl+O and Ctrl+S to its design.
bool IsLeftOutByTheModesTable(int mode, int id)
{
    if (mode == CMainFrame_Data::ModeDesigner)
        return id == 57600 || id == 57601 || id == 57603;
    return mode == CMainFrame_Data::ModeGroupNames && (id == 35211 || id == 33204);
}

struct KeyText {
    const char* text;
    QKeySequence key;
};

void PrintTo(const KeyText& keyText, std::ostream* out) { *out << keyText.text; }

class KeysShownInMenuTexts : public ::testing::TestWithParam<KeyText> {};

TEST_P(KeysShownInMenuTexts, ReadAsTheMenusWriteThem)
{
    EXPECT_EQ(KeyShownInMenuText(QString::fromLatin1(GetParam().text)), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    MenuTexts, KeysShownInMenuTexts,
    ::testing::Values(KeyText{"&Import text file ...\tCtrl+T", QKeySequence(Qt::CTRL | Qt::Key_T)},
                      KeyText{"Next &subject\tShift+Ctrl+PgDn", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown)},
                      KeyText{"&Delete\tDel", QKeySequence(Qt::Key_Delete)},
                      KeyText{"&Mark paid\tCtrl+Num+", QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus)},
                      KeyText{"&Click\tCtrl+Alt+Num-", QKeySequence(Qt::CTRL | Qt::ALT | Qt::KeypadModifier | Qt::Key_Minus)},
                      KeyText{"&Subject ...\tAlt+Shift+S", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_S)},
                      KeyText{"Delivered &list", QKeySequence()}));

class MenuKeys : public MenuTest {
protected:
    struct Finding {
        int mode;
        int id;
        QString text;
        QString fault;
    };

    // Walks the menu bar of the mode: every item showing a key has it bound, and the key
    // pressed on the window reaches that item alone (an item grey now is checked for its
    // binding only, as a grey item takes no key).
    void WalkMode(int mode, std::vector<Finding>& faults, QSet<int>& pressed)
    {
        ASSERT_TRUE(Frame().SwitchMode(mode)) << mode;
        QCoreApplication::processEvents();
        Frame().UpdateCommands();
        QList<QAction*> items;
        for (QAction* popup : Frame().menuBar()->actions()) {
            if (popup->menu())
                CollectItems(popup->menu(), items);
        }
        ShortcutRecorder recorder;
        for (QAction* item : items)
            item->installEventFilter(&recorder);
        for (QAction* item : items) {
            const QKeySequence key = KeyShownInMenuText(item->text());
            if (key.isEmpty())
                continue;
            const int id = item->data().toInt();
            if (IsLeftOutByTheModesTable(mode, id))
                continue;
            if (!item->shortcuts().contains(key)) {
                faults.push_back({mode, id, item->text(), QStringLiteral("not bound")});
                continue;
            }
            if (!item->isEnabled())
                continue;
            recorder.hits.clear();
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Frame();
            const int combined = key[0];
            QTest::keyClick(target, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
            if (recorder.hits.size() != 1 || recorder.hits.front().item != item || recorder.hits.front().ambiguous)
                faults.push_back({mode, id, item->text(),
                                  recorder.hits.empty() ? QStringLiteral("key reaches nothing")
                                                        : QStringLiteral("key reaches another item or is ambiguous")});
            else
                pressed.insert(id);
        }
        for (QAction* item : items)
            item->removeEventFilter(&recorder);
    }

    void TearDown() override
    {
        MenuTest::TearDown();
        m_database.reset();
    }

    // The ids of the items whose keys were pressed.
    QSet<int> WalkEveryMode()
    {
        QApplication::setActiveWindow(&Frame());
        std::vector<Finding> faults;
        QSet<int> pressed;
        for (int mode = CMainFrame_Data::ModeDetails; mode <= CMainFrame_Data::ModeDesigner; ++mode)
            WalkMode(mode, faults, pressed);
        for (const Finding& fault : faults)
            ADD_FAILURE() << "mode " << fault.mode << ", item " << fault.id << " \"" << fault.text.toStdString()
                          << "\": " << fault.fault.toStdString();
        // The File menu's keys, which every mode shows.
        for (int id : {57600, 57601, 34925, 32822})
            EXPECT_TRUE(pressed.contains(id)) << "the key of item " << id << " was never pressed";
        return pressed;
    }

    std::unique_ptr<ProgramJobDatabase> m_database;
};

// No key runs its command here, so no dialog shows; each would be cancelled.
class KeylessDialogs : public DocumentDialogs {
public:
    bool ChooseSqlJobToMerge(QWidget*, const QString&, CStringW&, std::function<void(QWidget*)>) override
    {
        return false;
    }
    bool EditSqlJobProperties(QWidget*, const QString&, const CSqlJobProperties&, std::shared_ptr<sql::Server>,
                              CSqlJobChoice&) override
    {
        return false;
    }
    bool FindImage(QWidget*, std::shared_ptr<sql::Server>, int&) override { return false; }
    bool FindSubject(QWidget*, std::shared_ptr<sql::Server>, int&) override { return false; }
    bool EditMergeSettings(QWidget*) override { return false; }
    bool EditJobNotes(QWidget*, QString&) override { return false; }
    bool EditPackages(CPackages&, QWidget*) override { return false; }
};

} // namespace

TEST_F(MenuKeys, OnAJobFileEveryShownKeyReachesItsItemInEveryMode)
{
    KeylessDialogs dialogs;
    Start(kMainlyJobFiles, dialogs);
    const CStringW path = MakeJobFile(QStringLiteral("keys.wkz")).toStdU16String();
    ASSERT_TRUE(Document().OpenFile(path, 9));
    const QSet<int> pressed = WalkEveryMode();
    EXPECT_TRUE(pressed.contains(33605)) << "Ctrl+N makes a new design in the designer";
    EXPECT_TRUE(pressed.contains(33606)) << "Ctrl+O opens a design in the designer";
}

TEST_F(MenuKeys, OnAnSqlJobTheLookupKeysReachTheirItemsToo)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    m_database = std::make_unique<ProgramJobDatabase>(QStringLiteral("menukeys"));
    KeylessDialogs dialogs;
    Start(kMainlySql, dialogs);
    ASSERT_TRUE(Document().SetStoreType(CTheDocument::StoreSql));
    CStringW wanted = u"SQL:Keys";
    ASSERT_TRUE(Document().NewFile(&wanted, 0, nullptr, false));
    const QSet<int> pressed = WalkEveryMode();
    EXPECT_TRUE(pressed.contains(35400)) << "subject lookup";
    EXPECT_TRUE(pressed.contains(35401)) << "image lookup";
}
