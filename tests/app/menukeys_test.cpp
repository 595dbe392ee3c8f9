// Every menu item whose text shows a key, in every mode of the main window: the key is bound
// to that item, and pressed on the window it reaches that item and no other. Then a table of
// keyed commands run for real on a selection made by a click, each checked by its effect on
// the job.

#include "menufixture.h"

#include "document/details/details.h"
#include "document/images/imagetypes.h"
#include "document/store/orderobject.h"
#include "imaging/ovuimage.h"
#include "modes/designer/designerframe.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/detailsfoldersview.h"
#include "modes/details/detailsframe.h"
#include "modes/groupnames/groupnamesframe.h"
#include "modes/images/imagesframe.h"
#include "modes/images/imagesview.h"
#include "modes/match/matchframe.h"
#include "modes/match/matchview.h"
#include "platform/variant.h"
#include "support/cancelleddialogs.h"
#include "support/clicks.h"

#include <QKeySequence>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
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
    if (mode == DesignerMode().number)
        return id == 57600 || id == 57601 || id == 57603;
    return mode == GroupNamesMode().number && (id == 35211 || id == 33204);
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
        for (int mode : ProgramModeNumbers())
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
using KeylessDialogs = testsupport::CancelledDialogs<>;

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

namespace {

// What a keyed command changes about the first subject and its picture.
enum class Effect { RetouchMark, Paid, CropScale, CropX, Match, Subjects };

// A command's key pressed on a selection made by a click: the job's state before and after.
struct KeyedCommand {
    const char* label;
    int mode;
    QKeySequence key;
    Effect effect;
    const char* before;
    const char* after;
};

void PrintTo(const KeyedCommand& command, std::ostream* out) { *out << command.label; }

// In this order on one job: each case starts where the one before left it.
const KeyedCommand kKeyedCommands[] = {
    {"retouch mark", DetailsMode().number, QKeySequence(Qt::CTRL | Qt::Key_R), Effect::RetouchMark,
     "unmarked", "marked"},
    {"retouch mark removed", DetailsMode().number, QKeySequence(Qt::CTRL | Qt::Key_R),
     Effect::RetouchMark, "marked", "unmarked"},
    {"paid", DetailsMode().number, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus),
     Effect::Paid, "unpaid", "paid"},
    {"unpaid", DetailsMode().number, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus),
     Effect::Paid, "paid", "unpaid"},
    {"crop smaller", ImagesMode().number, QKeySequence(Qt::CTRL | Qt::Key_PageUp), Effect::CropScale,
     "1", "0.99"},
    {"crop right", ImagesMode().number, QKeySequence(Qt::CTRL | Qt::Key_Right), Effect::CropX, "0",
     "0.01"},
    {"match removed", MatchMode().number, QKeySequence(Qt::CTRL | Qt::Key_R), Effect::Match, "Ann",
     "none"},
    {"subject deleted", DetailsMode().number, QKeySequence(Qt::Key_Delete), Effect::Subjects, "Ann Ben",
     "Ben"},
};

class KeyedCommands : public MenuTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Start(kMainlyJobFiles, m_dialogs));
        const CStringW job = MakeJobFile(QStringLiteral("keyed.wkz")).toStdU16String();
        ASSERT_TRUE(Document().OpenFile(job, 9));
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        Document().SetItemDetailFields(fields);
        for (const char* name : {"Ann", "Ben"}) {
            const CDetailsFields stored = Document().GetItemDetailFields();
            CDetailsValues values;
            values.SetValue(stored.GetByName(QStringLiteral("First")).Id, VariantFromQString(QLatin1String(name)));
            values.SetValue(stored.GetByName(QStringLiteral("Last")).Id, VariantFromQString(QStringLiteral("Archer")));
            m_subjects << Document().AddItemWithValues(CObjectID(), CStringW(), values);
            m_images << AddPicture(m_images.size() + 1);
            Document().MatchWithItem(Document().GetImageMatchEntry(m_images.last()), m_subjects.last());
        }
        Frame().resize(1200, 900);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }

    CObjectID AddPicture(int n)
    {
        QImage pixels(160, 120, QImage::Format_RGB32);
        pixels.fill(QColor::fromHsv((n * 67) % 360, 150, 230));
        const QString file = path(QStringLiteral("IMG_%1.jpg").arg(n));
        EXPECT_TRUE(pixels.save(file));
        ovuImage::ImagePtr picture;
        EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
        EXPECT_EQ(picture->LoadFile(file, 24), S_OK);
        CNewImageInfo info;
        info.Bitmap = picture;
        info.Path = file.toStdU16String();
        const CObjectID image = Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        Document().SetImageFileNames(image, info.Path, nullptr);
        return image;
    }

    // The first subject's row (or its picture's cell) clicked in the mode, as the user selects it.
    void SelectFirst(int mode)
    {
        ASSERT_TRUE(Frame().SwitchMode(mode));
        QCoreApplication::processEvents();
        if (mode == DetailsMode().number) {
            auto* details = Frame().findChild<CDetailsFrame*>();
            ASSERT_NE(details, nullptr);
            QTreeWidget& tree = details->Tree().Tree();
            QTreeWidgetItem* all = details->Tree().AllItem();
            ASSERT_NE(all, nullptr);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(all).center());
            CDetailsDataItemsPage& page = details->DataView().ItemsPage();
            const int row = page.FindRow(m_subjects.first());
            ASSERT_GT(row, 0);
            ASSERT_NO_FATAL_FAILURE(testsupport::ClickGridCell(page.Grid(), row, 1));
            page.Grid().setFocus();
            return;
        }
        COwnerCellCtl* list = nullptr;
        if (mode == ImagesMode().number)
            list = &Frame().findChild<CImagesFrame*>()->GetView().GetList();
        else
            list = &Frame().findChild<CMatchFrame*>()->GetView().GetList();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetCellCount() >= 2; }, 5000));
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->GetPositionRect(0).center());
        list->setFocus();
        ASSERT_EQ(list->GetFirstSelected().index, 0);
    }

    std::string State(Effect effect) { return StateText(effect).toStdString(); }
    QString StateText(Effect effect)
    {
        const CObjectID subject = m_subjects.first();
        const CObjectID image = m_images.first();
        const CDetailsFields fields = Document().GetItemDetailFields();
        const auto first = [&](const CObjectID& item) {
            return VariantToQString(Document().GetItemDetailValue(item, fields.GetByName(QStringLiteral("First")).Id));
        };
        switch (effect) {
        case Effect::RetouchMark:
            return Document().IsObjectRetouchPending(COrderObject(COrderObject::Subject, subject))
                ? QStringLiteral("marked")
                : QStringLiteral("unmarked");
        case Effect::Paid:
            return Document().Impl().GetObjectHasPaid(COrderObject(COrderObject::Subject, subject), CStringW())
                ? QStringLiteral("paid")
                : QStringLiteral("unpaid");
        case Effect::CropScale:
        case Effect::CropX: {
            auto* images = Frame().findChild<CImagesFrame*>();
            const CCropScale crop = Document().GetImageCropScale(image, images->GetView().GetCropView());
            return QString::number(std::round((effect == Effect::CropScale ? crop.Scale : crop.CropX) * 1000) / 1000);
        }
        case Effect::Match: {
            const CObjectID entry = Document().GetImageMatchEntry(image);
            if (!Document().IsMatchedToItem(entry))
                return QStringLiteral("none");
            return first(Document().GetMatchItem(entry));
        }
        case Effect::Subjects: {
            QStringList names;
            for (const CObjectID& item : Document().GetItems())
                names << first(item);
            names.sort();
            return names.join(QLatin1Char(' '));
        }
        }
        return QString();
    }

    QList<CObjectID> m_subjects;
    QList<CObjectID> m_images;
    KeylessDialogs m_dialogs;
};

TEST_F(KeyedCommands, EachKeyRunsItsCommandOnTheClickedSelection)
{
    // A deletion asks first; the answer is yes.
    m_prompts.answer(IDYES);
    for (const KeyedCommand& command : kKeyedCommands) {
        SCOPED_TRACE(command.label);
        ASSERT_NO_FATAL_FAILURE(SelectFirst(command.mode));
        ASSERT_EQ(State(command.effect), std::string(command.before));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        // The program brings its items' states up to date when it is next idle: a key works
        // once its item is enabled, as a user finds it a moment after the click.
        for (QAction* item : Frame().findChildren<QAction*>())
            if (item->shortcuts().contains(command.key) && item->isVisible())
                EXPECT_TRUE(QTest::qWaitFor([&] { return item->isEnabled(); }, 2000)) << "the item stays grey";
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no focus after the click";
        const int combined = command.key[0];
        QTest::keyClick(target, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        QCoreApplication::processEvents();
        EXPECT_EQ(State(command.effect), std::string(command.after)) << "the key did not do its work";
    }
}

} // namespace
